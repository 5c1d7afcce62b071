/*
 * Writes a band's answer as lines of text on the console. reportBand takes the models first and
 * then the curves, and both go through writeBandReport for their notes, rms lines and, if asked
 * for, levels. A curve is answered once, and that answer is then compared with each model in turn,
 * giving a comparison line and, where the two overlap, a crossings line. Units follow the way the
 * band was given: its edges are named in periods if it was typed so, while notes and comparisons
 * also need the style's notesInPeriods.
 */
#include "answer/band_report.hpp"

#include "answer/answer_figures.hpp"

#include <charconv>
#include <optional>
#include <string>
#include <vector>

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

void writeComparisonLine(TextConsole& console, const CurveVersusModel& versus,
                         const FrequencyBand& band, bool inPeriods) {
    writeText(console, versus.curve->name);
    writeText(console, " against ");
    writeText(console, versus.model->name);
    const CurveComparison& comparison = versus.comparison;
    // Without a common part there are no ratios or shares to report, so the line ends here.
    if (!comparison.overlaps) {
        writeLine(console, ": nothing in common over this band");
        return;
    }
    writeText(console, ":");
    // Changes to a comma after the first figure written, so that a skipped figure leaves no stray
    // separator.
    const char* separator = " ";
    for (const AnswerFigure& figure : ANSWER_FIGURES) {
        if (!shows(figure, SHOWN_IN_COMPARISONS)) {
            continue;
        }
        writeText(console, separator);
        separator = ", ";
        // One decimal with its sign ("+1.2", "-9.1"; "0.0" for what rounds to zero).
        const std::optional<double> decibels =
            ratioDecibels(versus.curveFigures.of(figure), versus.modelFigures.of(figure));
        if (decibels) {
            writeText(console, signedDecibels(*decibels));
            writeText(console, " dB");
        } else {
            writeText(console, "n/a");
        }
        writeText(console, " in ");
        writeText(console, figure.words);
    }
    // The range is named only where the comparison covers less than the band, since the figures
    // then hold for that part alone.
    if (!versus.wholeBand) {
        if (inPeriods) {
            const PeriodRange common = commonPeriods(versus, band);
            writeText(console, "; over " + noteNumber(common.shorter) + " to " +
                                   noteNumber(common.longer) + " s");
        } else {
            writeText(console, "; over " + noteNumber(comparison.lower) + " to " +
                                   noteNumber(comparison.upper) + " Hz");
        }
    }
    // The model's entry decides which share is told. A belowShare of 0.125 reads "; below it over
    // 12.5 % of the band".
    const double share = versus.reportBelow ? comparison.belowShare : comparison.aboveShare;
    writeText(console, versus.reportBelow ? "; below it over " : "; above it over ");
    writeText(console, oneDecimal(100 * share));
    writeLine(console, " % of the band");
}

// `value` to `digits` significant digits, then as the notes write a number: 4.1, 0.0235, 1.23e-5,
// 23500.
std::string significantNumber(double value, int digits) {
    // Seventeen digits with a sign, a point and an exponent such as e-308 take 24 characters, so
    // 32 leave room for the largest `digits` used here.
    char text[32];
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits);
    // Reading the text back gives the rounded value as a double, which noteNumber then writes in
    // its own form. At three digits 23456 is first "2.35e+04", then 23500, and is written as
    // 23500.
    double rounded = value;
    std::from_chars(text, written.ptr, rounded);
    return noteNumber(rounded);
}

// "sensor crosses NLNM at 0.0235 and 4.1 Hz", or at periods, shorter first, for a band in
// periods; "sensor does not cross NLNM". Three significant digits, as the figures have, or as
// many more as it takes for no two neighbours to read the same.
void writeCrossingsLine(TextConsole& console, const CurveVersusModel& versus,
                        const std::vector<double>& crossings, bool inPeriods) {
    writeText(console, versus.curve->name);
    if (crossings.empty()) {
        writeText(console, " does not cross ");
        writeLine(console, versus.model->name);
        return;
    }
    // The crossings rise in frequency, so walking them backwards makes the periods rise: 0.1 and 4
    // Hz become 0.25 and 10 s.
    std::vector<double> values;
    for (auto crossing = crossings.rbegin(); crossing != crossings.rend(); ++crossing) {
        values.push_back(1 / *crossing);
    }
    if (!inPeriods) {
        values.assign(crossings.begin(), crossings.end());
    }
    std::vector<std::string> texts(values.size());
    // Each round rewrites all the texts, so they share one precision. Comparing neighbours is
    // enough because the values are in rising order. 0.12341 and 0.12342 read alike at three and
    // four digits and part at five. Seventeen digits tell any two different doubles apart, so more
    // would add nothing.
    for (int digits = 3; digits <= 17; ++digits) {
        bool distinct = true;
        for (std::size_t k = 0; k < values.size(); ++k) {
            texts[k] = significantNumber(values[k], digits);
            distinct = distinct && (k == 0 || texts[k] != texts[k - 1]);
        }
        if (distinct) {
            break;
        }
    }
    writeText(console, " crosses ");
    writeText(console, versus.model->name);
    std::string at = " at ";
    for (std::size_t k = 0; k < texts.size(); ++k) {
        // Nothing goes before the first text, " and " before the last and a comma before those
        // between: "0.1, 0.5 and 2 Hz".
        at += k == 0 ? "" : k + 1 == texts.size() ? " and " : ", ";
        at += texts[k];
    }
    writeLine(console, at + (inPeriods ? " s" : " Hz"));
}

// "NLNM level between 1 and 10 Hz: -158.7 dB in acceleration, ...", "n/a" where there is none.
void writeLevelsLine(TextConsole& console, const BandAnswer& answer) {
    writeText(console, answer.table->name);
    writeText(console, " level between");
    writeBandEdges(console, answer.band);
    std::string levels = ":";
    for (const AnswerFigure& figure : ANSWER_FIGURES) {
        if (!shows(figure, SHOWN_AS_LEVEL)) {
            continue;
        }
        // A length of 1 means that just the colon is there, so this is the first figure on the
        // line.
        levels += levels.size() == 1 ? " " : ", ";
        const std::optional<double> level = bandLevel(answer, figure);
        // A level is no ratio, so it takes no plus sign, unlike the comparison's decibels.
        levels += level ? oneDecimal(*level) + " dB" : "n/a";
        levels += " in " + std::string(figure.words);
    }
    writeLine(console, levels);
}

} // namespace

// The smaller number comes first in either unit: the shorter period belongs to f2, the upper
// frequency. Callers end their text without a space, as the spacing around the numbers is left to
// writeNumber.
void writeBandEdges(TextConsole& console, const FrequencyBand& band) {
    const bool inPeriods = band.inPeriods;
    writeNumber(console, inPeriods ? band.shorterPeriod : band.f1);
    writeText(console, "and");
    writeNumber(console, inPeriods ? band.longerPeriod : band.f2);
    writeText(console, inPeriods ? "s" : "Hz");
}

void writeBandReport(TextConsole& console, const BandAnswer& answer, const ReportStyle& style) {
    const ModelTable& table = *answer.table;
    // The exempt table is recognised by its address, so the style must point to the very table
    // that was answered, not to a copy. For that table the figures are written even though they
    // are all 0.
    if (!answer.covered.any && &table != style.figuredWithoutLevel) {
        writeText(console, table.name);
        writeText(console, " has no level between");
        writeBandEdges(console, answer.band);
        endLine(console);
        // The levels line is still written when asked for; with no level in the band its figures
        // all read "n/a".
        if (style.levels) {
            writeLevelsLine(console, answer);
        }
        return;
    }
    // Above the rows' highest frequency is below their shortest period, and the other way.
    const bool inPeriods = style.notesInPeriods && answer.band.inPeriods;
    if (answer.notes.aboveRows) {
        writeText(console, table.name);
        writeText(console, inPeriods ? " undefined below " + noteNumber(table.shortestPeriod) + " s"
                                     : " undefined above " +
                                           noteNumber(rowsHighestFrequency(table)) + " Hz");
        const std::string_view source = table.shortPeriodSource;
        // A table with a short-period source has that part filled from it; without one the part
        // adds nothing to the figures, and the line says so.
        writeLine(console,
                  source.empty() ? ", that part ignored" : ", using " + std::string(source));
    }
    if (answer.notes.belowRows) {
        writeText(console, table.name);
        writeText(console, inPeriods
                               ? " undefined above " + noteNumber(table.longestPeriod) + " s"
                               : " undefined below " + noteNumber(lowestFrequency(table)) + " Hz");
        writeLine(console, ", that part ignored");
    }
    for (const AnswerFigure& figure : ANSWER_FIGURES) {
        if (!shows(figure, SHOWN_AS_RMS)) {
            continue;
        }
        writeText(console, table.name);
        writeText(console, lineLabel(figure));
        // A band given in periods is named by them, as typed; the notes keep speaking in Hz.
        writeBandEdges(console, answer.band);
        writeText(console, " is");
        writeMantissaExponent(console, answer.figures.of(figure));
        writeText(console, figure.unit);
        endLine(console);
    }
    if (style.levels) {
        writeLevelsLine(console, answer);
    }
}

// The comparisons reuse the answer made for the curve's own lines, so it is integrated over the
// band once here, however many models follow.
void reportCurve(TextConsole& console, FrequencyBand band, const ModelTable& curve,
                 const NoiseTables& tables, const ReportStyle& style) {
    const BandAnswer answer = answerCurve(curve, band);
    writeBandReport(console, answer, style);
    const bool inPeriods = style.notesInPeriods && band.inPeriods;
    for (const BuiltInModel* model : tables.models) {
        // Made anew for each model, because compareWithModel appends: a shared list would carry
        // one model's crossings into the next one's line.
        std::vector<double> crossings;
        const CurveVersusModel versus = compareWithModel(answer, *model, &crossings);
        writeComparisonLine(console, versus, band, inPeriods);
        // With nothing in common, "does not cross" would suggest that the two had been compared.
        if (versus.comparison.overlaps) {
            writeCrossingsLine(console, versus, crossings, inPeriods);
        }
    }
}

// A curve is reported against the models in `tables`; with no models chosen it still gets its own
// figures.
void reportBand(TextConsole& console, FrequencyBand band, const NoiseTables& tables,
                const ReportStyle& style) {
    for (const BuiltInModel* model : tables.models) {
        writeBandReport(console, answerBand(model->table, band), style);
    }
    for (const ModelTable& curve : tables.curves) {
        reportCurve(console, band, curve, tables, style);
    }
}

// Gives as a string what writeMantissaExponent puts on the console: 1.3148e-8 becomes "1.31 e -8".
std::string mantissaExponentText(double x) {
    const MantissaExponent figure = mantissaExponent(x);
    if (!figure.written) {
        return std::string(shortestText(x).view());
    }
    // The exponent is a whole number held in a double; without the cast std::to_string would write
    // -8 as "-8.000000".
    return fixedText(figure.mantissa, 2) + " e " +
           std::to_string(static_cast<long long>(figure.exponent));
}

} // namespace nlnm
