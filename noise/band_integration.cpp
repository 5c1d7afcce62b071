#include "noise/band_integration.hpp"

#include "noise/model_table.hpp"

#include <cmath>

namespace {

constexpr double PI = 3.141592653589793;

// Natural-log width of the band, or 0 when it has none that can be split.
double logWidth(double f1, double f2) {
    const double width = std::log(f2 / f1);
    return width > 0 && std::isfinite(width) ? width : 0.0;
}

} // namespace

int subBandCount(double f1, double f2) {
    // A finite width is below ln(DBL_MAX / DBL_TRUE_MIN) < 1455, so the count stays under
    // 186 240 and the conversion to int is always in range.
    return static_cast<int>(logWidth(f1, f2) / LOG_STEP);
}

BandResult integrateBand(double f1, double f2) {
    const int count = subBandCount(f1, f2);
    if (count < 1) {
        return {0.0, 0.0, 0.0};
    }
    const double step = logWidth(f1, f2) / count;
    double accelerationSum = 0.0;
    double velocitySum = 0.0;
    double displacementSum = 0.0;
    // Every edge is f1 * e^(i * step), computed from f1 afresh so that rounding does not drift
    // along a wide band; the upper edge of one sub-band is the lower edge of the next.
    double lowerEdge = f1;
    for (int i = 1; i <= count; ++i) {
        const double upperEdge = f1 * std::exp(i * step);
        const double centrePeriod = 2.0 / (lowerEdge + upperEdge);
        const double omega = PI * (lowerEdge + upperEdge);
        const double width = upperEdge - lowerEdge;
        lowerEdge = upperEdge;
        const double density = std::pow(10.0, modelLevel(centrePeriod) / 10.0);
        if (density == 0.0) {
            // Outside the model: nothing to add, even where omega^4 underflows to 0.
            continue;
        }
        const double power = density * width;
        const double omegaSquared = omega * omega;
        accelerationSum += power;
        velocitySum += power / omegaSquared;
        displacementSum += power / (omegaSquared * omegaSquared);
    }
    return {std::sqrt(accelerationSum), std::sqrt(velocitySum), std::sqrt(displacementSum)};
}
