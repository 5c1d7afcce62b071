// A curve's table from points in any order, as the tests and benchmarks build their curves: the
// program itself builds a curve point by point, in the order of its file or arrays
// (noise/noise_curve.hpp's CurveBuilder).
#pragma once

#include "noise/noise_curve.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

namespace nlnm {

// The table of a curve through `points`, in any order: they are sorted to rising period first,
// so points given in rising or in falling period, or in any order, give the same table, bit for
// bit. Points with a period that is not finite and positive, or a level that is not finite or
// beyond CURVE_LEVEL_LIMIT, are left out; of points with the same axis value the first in rising
// period, then rising level, is kept. Fewer than two points left give an empty table, which
// covers nothing. `name` is copied, and `points` may be moved in, to be sorted where they lie.
inline ModelTable curveTable(std::string_view name, std::vector<CurvePoint> points) {
    std::vector<CurvePoint>& sorted = points;
    sorted.erase(std::remove_if(sorted.begin(), sorted.end(),
                                [](const CurvePoint& point) {
                                    return !(point.period > 0 &&
                                             point.period <
                                                 std::numeric_limits<double>::infinity() &&
                                             std::abs(point.level) <= CURVE_LEVEL_LIMIT);
                                }),
                 sorted.end());
    // Rising period; two frequencies whose periods round to one double, shorter period (higher
    // frequency) first.
    const auto before = [](const CurvePoint& a, const CurvePoint& b) {
        if (a.period != b.period) {
            return a.period < b.period;
        }
        return a.frequency > b.frequency || (a.frequency == b.frequency && a.level < b.level);
    };
    // Files give their points in rising frequency or rising period, so that a sort is seldom
    // needed: a strictly falling order only turns round, and either gives the sort's order.
    const auto after = [&before](const CurvePoint& a, const CurvePoint& b) { return before(b, a); };
    if (std::is_sorted(sorted.begin(), sorted.end(), after) &&
        std::adjacent_find(sorted.begin(), sorted.end(),
                           [](const CurvePoint& a, const CurvePoint& b) {
                               return a.period == b.period;
                           }) == sorted.end()) {
        std::reverse(sorted.begin(), sorted.end());
    } else if (!std::is_sorted(sorted.begin(), sorted.end(), before)) {
        std::sort(sorted.begin(), sorted.end(), before);
    }
    CurveBuilder builder = curveBuilder(name);
    for (const CurvePoint& point : sorted) {
        // The same axis value again makes no stretch: the later point is left out.
        addCurvePoint(builder, point);
    }
    return finishCurve(builder);
}

} // namespace nlnm
