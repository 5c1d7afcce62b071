#include "answer/band_columns.hpp"

#include <cmath>
#include <limits>

namespace nlnm {

namespace {

constexpr double NOT_A_FIGURE = std::numeric_limits<double>::quiet_NaN();

BandEdge edgeAt(EdgeColumn column, std::size_t i) {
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
        for (std::size_t f = 0; f < FIGURE_COUNT; ++f) {
            double BandResult::*const value = ANSWER_FIGURES[f].value;
            if (figures == BandFigures::RMS) {
                columns[f][i] = answered.covered.any ? answered.result.*value : NOT_A_FIGURE;
            } else {
                columns[f][i] = bandLevel(answered, value).value_or(NOT_A_FIGURE);
            }
        }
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
        crossings->starts.push_back(crossings->values.size());
    }
    FrequencyBand band{};
    for (std::size_t i = 0; i < count; ++i) {
        if (const std::optional<std::string_view> why = bandAt(first, second, i, band)) {
            return BandFault{i, *why};
        }
        const CurveComparison comparison =
            compareWithModel(answerCurve(curve, band), model,
                             crossings != nullptr ? &crossings->values : nullptr)
                .comparison;
        if (crossings != nullptr) {
            crossings->starts.push_back(crossings->values.size());
        }
        for (std::size_t f = 0; f < FIGURE_COUNT; ++f) {
            double BandResult::*const value = ANSWER_FIGURES[f].value;
            columns.decibels[f][i] = comparison.overlaps ? ratioDecibels(comparison.curve.*value,
                                                                         comparison.model.*value)
                                                               .value_or(NOT_A_FIGURE)
                                                         : NOT_A_FIGURE;
        }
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
        if (!(frequency > 0 && std::isfinite(frequency) && std::isfinite(period))) {
            return i;
        }
        const double level = modelLevel(table, period);
        for (std::size_t f = 0; f < FIGURE_COUNT; ++f) {
            columns[f][i] =
                std::isfinite(level) ? ANSWER_FIGURES[f].decibelsAt(level, period) : NOT_A_FIGURE;
        }
    }
    return std::nullopt;
}

} // namespace nlnm
