// Many bands answered at once, each figure in a column of its own: the figures of a table over a
// station's bands or a grid's, for programs that hold them as arrays. Every value is the double
// that the CSV table writes for the same band.
#pragma once

#include "answer/answer_figures.hpp"
#include "answer/band_answer.hpp"
#include "bands/band_entry.hpp"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nlnm {

// One edge of every band: band i's in values[i], in Hz, or in s where kinds[i] is PERIOD; kinds
// null where every edge is a frequency.
struct EdgeColumn {
    const double* values;
    const EdgeKind* kinds = nullptr;
};

// The first band that cannot be answered, and why, in the words of bandOfEdges.
struct BandFault {
    std::size_t band;
    std::string_view why;
};

// Each band's note, as the CSV table writes it (noteText), kept as an index into the distinct
// notes: a million bands hold a handful of texts.
struct NoteColumn {
    std::vector<std::string> texts;
    std::vector<std::uint32_t> ofBand;
};

// What a column of figures holds: the rms over the band, or the band level in dB (bandLevel).
enum class BandFigures { RMS, LEVELS };

// The figures of `table` over each of `count` bands, from `first[i]` to `second[i]` as
// bandOfEdges takes them: `answer` is answerBand for a model, answerCurve for a curve. Figure f
// of band i goes to columns[f][i] (ANSWER_FIGURES' order), NaN where the table has no level over
// the band (or, for a level, where the mean square is 0, or the figure is not SHOWN_AS_LEVEL),
// and its note to `notes`; a null column is not written. The first band refused stops the work
// and is returned, with the columns then only partly written.
std::optional<BandFault> answerBandColumns(const ModelTable& table,
                                           BandAnswer (*answer)(const ModelTable&, FrequencyBand),
                                           EdgeColumn first, EdgeColumn second, std::size_t count,
                                           BandFigures figures, double* const columns[FIGURE_COUNT],
                                           NoteColumn& notes);

// Every band's crossings (Hz), one band's after another's: band i's from values[starts[i]] up to,
// not including, values[starts[i + 1]]; none where they have nothing in common. An empty column
// is left with a start for each band and one more.
struct CrossingColumn {
    std::vector<double> values;
    std::vector<std::size_t> starts;
};

// A curve against a model over each band, as compareWithModel and the CSV table give it: the
// curve's rms over the model's in dB per figure, the common part's edges (Hz) and the shares of
// it below and above the model in percent; NaN where they have nothing in common, or a ratio has
// no value. A null column of decibels, as for a figure not SHOWN_IN_COMPARISONS, is not written.
// The crossings are appended to `crossings`, where it is given.
struct ComparisonColumns {
    double* decibels[FIGURE_COUNT];
    double* commonLower;
    double* commonUpper;
    double* belowPercent;
    double* abovePercent;
    CrossingColumn* crossings = nullptr;
};
std::optional<BandFault> compareBandColumns(const ModelTable& curve, const BuiltInModel& model,
                                            EdgeColumn first, EdgeColumn second, std::size_t count,
                                            const ComparisonColumns& columns);

// The level of `table` in dB at each of `count` frequencies (Hz), as the curve listing gives it
// at its points: each figure's in columns[f][i], all NaN where the table has no level there; a
// null column, as for a figure not SHOWN_AS_DENSITY, is not written.
// The index of the first frequency that is not positive and finite, with its period, if one is;
// the columns are then only partly written.
std::optional<std::size_t> levelColumns(const ModelTable& table, const double* frequencies,
                                        std::size_t count, double* const columns[FIGURE_COUNT]);

} // namespace nlnm
