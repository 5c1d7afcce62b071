#include "answer/band_report.hpp"

#include "noise/exact_integral.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

namespace nlnm {

namespace {

struct ResultLine {
    std::string_view label; // after the table's name: all 21 characters, so the values line up
    double BandResult::*value;
    std::string_view unit;
    std::string_view quantity; // as the comparison names it
};

constexpr ResultLine RESULT_LINES[] = {
    {" acceleration between", &BandResult::acceleration, "m/s^2", "acceleration"},
    {"     velocity between", &BandResult::velocity, "m/s", "velocity"},
    {" displacement between", &BandResult::displacement, "m", "displacement"},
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

// `value` with one decimal, as a share or a ratio is written; "-0.0" is "0.0".
std::string oneDecimal(double value) {
    char digits[64];
    const std::to_chars_result written =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 1);
    std::string text(digits, static_cast<std::size_t>(written.ptr - digits));
    return text == "-0.0" ? "0.0" : text;
}

// The highest and lowest frequencies of the table's rows, which its notes name: 10 Hz and 1e-5 Hz
// for both models, a curve's first and last points.
double rowsHighestFrequency(const ModelTable& table) {
    return 1 / table.shortestPeriod;
}
double rowsLowestFrequency(const ModelTable& table) {
    return 1 / table.longestPeriod;
}

BandAnswer answerWith(const ModelTable& table, FrequencyBand band, BandResult result) {
    const BandNotes notes{band.f2 > rowsHighestFrequency(table),
                          band.f1 < rowsLowestFrequency(table)};
    return {&table, band, notes, result};
}

void writeComparisonLine(TextConsole& console, const CurveVersusModel& versus) {
    writeText(console, versus.curve->name);
    writeText(console, " against ");
    writeText(console, versus.model->name);
    const CurveComparison& comparison = versus.comparison;
    if (!comparison.overlaps) {
        writeLine(console, ": nothing in common over this band");
        return;
    }
    writeText(console, ":");
    for (const ResultLine& line : RESULT_LINES) {
        writeText(console, &line == RESULT_LINES ? " " : ", ");
        const std::optional<double> decibels =
            ratioDecibels(comparison.curve.*line.value, comparison.model.*line.value);
        if (decibels) {
            const std::string text = oneDecimal(*decibels);
            writeText(console, *decibels > 0 && text != "0.0" ? "+" + text : text);
            writeText(console, " dB");
        } else {
            writeText(console, "n/a");
        }
        writeText(console, " in ");
        writeText(console, line.quantity);
    }
    if (!versus.wholeBand) {
        writeText(console, "; over " + noteNumber(comparison.lower) + " to " +
                               noteNumber(comparison.upper) + " Hz");
    }
    const double share = versus.reportBelow ? comparison.belowShare : comparison.aboveShare;
    writeText(console, versus.reportBelow ? "; below it over " : "; above it over ");
    writeText(console, oneDecimal(100 * share));
    writeLine(console, " % of the band");
}

} // namespace

std::optional<NoiseTables> modelsNamed(std::string_view name) {
    std::string lowered(name);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    const ModelTable* nlnm = &modelTable(NoiseModel::NLNM);
    const ModelTable* nhnm = &modelTable(NoiseModel::NHNM);
    if (lowered == "nlnm") {
        return NoiseTables{{nlnm}, {}};
    }
    if (lowered == "nhnm") {
        return NoiseTables{{nhnm}, {}};
    }
    if (lowered == "both") {
        return NoiseTables{{nlnm, nhnm}, {}};
    }
    return std::nullopt;
}

BandAnswer answerBand(const ModelTable& model, FrequencyBand band) {
    return answerWith(model, band, integrateBand(model, band.f1, band.f2));
}

BandAnswer answerCurve(const ModelTable& curve, FrequencyBand band) {
    return answerWith(curve, band, integrateExactly(curve, band.f1, band.f2));
}

std::string noteNumber(double value) {
    const std::string shortest(shortestText(value).view());
    const std::size_t mark = shortest.find('e');
    if (mark == std::string::npos) {
        return shortest;
    }
    std::size_t digits = mark + 1;
    const bool negative = shortest[digits] == '-';
    if (shortest[digits] == '-' || shortest[digits] == '+') {
        ++digits;
    }
    while (digits + 1 < shortest.size() && shortest[digits] == '0') {
        ++digits;
    }
    return shortest.substr(0, mark) + (negative ? "e-" : "e") + shortest.substr(digits);
}

std::string noteText(const BandAnswer& answer) {
    const ModelTable& table = *answer.table;
    std::string note;
    if (answer.notes.aboveRows) {
        note = coversShortPeriods(table)
                   ? "old LNM above " + noteNumber(rowsHighestFrequency(table)) + " Hz"
                   : "ignored above " + noteNumber(rowsHighestFrequency(table)) + " Hz";
    }
    if (answer.notes.belowRows) {
        note += note.empty() ? "" : "; ";
        note += "ignored below " + noteNumber(rowsLowestFrequency(table)) + " Hz";
    }
    return note;
}

CurveVersusModel compareWithModel(const ModelTable& curve, const ModelTable& model,
                                  FrequencyBand band) {
    const CurveComparison comparison = compareCurve(curve, model, band.f1, band.f2);
    const bool wholeBand =
        comparison.overlaps && comparison.lower == band.f1 && comparison.upper == band.f2;
    // A curve under the low-noise model is quieter than the quietest ground observed; one over
    // the high-noise model, noisier than the noisiest.
    const bool reportBelow = &model != &modelTable(NoiseModel::NHNM);
    return {&curve, &model, comparison, wholeBand, reportBelow};
}

std::optional<double> ratioDecibels(double curveRms, double modelRms) {
    if (curveRms == 0 || modelRms == 0) {
        return std::nullopt;
    }
    return decibelRatio(curveRms, modelRms);
}

void writeBandReport(TextConsole& console, const BandAnswer& answer) {
    const ModelTable& table = *answer.table;
    if (answer.notes.aboveRows) {
        writeText(console, table.name);
        writeText(console, " undefined above " + noteNumber(rowsHighestFrequency(table)) + " Hz");
        writeLine(console, coversShortPeriods(table) ? ", using old LNM" : ", that part ignored");
    }
    if (answer.notes.belowRows) {
        writeText(console, table.name);
        writeText(console, " undefined below " + noteNumber(rowsLowestFrequency(table)) + " Hz");
        writeLine(console, ", that part ignored");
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

void reportBand(TextConsole& console, FrequencyBand band, const NoiseTables& tables) {
    for (const ModelTable* model : tables.models) {
        writeBandReport(console, answerBand(*model, band));
    }
    for (const ModelTable& curve : tables.curves) {
        writeBandReport(console, answerCurve(curve, band));
        for (const ModelTable* model : tables.models) {
            writeComparisonLine(console, compareWithModel(curve, *model, band));
        }
    }
}

} // namespace nlnm
