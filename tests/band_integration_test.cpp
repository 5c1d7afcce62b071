#include "noise/band_integration.hpp"
#include "noise/model_table.hpp"

#include "published_nlnm.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double PI = 3.141592653589793;

// Exact mean squares over a band, without sub-bands. In row k the level A - B*log10(f) makes
// the acceleration density a power law, 10^(A/10) * f^(-B/10), and the velocity and
// displacement densities divide it by (2*pi*f)^2 and (2*pi*f)^4; each piece integrates in
// closed form. Above 10 Hz the density is the old LNM's constant, below 1e-5 Hz nothing.
double integratePowerLaw(double coefficient, double exponent, double lo, double hi) {
    if (std::abs(exponent + 1) < 1e-12) {
        return coefficient * std::log(hi / lo);
    }
    return coefficient * (std::pow(hi, exponent + 1) - std::pow(lo, exponent + 1)) / (exponent + 1);
}

BandResult exactMeanSquares(double f1, double f2) {
    BandResult sums{0, 0, 0};
    auto addPiece = [&](double a, double b, double lo, double hi) {
        lo = std::max(lo, f1);
        hi = std::min(hi, f2);
        if (lo >= hi) {
            return;
        }
        const double density = std::pow(10.0, a / 10);
        const double slope = -b / 10;
        sums.acceleration += integratePowerLaw(density, slope, lo, hi);
        sums.velocity += integratePowerLaw(density / std::pow(2 * PI, 2), slope - 2, lo, hi);
        sums.displacement += integratePowerLaw(density / std::pow(2 * PI, 4), slope - 4, lo, hi);
    };
    addPiece(-168.0, 0, 1 / PUBLISHED_NLNM[0].period, std::numeric_limits<double>::max());
    for (int row = 0; row < PUBLISHED_ROWS; ++row) {
        const double nextPeriod =
            row + 1 < PUBLISHED_ROWS ? PUBLISHED_NLNM[row + 1].period : PUBLISHED_LAST_PERIOD;
        addPiece(PUBLISHED_NLNM[row].a, PUBLISHED_NLNM[row].b, 1 / nextPeriod,
                 1 / PUBLISHED_NLNM[row].period);
    }
    return sums;
}

// The sum as first written, for comparison bit by bit: both edges' exponentials on every pass
// and the rows searched one by one from the published copy of the table.
double literalLevel(double period) {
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

BandResult literalSum(double f1, double f2, int count) {
    const double step = std::log(f2 / f1) / count;
    BandResult sums{0, 0, 0};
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

class BandIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override { loadModelTable(); }
};

// The midpoint sum over sub-bands 1/128 wide in log frequency is off from the exact integral by
// about step^2 * q^2 / 24 for a density f^q: at most 3e-4 for the model's steepest segments.
TEST_F(BandIntegrationTest, SubBandSumMatchesTheExactIntegral) {
    struct Band {
        double f1;
        double f2;
    };
    const Band bands[] = {
        {1, 10},      // short-period decade
        {0.1, 1},     // ocean microseism peak
        {0.1, 10},    // both, across the 1 Hz rows
        {1e-3, 1},    // steep long-period rows
        {0.02, 0.05}, // the -104 dB/decade segment
        {1e-5, 1e-4}, // the model's last row, to its very end
        {5, 50},      // across 10 Hz into the old LNM
        {1e-5, 1e4},  // the whole model and beyond
        {1, 1.01},    // a single sub-band
    };
    for (const Band& band : bands) {
        SCOPED_TRACE(testing::Message() << band.f1 << " to " << band.f2 << " Hz");
        const BandResult rms = integrateBand(band.f1, band.f2);
        const BandResult exact = exactMeanSquares(band.f1, band.f2);
        EXPECT_NEAR(rms.acceleration * rms.acceleration / exact.acceleration, 1, 1e-3);
        EXPECT_NEAR(rms.velocity * rms.velocity / exact.velocity, 1, 1e-3);
        EXPECT_NEAR(rms.displacement * rms.displacement / exact.displacement, 1, 1e-3);
    }
}

// Reusing each edge and finding the row by bisection save work, never a bit of the result.
TEST_F(BandIntegrationTest, SameBitsAsTheLiteralSum) {
    const double bands[][2] = {{1, 10},     {1e-3, 1},   {1e-6, 1e-4},
                               {1e-5, 1e4}, {0.17, 101}, {3, 3.1}};
    for (const auto& band : bands) {
        SCOPED_TRACE(testing::Message() << band[0] << " to " << band[1] << " Hz");
        const BandResult rms = integrateBand(band[0], band[1]);
        const BandResult literal = literalSum(band[0], band[1], subBandCount(band[0], band[1]));
        EXPECT_EQ(rms.acceleration, literal.acceleration);
        EXPECT_EQ(rms.velocity, literal.velocity);
        EXPECT_EQ(rms.displacement, literal.displacement);
    }
}

// On a flat segment the density is one constant, so the mean-square acceleration is that
// constant times the band's width in Hz, up to rounding: the sub-band widths must tile the band.
TEST_F(BandIntegrationTest, FlatSegmentGivesDensityTimesWidth) {
    const double acceleration = integrateBand(3, 5).acceleration; // 0.2 s to 0.33 s: -166.7 dB
    EXPECT_NEAR(acceleration * acceleration / (std::pow(10.0, -16.67) * 2), 1, 1e-12);
}

TEST_F(BandIntegrationTest, SubBandCountIsTheIntegerPartOf128TimesTheLogWidth) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double f1;
        double f2;
        int count;
    };
    const Case cases[] = {
        {1, 10, 294}, // 128 ln 10 = 294.7: truncated, not rounded to nearest
        {0.1, 10, 589},     {1e-3, 1, 884}, {1e-5, 1e4, 2652}, {1, 1.01, 1}, // ln 1.01 = 1.27 steps
        {200, 201, 0},      // narrower than one step
        {0, 1, 0},          // f1 at zero: infinite width
        {-1, 1, 0},         // f1 negative: no logarithm
        {-10, -1, 0},       // both negative: negative width
        {1, inf, 0},        // infinite upper edge
        {1e-300, 1e300, 0}, // f2 / f1 beyond the double range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.f1 << " to " << c.f2 << " Hz");
        EXPECT_EQ(subBandCount(c.f1, c.f2), c.count);
        if (c.count == 0) {
            const BandResult rms = integrateBand(c.f1, c.f2);
            EXPECT_EQ(rms.acceleration, 0);
            EXPECT_EQ(rms.velocity, 0);
            EXPECT_EQ(rms.displacement, 0);
        }
    }
}

// Below 1e-5 Hz the model is not defined and adds nothing: a band wholly below it, down to
// frequencies where omega^4 underflows to 0, gives exact zeros, never NaN; one that reaches
// into the model gives the model's own part, not a density of 1 (m/s^2)^2/Hz for the rest.
TEST_F(BandIntegrationTest, BelowTheModelNothingIsAdded) {
    for (const double f1 : {1e-8, 1e-320}) {
        SCOPED_TRACE(f1);
        const BandResult rms = integrateBand(f1, f1 * 100);
        EXPECT_EQ(rms.acceleration, 0);
        EXPECT_EQ(rms.velocity, 0);
        EXPECT_EQ(rms.displacement, 0);
    }
    // The sub-band that straddles 1e-5 Hz counts whole or not at all; where the density is as
    // steep as f^-8.9 that moves the result by a few percent.
    const BandResult reaching = integrateBand(1e-6, 1e-4);
    const BandResult exact = exactMeanSquares(1e-6, 1e-4);
    EXPECT_NEAR(reaching.acceleration / std::sqrt(exact.acceleration), 1, 0.05);
    EXPECT_NEAR(reaching.displacement / std::sqrt(exact.displacement), 1, 0.05);
}

} // namespace
