#include "noise/exact_integral.hpp"

#include <algorithm>
#include <cmath>

namespace nlnm {

namespace {

constexpr double OMEGA_SQUARED_PER_HZ_SQUARED = 4 * PI * PI; // omega^2 / f^2
constexpr double OMEGA_FOURTH_PER_HZ_FOURTH =
    OMEGA_SQUARED_PER_HZ_SQUARED * OMEGA_SQUARED_PER_HZ_SQUARED;

// The integral of (f / ref)^(s - 1) over lo to hi, divided by ref, where ref is the end at which
// (f / ref)^s is the larger and logWidth = ln(hi / lo): (1 - e^(-|s| logWidth)) / |s|, between 0
// and logWidth, and logWidth itself where s is 0, the integrand then 1 / f.
inline double powerLawFactor(double s, double logWidth) {
    const double magnitude = std::abs(s);
    const double x = magnitude * logWidth;
    if (x < 1.0 / 64) {
        // (1 - e^(-x)) / x by its series, 1 - x/2 + x^2/6 - ... to the x^7 term: the first term
        // left out is below 1e-20 here, and the narrow stretches of a curve of many points need
        // no call of expm1.
        constexpr double TERMS[] = {1.0,       -1.0 / 2,   1.0 / 6,    -1.0 / 24,
                                    1.0 / 120, -1.0 / 720, 1.0 / 5040, -1.0 / 40320};
        double series = TERMS[7];
        for (int k = 6; k >= 0; --k) {
            series = series * x + TERMS[k];
        }
        return logWidth * series;
    }
    return -std::expm1(-x) / magnitude;
}

void add(MeanSquares& sums, const MeanSquares& piece) {
    sums.acceleration += piece.acceleration;
    sums.velocity += piece.velocity;
    sums.displacement += piece.displacement;
}

// Row `row`'s mean squares over the part lo to hi (Hz) of its span: a model's from its line
// through 1 s, a curve's from its levels at lo and hi along the stretch.
MeanSquares rowPartMeanSquares(const ModelTable& table, int row, double lo, double hi) {
    if (!table.anchoredAtStarts) {
        return powerLawMeanSquares(table.levelAtOneSecond[row], table.slope[row], lo, hi);
    }
    return powerLawMeanSquaresOfEnds(rowLevel(table, row, 1 / lo), rowLevel(table, row, 1 / hi),
                                     rowSlope(table, row), lo, hi, logRatio(hi, lo));
}

} // namespace

MeanSquares powerLawMeanSquares(double levelAtOneSecond, double slope, double lo, double hi) {
    const double ratio = hi / lo;
    const double logWidth = std::isfinite(ratio) ? std::log(ratio) : std::log(hi) - std::log(lo);
    return powerLawMeanSquaresOfEnds(levelAtOneSecond - slope * std::log10(lo),
                                     levelAtOneSecond - slope * std::log10(hi), slope, lo, hi,
                                     logWidth);
}

MeanSquares powerLawMeanSquaresOfEnds(double levelAtLo, double levelAtHi, double slope, double lo,
                                      double hi, double logWidth) {
    // Each integrand rises with f when its exponent + 1 is positive, and is then formed from hi,
    // otherwise from lo. Since the three exponents fall by 2 in turn, lo's density is needed
    // unless all three rise and hi's unless all three fall.
    const double q = -slope / 10;
    const double densityHi = q + 1 > 0 ? densityOfLevel(levelAtHi) : 0.0;
    const double densityLo = q - 3 > 0 ? 0.0 : densityOfLevel(levelAtLo);
    return powerLawMeanSquaresOfDensities(densityLo, densityHi, slope, lo, hi, logWidth);
}

MeanSquares powerLawMeanSquaresOfDensities(double densityLo, double densityHi, double slope,
                                           double lo, double hi, double logWidth) {
    // The acceleration density is c * f^q with q = -slope / 10; velocity's and displacement's
    // are c * f^(q-2) and c * f^(q-4) over (2 pi)^2 and (2 pi)^4.
    const double q = -slope / 10;
    const double accelerationS = q + 1;
    const double velocityS = q - 1;
    const double displacementS = q - 3;
    // Each from the larger end: density * ref^(1 - 2m) / (2 pi)^(2m) times the factor, ref's
    // powers divided one by one so that none overflows before the quotient must.
    const double accelerationRef = accelerationS > 0 ? hi : lo;
    const double velocityRef = velocityS > 0 ? hi : lo;
    const double displacementRef = displacementS > 0 ? hi : lo;
    const double accelerationDensity = accelerationS > 0 ? densityHi : densityLo;
    const double velocityDensity = velocityS > 0 ? densityHi : densityLo;
    const double displacementDensity = displacementS > 0 ? densityHi : densityLo;
    return {
        accelerationDensity * accelerationRef * powerLawFactor(accelerationS, logWidth),
        velocityDensity / velocityRef / OMEGA_SQUARED_PER_HZ_SQUARED *
            powerLawFactor(velocityS, logWidth),
        displacementDensity / displacementRef / displacementRef / displacementRef /
            OMEGA_FOURTH_PER_HZ_FOURTH * powerLawFactor(displacementS, logWidth),
    };
}

MeanSquares bandMeanSquares(const ModelTable& table, double f1, double f2) {
    const CoveredPart covered = coveredPart(table, f1, f2);
    MeanSquares sums{0.0, 0.0, 0.0};
    if (!covered.any) {
        return sums;
    }
    const double lower = covered.lower;
    const double upper = covered.upper;
    const double lowest = lowestFrequency(table);
    // Above the rows, for a table with a level there: the NLNM's old LNM, flat from 10 Hz up.
    const double rowsTop = rowsHighestFrequency(table);
    if (upper > rowsTop) {
        add(sums,
            powerLawMeanSquares(table.shortPeriodLevel, 0.0, std::max(lower, rowsTop), upper));
    }
    // The first row reaching below `upper` by bisection, one row earlier in case rounding 1 / upper
    // has put the search past a row that ends a double below it; then the rows up in period until
    // one lies wholly below `lower`. Row k spans 1 / period[k + 1] to 1 / period[k] Hz.
    const double* laterStarts = table.period + 1;
    const double* end = table.period + table.rowCount;
    const int firstRow =
        static_cast<int>(std::upper_bound(laterStarts, end, 1 / upper) - laterStarts);
    double rowHi = 1 / table.period[firstRow > 0 ? firstRow - 1 : 0];
    for (int row = firstRow > 0 ? firstRow - 1 : 0; row < table.rowCount; ++row) {
        if (!(rowHi > lower)) {
            break;
        }
        const double rowLo = row + 1 < table.rowCount ? 1 / table.period[row + 1] : lowest;
        if (lower <= rowLo && rowHi <= upper) {
            add(sums, table.rowMeanSquares[row]);
        } else {
            const double lo = std::max(rowLo, lower);
            const double hi = std::min(rowHi, upper);
            if (lo < hi) {
                add(sums, rowPartMeanSquares(table, row, lo, hi));
            }
        }
        rowHi = rowLo;
    }
    return sums;
}

} // namespace nlnm
