/*
 * Reduces lines and shaded bands to an amount of data bounded by the figure's columns, which are
 * equal steps of log10 period. figureColumns fixes the columns first, and thinned lines and shades
 * each carry a copy. Line points come one at a time and are held for the open column until the
 * line leaves it, so finishThinnedLine is needed to get the last ones out. Shades are merged in
 * log10 as they come and turned back into periods by shadeSpans.
 */
#include "figure/figure_data.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace nlnm {

namespace {

// The period has to be above zero because its log10 places the point.
bool drawable(const FigurePoint& point) {
    return std::isfinite(point.level) && std::isfinite(point.period) && point.period > 0;
}

// The window's ends held a column beyond it, so that what lies beyond stays in bounded room.
double heldLog10(const FigureColumns& columns, double period) {
    // A period of 0 has the log10 minus infinity and an infinite one plus infinity; both come back
    // finite here.
    return std::clamp(std::log10(period), columns.lowLog10 - columns.width,
                      columns.highLog10 + columns.width);
}

// Closes the open column and keeps at most four of its points: first, lowest, highest and last.
// With points 5 to 9, the highest at 6 and the lowest at 7, it keeps 5, 6, 7 and 9; a lone point
// is kept once. Arrival numbers, not values, tell whether two of them are the same point.
void flushColumn(ThinnedLine& line) {
    if (!line.open) {
        return;
    }
    line.open = false;
    const std::uint64_t lower = std::min(line.lowestAt, line.highestAt);
    const std::uint64_t upper = std::max(line.lowestAt, line.highestAt);
    const FigurePoint& atLower = lower == line.lowestAt ? line.lowest : line.highest;
    const FigurePoint& atUpper = upper == line.lowestAt ? line.lowest : line.highest;
    // In the order they came, each once.
    line.kept.push_back(line.first);
    if (lower != line.firstAt) {
        line.kept.push_back(atLower);
    }
    if (upper != lower && upper != line.firstAt) {
        line.kept.push_back(atUpper);
    }
    // The last point cannot be the lower extreme without being the upper one too, as nothing comes
    // after it, so that case needs no test.
    if (line.lastAt != upper && line.lastAt != line.firstAt) {
        line.kept.push_back(line.last);
    }
}

} // namespace

// A window longer than a decade keeps the standard column width; a shorter one gets narrower
// columns, so that half a decade is still split into about COLUMNS_PER_DECADE of them. Without a
// valid window the widest axis is used.
FigureColumns figureColumns(const FigureAxes& axes) {
    double low = SHORTEST_PERIOD_DECADE;
    double high = LONGEST_PERIOD_DECADE;
    double width = 1.0 / COLUMNS_PER_DECADE;
    if (axes.periods.shorter > 0 && axes.periods.longer > axes.periods.shorter) {
        low = std::max(std::log10(axes.periods.shorter), low);
        high = std::min(std::log10(axes.periods.longer), high);
        if (high > low) {
            width = std::min(width, (high - low) / COLUMNS_PER_DECADE);
        }
    }
    if (!(high > low)) { // a chosen axis beyond the widest one: the widest
        low = SHORTEST_PERIOD_DECADE;
        high = LONGEST_PERIOD_DECADE;
    }
    // Rounded up so that the last column reaches the window's end.
    const auto count = static_cast<std::int64_t>(std::ceil((high - low) / width));
    return {low, high, width, count};
}

std::int64_t columnOf(const FigureColumns& columns, double period) {
    return columnOfLog10(columns, std::log10(period));
}

// Gives -1 before the window, 0 to count - 1 inside it and count from its end on. Both range tests
// come before the cast, since converting an infinite or huge double to an integer is undefined;
// the negated test also sends NaN to -1.
std::int64_t columnOfLog10(const FigureColumns& columns, double log10Period) {
    const double at = (log10Period - columns.lowLog10) / columns.width;
    if (!(at >= 0)) {
        return -1;
    }
    if (at >= static_cast<double>(columns.count)) {
        return columns.count;
    }
    return static_cast<std::int64_t>(at);
}

ThinnedLine thinnedLine(const FigureColumns& columns) {
    ThinnedLine line;
    line.columns = columns;
    return line;
}

// Only the open column is compared, so a line that comes back to an earlier column opens it anew
// and may keep four more points there.
void addLinePoint(ThinnedLine& line, FigurePoint point) {
    const std::uint64_t at = line.taken++;
    if (!drawable(point)) {
        flushColumn(line);
        // A point with NaN marks a break in the line. Several undrawable points in a row leave one
        // mark, because the last kept point is then undrawable itself.
        if (line.kept.empty() || drawable(line.kept.back())) {
            line.kept.push_back({1, std::numeric_limits<double>::quiet_NaN()});
        }
        return;
    }
    const std::int64_t column = columnOf(line.columns, point.period);
    if (line.open && column != line.column) {
        flushColumn(line);
    }
    if (!line.open) {
        line.open = true;
        line.column = column;
        line.first = line.lowest = line.highest = point;
        // The first point fills every role. The comparisons below are strict, so among equal
        // levels the earliest point stays.
        line.firstAt = line.lowestAt = line.highestAt = at;
    } else if (point.level < line.lowest.level) {
        line.lowest = point;
        line.lowestAt = at;
    } else if (point.level > line.highest.level) {
        line.highest = point;
        line.highestAt = at;
    }
    line.last = point;
    line.lastAt = at;
}

// Leaves the line empty with the same columns, ready for another run.
std::vector<FigurePoint> finishThinnedLine(ThinnedLine& line) {
    flushColumn(line);
    std::vector<FigurePoint> kept = std::move(line.kept);
    line = thinnedLine(line.columns);
    return kept;
}

BandShades bandShades(const FigureColumns& columns) {
    BandShades shades;
    shades.columns = columns;
    // Columns run from -1 to count, so each is stored one slot higher, and count + 2 slots hold
    // them all. NaN marks a slot without an edge.
    shades.edges.assign(static_cast<std::size_t>(columns.count + 2),
                        std::numeric_limits<double>::quiet_NaN());
    return shades;
}

void addBandShade(BandShades& shades, PeriodSpan span) {
    if (std::isnan(span.shorter) || std::isnan(span.longer)) {
        return;
    }
    const FigureColumns& columns = shades.columns;
    double start = heldLog10(columns, std::max(std::min(span.shorter, span.longer), 0.0));
    double end = heldLog10(columns, std::max(std::max(span.shorter, span.longer), 0.0));
    // Drops empty spans and also those wholly beyond the window, whose ends are both held at the
    // same value.
    if (!(end > start)) {
        return;
    }
    // Each column keeps only the first edge that falls into it, which bounds the store however
    // many bands come.
    for (const double edge : {start, end}) {
        const std::int64_t column = columnOfLog10(columns, edge) + 1;
        double& kept = shades.edges[static_cast<std::size_t>(column)];
        if (std::isnan(kept)) {
            kept = edge;
        }
    }
    // Merge with every span that overlaps or lies less than a column away.
    auto next = shades.covered.upper_bound(start);
    // Kept spans lie at least a column apart, so only the nearest one starting at or before the
    // new start can touch it. With width 0.01, a kept 0.10 to 0.20 and a new 0.205 to 0.30 become
    // 0.10 to 0.30.
    if (next != shades.covered.begin()) {
        const auto before = std::prev(next);
        if (before->second + columns.width > start) {
            start = before->first;
            end = std::max(end, before->second);
            next = shades.covered.erase(before);
        }
    }
    // Each span taken in may move the end further, so the end is tested afresh every time.
    while (next != shades.covered.end() && next->first < end + columns.width) {
        end = std::max(end, next->second);
        next = shades.covered.erase(next);
    }
    shades.covered.emplace_hint(next, start, end);
}

// Cuts the merged spans again at the kept edges. Inside the window, bands of 1 to 100 and 10 to
// 1000 give 1 to 10, 10 to 100 and 100 to 1000, so no stretch is returned twice.
std::vector<PeriodSpan> shadeSpans(const BandShades& shades) {
    const FigureColumns& columns = shades.columns;
    const double below = columns.lowLog10 - columns.width;
    const double beyond = columns.highLog10 + columns.width;
    // Ends held a column beyond the window become 0 and infinity, so the shade runs off the axis.
    const auto period = [&](double log10Period) {
        return log10Period <= below    ? 0.0
               : log10Period >= beyond ? std::numeric_limits<double>::infinity()
                                       : std::pow(10.0, log10Period);
    };
    std::vector<PeriodSpan> spans;
    for (const auto& [start, end] : shades.covered) {
        double from = start;
        const std::int64_t first = columnOfLog10(columns, start) + 1;
        const std::int64_t last = columnOfLog10(columns, end) + 1;
        for (std::int64_t column = first; column <= last; ++column) {
            const double edge = shades.edges[static_cast<std::size_t>(column)];
            // The strict tests skip empty slots, since NaN compares false, and edges at or outside
            // the span's ends, so no empty piece arises.
            if (edge > from && edge < end) {
                spans.push_back({period(from), period(edge)});
                from = edge;
            }
        }
        spans.push_back({period(from), period(end)});
    }
    return spans;
}

} // namespace nlnm
