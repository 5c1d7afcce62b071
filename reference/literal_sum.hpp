// The NLNM's sub-band sum as first written, for comparison bit by bit (the tests) and for speed
// (the benchmarks): both edges' exponentials on every pass, the rows searched one by one from the
// published copy of the table, and pow(10, level / 10) on every pass.
#pragma once

#include "reference/band_rms.hpp"

#include "reference/published_nlnm.hpp"

#include <cmath>
#include <limits>

namespace nlnm {

inline double literalLevel(double period) {
    if (period < PUBLISHED_NLNM[0].period) {
        return -168.0;
    }
    if (!(period <= PUBLISHED_LAST_PERIOD)) {
        return -std::numeric_limits<double>::infinity();
    }
    int row = 0;
    while (row + 1 < PUBLISHED_ROWS && !(PUBLISHED_NLNM[row + 1].period > period)) {
        ++row;
    }
    return PUBLISHED_NLNM[row].a + PUBLISHED_NLNM[row].b * std::log10(period);
}

inline BandRms literalSum(double f1, double f2, int count) {
    const double step = std::log(f2 / f1) / count;
    BandRms sums{0, 0, 0};
    for (int i = 1; i <= count; ++i) {
        const double lowerEdge = f1 * std::exp((i - 1) * step);
        const double upperEdge = f1 * std::exp(i * step);
        const double omega = PI * (lowerEdge + upperEdge);
        const double density = std::pow(10.0, literalLevel(2.0 / (lowerEdge + upperEdge)) / 10.0);
        if (density == 0.0) {
            continue;
        }
        const double power = density * (upperEdge - lowerEdge);
        sums.acceleration += power;
        sums.velocity += power / (omega * omega);
        sums.displacement += power / ((omega * omega) * (omega * omega));
    }
    return {std::sqrt(sums.acceleration), std::sqrt(sums.velocity), std::sqrt(sums.displacement)};
}

} // namespace nlnm
