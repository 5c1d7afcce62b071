// A figure's lines and bands taken as they come, in room that does not grow with them: a line
// of millions of points and millions of bands make a figure of the same size as a few thousand.
// Both are kept in columns of log10 period fine enough for any axis the figure draws, so that
// what is dropped never shows.
#pragma once

#include "figure/noise_figure.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace nlnm {

// The columns for a figure of `axes`: the widest period axis, SHORTEST_PERIOD_DECADE to
// LONGEST_PERIOD_DECADE, in COLUMNS_PER_DECADE columns a decade, well under a pixel of the
// narrowest axis the data make (NARROWEST_FITTED_DECADES); or the chosen periods in
// COLUMNS_PER_DECADE columns, or finer ones for an axis narrower than a decade. Beyond the
// window everything falls into one column at each side.
constexpr int COLUMNS_PER_DECADE = 1024;
struct FigureColumns {
    double lowLog10;  // log10 of the window's shortest period (s)
    double highLog10; // ...and of its longest
    double width;     // of a column, in decades of period
    std::int64_t count;
};
FigureColumns figureColumns(const FigureAxes& axes);

// The column of `period` (s): 0 to count - 1 inside the window, -1 below it (0 included), count
// beyond it (infinity included). `period` is positive or 0, not NaN.
std::int64_t columnOf(const FigureColumns& columns, double period);
// The same for log10 of a period, minus infinity and infinity included.
std::int64_t columnOfLog10(const FigureColumns& columns, double log10Period);

// A line thinned as its points come: within each column and run, its first point, its lowest
// and its highest in the order they come, and its last; a point that draws nothing (see
// FigureLine) kept as one break for each run of them. So every peak stays, and the line still
// passes every column it passed, at most four points a column.
struct ThinnedLine {
    FigureColumns columns;
    std::vector<FigurePoint> kept;
    // The run in the current column, by the order the points came.
    bool open = false;
    std::int64_t column = 0;
    FigurePoint first{}, lowest{}, highest{}, last{};
    std::uint64_t firstAt = 0, lowestAt = 0, highestAt = 0, lastAt = 0;
    std::uint64_t taken = 0;
};
ThinnedLine thinnedLine(const FigureColumns& columns);
void addLinePoint(ThinnedLine& line, FigurePoint point);
// The points kept, in the order they came; the line is left empty.
std::vector<FigurePoint> finishThinnedLine(ThinnedLine& line);

// Bands as they come, as the union of their spans and their edges: spans that overlap or lie
// less than a column apart are one, and of the edges one is kept a column. The spans run from
// log10 of their shorter period to log10 of their longer, held to a column beyond the window.
struct BandShades {
    FigureColumns columns;
    std::map<double, double> covered; // start to end, apart by a column at least
    // For each column and the one beyond each side, the first edge that fell there; NaN for none.
    std::vector<double> edges;
};
BandShades bandShades(const FigureColumns& columns);
// Takes the band between `span`'s periods, either edge 0 or infinity; a NaN edge takes nothing.
void addBandShade(BandShades& shades, PeriodSpan span);
// The union cut at the edges that lie inside it, as spans in rising period that meet end to
// end: each band's edge is a boundary between two of them. An edge beyond the window is 0 or
// infinity.
std::vector<PeriodSpan> shadeSpans(const BandShades& shades);

} // namespace nlnm
