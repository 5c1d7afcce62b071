#include "noise/band_integration.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace nlnm {

namespace {

constexpr double TWO_PI = 2 * PI;

// Up to here omega^4 = (2 pi f)^4 stays below the largest double, which it passes near 1.8e76 Hz.
constexpr double PLAIN_ARITHMETIC_LIMIT = 1e76; // Hz

// How a band is cut into sub-bands: the part of it that the model covers, from `lower` to
// `upper`, in `count` sub-bands of equal width in log frequency.
struct Tiling {
    double lower;    // Hz: f1, or the table's lowest frequency where the band reaches below it
    double upper;    // Hz: f2, or the table's highest where the band reaches above one ending there
    double logWidth; // ln(upper / lower)
    int count;       // 0 when nothing of the band lies in the model
    // Whether the plain arithmetic could overflow (an edge above 1e76 Hz, or upper / lower
    // beyond the double range) or would lose the band (narrower than one LOG_STEP), so that the
    // edges come from logarithms, the last one exactly `upper`, and omega divides step by step.
    bool nearLimits;
};

Tiling tileBand(const ModelTable& table, double f1, double f2) {
    // A table with a level above its rows (the NLNM) reaches to +infinity there.
    const CoveredPart covered = coveredPart(table, f1, f2);
    const double lower = covered.lower;
    const double upper = covered.upper;
    if (!covered.any) {
        return {lower, upper, 0.0, 0, false};
    }
    const double ratio = upper / lower;
    const bool ratioIsFinite = std::isfinite(ratio);
    const double logWidth = ratioIsFinite ? std::log(ratio) : std::log(upper) - std::log(lower);
    // From 1e-5 Hz to the largest double the width is below 722, so the count stays under
    // 92 400; even a curve's table spanning the whole double range keeps it below 1 420 wide and
    // the count under 182 000, so converting it to int is always in range.
    const double steps = logWidth / LOG_STEP;
    const bool narrow = !(steps >= 1);
    const int count = narrow ? 1 : static_cast<int>(steps);
    const bool nearLimits = narrow || !ratioIsFinite || upper > PLAIN_ARITHMETIC_LIMIT;
    return {lower, upper, logWidth, count, nearLimits};
}

// Sub-bands handled at a time, in three passes over arrays on the stack: the exponentials of
// the edges; the densities, in runs of sub-bands whose centres lie in one row; the sums. Each
// call of exp, log10 and pow then sits in a loop that carries next to nothing across it, and the
// sums stay in registers. Each figure is added in the same order as by one loop over the
// sub-bands, so it is the same to the bit.
constexpr int BATCH = 32;

// The centre period of sub-band k of a batch, the reciprocal of the mean of its edges k, k + 1.
template <bool NEAR_LIMITS>
double centrePeriodOf(const double* edges, int k) {
    if constexpr (NEAR_LIMITS) {
        // The edges' sum may overflow; the sum of their halves cannot, and halving is exact.
        return 1 / (edges[k] / 2 + edges[k + 1] / 2);
    } else {
        return 2 / (edges[k] + edges[k + 1]);
    }
}

// The table's rows met by centre periods that only fall from one sub-band to the next, since the
// sub-bands rise in frequency: the row is kept and stepped down as they pass its start, never
// searched again, and a flat row's density (its level is its A exactly, slope 0) is worked out
// once on entering it. The walk starts in a row of no density above the longest period and
// ends in the level below the shortest. pow(10, level / 10) of the row's level at a period
// has the same bits as pow(10, modelLevel / 10).
struct FallingRowWalk {
    int row;
    double rowStart;    // s: period[row], or minus infinity below the shortest period
    double level;       // A, dB
    double slope;       // B, dB per decade
    double flatDensity; // 10^(A/10) where the slope is 0
};

FallingRowWalk startRowWalk(const ModelTable& table) {
    return {table.rowCount, std::nextafter(table.longestPeriod, INFINITY), -INFINITY, 0.0, 0.0};
}

void stepDownTo(FallingRowWalk& walk, const ModelTable& table, double period) {
    do {
        --walk.row;
        const bool inRows = walk.row >= 0;
        walk.rowStart = inRows ? table.period[walk.row] : -INFINITY;
        walk.slope = inRows ? rowSlope(table, walk.row) : 0.0;
        // A curve's row as a line through 1 s too, from its start's level.
        walk.level = !inRows ? table.shortPeriodLevel
                     : table.anchoredAtStarts
                         ? table.startLevel[walk.row] - walk.slope * std::log10(walk.rowStart)
                         : table.levelAtOneSecond[walk.row];
    } while (period < walk.rowStart);
    if (walk.slope == 0) {
        walk.flatDensity = std::pow(10.0, walk.level / 10.0);
    }
}

// The midpoint sum over the tiling: each sub-band counts with the density at the arithmetic mean
// of its edges.
template <bool NEAR_LIMITS>
MeanSquares sumSubBands(const ModelTable& table, const Tiling& tiling) {
    const double step = tiling.logWidth / tiling.count;
    const double logLower = NEAR_LIMITS ? std::log(tiling.lower) : 0.0;
    double accelerationSum = 0.0;
    double velocitySum = 0.0;
    double displacementSum = 0.0;
    FallingRowWalk walk = startRowWalk(table);
    // Every edge is lower * e^(i * step), computed afresh so that rounding does not drift along
    // a wide band; the upper edge of one sub-band is the lower edge of the next.
    double edges[BATCH + 1];
    double densities[BATCH];
    edges[0] = tiling.lower;
    for (int first = 1; first <= tiling.count; first += BATCH) {
        const int size = std::min(BATCH, tiling.count - first + 1);
        for (int k = 1; k <= size; ++k) {
            const int i = first + k - 1;
            if constexpr (NEAR_LIMITS) {
                edges[k] = i == tiling.count ? tiling.upper : std::exp(logLower + i * step);
            } else {
                edges[k] = tiling.lower * std::exp(i * step);
            }
        }
        // The batch in runs of sub-bands whose centres lie in one row, mostly one run: a run
        // ends where the centre first falls below the row's start, found by bisection since
        // the centres only fall.
        for (int k = 0; k < size;) {
            const double centrePeriod = centrePeriodOf<NEAR_LIMITS>(edges, k);
            if (centrePeriod < walk.rowStart) {
                stepDownTo(walk, table, centrePeriod);
            }
            int end = size;
            if (centrePeriodOf<NEAR_LIMITS>(edges, size - 1) < walk.rowStart) {
                int inRow = k;
                end = size - 1;
                while (end - inRow > 1) {
                    const int middle = inRow + (end - inRow) / 2;
                    (centrePeriodOf<NEAR_LIMITS>(edges, middle) < walk.rowStart ? end : inRow) =
                        middle;
                }
            }
            if (walk.slope == 0) {
                std::fill(densities + k, densities + end, walk.flatDensity);
            } else {
                for (int j = k; j < end; ++j) {
                    densities[j] = std::pow(
                        10.0, (walk.level +
                               walk.slope * std::log10(centrePeriodOf<NEAR_LIMITS>(edges, j))) /
                                  10.0);
                }
            }
            k = end;
        }
        for (int k = 0; k < size; ++k) {
            const double lowerEdge = edges[k];
            const double upperEdge = edges[k + 1];
            const double power = densities[k] * (upperEdge - lowerEdge);
            accelerationSum += power;
            if constexpr (NEAR_LIMITS) {
                // omega^2 and omega^4 may overflow here; the quotients only fall, to 0 at worst.
                const double omega = TWO_PI * (lowerEdge / 2 + upperEdge / 2);
                const double velocityPower = power / omega / omega;
                velocitySum += velocityPower;
                displacementSum += velocityPower / omega / omega;
            } else {
                const double omega = PI * (lowerEdge + upperEdge);
                const double omegaSquared = omega * omega;
                velocitySum += power / omegaSquared;
                displacementSum += power / (omegaSquared * omegaSquared);
            }
        }
        edges[0] = edges[size];
    }
    return {accelerationSum, velocitySum, displacementSum};
}

} // namespace

int subBandCount(const ModelTable& table, double f1, double f2) {
    return tileBand(table, f1, f2).count;
}

MeanSquares integrateBand(const ModelTable& table, double f1, double f2) {
    const Tiling tiling = tileBand(table, f1, f2);
    if (tiling.count == 0) {
        return {0.0, 0.0, 0.0};
    }
    return tiling.nearLimits ? sumSubBands<true>(table, tiling) : sumSubBands<false>(table, tiling);
}

double rootMeanSquare(double meanSquare) {
    return meanSquare >= DBL_MIN ? std::sqrt(std::min(meanSquare, DBL_MAX)) : 0.0;
}

} // namespace nlnm
