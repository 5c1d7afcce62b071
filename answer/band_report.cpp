#include "answer/band_report.hpp"

#include "answer/answer_figures.hpp"

#include <string>

namespace nlnm {

namespace {

// x as a mantissa, "e" and a whole exponent: 1.31 e -8, 3.40 e -8. Zero, having no exponent, is
// written as 0, and a value that is not finite as it stands.
void writeMantissaExponent(TextConsole& console, double x) {
    const MantissaExponent figure = mantissaExponent(x);
    if (!figure.written) {
        writeNumber(console, x);
        return;
    }
    writeFixedNumber(console, figure.mantissa, 2);
    writeText(console, "e");
    writeNumber(console, figure.exponent);
}

// `value` with one decimal, as a share or a ratio is written; "-0.0" is "0.0".
std::string oneDecimal(double value) {
    const std::string text = fixedText(value, 1);
    return text == "-0.0" ? "0.0" : text;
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
    for (const AnswerFigure& figure : ANSWER_FIGURES) {
        writeText(console, &figure == ANSWER_FIGURES ? " " : ", ");
        // One decimal with its sign ("+1.2", "-9.1"; "0.0" for what rounds to zero).
        const std::optional<double> decibels =
            ratioDecibels(comparison.curve.*figure.value, comparison.model.*figure.value);
        if (decibels) {
            const std::string text = oneDecimal(*decibels);
            writeText(console, *decibels > 0 && text != "0.0" ? "+" + text : text);
            writeText(console, " dB");
        } else {
            writeText(console, "n/a");
        }
        writeText(console, " in ");
        writeText(console, figure.quantity);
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

void writeBandReport(TextConsole& console, const BandAnswer& answer) {
    const ModelTable& table = *answer.table;
    if (answer.notes.aboveRows) {
        writeText(console, table.name);
        writeText(console, " undefined above " + noteNumber(rowsHighestFrequency(table)) + " Hz");
        const std::string_view source = table.shortPeriodSource;
        writeLine(console,
                  source.empty() ? ", that part ignored" : ", using " + std::string(source));
    }
    if (answer.notes.belowRows) {
        writeText(console, table.name);
        writeText(console, " undefined below " + noteNumber(lowestFrequency(table)) + " Hz");
        writeLine(console, ", that part ignored");
    }
    for (const AnswerFigure& figure : ANSWER_FIGURES) {
        writeText(console, table.name);
        writeText(console, figure.lineLabel);
        // A band given in periods is named by them, as typed; the notes keep speaking in Hz.
        const bool inPeriods = answer.band.inPeriods;
        writeNumber(console, inPeriods ? answer.band.shorterPeriod : answer.band.f1);
        writeText(console, "and");
        writeNumber(console, inPeriods ? answer.band.longerPeriod : answer.band.f2);
        writeText(console, inPeriods ? "s is" : "Hz is");
        writeMantissaExponent(console, answer.result.*figure.value);
        writeText(console, figure.unit);
        endLine(console);
    }
}

void reportBand(TextConsole& console, FrequencyBand band, const NoiseTables& tables) {
    for (const BuiltInModel* model : tables.models) {
        writeBandReport(console, answerBand(model->table, band));
    }
    for (const ModelTable& curve : tables.curves) {
        const BandAnswer answer = answerCurve(curve, band);
        writeBandReport(console, answer);
        for (const BuiltInModel* model : tables.models) {
            writeComparisonLine(console, compareWithModel(answer, *model));
        }
    }
}

} // namespace nlnm
