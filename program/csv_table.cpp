#include "program/csv_table.hpp"

#include "answer/answer_figures.hpp"
#include "console/text_console.hpp"
#include "program/messages.hpp"
#include "program/noise_picture.hpp"
#include "program/requested_bands.hpp"
#include "program/station_windows.hpp"
#include "tables/bands_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace nlnm {

namespace {

// Whether `field` is quoted in the table: where it holds a separator, a quote or a line end,
// or blanks at an end that a reader would trim.
bool needsCsvQuotes(std::string_view field) {
    return field.find_first_of(",;\"\r\n\t") != std::string_view::npos ||
           (!field.empty() && (field.front() == ' ' || field.back() == ' '));
}

// The comparison's columns: versus, the common part's two edges, a ratio per figure compared,
// the shares below and above, and the crossings.
std::size_t comparisonColumns() {
    std::size_t count = 6;
    for (const AnswerFigure& figure : ANSWER_FIGURES) {
        count += shows(figure, SHOWN_IN_COMPARISONS) ? 1 : 0;
    }
    return count;
}

// A row of the table as it is made: its text, written out whole once the row is done, so that
// the stream's checks are made once a row and not once a field (a million bands' table is
// eight million numbers). Kept from band to band, so that its room is made once.
struct CsvRow {
    std::unique_ptr<char[]> room;
    std::size_t size = 0;
    std::size_t capacity = 0;
};

// Where `more` bytes go after the text, the room grown where it is short.
char* roomFor(CsvRow& row, std::size_t more) {
    if (row.size + more > row.capacity) {
        const std::size_t capacity = std::max(2 * row.capacity, row.size + more + 256);
        std::unique_ptr<char[]> grown(new char[capacity]);
        if (row.size > 0) {
            std::memcpy(grown.get(), row.room.get(), row.size);
        }
        row.room = std::move(grown);
        row.capacity = capacity;
    }
    return row.room.get() + row.size;
}

CsvRow& operator<<(CsvRow& row, char c) {
    *roomFor(row, 1) = c;
    ++row.size;
    return row;
}

CsvRow& operator<<(CsvRow& row, std::string_view text) {
    if (!text.empty()) {
        std::memcpy(roomFor(row, text.size()), text.data(), text.size());
        row.size += text.size();
    }
    return row;
}

// A figure of the table: the shortest text that reads back as the same double, made in its
// place in the row.
struct CsvNumber {
    double value;
};

CsvRow& operator<<(CsvRow& row, CsvNumber number) {
    char* const at = roomFor(row, SHORTEST_TEXT_ROOM);
    row.size += static_cast<std::size_t>(writeShortestText(at, number.value) - at);
    return row;
}

// `field` as writeCsvField writes it.
void writeCsvField(CsvRow& row, std::string_view field) {
    if (!needsCsvQuotes(field)) {
        row << field;
        return;
    }
    row << '"';
    for (const char c : field) {
        row << c;
        if (c == '"') {
            row << '"';
        }
    }
    row << '"';
}

// A table's answer: its name, the band, every figure in the shortest text that reads back as
// the same double, and the note column, which says short what the dialogue says in a line of
// its own.
void writeAnswerFields(CsvRow& output, const BandAnswer& answer) {
    writeCsvField(output, answer.table->name);
    output << ',' << CsvNumber{answer.band.f1} << ',' << CsvNumber{answer.band.f2};
    for (const AnswerFigure& figure : ANSWER_FIGURES) {
        if (!shows(figure, SHOWN_AS_RMS)) {
            continue;
        }
        // A table with no level over the band has no figure there: the field stays empty.
        output << ',';
        if (answer.covered.any) {
            output << CsvNumber{answer.figures.of(figure)};
        }
    }
    output << ',' << noteText(answer);
}

// The band levels in dB, last in every row; empty where there is none.
void writeLevelFields(CsvRow& output, const BandAnswer& answer) {
    for (const AnswerFigure& figure : ANSWER_FIGURES) {
        if (!shows(figure, SHOWN_AS_LEVEL)) {
            continue;
        }
        output << ',';
        if (const std::optional<double> level = bandLevel(answer, figure)) {
            output << CsvNumber{*level};
        }
    }
}

// A curve's comparison with one model in full; empty fields where there is nothing in common or
// a ratio has no value. The crossings (Hz) in one field, separated by ';', empty where there are
// none.
void writeComparisonFields(CsvRow& output, const CurveVersusModel& versus,
                           const std::vector<double>& crossings) {
    output << ',' << versus.model->name;
    const CurveComparison& comparison = versus.comparison;
    if (!comparison.overlaps) {
        output << std::string(comparisonColumns() - 1, ',');
        return;
    }
    output << ',' << CsvNumber{comparison.lower} << ',' << CsvNumber{comparison.upper};
    for (const AnswerFigure& figure : ANSWER_FIGURES) {
        if (!shows(figure, SHOWN_IN_COMPARISONS)) {
            continue;
        }
        output << ',';
        if (const std::optional<double> decibels =
                ratioDecibels(versus.curveFigures.of(figure), versus.modelFigures.of(figure))) {
            output << CsvNumber{*decibels};
        }
    }
    output << ',' << CsvNumber{100 * comparison.belowShare} << ','
           << CsvNumber{100 * comparison.aboveShare} << ',';
    for (std::size_t k = 0; k < crossings.size(); ++k) {
        output << (k == 0 ? "" : ";") << CsvNumber{crossings[k]};
    }
}

// How a band's rows end: a centred grid's with its centre, a windowed run's with the window's
// start and end (empty for what is no window).
struct RowEnd {
    bool withCentre = false;
    std::string_view times; // ",START,END" or ",,", or empty where no file has windows
};

void endCsvRow(CsvRow& output, FrequencyBand band, const RowEnd& end) {
    if (end.withCentre) {
        output << ',' << CsvNumber{band.centre};
    }
    output << end.times << '\n';
}

// The row of each chosen model over the band, the NLNM's first. Where curves are put against
// the models, a model's row leaves the comparison's columns empty.
void addModelRows(CsvRow& output, FrequencyBand band, const NoiseTables& tables,
                  bool withComparisons, const RowEnd& end) {
    for (const BuiltInModel* model : tables.models) {
        const BandAnswer answer = answerBand(model->table, band);
        writeAnswerFields(output, answer);
        if (withComparisons) {
            output << std::string(comparisonColumns(), ',');
        }
        writeLevelFields(output, answer);
        endCsvRow(output, band, end);
    }
}

// The rows of a curve over the band, one against each chosen model.
void addCurveRows(CsvRow& output, FrequencyBand band, const ModelTable& curve,
                  const NoiseTables& tables, const RowEnd& end) {
    const BandAnswer answer = answerCurve(curve, band);
    for (const BuiltInModel* model : tables.models) {
        std::vector<double> crossings;
        writeAnswerFields(output, answer);
        writeComparisonFields(output, compareWithModel(answer, *model, &crossings), crossings);
        writeLevelFields(output, answer);
        endCsvRow(output, band, end);
    }
}

// The rows of a band, added to `output`: each chosen model's, then each curve's against each
// chosen model.
void addCsvRows(CsvRow& output, FrequencyBand band, const NoiseTables& tables,
                bool withCentre = false) {
    const RowEnd end{withCentre, {}};
    addModelRows(output, band, tables, !tables.curves.empty(), end);
    for (const ModelTable& curve : tables.curves) {
        addCurveRows(output, band, curve, tables, end);
    }
}

// The rows of a band written to `stream`, made whole first, so that the stream's checks are
// made once a band.
void writeCsvRows(std::ostream& stream, FrequencyBand band, const NoiseTables& tables,
                  bool withCentre = false) {
    thread_local CsvRow output;
    output.size = 0;
    addCsvRows(output, band, tables, withCentre);
    stream.write(output.room.get(), static_cast<std::streamsize>(output.size));
}

// At most this many bands of a file wait to be answered: their rows, a few hundred bytes each,
// stay within a few MB however long the file, and each batch keeps every thread busy.
constexpr std::size_t BATCH_BANDS = 8192;
// A thread takes at least this many bands, so that starting it costs little beside them.
constexpr std::size_t BANDS_PER_THREAD = 512;
constexpr std::size_t MOST_THREADS = 8;

// A line of a bands file that holds no band, said in its place among the rows.
struct LineFault {
    std::size_t bandsBefore; // the bands of the batch read before it
    std::string why;
    long long lineNumber;
};

// Bands read and not yet answered, with the faults among them. A band's rows take the more
// time by far, so a batch is answered by several threads at once, each making the rows of a
// run of bands into its own text; the texts are then written in the order of the lines.
struct BandBatch {
    const NoiseTables* tables;
    std::ostream* output;
    std::ostream* errors;
    std::string_view fileName;
    PictureBands* answered;
    std::vector<FrequencyBand> bands;
    std::vector<LineFault> faults;
    std::vector<CsvRow> texts;        // one for each run of bands
    std::vector<std::size_t> rowEnds; // where each band's rows end in its run's text
};

// The first band of run `run` of `runs` over `count` bands.
std::size_t runStart(std::size_t count, std::size_t run, std::size_t runs) {
    return count * run / runs;
}

void makeRunRows(BandBatch& batch, std::size_t run, std::size_t runs) {
    CsvRow& text = batch.texts[run];
    text.size = 0;
    const std::size_t end = runStart(batch.bands.size(), run + 1, runs);
    for (std::size_t k = runStart(batch.bands.size(), run, runs); k < end; ++k) {
        addCsvRows(text, batch.bands[k], *batch.tables);
        batch.rowEnds[k] = text.size;
    }
}

// Writes the rows of bands `from` to `to` of the batch, made in `runs` runs.
void writeBatchRows(const BandBatch& batch, std::size_t from, std::size_t to, std::size_t runs) {
    const std::size_t count = batch.bands.size();
    for (std::size_t run = 0; run < runs && from < to; ++run) {
        const std::size_t start = runStart(count, run, runs);
        const std::size_t end = runStart(count, run + 1, runs);
        if (from >= end) {
            continue;
        }
        const std::size_t last = std::min(to, end);
        const std::size_t begin = from == start ? 0 : batch.rowEnds[from - 1];
        batch.output->write(batch.texts[run].room.get() + begin,
                            static_cast<std::streamsize>(batch.rowEnds[last - 1] - begin));
        from = last;
    }
}

// Answers and writes what the batch holds, in the order it was read, and empties it. False
// when the output can take no more.

bool answerBatch(BandBatch& batch) {
    const std::size_t count = batch.bands.size();
    const std::size_t runs = runCount(count, BANDS_PER_THREAD);
    if (batch.texts.size() < runs) {
        batch.texts.resize(runs);
    }
    batch.rowEnds.resize(count);
    makeRuns(runs, [&batch, runs](std::size_t run) { makeRunRows(batch, run, runs); });
    std::size_t written = 0;
    for (const LineFault& fault : batch.faults) {
        writeBatchRows(batch, written, fault.bandsBefore, runs);
        written = fault.bandsBefore;
        writeMessage(*batch.errors, fault.why, batch.fileName, fault.lineNumber);
    }
    writeBatchRows(batch, written, count, runs);
    if (batch.answered != nullptr) {
        for (const FrequencyBand& band : batch.bands) {
            addPictureBand(*batch.answered, band);
        }
    }
    batch.bands.clear();
    batch.faults.clear();
    return static_cast<bool>(*batch.output);
}

// Before the input waits for more lines, the bands read so far are answered, so that a person
// or a program feeding the lines one at a time has each answer before it sends the next.
bool answerBatchBeforeWaiting(void* batch) {
    return answerBatch(*static_cast<BandBatch*>(batch));
}

// Rows of each chosen model for each band of a bands file (the header is written once for all
// files). A line that holds no band, or a band that is refused, gives a message naming the file
// (`fileName`, or none for standard input) and the line, and no row; the table goes on. A read
// fault ends the file with "read error: ...".
int writeCsvBandsFile(LineInput& input, std::string_view fileName, const NoiseTables& tables,
                      std::ostream& output, std::ostream& errors, PictureBands* answered) {
    BandsFile file = bandsFile(input);
    BandBatch batch{&tables, &output, &errors, fileName, answered, {}, {}, {}, {}};
    batch.bands.reserve(BATCH_BANDS);
    input.beforeWait = answerBatchBeforeWaiting;
    input.beforeWaitContext = &batch;
    int status = STATUS_ANSWERED;
    FrequencyBand band{};
    std::string why;
    // The table stops early only when nothing more can be written.
    bool writable = static_cast<bool>(output);
    while (writable) {
        const BandLine line = readBandLine(file, band, why);
        if (line == BandLine::END || line == BandLine::READ_ERROR) {
            writable = answerBatch(batch);
            if (line == BandLine::READ_ERROR) {
                writeReadError(errors, input.error, fileName);
                status = STATUS_REFUSED;
            }
            break;
        }
        if (line == BandLine::FAULT || line == BandLine::TOO_LONG) {
            batch.faults.push_back({batch.bands.size(), why, file.table.lineNumber});
            status = STATUS_REFUSED;
            if (line == BandLine::TOO_LONG) {
                answerBatch(batch);
                break; // the rest of that input is not read
            }
            if (batch.bands.size() + batch.faults.size() >= BATCH_BANDS) {
                writable = answerBatch(batch);
            }
            continue;
        }
        batch.bands.push_back(band);
        if (batch.bands.size() + batch.faults.size() >= BATCH_BANDS) {
            writable = answerBatch(batch);
        }
    }
    input.beforeWait = nullptr;
    input.beforeWaitContext = nullptr;
    return status;
}

// The table of every bands file on the command line, or of standard input when none is named.
// A file that cannot be opened is said so, and the others are still read.
int writeCsvFiles(const RunSettings& settings, ProgramStreams streams, PictureBands* answered) {
    streams.input.fileConventions = true;
    const std::vector<std::string> standardInput{"-"};
    const std::vector<std::string>& files =
        settings.bandFiles.empty() ? standardInput : settings.bandFiles;
    int status = STATUS_ANSWERED;
    for (const std::string& name : files) {
        if (!streams.output) {
            break;
        }
        if (name == "-") {
            status = std::max(status, writeCsvBandsFile(streams.input, {}, settings.tables,
                                                        streams.output, streams.errors, answered));
            continue;
        }
        const int descriptor = open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) {
            writeMessage(streams.errors, std::strerror(errno), name);
            status = STATUS_REFUSED;
            continue;
        }
        LineInput input = descriptorInput(descriptor, &streams.output, true);
        status = std::max(status, writeCsvBandsFile(input, name, settings.tables, streams.output,
                                                    streams.errors, answered));
        close(descriptor);
    }
    return status;
}

// The bands of a run whose curves include a station's windows, gathered before any row: each
// window is answered over every band in turn. Refused bands and lines that hold none are said
// as the table says them.
int gatherBands(const RunSettings& settings, ProgramStreams streams,
                std::vector<FrequencyBand>& bands) {
    if (settings.bandGiven) {
        return forEachRequestedBand(settings.request, streams.output, streams.errors, nullptr,
                                    [&bands](FrequencyBand band) { bands.push_back(band); });
    }
    streams.input.fileConventions = true;
    const std::vector<std::string> standardInput{"-"};
    int status = STATUS_ANSWERED;
    for (const std::string& name :
         settings.bandFiles.empty() ? standardInput : settings.bandFiles) {
        const bool piped = name == "-";
        const int descriptor = piped ? -1 : open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (!piped && descriptor < 0) {
            writeMessage(streams.errors, std::strerror(errno), name);
            status = STATUS_REFUSED;
            continue;
        }
        LineInput fileInput = descriptorInput(descriptor, nullptr, true);
        LineInput& input = piped ? streams.input : fileInput;
        const std::string_view fileName = piped ? std::string_view{} : std::string_view{name};
        BandsFile file = bandsFile(input);
        FrequencyBand band{};
        std::string why;
        for (BandLine line = readBandLine(file, band, why); line != BandLine::END;
             line = readBandLine(file, band, why)) {
            if (line == BandLine::BAND) {
                bands.push_back(band);
                continue;
            }
            status = STATUS_REFUSED;
            if (line == BandLine::READ_ERROR) {
                writeReadError(streams.errors, input.error, fileName);
                break;
            }
            writeMessage(streams.errors, why, fileName, file.table.lineNumber);
            if (line == BandLine::TOO_LONG) {
                break;
            }
        }
        if (!piped) {
            close(descriptor);
        }
    }
    return status;
}

// A row's fields as RFC 4180 has them, unquoted.
std::vector<std::string> csvFields(std::string_view row) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t k = 0; k < row.size(); ++k) {
        const char c = row[k];
        if (quoted) {
            if (c == '"' && k + 1 < row.size() && row[k + 1] == '"') {
                fields.back() += '"';
                ++k;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// The windows' rows of one target, band and model, summed up column by column as they come:
// each figure column's values, and whether the other columns agree.
struct WindowSummary {
    std::vector<std::vector<double>> values; // for each figure column
    std::vector<std::string> shared;         // for each other column, its text while all agree
    std::vector<bool> differ;
};

struct TargetSummaries {
    std::string target;
    std::vector<WindowSummary> summaries; // band by band, model by model
};

// The table's columns for --stats: which hold figures, whose statistics are taken.
struct StatisticsColumns {
    std::vector<bool> isFigure;
    std::vector<int> figureIndex; // a figure column's place in WindowSummary::values, else -1
    int figureCount = 0;
    int firstFigure = 0; // the acceleration's rms, whose value says a window has a level
};

StatisticsColumns statisticsColumns(const std::vector<std::string>& columns) {
    std::vector<std::string> figureNames{"below_percent", "above_percent"};
    for (const AnswerFigure& figure : ANSWER_FIGURES) {
        for (const std::string& name :
             {rmsColumn(figure), ratioColumn(figure), levelColumn(figure)}) {
            figureNames.push_back(name);
        }
    }
    StatisticsColumns kinds;
    kinds.firstFigure = -1;
    for (const std::string& column : columns) {
        const bool figure =
            std::find(figureNames.begin(), figureNames.end(), column) != figureNames.end();
        kinds.isFigure.push_back(figure);
        kinds.figureIndex.push_back(figure ? kinds.figureCount++ : -1);
        if (figure && kinds.firstFigure < 0) {
            kinds.firstFigure = kinds.figureIndex.back();
        }
    }
    return kinds;
}

void addToSummary(WindowSummary& summary, const std::vector<std::string>& fields,
                  const StatisticsColumns& kinds) {
    if (summary.values.empty()) {
        summary.values.resize(static_cast<std::size_t>(kinds.figureCount));
        // The texts of the columns that are no figures: those of the first window, to which
        // the others are held.
        summary.shared.resize(fields.size());
        for (std::size_t column = 0; column < fields.size() && column < kinds.isFigure.size();
             ++column) {
            if (!kinds.isFigure[column]) {
                summary.shared[column] = fields[column];
            }
        }
        summary.differ.assign(fields.size(), false);
    }
    for (std::size_t column = 0; column < fields.size() && column < kinds.isFigure.size();
         ++column) {
        if (kinds.isFigure[column]) {
            if (!fields[column].empty()) {
                summary.values[static_cast<std::size_t>(kinds.figureIndex[column])].push_back(
                    std::strtod(fields[column].c_str(), nullptr));
            }
        } else if (fields[column] != summary.shared[column]) {
            summary.differ[column] = true;
        }
    }
}

// The rows of a summary, one per statistic: each figure column that statistic of the windows'
// values, the other columns what every window shares, then the statistic and the windows.
void writeSummaryRows(std::ostream& stream, WindowSummary& summary,
                      const StatisticsColumns& kinds) {
    for (std::vector<double>& values : summary.values) {
        std::sort(values.begin(), values.end());
    }
    const std::size_t withLevel =
        summary.values[static_cast<std::size_t>(kinds.firstFigure)].size();
    CsvRow output;
    for (const BandStatistic& statistic : BAND_STATISTICS) {
        output.size = 0;
        for (std::size_t column = 0; column < kinds.isFigure.size(); ++column) {
            if (column > 0) {
                output << ',';
            }
            if (kinds.isFigure[column]) {
                const std::vector<double>& values =
                    summary.values[static_cast<std::size_t>(kinds.figureIndex[column])];
                if (!values.empty()) {
                    output << CsvNumber{
                        percentileOfSorted(values.data(), values.size(), statistic.percent)};
                }
            } else if (!summary.differ[column]) {
                writeCsvField(output, summary.shared[column]);
            }
        }
        output << ',' << statistic.name << ',' << std::to_string(withLevel) << '\n';
        stream.write(output.room.get(), static_cast<std::streamsize>(output.size));
    }
}

// Windows answered at a time: each thread takes a few, whose rows are some tens of kB.
constexpr std::size_t WINDOW_BATCH = 256;
constexpr std::size_t WINDOWS_PER_THREAD = 16;

// The rows of a batch of windows over every band, each window's band by band ending with its
// times: made on several threads, each into a text of its own, then written in the order read;
// a window whose points make no curve is said in its place. False when the output can take no
// more.
bool writeWindowRows(const std::vector<PendingWindow>& batch,
                     const std::vector<FrequencyBand>& bands, const NoiseTables& tables,
                     bool withCentre, ProgramStreams& streams) {
    const std::size_t count = batch.size();
    const std::size_t runs = runCount(count, WINDOWS_PER_THREAD);
    std::vector<CsvRow> texts(runs);
    std::vector<std::size_t> ends(count);
    std::vector<std::string> faults(count);
    makeRuns(runs, [&](std::size_t run) {
        CsvRow& text = texts[run];
        for (std::size_t k = runStart(count, run, runs); k < runStart(count, run + 1, runs); ++k) {
            const ModelTable curve = pendingWindowCurve(batch[k], faults[k]);
            if (faults[k].empty()) {
                const PsdWindow& window = batch[k].window;
                const std::string times =
                    "," + utcTimeText(window.start) + "," + utcTimeText(window.end);
                for (const FrequencyBand& band : bands) {
                    addCurveRows(text, band, curve, tables, RowEnd{withCentre, times});
                }
            }
            ends[k] = text.size;
        }
    });
    for (std::size_t run = 0; run < runs; ++run) {
        std::size_t from = 0;
        for (std::size_t k = runStart(count, run, runs); k < runStart(count, run + 1, runs); ++k) {
            if (!faults[k].empty()) {
                writeMessage(streams.errors, faults[k], batch[k].file->path,
                             batch[k].window.firstLine);
            }
            streams.output.write(texts[run].room.get() + from,
                                 static_cast<std::streamsize>(ends[k] - from));
            from = ends[k];
        }
    }
    return static_cast<bool>(streams.output);
}

// The table of a run with a station's windows: the models' rows and the curves' for every band
// first, then window by window, in the order read, each window's rows band by band, each row
// ending with the window's start and end; or, with --stats, each target's statistics over its
// windows, band by band and model by model.
int writeWindowsCsvTable(const RunSettings& settings, ProgramStreams streams,
                         PictureBands* answered, std::string_view centreColumn) {
    std::vector<std::string> columns = csvColumns(true, centreColumn);
    columns.emplace_back("start");
    columns.emplace_back("end");
    std::string header;
    for (const std::string& column : columns) {
        header += (header.empty() ? "" : ",") + column;
    }
    const bool statistics = settings.windowStatistics;
    streams.output << header << (statistics ? ",statistic,windows\n" : "\n");
    std::vector<FrequencyBand> bands;
    int status = gatherBands(settings, streams, bands);
    // What is no window has no times, and no statistic or count of windows.
    const RowEnd noWindow{!centreColumn.empty(), statistics ? ",,,," : ",,"};
    CsvRow output;
    for (const FrequencyBand& band : bands) {
        output.size = 0;
        addModelRows(output, band, settings.tables, true, noWindow);
        for (const ModelTable& curve : settings.tables.curves) {
            addCurveRows(output, band, curve, settings.tables, noWindow);
        }
        streams.output.write(output.room.get(), static_cast<std::streamsize>(output.size));
        if (answered != nullptr) {
            addPictureBand(*answered, band);
        }
    }
    if (!statistics) {
        const int windowStatus = forEachWindowBatch(
            settings, WINDOW_BATCH, streams.errors, [&](const std::vector<PendingWindow>& batch) {
                return writeWindowRows(batch, bands, settings.tables, !centreColumn.empty(),
                                       streams);
            });
        return std::max(status, windowStatus);
    }
    const StatisticsColumns kinds = statisticsColumns(columns);
    std::vector<TargetSummaries> summaries;
    std::unordered_map<std::string, std::size_t> targetPlaces; // each target's in `summaries`
    const std::size_t perTarget = bands.size() * settings.tables.models.size();
    const int windowStatus =
        forEachWindow(settings, false, streams.errors, [&](const TakenWindow& taken) {
            const std::string times =
                "," + utcTimeText(taken.window->start) + "," + utcTimeText(taken.window->end);
            const RowEnd end{!centreColumn.empty(), times};
            const std::string target(taken.curve->name);
            const auto [place, added] = targetPlaces.emplace(target, summaries.size());
            if (added) {
                summaries.push_back({target, std::vector<WindowSummary>(perTarget)});
            }
            TargetSummaries* const found = &summaries[place->second];
            std::size_t at = 0;
            for (const FrequencyBand& band : bands) {
                output.size = 0;
                addCurveRows(output, band, *taken.curve, settings.tables, end);
                std::string_view rows(output.room.get(), output.size);
                while (!rows.empty()) {
                    const std::size_t lineEnd = rows.find('\n');
                    addToSummary(found->summaries[at++], csvFields(rows.substr(0, lineEnd)), kinds);
                    rows.remove_prefix(lineEnd + 1);
                }
            }
            return true;
        });
    for (TargetSummaries& target : summaries) {
        for (WindowSummary& summary : target.summaries) {
            writeSummaryRows(streams.output, summary, kinds);
        }
    }
    return std::max(status, windowStatus);
}

} // namespace

std::vector<std::string> csvColumns(bool withComparisons, std::string_view centreColumn) {
    std::vector<std::string> columns{"model", "f1_hz", "f2_hz"};
    for (const AnswerFigure& figure : ANSWER_FIGURES) {
        if (shows(figure, SHOWN_AS_RMS)) {
            columns.push_back(rmsColumn(figure));
        }
    }
    columns.emplace_back("note");
    if (withComparisons) {
        for (const char* name : {"versus", "common_f1_hz", "common_f2_hz"}) {
            columns.emplace_back(name);
        }
        for (const AnswerFigure& figure : ANSWER_FIGURES) {
            if (shows(figure, SHOWN_IN_COMPARISONS)) {
                columns.push_back(ratioColumn(figure));
            }
        }
        for (const char* name : {"below_percent", "above_percent", "crossings_hz"}) {
            columns.emplace_back(name);
        }
    }
    for (const AnswerFigure& figure : ANSWER_FIGURES) {
        if (shows(figure, SHOWN_AS_LEVEL)) {
            columns.push_back(levelColumn(figure));
        }
    }
    if (!centreColumn.empty()) {
        columns.emplace_back(centreColumn);
    }
    return columns;
}

std::string csvHeader(const NoiseTables& tables, std::string_view centreColumn) {
    std::string header;
    for (const std::string& column : csvColumns(!tables.curves.empty(), centreColumn)) {
        header += (header.empty() ? "" : ",") + column;
    }
    return header + '\n';
}

int writeCsvTable(const RunSettings& settings, ProgramStreams streams, PictureBands* answered) {
    const bool centred = settings.bandGiven && settings.request.centred;
    const bool inPeriods = settings.request.first.kind == EdgeKind::PERIOD;
    const std::string_view centreColumn = centred ? (inPeriods ? "centre_s" : "centre_hz") : "";
    if (!settings.windowedFiles.empty()) {
        return writeWindowsCsvTable(settings, streams, answered, centreColumn);
    }
    streams.output << csvHeader(settings.tables, centreColumn);
    if (!settings.bandGiven) {
        return writeCsvFiles(settings, streams, answered);
    }
    return forEachRequestedBand(
        settings.request, streams.output, streams.errors, answered,
        [&](FrequencyBand band) { writeCsvRows(streams.output, band, settings.tables, centred); });
}

std::size_t runCount(std::size_t count, std::size_t perRun) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::max<std::size_t>(1, std::min({cores, MOST_THREADS, count / perRun}));
}

void makeRuns(std::size_t runs, const std::function<void(std::size_t run)>& make) {
    std::vector<std::thread> helpers;
    std::vector<std::size_t> runsHere{0};
    for (std::size_t run = 1; run < runs; ++run) {
        try {
            helpers.emplace_back(make, run);
        } catch (const std::system_error&) {
            runsHere.push_back(run);
        }
    }
    for (const std::size_t run : runsHere) {
        make(run);
    }
    for (std::thread& helper : helpers) {
        helper.join();
    }
}

void writeCsvField(std::ostream& output, std::string_view field) {
    if (!needsCsvQuotes(field)) {
        output << field;
        return;
    }
    output << '"';
    for (const char c : field) {
        output << c;
        if (c == '"') {
            output << '"';
        }
    }
    output << '"';
}

} // namespace nlnm
