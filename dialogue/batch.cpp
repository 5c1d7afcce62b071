#include "dialogue/batch.hpp"

#include "console/text_console.hpp"
#include "dialogue/band_report.hpp"
#include "noise/model_table.hpp"

#include <istream>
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

} // namespace

int answerOneBand(FrequencyBand band, ModelChoice models, std::ostream& output,
                  std::ostream& errors) {
    if (const std::optional<std::string_view> refusal = bandRefusal(band)) {
        writeRefusal(errors, *refusal);
        return STATUS_REFUSED;
    }
    loadModelTable();
    // Output only: a console whose input is never read.
    std::istream noInput(nullptr);
    TextConsole console{noInput, output, false};
    reportBand(console, band, models);
    return STATUS_ANSWERED;
}

int writeCsvBand(FrequencyBand band, ModelChoice models, std::ostream& output,
                 std::ostream& errors) {
    output << CSV_HEADER;
    if (const std::optional<std::string_view> refusal = bandRefusal(band)) {
        writeRefusal(errors, *refusal);
        return STATUS_REFUSED;
    }
    loadModelTable();
    writeCsvRows(output, band, models);
    return STATUS_ANSWERED;
}

int writeCsvTable(std::istream& input, ModelChoice models, std::ostream& output,
                  std::ostream& errors, bool flushEachRow) {
    loadModelTable();
    output << CSV_HEADER;
    int status = STATUS_ANSWERED;
    std::string line;
    // Every line counts, skipped ones too, so that a number names the line in an editor. The
    // table stops early only when nothing more can be written.
    for (long long number = 1; output && readLine(input, line); ++number) {
        FrequencyBand band{};
        const TableLine kind = readTableLine(line, band);
        if (kind == TableLine::SKIPPED) {
            continue;
        }
        std::optional<std::string_view> refusal = "not two numbers";
        if (kind == TableLine::BAND) {
            refusal = bandRefusal(band);
        }
        if (refusal) {
            errors << "nlnm-rms: line " << number << ": " << *refusal << '\n';
            status = STATUS_REFUSED;
            continue;
        }
        writeCsvRows(output, band, models);
        if (flushEachRow) {
            output.flush();
        }
    }
    return status;
}
