#include "dialogue/console_dialogue.hpp"

#include "noise/band_integration.hpp"
#include "noise/model_table.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

void writeLine(TextConsole& console, std::string_view text) {
    writeText(console, text);
    endLine(console);
}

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

// Asks until the answer holds a band with f1 < f2 and a finite f2. No band at an empty answer or at
// the end of the input, which end the session.
std::optional<FrequencyBand> enterBand(TextConsole& console) {
    for (;;) {
        const std::optional<std::string> answer =
            readAnswer(console, "bandwidth from .. to .. Hz: ");
        if (!answer || answer->empty()) {
            return std::nullopt;
        }
        const double f1 = numberPrefixValue(*answer);
        // The number and the one separator after it, whatever it is, are skipped.
        const std::size_t skipped = numberPrefixLength(*answer) + 1;
        std::string rest = answer->size() > skipped ? answer->substr(skipped) : std::string();
        if (rest.empty()) {
            std::optional<std::string> upper = readAnswer(console, " upper frequency? ");
            if (!upper) {
                return std::nullopt;
            }
            rest = std::move(*upper);
        }
        const double f2 = numberPrefixValue(rest);
        // A number beyond the largest double reads as infinity: no band can end there.
        if (f2 == std::numeric_limits<double>::infinity()) {
            writeLine(console, "f2 is too large");
        } else if (f1 < f2) {
            return FrequencyBand{f1, f2};
        } else {
            writeLine(console, "f2 must be higher than f1");
        }
    }
}

void reportBand(TextConsole& console, FrequencyBand band) {
    if (band.f2 > NLNM_HIGHEST_FREQUENCY) {
        writeLine(console, "NLNM undefined above 10 Hz, using old LNM");
    }
    if (band.f1 < NLNM_LOWEST_FREQUENCY) {
        writeLine(console, "NLNM undefined below 1e-5 Hz, that part ignored");
    }
    const BandResult result = integrateBand(band.f1, band.f2);
    for (const ResultLine& line : RESULT_LINES) {
        writeText(console, line.label);
        writeNumber(console, band.f1);
        writeText(console, "and");
        writeNumber(console, band.f2);
        writeText(console, "Hz is");
        writeMantissaExponent(console, result.*line.value);
        writeText(console, line.unit);
        endLine(console);
    }
    endLine(console);
}

} // namespace

void runDialogue(TextConsole& console) {
    setFont(console, "Courier", 14);
    loadModelTable();
    writeLine(console, "Minimum ground noise (rms) between frequencies f1 and f2");
    writeLine(console, "Enter f1,f2 separated by blank or any non-numerical character");
    writeLine(console, "To end, enter <cr>");
    while (const std::optional<FrequencyBand> band = enterBand(console)) {
        reportBand(console, *band);
    }
}
