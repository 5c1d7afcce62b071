#include "dialogue/band_report.hpp"

#include "noise/model_table.hpp"

#include <cmath>
#include <string_view>

namespace {

struct ResultLine {
    std::string_view label; // all 25 characters long, so the values line up
    double BandResult::*value;
    std::string_view unit;
};

constexpr ResultLine RESULT_LINES[] = {
    {"NLNM acceleration between", &BandResult::acceleration, "m/s^2"},
    {"NLNM     velocity between", &BandResult::velocity, "m/s"},
    {"NLNM displacement between", &BandResult::displacement, "m"},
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

BandAnswer answerBand(FrequencyBand band) {
    const BandNotes notes{band.f2 > NLNM_HIGHEST_FREQUENCY, band.f1 < NLNM_LOWEST_FREQUENCY};
    return {band, notes, integrateBand(band.f1, band.f2)};
}

void writeBandReport(TextConsole& console, const BandAnswer& answer) {
    if (answer.notes.aboveModel) {
        writeLine(console, "NLNM undefined above 10 Hz, using old LNM");
    }
    if (answer.notes.belowModel) {
        writeLine(console, "NLNM undefined below 1e-5 Hz, that part ignored");
    }
    for (const ResultLine& line : RESULT_LINES) {
        writeText(console, line.label);
        writeNumber(console, answer.band.f1);
        writeText(console, "and");
        writeNumber(console, answer.band.f2);
        writeText(console, "Hz is");
        writeMantissaExponent(console, answer.result.*line.value);
        writeText(console, line.unit);
        endLine(console);
    }
}
