/*
 * Turns a station's records into windows of PSDs that the rest of the run can take up.
 * loadRecordPsds drives the work: it fills a request from the settings, computes into one shared
 * RecordPsds, reports a fault or the notes, writes the window table and then the histogram, and
 * last appends the windows to the settings. The text functions only build messages, which it then
 * writes. Both tables go through writeTable as producers that hand their text to a write callback,
 * so a file and standard output are served by the same code.
 */
#include "program/record_run.hpp"

#include "figure/picture_file.hpp"
#include "program/messages.hpp"
#include "records/record_psds.hpp"
#include "station/psd_writing.hpp"

#include <memory>
#include <ostream>
#include <thread>

namespace nlnm {

namespace {

// The long table of the windows, a window at a time.
FileText longTableText(const std::vector<PsdWindow>& windows) {
    // The producer holds `windows` by reference, so the vector must outlive each call of it.
    return [&windows](const std::function<bool(std::string_view)>& write) {
        std::string text(LONG_TABLE_HEADER);
        for (const PsdWindow& window : windows) {
            appendLongTableRows(window, text);
            // Rows gather until the text passes 65536 bytes, then go out as one chunk, so a long
            // run never holds its whole table as text. A chunk can exceed that by up to one
            // window's rows.
            if (text.size() > (1 << 16)) {
                if (!write(text)) {
                    return false;
                }
                text.clear();
            }
        }
        // Sends what is left since the last chunk: the header alone when there are no windows, or
        // an empty text when the last window has just filled a chunk.
        return write(text);
    };
}

// Writes `produce` to `path`, or to standard output for "-"; STATUS_REFUSED, said, where it
// cannot be written.
int writeTable(const std::string& path, const FileText& produce, const ProgramStreams& streams) {
    if (path == "-") {
        produce([&streams](std::string_view chunk) {
            streams.output << chunk;
            // False once the stream has failed, which stops longTableText from formatting the
            // remaining windows.
            return static_cast<bool>(streams.output);
        });
        return STATUS_ANSWERED; // a failed write is said as the run ends
    }
    const std::string why = writeFileWhole(path, produce);
    if (!why.empty()) {
        writeMessage(streams.errors, why, path);
        return STATUS_REFUSED;
    }
    return STATUS_ANSWERED;
}

} // namespace

std::string progressText(const RecordPsdProgress& progress) {
    return std::to_string(progress.files) + (progress.files == 1 ? " file, day " : " files, day ") +
           std::to_string(progress.daysDone) + " of " + std::to_string(progress.days) + ", " +
           std::to_string(progress.windows) + (progress.windows == 1 ? " window" : " windows");
}

std::string recordFaultText(const RecordFault& fault) {
    // A record number of 0 means that no single record is to blame, and the reason then stands
    // alone.
    return fault.record > 0 ? "record " + std::to_string(fault.record) + ": " + fault.why
                            : fault.why;
}

std::vector<std::pair<std::string, std::string>> recordNotes(const RecordPsds& psds,
                                                             const std::string& responsePath,
                                                             const std::string& recordsPath) {
    const RecordPsdNotes& notes = psds.notes;
    const auto windows = [](long long count) {
        return std::to_string(count) + (count == 1 ? " window" : " windows");
    };
    // Stays empty when nothing was left out; otherwise the notes keep the order of the checks
    // below.
    std::vector<std::pair<std::string, std::string>> said;
    if (notes.sensitivityOnly) {
        said.emplace_back(responsePath, psds.target +
                                            " has its sensitivity alone, no stages: its "
                                            "response is taken as flat at every frequency");
    }
    if (notes.windowsOutsideEpochs > 0) {
        said.emplace_back(responsePath, windows(notes.windowsOutsideEpochs) +
                                            " of records in no epoch of the response, left out");
    }
    if (notes.windowsAcrossEpochs > 0) {
        said.emplace_back(responsePath,
                          windows(notes.windowsAcrossEpochs) +
                              " across an edge of an epoch of the response, left out");
    }
    if (notes.deadWindows > 0) {
        said.emplace_back(recordsPath, windows(notes.deadWindows) +
                                           " of records without noise (a dead channel), left out");
    }
    return said;
}

std::string noWindowText(const RecordPsds& psds) {
    return "the records of " + psds.target +
           " hold no whole window of PSDs within a UTC day and one continuous run of samples";
}

int loadRecordPsds(RunSettings& settings, const ProgramStreams& streams) {
    RecordPsdRequest request;
    request.recordPaths = settings.recordFiles;
    request.responsePath = settings.responseFile;
    request.channel = settings.recordChannel;
    // hardware_concurrency may return 0 where it cannot tell, hence the floor of one thread.
    request.jobs =
        settings.jobs != 0 ? settings.jobs : std::max(1u, std::thread::hardware_concurrency());
    // Shared, because the entry added to the settings at the end keeps these windows alive after
    // this function returns.
    auto psds = std::make_shared<RecordPsds>();
    // The progress line is written over itself at a terminal, and ended when the work is.
    const bool showProgress = streams.errorsIsTerminal && !settings.quiet;
    bool shown = false;
    const std::optional<RecordFault> fault =
        computeRecordPsds(request, *psds, [&](const RecordPsdProgress& progress) {
            // Work on a single day shows no progress line.
            if (showProgress && progress.days > 1) {
                streams.errors << "\r" << PROGRAM_NAME << ": " << progressText(progress)
                               << std::flush;
                shown = true;
            }
        });
    // Ends the progress line before any message, which would otherwise continue on it; `shown`
    // avoids a stray blank line when none was drawn.
    if (shown) {
        streams.errors << "\n" << std::flush;
    }
    if (fault) {
        writeMessage(streams.errors, recordFaultText(*fault), fault->path, fault->line);
        return STATUS_USAGE_ERROR;
    }
    // front() needs at least one records file in the settings.
    for (const auto& [file, note] :
         recordNotes(*psds, settings.responseFile, settings.recordFiles.front())) {
        writeMessage(streams.errors, note, file);
    }
    int status = STATUS_ANSWERED;
    if (!settings.psdOutPath.empty()) {
        // The larger status is the worse one, so a refused window table (1) is kept even if the
        // histogram then succeeds (0), and does not prevent its writing.
        status = std::max(status,
                          writeTable(settings.psdOutPath, longTableText(psds->windows), streams));
    }
    if (!settings.pdfOutPath.empty()) {
        PsdHits hits;
        hits.target = psds->target;
        for (const PsdWindow& window : psds->windows) {
            addWindowHits(window, hits);
        }
        const std::string text = histogramText(hits);
        status = std::max(status, writeTable(
                                      settings.pdfOutPath,
                                      [&text](const std::function<bool(std::string_view)>& write) {
                                          return write(text);
                                      },
                                      streams));
    }
    // Tested after the tables, so those asked for are written even without windows.
    if (psds->windows.empty()) {
        writeMessage(streams.errors, noWindowText(*psds), settings.recordFiles.front());
        return STATUS_REFUSED;
    }
    if (status != STATUS_ANSWERED) {
        return status;
    }
    const std::string target = psds->target;
    // This shared_ptr points at the windows but shares ownership of the whole RecordPsds, so
    // nothing is copied. The target serves as the name for windows that carry none.
    settings.computedFiles.push_back(
        {settings.recordFiles.front(), PsdFileKind::COMPUTED, target,
         std::shared_ptr<const std::vector<PsdWindow>>(psds, &psds->windows)});
    return STATUS_ANSWERED;
}

} // namespace nlnm
