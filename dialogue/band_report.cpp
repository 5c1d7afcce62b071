#include "dialogue/band_report.hpp"

#include <cmath>
#include <string_view>

namespace {

struct ResultLine {
    std::string_view label; // after the model's name: all 21 characters, so the values line up
    double BandResult::*value;
    std::string_view unit;
};

constexpr ResultLine RESULT_LINES[] = {
    {" acceleration between", &BandResult::acceleration, "m/s^2"},
    {"     velocity between", &BandResult::velocity, "m/s"},
    {" displacement between", &BandResult::displacement, "m"},
};

// x as a mantissa from 1 to 10 with two decimals, "e" and a whole exponent: 1.31 e -8, 3.40 e -8.
// A mantissa that rounds up to 10 stays 10.00. Zero, having no exponent, is written as 0, and a
// value that is not finite as it stands.
void writeMantissaExponent(TextConsole& console, double x) {
    if (x == 0.0 || !std::isfinite(x)) {
        writeNumber(console, x);
        return;
    }
    const double exponent = std::floor(std::log10(x));
    const double mantissa = x / std::pow(10.0, exponent);
    writeFixedNumber(console, std::round(mantissa * 100.0) / 100.0, 2);
    writeText(console, "e");
    writeNumber(console, exponent);
}

} // namespace

ChosenModels chosenModels(ModelChoice choice) {
    switch (choice) {
    case ModelChoice::NHNM:
        return {{NoiseModel::NHNM, NoiseModel::NHNM}, 1};
    case ModelChoice::BOTH:
        return {{NoiseModel::NLNM, NoiseModel::NHNM}, 2};
    case ModelChoice::NLNM:
        break;
    }
    return {{NoiseModel::NLNM, NoiseModel::NLNM}, 1};
}

BandAnswer answerBand(NoiseModel model, FrequencyBand band) {
    const ModelTable& table = modelTable(model);
    const BandNotes notes{band.f2 > MODEL_HIGHEST_FREQUENCY, band.f1 < MODEL_LOWEST_FREQUENCY};
    return {&table, band, notes, integrateBand(table, band.f1, band.f2)};
}

void writeBandReport(TextConsole& console, const BandAnswer& answer) {
    const ModelTable& table = *answer.table;
    if (answer.notes.aboveModel) {
        writeText(console, table.name);
        writeLine(console, coversShortPeriods(table) ? " undefined above 10 Hz, using old LNM"
                                                     : " undefined above 10 Hz, that part ignored");
    }
    if (answer.notes.belowModel) {
        writeText(console, table.name);
        writeLine(console, " undefined below 1e-5 Hz, that part ignored");
    }
    for (const ResultLine& line : RESULT_LINES) {
        writeText(console, table.name);
        writeText(console, line.label);
        // A band given in periods is named by them, as typed; the notes keep speaking in Hz.
        const bool inPeriods = answer.band.inPeriods;
        writeNumber(console, inPeriods ? answer.band.shorterPeriod : answer.band.f1);
        writeText(console, "and");
        writeNumber(console, inPeriods ? answer.band.longerPeriod : answer.band.f2);
        writeText(console, inPeriods ? "s is" : "Hz is");
        writeMantissaExponent(console, answer.result.*line.value);
        writeText(console, line.unit);
        endLine(console);
    }
}

void reportBand(TextConsole& console, FrequencyBand band, ModelChoice choice) {
    for (const NoiseModel model : chosenModels(choice)) {
        writeBandReport(console, answerBand(model, band));
    }
}
