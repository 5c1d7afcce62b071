/*
 * Answers many bands in one call, writing each figure into an array of the caller's, with NaN
 * where there is no value. Each row's edges become a band, the band is answered or compared just
 * as a single one would be, and the results go to the row's place in the columns. The first row
 * that cannot be used ends the call and is returned, with the rows before it already written.
 * levelColumns follows the same pattern for single frequencies, where a table's level is looked up
 * and nothing is integrated.
 */
#include "answer/band_columns.hpp"

#include <cmath>
#include <limits>

namespace nlnm {

namespace {

constexpr double NOT_A_FIGURE = std::numeric_limits<double>::quiet_NaN();

BandEdge edgeAt(EdgeColumn column, std::size_t i) {
    // Without kinds, every edge is read as a frequency in Hz.
    return {column.values[i], column.kinds != nullptr ? column.kinds[i] : EdgeKind::FREQUENCY};
}

// The band of row i, or why it has none.
std::optional<std::string_view> bandAt(EdgeColumn first, EdgeColumn second, std::size_t i,
                                       FrequencyBand& band) {
    return bandOfEdges(edgeAt(first, i), edgeAt(second, i), band);
}

// The index of `text` among the distinct notes, added where it is new. A run's notes are a
// handful, so a look along them is the quickest.
std::uint32_t noteIndex(std::vector<std::string>& texts, std::string text) {
    for (std::size_t k = 0; k < texts.size(); ++k) {
        if (texts[k] == text) {
            return static_cast<std::uint32_t>(k);
        }
    }
    texts.push_back(std::move(text));
    return static_cast<std::uint32_t>(texts.size() - 1);
}

} // namespace

// Each column that is not null needs room for `count` values. The notes are appended rather than
// replaced, and after a fault at band i they hold i more entries than before the call.
std::optional<BandFault> answerBandColumns(const ModelTable& table,
                                           BandAnswer (*answer)(const ModelTable&, FrequencyBand),
                                           EdgeColumn first, EdgeColumn second, std::size_t count,
                                           BandFigures figures, double* const columns[FIGURE_COUNT],
                                           NoteColumn& notes) {
    notes.ofBand.reserve(notes.ofBand.size() + count);
    FrequencyBand band{};
    for (std::size_t i = 0; i < count; ++i) {
        if (const std::optional<std::string_view> why = bandAt(first, second, i, band)) {
            return BandFault{i, *why};
        }
        const BandAnswer answered = answer(table, band);
        for (const AnswerFigure& figure : ANSWER_FIGURES) {
            double* const column = columns[figureIndex(figure)];
            if (column == nullptr) {
                continue;
            }
            if (figures == BandFigures::RMS) {
                // With no level in the band the rms is 0, which would read as a measured silence;
                // NaN keeps the two apart.
                column[i] = answered.covered.any ? answered.figures.of(figure) : NOT_A_FIGURE;
            } else {
                column[i] = shows(figure, SHOWN_AS_LEVEL)
                                ? bandLevel(answered, figure).value_or(NOT_A_FIGURE)
                                : NOT_A_FIGURE;
            }
        }
        // The note is added after the band has been answered, so a refused band leaves none and
        // the notes stay in step with the bands done.
        notes.ofBand.push_back(noteIndex(notes.texts, noteText(answered)));
    }
    return std::nullopt;
}

std::optional<BandFault> compareBandColumns(const ModelTable& curve, const BuiltInModel& model,
                                            EdgeColumn first, EdgeColumn second, std::size_t count,
                                            const ComparisonColumns& columns) {
    CrossingColumn* const crossings = columns.crossings;
    if (crossings != nullptr) {
        crossings->starts.reserve(crossings->starts.size() + count + 1);
        // The opening start is where the first band's crossings will begin; each band then adds
        // its end, which is the next one's start. Bands with 2, 0 and 1 crossings give starts 0,
        // 2, 2, 3 in an empty column.
        crossings->starts.push_back(crossings->values.size());
    }
    FrequencyBand band{};
    for (std::size_t i = 0; i < count; ++i) {
        if (const std::optional<std::string_view> why = bandAt(first, second, i, band)) {
            return BandFault{i, *why};
        }
        const CurveVersusModel versus = compareWithModel(
            answerCurve(curve, band), model, crossings != nullptr ? &crossings->values : nullptr);
        const CurveComparison& comparison = versus.comparison;
        if (crossings != nullptr) {
            // Done for a band with nothing in common as well, or later bands would read the wrong
            // stretch of values.
            crossings->starts.push_back(crossings->values.size());
        }
        for (const AnswerFigure& figure : ANSWER_FIGURES) {
            double* const column = columns.decibels[figureIndex(figure)];
            if (column != nullptr && shows(figure, SHOWN_IN_COMPARISONS)) {
                column[i] = comparison.overlaps ? ratioDecibels(versus.curveFigures.of(figure),
                                                                versus.modelFigures.of(figure))
                                                      .value_or(NOT_A_FIGURE)
                                                : NOT_A_FIGURE;
            }
        }
        // Unlike the decibel columns, these four are written without a null check, so the caller
        // must supply all of them. The shares are fractions: 0.25 is written as 25.
        columns.commonLower[i] = comparison.overlaps ? comparison.lower : NOT_A_FIGURE;
        columns.commonUpper[i] = comparison.overlaps ? comparison.upper : NOT_A_FIGURE;
        columns.belowPercent[i] = comparison.overlaps ? 100 * comparison.belowShare : NOT_A_FIGURE;
        columns.abovePercent[i] = comparison.overlaps ? 100 * comparison.aboveShare : NOT_A_FIGURE;
    }
    return std::nullopt;
}

std::optional<std::size_t> levelColumns(const ModelTable& table, const double* frequencies,
                                        std::size_t count, double* const columns[FIGURE_COUNT]) {
    for (std::size_t i = 0; i < count; ++i) {
        const double frequency = frequencies[i];
        const double period = 1 / frequency;
        // The negated test also catches NaN. The period is checked because a tiny positive
        // frequency can have an infinite one: 1 / 1e-310 is beyond the largest double.
        if (!(frequency > 0 && std::isfinite(frequency) && std::isfinite(period))) {
            return i;
        }
        const double level = modelLevel(table, period);
        for (const AnswerFigure& figure : ANSWER_FIGURES) {
            double* const column = columns[figureIndex(figure)];
            // A figure without a density (a band's peak, say) has no level at a point.
            if (column != nullptr && shows(figure, SHOWN_AS_DENSITY)) {
                // The table gives the acceleration's level; each figure converts it for this
                // period. A level that is not finite becomes NaN before any conversion.
                column[i] = std::isfinite(level) ? figure.decibelsAt(level, period) : NOT_A_FIGURE;
            }
        }
    }
    return std::nullopt;
}

} // namespace nlnm
