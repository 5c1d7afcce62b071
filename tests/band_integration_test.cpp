#include "noise/band_integration.hpp"
#include "noise/exact_integral.hpp"
#include "noise/model_registry.hpp"
#include "noise/model_table.hpp"

#include "reference/literal_sum.hpp"
#include "reference/published_nhnm.hpp"
#include "reference/published_nlnm.hpp"

#include "reference/band_rms.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iostream>
#include <limits>
#include <tuple>

using namespace nlnm;

namespace {

constexpr double PI = 3.141592653589793;

// A model as its published rows: whether the old LNM's -168 dB holds above 10 Hz.
struct PublishedModel {
    const PublishedRow* rows;
    int rowCount;
    bool oldLevelAbove10Hz;
};
constexpr PublishedModel NLNM = {PUBLISHED_NLNM, PUBLISHED_ROWS, true};
constexpr PublishedModel NHNM = {PUBLISHED_NHNM, PUBLISHED_NHNM_ROWS, false};

// Exact mean squares over a band, without sub-bands. In row k the level A - B*log10(f) makes
// the acceleration density a power law, 10^(A/10) * f^(-B/10), and the velocity and
// displacement densities divide it by (2*pi*f)^2 and (2*pi*f)^4; each piece integrates in
// closed form. Above 10 Hz the density is the old LNM's constant for the NLNM and nothing for
// the NHNM; below 1e-5 Hz nothing.
double integratePowerLaw(double coefficient, double exponent, double lo, double hi) {
    if (std::abs(exponent + 1) < 1e-12) {
        return coefficient * std::log(hi / lo);
    }
    return coefficient * (std::pow(hi, exponent + 1) - std::pow(lo, exponent + 1)) / (exponent + 1);
}

MeanSquares exactMeanSquares(const PublishedModel& model, double f1, double f2) {
    MeanSquares sums{0, 0, 0};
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
    if (model.oldLevelAbove10Hz) {
        addPiece(-168.0, 0, 1 / model.rows[0].period, std::numeric_limits<double>::max());
    }
    for (int row = 0; row < model.rowCount; ++row) {
        const double nextPeriod =
            row + 1 < model.rowCount ? model.rows[row + 1].period : PUBLISHED_LAST_PERIOD;
        addPiece(model.rows[row].a, model.rows[row].b, 1 / nextPeriod, 1 / model.rows[row].period);
    }
    return sums;
}

MeanSquares exactMeanSquares(double f1, double f2) {
    return exactMeanSquares(NLNM, f1, f2);
}

class BandIntegrationTest : public ::testing::Test {
protected:
};

// Each figure against the square root of the exact mean square. Where that lies below the
// normal double range the figure must be 0, and never NaN or infinite.
void expectNear(double rms, double exactMeanSquare, double tolerance, const char* figure) {
    SCOPED_TRACE(figure);
    ASSERT_TRUE(std::isfinite(rms));
    if (exactMeanSquare < DBL_MIN) {
        EXPECT_EQ(rms, 0);
    } else {
        EXPECT_NEAR(rms / std::sqrt(exactMeanSquare), 1, tolerance);
    }
}

// The midpoint sum over sub-bands 1/128 wide in log frequency is off from the exact integral by
// about step^2 * q^2 / 24 for a density f^q: at most 3e-4 for the model's steepest segments.
// A band of a few sub-bands across a breakpoint, where q jumps, can be off by a percent.
TEST_F(BandIntegrationTest, SubBandSumMatchesTheExactIntegral) {
    const double max = DBL_MAX;
    const double inf = std::numeric_limits<double>::infinity();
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
        {200, 201},   // narrower than one sub-band: still one
        {1e-5, 1.0078e-5},
        {0.06369, 0.06427},
        {0, 10},             // f1 at 0: the part from 1e-5 Hz up
        {-1, 5},             // f1 negative: the same
        {-inf, 1},           // f1 minus infinity: the same
        {1e-320, 1},         // f2 / f1 beyond the double range
        {1e-300, 1e300},     // the same, and an upper edge far beyond omega^4's range
        {9.96e-6, 1.006e-5}, // no sub-band straddles 1e-5 Hz
        {1e-6, 1},
        {1e77, 1e80},   // omega^4 beyond the double range
        {1e160, 1e170}, // omega^2 too
        {1e300, 1e301}, // velocity's mean square subnormal, too few digits: 0
        {1e307, max},   // the sum of the edges too
        {1e-5, max},    // every sub-band there can be
    };
    for (const Band& band : bands) {
        SCOPED_TRACE(testing::Message() << band.f1 << " to " << band.f2 << " Hz");
        const BandRms rms = nlnmRms(band.f1, band.f2);
        const MeanSquares exact = exactMeanSquares(band.f1, band.f2);
        const double tolerance = subBandCount(nlnmTable(), band.f1, band.f2) >= 24 ? 1e-3 : 0.02;
        expectNear(rms.acceleration, exact.acceleration, tolerance, "acceleration");
        expectNear(rms.velocity, exact.velocity, tolerance, "velocity");
        expectNear(rms.displacement, exact.displacement, tolerance, "displacement");
    }
}

// The NHNM's sum against its exact integral, over the part of the band inside 1e-5 to 10 Hz.
TEST_F(BandIntegrationTest, NhnmSubBandSumMatchesTheExactIntegral) {
    const ModelTable& nhnm = builtInModelNamed("nhnm")->table;
    const double bands[][2] = {
        {1, 10},      {0.1, 1},    {1e-3, 1}, {0.05, 0.07}, // across its -163 dB/decade row
        {1e-5, 1e-4}, {1e-5, 10},  {5, 50},                 // above 10 Hz nothing is added
        {1e-6, 100},  {-1, 1e300}, {1, 1.01}, {9.99, 10},   {9.99, 20}, // one sub-band
        {0.2, 0.201}, {10, 11},    {20, 30},  {1e-8, 1e-5},             // nothing of it
    };
    for (const auto& band : bands) {
        SCOPED_TRACE(testing::Message() << band[0] << " to " << band[1] << " Hz");
        const BandRms rms = rmsOf(integrateBand(nhnm, band[0], band[1]));
        const MeanSquares exact = exactMeanSquares(NHNM, band[0], band[1]);
        const double tolerance = subBandCount(nhnm, band[0], band[1]) >= 24 ? 1e-3 : 0.02;
        expectNear(rms.acceleration, exact.acceleration, tolerance, "acceleration");
        expectNear(rms.velocity, exact.velocity, tolerance, "velocity");
        expectNear(rms.displacement, exact.displacement, tolerance, "displacement");
    }
}

// The exact integral of each model against the oracle above, which integrates the published rows
// afresh as c * f^a. Both are closed forms, so they agree to rounding: a wrong row, a missing old
// LNM segment, an edge clipped wrongly or a power law formed from the wrong end shows at once.
// The bands reach across breakpoints, into the old LNM and to the double limits, where the
// oracle's pow(hi, a + 1) would still be finite.
TEST_F(BandIntegrationTest, ExactIntegralMatchesTheOracle) {
    struct Model {
        const char* name;
        const ModelTable& table;
        const PublishedModel& published;
    };
    const Model models[] = {
        {"NLNM", builtInModelNamed("nlnm")->table, NLNM},
        {"NHNM", builtInModelNamed("nhnm")->table, NHNM},
    };
    const double bands[][2] = {
        {1, 10},          {0.1, 1},      {1e-3, 1},        {0.02, 0.05}, {1e-5, 1e-4}, {1e-5, 1e4},
        {5, 50},          {1, 1.01},     {200, 201},       {0, 10},      {-1e300, 1},  {1e-6, 1},
        {0.0641, 0.0642}, {1e-5, 1e200}, {1e300, DBL_MAX}, {9.99, 10},   {1e-8, 1e-5}, {20, 30},
    };
    for (const Model& model : models) {
        for (const auto& band : bands) {
            SCOPED_TRACE(testing::Message()
                         << model.name << ", " << band[0] << " to " << band[1] << " Hz");
            const MeanSquares exact = bandMeanSquares(model.table, band[0], band[1]);
            const MeanSquares oracle = exactMeanSquares(model.published, band[0], band[1]);
            const BandRms rms = rmsOf(bandMeanSquares(model.table, band[0], band[1]));
            for (const auto& [figure, value, expected, root] :
                 {std::tuple{"acceleration", exact.acceleration, oracle.acceleration,
                             rms.acceleration},
                  std::tuple{"velocity", exact.velocity, oracle.velocity, rms.velocity},
                  std::tuple{"displacement", exact.displacement, oracle.displacement,
                             rms.displacement}}) {
                SCOPED_TRACE(figure);
                if (expected == 0) {
                    EXPECT_EQ(value, 0); // nothing of the band in the model
                } else {
                    EXPECT_NEAR(value / expected, 1, 1e-12);
                }
                expectNear(root, expected, 1e-12, figure);
            }
        }
    }
}

// Beyond 1e-5 to 10 Hz the NHNM adds nothing: the band is tiled over the part inside, so the
// figures are those of that part, bit for bit.
TEST_F(BandIntegrationTest, OutsideItsRangeTheNhnmAddsNothing) {
    const ModelTable& nhnm = builtInModelNamed("nhnm")->table;
    const BandRms inside = rmsOf(integrateBand(nhnm, 1e-5, 10));
    for (const auto& band : {std::pair{1e-5, 20.0}, std::pair{0.0, 10.0}, std::pair{-1.0, DBL_MAX},
                             std::pair{1e-300, 1e300}}) {
        SCOPED_TRACE(testing::Message() << band.first << " to " << band.second << " Hz");
        EXPECT_EQ(subBandCount(nhnm, band.first, band.second), 1768); // 128 ln 1e6
        const BandRms rms = rmsOf(integrateBand(nhnm, band.first, band.second));
        EXPECT_EQ(rms.acceleration, inside.acceleration);
        EXPECT_EQ(rms.velocity, inside.velocity);
        EXPECT_EQ(rms.displacement, inside.displacement);
    }
    EXPECT_EQ(subBandCount(nhnm, 10, 20), 0);
    EXPECT_EQ(subBandCount(nhnm, 9, std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(subBandCount(nhnm, std::nextafter(10.0, 0.0), 20), 1);
}

// The accuracy that the documentation states, over a grid of bands from 1e-5 Hz to 1e4 Hz (to
// 10 Hz for the NHNM, which ends there). Bands of a decade or more come within a few hundredths
// of a percent of the exact rms. Narrow ones are worst where a single sub-band spans a
// breakpoint, the density's slope jumping under it: for the NLNM near 64 mHz, where the slope
// turns from 36.16 to -104.33 dB per decade at 15.6 s.
TEST_F(BandIntegrationTest, StatedAccuracyOverAGridOfBands) {
    struct Model {
        const char* name;
        const ModelTable& table;
        const PublishedModel& published;
        double highestF2;
    };
    const Model models[] = {
        {"NLNM", builtInModelNamed("nlnm")->table, NLNM, DBL_MAX},
        {"NHNM", builtInModelNamed("nhnm")->table, NHNM, 10},
    };
    struct Class {
        const char* name;
        double widths[3];    // f2 / f1
        int startsPerDecade; // fine enough to put a narrow band across every breakpoint
        double bound[2];     // worst relative difference of an rms figure: NLNM, NHNM
    };
    const Class classes[] = {
        {"a decade or more", {10, 15, 1e6}, 256, {5e-4, 5e-4}},
        {"narrower", {1.0156, 1.0234, 1.1}, 2000, {0.014, 0.016}}, // one, two, twelve sub-bands
    };
    for (const Model& model : models) {
        for (const Class& bandClass : classes) {
            double worst = 0;
            double worstF1 = 0;
            double worstF2 = 0;
            for (int start = 0; start <= 9 * bandClass.startsPerDecade; ++start) {
                const double f1 = 1e-5 * std::pow(10.0, start / double(bandClass.startsPerDecade));
                for (const double width : bandClass.widths) {
                    const double f2 = f1 * width;
                    if (f2 > model.highestF2) {
                        continue;
                    }
                    const BandRms rms = rmsOf(integrateBand(model.table, f1, f2));
                    const MeanSquares exact = exactMeanSquares(model.published, f1, f2);
                    for (const double ratio : {rms.acceleration / std::sqrt(exact.acceleration),
                                               rms.velocity / std::sqrt(exact.velocity),
                                               rms.displacement / std::sqrt(exact.displacement)}) {
                        if (!(std::abs(ratio - 1) <= worst)) {
                            worst = std::abs(ratio - 1);
                            worstF1 = f1;
                            worstF2 = f2;
                        }
                    }
                }
            }
            std::cout << model.name << ", " << bandClass.name << ": worst relative difference "
                      << worst << ", " << worstF1 << " to " << worstF2 << " Hz\n";
            EXPECT_LT(worst, bandClass.bound[&model - models])
                << model.name << ", " << bandClass.name;
        }
    }
}

// Reusing each edge, walking the rows down instead of searching them, and working out a flat
// row's density once save work, never a bit of the result. The grid puts bands of one sub-band
// to all nine decades at starts spread over 1e-5 Hz to 1e4 Hz, so that every row, every
// breakpoint and the old LNM above 10 Hz come up, at the start, inside and at the end of a band.
// Narrower bands and edges near the double limits take the other arithmetic and are left out.
TEST_F(BandIntegrationTest, SameBitsAsTheLiteralSum) {
    const double bands[][2] = {{1, 10},     {1e-3, 1}, {1e-5, 1e-4}, {1e-5, 1e4},
                               {0.17, 101}, {3, 3.1},  {1, 1.01},    {1e70, 1e76}};
    auto expectSameBits = [](double f1, double f2) {
        SCOPED_TRACE(testing::Message() << f1 << " to " << f2 << " Hz");
        const BandRms rms = nlnmRms(f1, f2);
        const BandRms literal = literalSum(f1, f2, subBandCount(nlnmTable(), f1, f2));
        EXPECT_EQ(rms.acceleration, literal.acceleration);
        EXPECT_EQ(rms.velocity, literal.velocity);
        EXPECT_EQ(rms.displacement, literal.displacement);
    };
    for (const auto& band : bands) {
        expectSameBits(band[0], band[1]);
    }
    constexpr int STARTS_PER_DECADE = 23; // not a divisor of any row's position
    for (int start = 0; start < 9 * STARTS_PER_DECADE; ++start) {
        const double f1 = 1e-5 * std::pow(10.0, start / double(STARTS_PER_DECADE));
        for (const double width : {1.0079, 1.05, 1.3, 3.0, 10.0, 1e3, 1e9}) {
            if (f1 * width <= 1e4) {
                expectSameBits(f1, f1 * width);
            }
        }
    }
}

// A centre period exactly at a row's start takes that row, as modelLevel does, also in the walk
// down the rows. Adjacent rows differ there by thousandths of a dB, so only a centre that lands
// on the start to the bit shows a wrong tie-break: for each row the fixture nudges f1 of a
// one-sub-band band, double by double, until the centre computed as the sum computes it is the
// row's start, and the figures must then match the literal sum's bits.
TEST_F(BandIntegrationTest, ACentreOnARowsStartTakesThatRow) {
    int landed = 0;
    for (int row = 1; row < PUBLISHED_ROWS; ++row) {
        const double start = PUBLISHED_NLNM[row].period;
        const double f2 = 2 / start / 2.01 * 1.01; // f1 + f2 near 2 / start, 1.27 sub-bands wide
        double f1 = f2 / 1.01;
        for (int nudge = 0; nudge < 4000; ++nudge) {
            const double upperEdge = f1 * std::exp(std::log(f2 / f1)); // one sub-band
            const double centre = 2 / (f1 + upperEdge);
            if (centre == start) {
                break;
            }
            f1 = std::nextafter(f1, centre > start ? INFINITY : 0.0);
        }
        const double upperEdge = f1 * std::exp(std::log(f2 / f1));
        if (2 / (f1 + upperEdge) != start) {
            continue;
        }
        ++landed;
        SCOPED_TRACE(testing::Message() << "row " << row << " at " << start << " s");
        ASSERT_EQ(subBandCount(nlnmTable(), f1, f2), 1);
        const BandRms rms = nlnmRms(f1, f2);
        const BandRms literal = literalSum(f1, f2, 1);
        EXPECT_EQ(rms.acceleration, literal.acceleration);
        EXPECT_EQ(rms.velocity, literal.velocity);
        EXPECT_EQ(rms.displacement, literal.displacement);
    }
    EXPECT_GE(landed, PUBLISHED_ROWS / 2); // the fixture found enough exact landings
}

// On a flat segment the density is one constant, so the mean-square acceleration is that
// constant times the band's width in Hz, up to rounding: the sub-band widths must tile the band.
// A band narrower than one sub-band is that one sub-band, edge to edge.
TEST_F(BandIntegrationTest, FlatSegmentGivesDensityTimesWidth) {
    const double acceleration = nlnmRms(3, 5).acceleration; // 0.2 s to 0.33 s: -166.7 dB
    EXPECT_NEAR(acceleration * acceleration / (std::pow(10.0, -16.67) * 2), 1, 1e-12);
    EXPECT_DOUBLE_EQ(nlnmRms(200, 201).acceleration, std::sqrt(std::pow(10.0, -16.8)));
    const double nextAfter3 = std::nextafter(3.0, 4.0); // a band one double wide
    const double narrow = nlnmRms(3, nextAfter3).acceleration;
    EXPECT_NEAR(narrow * narrow / (std::pow(10.0, -16.67) * (nextAfter3 - 3)), 1, 1e-12);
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
        {0.1, 10, 589},
        {1e-3, 1, 884},
        {1e-5, 1e4, 2652},
        {1, 1.01, 1},           // ln 1.01 = 1.27 steps
        {200, 201, 1},          // narrower than one step: at least one
        {0, 1, 1473},           // f1 at zero: from 1e-5 Hz, 128 ln 1e5
        {-1, 1, 1473},          // f1 negative: the same
        {1e-300, 1, 1473},      // f1 below the model: the same
        {1e-5, DBL_MAX, 92325}, // the widest band there is: 128 (ln DBL_MAX - ln 1e-5)
        {1e-300, 1e300, 89892}, // f2 / f1 beyond the double range: 128 (ln 1e300 - ln 1e-5)
        {-10, -1, 0},           // wholly below the model
        {1e-8, 1e-5, 0},        // up to its very edge
        {1, inf, 0},            // infinite upper edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.f1 << " to " << c.f2 << " Hz");
        EXPECT_EQ(subBandCount(nlnmTable(), c.f1, c.f2), c.count);
        if (c.count == 0) {
            const BandRms rms = nlnmRms(c.f1, c.f2);
            EXPECT_EQ(rms.acceleration, 0);
            EXPECT_EQ(rms.velocity, 0);
            EXPECT_EQ(rms.displacement, 0);
        }
    }
}

// Below 1e-5 Hz the model is not defined and adds nothing: the band from 1e-6 Hz gives exactly
// the figures of the band from 1e-5 Hz, tiled from there, not a sub-band across the edge.
TEST_F(BandIntegrationTest, BelowTheModelNothingIsAdded) {
    for (const double f1 : {1e-6, 0.0, -1e300}) {
        SCOPED_TRACE(f1);
        const BandRms from = nlnmRms(f1, 1e-4);
        const BandRms inside = nlnmRms(1e-5, 1e-4);
        EXPECT_EQ(from.acceleration, inside.acceleration);
        EXPECT_EQ(from.velocity, inside.velocity);
        EXPECT_EQ(from.displacement, inside.displacement);
    }
}

} // namespace
