#include "program/batch.hpp"

#include "console/text_console.hpp"
#include "answer/band_report.hpp"
#include "noise/model_table.hpp"
#include "tables/bands_file.hpp"

#include <cstring>
#include <optional>
#include <ostream>
#include <string>

namespace nlnm {

namespace {

void writeRefusal(std::ostream& errors, std::string_view refusal) {
    errors << "nlnm-rms: " << refusal << '\n';
}

// Every double in the shortest text that reads back as the same double: the figures in full.
// The note column says short what the dialogue says in a line of its own. With curves, a model's
// row leaves the comparison's columns empty.
void writeCsvRow(std::ostream& output, const BandAnswer& answer, bool withCurves) {
    writeCsvField(output, answer.table->name);
    output << ',' << shortestText(answer.band.f1).view() << ','
           << shortestText(answer.band.f2).view() << ','
           << shortestText(answer.result.acceleration).view() << ','
           << shortestText(answer.result.velocity).view() << ','
           << shortestText(answer.result.displacement).view() << ',' << noteText(answer);
    if (withCurves) {
        output << ",,,,,,,,";
    }
    output << '\n';
}

// A curve's row against one model: its own figures and notes, then the comparison in full;
// empty fields where there is nothing in common or a ratio has no value.
void writeCsvCurveRow(std::ostream& output, const BandAnswer& answer,
                      const CurveVersusModel& versus) {
    writeCsvField(output, answer.table->name);
    output << ',' << shortestText(answer.band.f1).view() << ','
           << shortestText(answer.band.f2).view() << ','
           << shortestText(answer.result.acceleration).view() << ','
           << shortestText(answer.result.velocity).view() << ','
           << shortestText(answer.result.displacement).view() << ',' << noteText(answer) << ','
           << versus.model->name;
    const CurveComparison& comparison = versus.comparison;
    if (!comparison.overlaps) {
        output << ",,,,,,,\n";
        return;
    }
    output << ',' << shortestText(comparison.lower).view() << ','
           << shortestText(comparison.upper).view();
    const BandResult& curve = comparison.curve;
    const BandResult& model = comparison.model;
    for (const auto& [curveRms, modelRms] : {std::pair{curve.acceleration, model.acceleration},
                                             std::pair{curve.velocity, model.velocity},
                                             std::pair{curve.displacement, model.displacement}}) {
        output << ',';
        if (const std::optional<double> decibels = ratioDecibels(curveRms, modelRms)) {
            output << shortestText(*decibels).view();
        }
    }
    output << ',' << shortestText(100 * comparison.belowShare).view() << ','
           << shortestText(100 * comparison.aboveShare).view() << '\n';
}

// The rows of a band: each chosen model's, the NLNM first, then each curve's against each
// chosen model.
void writeCsvRows(std::ostream& output, FrequencyBand band, const NoiseTables& tables) {
    const bool withCurves = !tables.curves.empty();
    for (const ModelTable* model : tables.models) {
        writeCsvRow(output, answerBand(*model, band), withCurves);
    }
    for (const ModelTable& curve : tables.curves) {
        const BandAnswer answer = answerCurve(curve, band);
        for (const ModelTable* model : tables.models) {
            writeCsvCurveRow(output, answer, compareWithModel(curve, *model, band));
        }
    }
}

void noteAnswered(std::vector<FrequencyBand>* answered, const FrequencyBand& band) {
    if (answered != nullptr) {
        answered->push_back(band);
    }
}

// Every message names the program, then the file where there is one.
void writeMessageStart(std::ostream& errors, std::string_view fileName) {
    errors << "nlnm-rms: ";
    if (!fileName.empty()) {
        errors << printableText(fileName) << ": ";
    }
}

// Answers each band of the request with `answer`, in order, while the output can be written; a
// refused band is said on `errors` instead and makes the status 1.
template <typename Answer>
int forEachRequestedBand(const BandRequest& request, std::ostream& output, std::ostream& errors,
                         std::vector<FrequencyBand>* answered, Answer answer) {
    int status = STATUS_ANSWERED;
    FrequencyBand band{};
    std::optional<std::string_view> refusal;
    for (long long k = 0; output && requestedBand(request, k, band, refusal); ++k) {
        if (refusal) {
            writeRefusal(errors, *refusal);
            status = STATUS_REFUSED;
            continue;
        }
        answer(band);
        noteAnswered(answered, band);
    }
    return status;
}

} // namespace

void writeReadError(std::ostream& errors, std::string_view fileName, int error) {
    writeMessageStart(errors, fileName);
    errors << "read error: " << std::strerror(error) << '\n';
}

int answerRequestedBands(const BandRequest& request, const NoiseTables& tables,
                         std::ostream& output, std::ostream& errors,
                         std::vector<FrequencyBand>* answered) {
    loadModelTable();
    // Output only: a console whose input is never read.
    LineInput noInput = textInput({}, false);
    TextConsole console{noInput, output, false};
    bool first = true;
    return forEachRequestedBand(request, output, errors, answered, [&](FrequencyBand band) {
        if (!first) {
            endLine(console);
        }
        first = false;
        reportBand(console, band, tables);
    });
}

int writeCsvRequest(const BandRequest& request, const NoiseTables& tables, std::ostream& output,
                    std::ostream& errors, std::vector<FrequencyBand>* answered) {
    loadModelTable();
    output << csvHeader(tables);
    return forEachRequestedBand(request, output, errors, answered,
                                [&](FrequencyBand band) { writeCsvRows(output, band, tables); });
}

int writeCsvBandsFile(LineInput& input, std::string_view fileName, const NoiseTables& tables,
                      std::ostream& output, std::ostream& errors,
                      std::vector<FrequencyBand>* answered) {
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
        writeCsvRows(output, band, tables);
        noteAnswered(answered, band);
    }
    return status;
}

int writeCsvTable(LineInput& input, const NoiseTables& tables, std::ostream& output,
                  std::ostream& errors, std::vector<FrequencyBand>* answered) {
    output << csvHeader(tables);
    return writeCsvBandsFile(input, {}, tables, output, errors, answered);
}

std::string csvHeader(const NoiseTables& tables) {
    std::string header(CSV_HEADER);
    if (!tables.curves.empty()) {
        header.pop_back();
        header += CSV_CURVE_COLUMNS;
        header += '\n';
    }
    return header;
}

// A field as RFC 4180 has it: quoted, its quotes doubled, where it holds a separator, a quote
// or a line end, or blanks at an end that a reader would trim. A curve's name may hold any.
void writeCsvField(std::ostream& output, std::string_view field) {
    const bool quoted = field.find_first_of(",;\"\r\n\t") != std::string_view::npos ||
                        (!field.empty() && (field.front() == ' ' || field.back() == ' '));
    if (!quoted) {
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
