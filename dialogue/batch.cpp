#include "dialogue/batch.hpp"

#include "console/text_console.hpp"
#include "dialogue/band_report.hpp"
#include "noise/model_table.hpp"
#include "tables/bands_file.hpp"

#include <cstring>
#include <optional>
#include <ostream>
#include <string>

namespace {

void writeRefusal(std::ostream& errors, std::string_view refusal) {
    errors << "nlnm-rms: " << refusal << '\n';
}

// The note column: what the dialogue says in a line of its own, said short; both joined by
// "; ". Neither holds a comma or a quote, so no field needs quoting.
void writeCsvNote(std::ostream& output, const BandAnswer& answer) {
    if (answer.notes.aboveModel) {
        output << (coversShortPeriods(*answer.table) ? "old LNM above 10 Hz"
                                                     : "ignored above 10 Hz");
    }
    if (answer.notes.aboveModel && answer.notes.belowModel) {
        output << "; ";
    }
    if (answer.notes.belowModel) {
        output << "ignored below 1e-5 Hz";
    }
}

// Every double in the shortest text that reads back as the same double: the figures in full.
void writeCsvRow(std::ostream& output, const BandAnswer& answer) {
    output << answer.table->name << ',' << shortestText(answer.band.f1).view() << ','
           << shortestText(answer.band.f2).view() << ','
           << shortestText(answer.result.acceleration).view() << ','
           << shortestText(answer.result.velocity).view() << ','
           << shortestText(answer.result.displacement).view() << ',';
    writeCsvNote(output, answer);
    output << '\n';
}

// A row for each chosen model, the NLNM first.
void writeCsvRows(std::ostream& output, FrequencyBand band, ModelChoice choice) {
    for (const NoiseModel model : chosenModels(choice)) {
        writeCsvRow(output, answerBand(model, band));
    }
}

// Every message names the program, then the file where there is one.
void writeMessageStart(std::ostream& errors, std::string_view fileName) {
    errors << "nlnm-rms: ";
    if (!fileName.empty()) {
        errors << printableText(fileName) << ": ";
    }
}

} // namespace

void writeReadError(std::ostream& errors, std::string_view fileName, int error) {
    writeMessageStart(errors, fileName);
    errors << "read error: " << std::strerror(error) << '\n';
}

int answerRequestedBands(const BandRequest& request, ModelChoice models, std::ostream& output,
                         std::ostream& errors) {
    loadModelTable();
    // Output only: a console whose input is never read.
    LineInput noInput = textInput({}, false);
    TextConsole console{noInput, output, false};
    int status = STATUS_ANSWERED;
    FrequencyBand band{};
    std::optional<std::string_view> refusal;
    for (long long k = 0; output && requestedBand(request, k, band, refusal); ++k) {
        if (refusal) {
            writeRefusal(errors, *refusal);
            status = STATUS_REFUSED;
            continue;
        }
        if (k > 0) {
            endLine(console);
        }
        reportBand(console, band, models);
    }
    return status;
}

int writeCsvRequest(const BandRequest& request, ModelChoice models, std::ostream& output,
                    std::ostream& errors) {
    loadModelTable();
    output << CSV_HEADER;
    int status = STATUS_ANSWERED;
    FrequencyBand band{};
    std::optional<std::string_view> refusal;
    for (long long k = 0; output && requestedBand(request, k, band, refusal); ++k) {
        if (refusal) {
            writeRefusal(errors, *refusal);
            status = STATUS_REFUSED;
            continue;
        }
        writeCsvRows(output, band, models);
    }
    return status;
}

int writeCsvBandsFile(LineInput& input, std::string_view fileName, ModelChoice models,
                      std::ostream& output, std::ostream& errors) {
    loadModelTable();
    BandsFile file = bandsFile(input);
    int status = STATUS_ANSWERED;
    FrequencyBand band{};
    std::string why;
    // The table stops early only when nothing more can be written.
    while (output) {
        const BandLine line = readBandLine(file, band, why);
        if (line == BandLine::END) {
            break;
        }
        if (line == BandLine::READ_ERROR) {
            writeReadError(errors, fileName, input.error);
            return STATUS_REFUSED;
        }
        if (line == BandLine::FAULT) {
            writeMessageStart(errors, fileName);
            errors << "line " << file.table.lineNumber << ": " << why << '\n';
            status = STATUS_REFUSED;
            continue;
        }
        writeCsvRows(output, band, models);
    }
    return status;
}

int writeCsvTable(LineInput& input, ModelChoice models, std::ostream& output,
                  std::ostream& errors) {
    output << CSV_HEADER;
    return writeCsvBandsFile(input, {}, models, output, errors);
}
