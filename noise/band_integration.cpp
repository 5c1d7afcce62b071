#include "noise/band_integration.hpp"

#include "noise/model_table.hpp"

#include <cfloat>
#include <cmath>

namespace {

constexpr double PI = 3.141592653589793;
constexpr double TWO_PI = 2 * PI;

// Up to here omega^4 = (2 pi f)^4 stays below the largest double, which it passes near 1.8e76 Hz.
constexpr double PLAIN_ARITHMETIC_LIMIT = 1e76; // Hz

// How a band is cut into sub-bands: the part of it that the model covers, from `lower` to
// `upper`, in `count` sub-bands of equal width in log frequency.
struct Tiling {
    double lower;    // Hz: f1, or 1e-5 Hz where the band reaches below the model
    double upper;    // Hz: f2, or 10 Hz where the band reaches above a model that ends there
    double logWidth; // ln(upper / lower)
    int count;       // 0 when nothing of the band lies in the model
    // Whether the plain arithmetic could overflow (an edge above 1e76 Hz, or upper / lower
    // beyond the double range) or would lose the band (narrower than one LOG_STEP), so that the
    // edges come from logarithms, the last one exactly `upper`, and omega divides step by step.
    bool nearLimits;
};

Tiling tileBand(const ModelTable& table, double f1, double f2) {
    // Nothing below 1e-5 Hz counts, whatever f1 is: 0, negative or minus infinity. Written as a
    // comparison so that f1 takes the model's edge whenever it is not above it.
    const double lower = f1 > MODEL_LOWEST_FREQUENCY ? f1 : MODEL_LOWEST_FREQUENCY;
    // Nor above 10 Hz, for a model with no level there.
    const double upper =
        coversShortPeriods(table) || f2 < MODEL_HIGHEST_FREQUENCY ? f2 : MODEL_HIGHEST_FREQUENCY;
    if (!(lower < upper && std::isfinite(f2))) {
        return {lower, upper, 0.0, 0, false};
    }
    const double ratio = upper / lower;
    const bool ratioIsFinite = std::isfinite(ratio);
    const double logWidth = ratioIsFinite ? std::log(ratio) : std::log(upper) - std::log(lower);
    // From 1e-5 Hz to the largest double the width is below 722, so the count stays under
    // 92 400 and converting it to int is always in range.
    const double steps = logWidth / LOG_STEP;
    const bool narrow = !(steps >= 1);
    const int count = narrow ? 1 : static_cast<int>(steps);
    const bool nearLimits = narrow || !ratioIsFinite || upper > PLAIN_ARITHMETIC_LIMIT;
    return {lower, upper, logWidth, count, nearLimits};
}

// Below the normal double range a sum keeps too few digits to show three of them: it is 0.
double rootMeanSquare(double sum) {
    return sum >= DBL_MIN ? std::sqrt(sum) : 0.0;
}

// The midpoint sum over the tiling: each sub-band counts with the density at the arithmetic mean
// of its edges.
template <bool NEAR_LIMITS>
BandResult sumSubBands(const ModelTable& table, const Tiling& tiling) {
    const double step = tiling.logWidth / tiling.count;
    const double logLower = NEAR_LIMITS ? std::log(tiling.lower) : 0.0;
    double accelerationSum = 0.0;
    double velocitySum = 0.0;
    double displacementSum = 0.0;
    // Every edge is lower * e^(i * step), computed afresh so that rounding does not drift along
    // a wide band; the upper edge of one sub-band is the lower edge of the next.
    double lowerEdge = tiling.lower;
    for (int i = 1; i <= tiling.count; ++i) {
        double upperEdge;
        if constexpr (NEAR_LIMITS) {
            upperEdge = i == tiling.count ? tiling.upper : std::exp(logLower + i * step);
        } else {
            upperEdge = tiling.lower * std::exp(i * step);
        }
        double centrePeriod;
        double omega;
        if constexpr (NEAR_LIMITS) {
            // The edges' sum may overflow; the sum of their halves cannot, and halving is exact.
            const double meanFrequency = lowerEdge / 2 + upperEdge / 2;
            centrePeriod = 1 / meanFrequency;
            omega = TWO_PI * meanFrequency;
        } else {
            const double edgeSum = lowerEdge + upperEdge;
            centrePeriod = 2 / edgeSum;
            omega = PI * edgeSum;
        }
        const double density = std::pow(10.0, modelLevel(table, centrePeriod) / 10.0);
        const double power = density * (upperEdge - lowerEdge);
        lowerEdge = upperEdge;
        accelerationSum += power;
        if constexpr (NEAR_LIMITS) {
            // omega^2 and omega^4 may overflow here; the quotients only fall, to 0 at worst.
            const double velocityPower = power / omega / omega;
            velocitySum += velocityPower;
            displacementSum += velocityPower / omega / omega;
        } else {
            const double omegaSquared = omega * omega;
            velocitySum += power / omegaSquared;
            displacementSum += power / (omegaSquared * omegaSquared);
        }
    }
    return {rootMeanSquare(accelerationSum), rootMeanSquare(velocitySum),
            rootMeanSquare(displacementSum)};
}

} // namespace

int subBandCount(const ModelTable& table, double f1, double f2) {
    return tileBand(table, f1, f2).count;
}

int subBandCount(double f1, double f2) {
    return subBandCount(modelTable(NoiseModel::NLNM), f1, f2);
}

BandResult integrateBand(const ModelTable& table, double f1, double f2) {
    const Tiling tiling = tileBand(table, f1, f2);
    if (tiling.count == 0) {
        return {0.0, 0.0, 0.0};
    }
    return tiling.nearLimits ? sumSubBands<true>(table, tiling) : sumSubBands<false>(table, tiling);
}

BandResult integrateBand(double f1, double f2) {
    return integrateBand(modelTable(NoiseModel::NLNM), f1, f2);
}
