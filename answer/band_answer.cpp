/*
 * Computes what a table says over a band and how a curve compares with a model, and words the
 * notes and numbers that go with it. A model and a curve differ only in their integrator;
 * answerWith then builds the same BandAnswer from either's mean squares. A curve's answer goes on
 * to compareWithModel, whose result feeds commonPeriods. Answers and comparisons hold pointers to
 * the tables they were made from, so those tables must outlive them.
 */
#include "answer/band_answer.hpp"

#include "console/plain_text.hpp"
#include "console/text_console.hpp"
#include "noise/exact_integral.hpp"

#include <cmath>

namespace nlnm {

namespace {

// What --model takes besides each model's key: Peterson's two models, and every built-in model.
constexpr std::string_view BOTH_MODELS = "both";
constexpr std::string_view EVERY_MODEL = "all";

// Both edges compare strictly, so a band that ends exactly at the limit of the rows gets no note.
BandAnswer answerWith(const ModelTable& table, FrequencyBand band, MeanSquares meanSquares) {
    const BandNotes notes{band.f2 > rowsHighestFrequency(table), band.f1 < lowestFrequency(table)};
    return {&table,
            band,
            notes,
            meanSquares,
            figuresOf(meanSquares),
            coveredPart(table, band.f1, band.f2)};
}

} // namespace

// The two group words are tried before the registry, so a built-in model keyed "both" or "all"
// could not be reached by its key. The curves are left empty for the caller to fill.
std::optional<NoiseTables> modelsNamed(std::string_view name) {
    std::string key;
    for (const char c : name) {
        key += lowered(c);
    }
    NoiseTables chosen;
    if (key == EVERY_MODEL) {
        for (const BuiltInModel& model : builtInModels()) {
            chosen.models.push_back(&model);
        }
    } else if (key == BOTH_MODELS) {
        for (const std::string_view peterson : PETERSON_MODEL_KEYS) {
            chosen.models.push_back(builtInModelNamed(peterson));
        }
    } else if (const BuiltInModel* model = builtInModelNamed(key)) {
        chosen.models.push_back(model);
    } else {
        return std::nullopt;
    }
    return chosen;
}

std::string modelNames() {
    std::string names;
    for (const BuiltInModel& model : builtInModels()) {
        names += std::string(model.key) + ", ";
    }
    return names + std::string(BOTH_MODELS) + " or " + std::string(EVERY_MODEL);
}

BandAnswer answerBand(const ModelTable& model, FrequencyBand band) {
    return answerWith(model, band, integrateBand(model, band.f1, band.f2));
}

BandAnswer answerCurve(const ModelTable& curve, FrequencyBand band) {
    return answerWith(curve, band, bandMeanSquares(curve, band.f1, band.f2));
}

// Text without an exponent is returned as it is. Otherwise the exponent is rebuilt: in "1e-05" the
// mark is at 1, the sign at 2, one zero is skipped, and "1" + "e-" + "5" gives 1e-5.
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
    // Stops before the last digit, so that an exponent of zeros keeps one.
    while (digits + 1 < shortest.size() && shortest[digits] == '0') {
        ++digits;
    }
    return shortest.substr(0, mark) + (negative ? "e-" : "e") + shortest.substr(digits);
}

std::optional<double> bandLevel(const BandAnswer& answer, const AnswerFigure& figure) {
    const double rms = answer.figures.of(figure);
    const double meanSquare = rms * rms;
    // Written as a negation so that a NaN is turned away together with 0. A tiny rms can reach 0
    // here too, since its square underflows: 1e-170 squared is 0 in a double.
    if (!answer.covered.any || !(meanSquare > 0)) {
        return std::nullopt;
    }
    // From logarithms, so that no width, however narrow, overflows the quotient.
    return 10 * (std::log10(meanSquare) - std::log10(answer.covered.upper - answer.covered.lower));
}

std::string noteText(const BandAnswer& answer) {
    if (!answer.covered.any) {
        return std::string(NO_LEVEL_NOTE);
    }
    const ModelTable& table = *answer.table;
    std::string note;
    if (answer.notes.aboveRows) {
        const std::string_view source = table.shortPeriodSource;
        note = (source.empty() ? "ignored" : std::string(source)) + " above " +
               noteNumber(rowsHighestFrequency(table)) + " Hz";
    }
    if (answer.notes.belowRows) {
        note += note.empty() ? "" : "; ";
        note += "ignored below " + noteNumber(lowestFrequency(table)) + " Hz";
    }
    return note;
}

// Hands the curve's mean squares over the whole band to compareCurve along with the band, then
// makes both sets of figures from the mean squares the comparison returns, so that they belong to
// the common part.
CurveVersusModel compareWithModel(const BandAnswer& curveAnswer, const BuiltInModel& model,
                                  std::vector<double>* crossings) {
    const ModelTable& curve = *curveAnswer.table;
    const FrequencyBand band = curveAnswer.band;
    const CurveComparison comparison =
        compareCurve(curve, model.table, band.f1, band.f2, &curveAnswer.meanSquares, crossings);
    // Exact equality is meant: an edge counts as the band's own only when the comparison gives
    // back the very same double.
    const bool wholeBand =
        comparison.overlaps && comparison.lower == band.f1 && comparison.upper == band.f2;
    const bool reportBelow = model.reportedShare == ReportedShare::BELOW;
    return {&curve,
            &model.table,
            comparison,
            figuresOf(comparison.curve),
            figuresOf(comparison.model),
            wholeBand,
            reportBelow};
}

// Meant for a comparison that overlaps, as its edges are read unchecked. The upper frequency gives
// the shorter period, so it comes first in the result.
PeriodRange commonPeriods(const CurveVersusModel& versus, const FrequencyBand& band) {
    const CurveComparison& comparison = versus.comparison;
    // The period of the edge where the part ends at `frequency`: the band's, the curve's or the
    // model's own; else its reciprocal.
    const auto periodAt = [&](double frequency, bool upperEnd) {
        // The band's own edge is tried before the tables', so that a typed period wins where both
        // end at the same frequency. A reciprocal of a reciprocal can miss the typed number in its
        // last digit.
        if (band.inPeriods && frequency == (upperEnd ? band.f2 : band.f1)) {
            return upperEnd ? band.shorterPeriod : band.longerPeriod;
        }
        for (const ModelTable* table : {versus.curve, versus.model}) {
            if (upperEnd && frequency == rowsHighestFrequency(*table)) {
                return table->shortestPeriod;
            }
            if (!upperEnd && frequency == lowestFrequency(*table)) {
                return table->longestPeriod;
            }
        }
        return 1 / frequency;
    };
    return {periodAt(comparison.upper, true), periodAt(comparison.lower, false)};
}

// The sign is decided after rounding: 0.04 and -0.04 both come out as "0.0", while 1.23 gives
// "+1.2". A negative value brings its own minus.
std::string signedDecibels(double decibels) {
    const std::string text = fixedText(decibels, 1);
    if (text == "0.0" || text == "-0.0") {
        return "0.0";
    }
    return decibels > 0 ? "+" + text : text;
}

std::optional<double> ratioDecibels(double curveRms, double modelRms) {
    // A zero on either side would put the logarithm of the ratio at infinity or leave it
    // undefined.
    if (curveRms == 0 || modelRms == 0) {
        return std::nullopt;
    }
    return decibelRatio(curveRms, modelRms);
}

} // namespace nlnm
