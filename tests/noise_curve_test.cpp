#include "noise/noise_curve.hpp"

#include "noise/band_integration.hpp"
#include "noise/exact_integral.hpp"
#include "noise/model_registry.hpp"
#include "noise/model_table.hpp"

#include "reference/published_nlnm.hpp"

#include "reference/band_rms.hpp"
#include "reference/curve_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace nlnm;

namespace {

constexpr double PI = 3.141592653589793;
constexpr double INF = std::numeric_limits<double>::infinity();

class NoiseCurveTest : public ::testing::Test {
protected:
};

std::vector<CurvePoint> reversed(std::vector<CurvePoint> points) {
    std::reverse(points.begin(), points.end());
    return points;
}

// The NLNM as a curve: a point at each row's start and at 100 000 s, each level from its row's
// published A + B log10(T), the last from the last row.
std::vector<CurvePoint> nlnmPoints(double shift) {
    std::vector<CurvePoint> points;
    for (int row = 0; row < PUBLISHED_ROWS; ++row) {
        const double period = PUBLISHED_NLNM[row].period;
        points.push_back(
            {period, PUBLISHED_NLNM[row].a + PUBLISHED_NLNM[row].b * std::log10(period) + shift});
    }
    const PublishedRow& last = PUBLISHED_NLNM[PUBLISHED_ROWS - 1];
    points.push_back(
        {PUBLISHED_LAST_PERIOD, last.a + last.b * std::log10(PUBLISHED_LAST_PERIOD) + shift});
    return points;
}

// A level in each form, from the acceleration level in dB, the way a file would hold it: the
// velocity density is the acceleration's over omega^2, the displacement's over omega^4, and an
// amplitude density is the square root of the power density.
double levelInForm(LevelForm form, double accelerationDb, double period) {
    const double omega = 2 * PI / period;
    const double psd = std::pow(10.0, accelerationDb / 10);
    switch (form) {
    case LevelForm::ACCELERATION_DB:
        return accelerationDb;
    case LevelForm::VELOCITY_DB:
        return accelerationDb - 20 * std::log10(omega);
    case LevelForm::DISPLACEMENT_DB:
        return accelerationDb - 40 * std::log10(omega);
    case LevelForm::ACCELERATION_PSD:
        return psd;
    case LevelForm::VELOCITY_PSD:
        return psd / (omega * omega);
    case LevelForm::DISPLACEMENT_PSD:
        return psd / std::pow(omega, 4);
    case LevelForm::ACCELERATION_ASD:
        return std::sqrt(psd);
    case LevelForm::VELOCITY_ASD:
        return std::sqrt(psd) / omega;
    case LevelForm::DISPLACEMENT_ASD:
        return std::sqrt(psd) / (omega * omega);
    }
    return NAN;
}

void expectSameBits(const BandRms& a, const BandRms& b) {
    EXPECT_EQ(a.acceleration, b.acceleration);
    EXPECT_EQ(a.velocity, b.velocity);
    EXPECT_EQ(a.displacement, b.displacement);
}

void expectRelativelyNear(const BandRms& rms, const BandRms& expected, double tolerance) {
    EXPECT_NEAR(rms.acceleration / expected.acceleration, 1, tolerance) << "acceleration";
    EXPECT_NEAR(rms.velocity / expected.velocity, 1, tolerance) << "velocity";
    EXPECT_NEAR(rms.displacement / expected.displacement, 1, tolerance) << "displacement";
}

// Hand-worked values: at a period of 2 pi / 10 s omega is 10, so velocity gains 20 dB and
// displacement 40 dB; at 2 pi s omega is 1 and nothing changes. A formula taking the period for
// a frequency, a natural log for log10, or squaring an amplitude density the wrong way misses
// every row by decibels.
TEST(LevelFormTest, EveryFormGivesTheAccelerationLevel) {
    const double omega10 = 2 * PI / 10;
    const double omega100 = 2 * PI / 100;
    struct Case {
        LevelForm form;
        double value;
        double period;
        double accelerationDb;
    };
    const Case cases[] = {
        {LevelForm::ACCELERATION_DB, -150, 5, -150},
        {LevelForm::VELOCITY_DB, -150, 2 * PI, -150},
        {LevelForm::VELOCITY_DB, -150, omega10, -130},
        {LevelForm::DISPLACEMENT_DB, -150, omega10, -110},
        {LevelForm::DISPLACEMENT_DB, -150, 2 * PI * 10, -190}, // omega 0.1
        {LevelForm::ACCELERATION_PSD, 1e-15, 5, -150},
        {LevelForm::VELOCITY_PSD, 1e-15, omega10, -130},
        {LevelForm::DISPLACEMENT_PSD, 1e-15, omega10, -110},
        {LevelForm::ACCELERATION_ASD, 1e-8, 5, -160},
        {LevelForm::VELOCITY_ASD, 1e-8, omega10, -140},
        {LevelForm::VELOCITY_ASD, 1e-9, omega100, -140},
        {LevelForm::DISPLACEMENT_ASD, 1e-8, omega10, -120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << levelFormName(c.form) << " " << c.value << " at " << c.period << " s");
        EXPECT_NEAR(accelerationDecibels(c.form, c.value, c.period), c.accelerationDb, 1e-9);
    }
}

// Velocity and displacement dB back from the acceleration dB, at periods across the models'.
TEST(LevelFormTest, VelocityAndDisplacementDecibelsInvertTheForms) {
    for (const double period : {0.01, 0.1, 2 * PI, 15.6, 1e5}) {
        SCOPED_TRACE(period);
        for (const double level : {-200.0, -150.0, -90.0}) {
            const double fromVelocity = accelerationDecibels(LevelForm::VELOCITY_DB, level, period);
            const double fromDisplacement =
                accelerationDecibels(LevelForm::DISPLACEMENT_DB, level, period);
            EXPECT_NEAR(velocityDecibels(fromVelocity, period), level, 1e-10);
            EXPECT_NEAR(displacementDecibels(fromDisplacement, period), level, 1e-10);
        }
    }
    EXPECT_DOUBLE_EQ(velocityDecibels(-150, 2 * PI / 10), -170);
    EXPECT_DOUBLE_EQ(displacementDecibels(-150, 2 * PI / 10), -190);
}

// A density that is not positive or a period that is not gives no level: the caller refuses it.
TEST(LevelFormTest, AbsurdValuesGiveNoFiniteLevel) {
    struct Case {
        LevelForm form;
        double value;
        double period;
    };
    const Case cases[] = {
        {LevelForm::ACCELERATION_PSD, 0, 1},    {LevelForm::VELOCITY_PSD, -1e-15, 1},
        {LevelForm::ACCELERATION_ASD, NAN, 1},  {LevelForm::VELOCITY_DB, -150, 0},
        {LevelForm::DISPLACEMENT_DB, -150, -1}, {LevelForm::DISPLACEMENT_ASD, 1e-8, INF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << levelFormName(c.form) << " " << c.value << " at " << c.period << " s");
        EXPECT_FALSE(std::isfinite(accelerationDecibels(c.form, c.value, c.period)));
    }
}

// Each form by the name its column goes by, the figure first and then the kind of density.
TEST(LevelFormTest, EachFormHasTheNameOfItsColumn) {
    const char* names[LEVEL_FORM_COUNT] = {
        "acceleration_db",  "velocity_db",  "displacement_db",
        "acceleration_psd", "velocity_psd", "displacement_psd",
        "acceleration_asd", "velocity_asd", "displacement_asd",
    };
    for (int index = 0; index < LEVEL_FORM_COUNT; ++index) {
        EXPECT_EQ(levelFormName(static_cast<LevelForm>(index)), names[index]);
    }
}

// The table of a curve: a row per stretch, its level and slope from the two points, the range its
// first and last point, nothing outside.
TEST_F(NoiseCurveTest, RowsRunThroughThePoints) {
    const ModelTable curve = curveTable("site", {{1, -150}, {10, -130}, {100, -130}});
    EXPECT_EQ(curve.name, "site");
    ASSERT_EQ(curve.rowCount, 2);
    EXPECT_EQ(curve.period[0], 1);
    EXPECT_EQ(curve.startLevel[0], -150);
    EXPECT_EQ(rowSlope(curve, 0), 20);
    EXPECT_EQ(curve.period[1], 10);
    EXPECT_EQ(rowSlope(curve, 1), 0);
    EXPECT_EQ(curve.startLevel[1], -130);
    EXPECT_EQ(curve.shortestPeriod, 1);
    EXPECT_EQ(curve.longestPeriod, 100);
    EXPECT_FALSE(coversShortPeriods(curve));
    EXPECT_EQ(lowestFrequency(curve), 0.01);
    EXPECT_EQ(highestFrequency(curve), 1);
    struct Case {
        double period;
        double level;
    };
    const Case cases[] = {
        {std::nextafter(1.0, 0.0), -INF}, // shorter than the first point: nothing
        {1, -150},
        {std::sqrt(10.0), -140}, // halfway in log period
        {10, -130},
        {50, -130},
        {100, -130},
        {std::nextafter(100.0, INF), -INF}, // longer than the last: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        if (std::isinf(c.level)) {
            EXPECT_EQ(modelLevel(curve, c.period), c.level);
        } else {
            EXPECT_NEAR(modelLevel(curve, c.period), c.level, 1e-12);
        }
    }
}

// Points in falling period, or in any order, give the table of the same points in rising period,
// every column and every figure to the bit.
TEST_F(NoiseCurveTest, EveryOrderOfThePointsGivesTheSameBits) {
    const std::vector<CurvePoint> rising = nlnmPoints(0.37);
    std::vector<CurvePoint> shuffled = rising;
    std::rotate(shuffled.begin(), shuffled.begin() + 7, shuffled.end());
    const ModelTable reference = curveTable("up", rising);
    for (const std::vector<CurvePoint>& points : {reversed(rising), shuffled}) {
        const ModelTable curve = curveTable("other", points);
        ASSERT_EQ(curve.rowCount, reference.rowCount);
        for (int row = 0; row < curve.rowCount; ++row) {
            SCOPED_TRACE(row);
            EXPECT_EQ(curve.period[row], reference.period[row]);
            EXPECT_EQ(curve.startLevel[row], reference.startLevel[row]);
            EXPECT_EQ(curve.decades[row], reference.decades[row]);
            EXPECT_EQ(curve.rowMeanSquares[row].acceleration,
                      reference.rowMeanSquares[row].acceleration);
        }
        EXPECT_EQ(curve.longestPeriod, reference.longestPeriod);
        for (const auto& band : {std::pair{1e-5, 10.0}, std::pair{0.01, 0.3}}) {
            expectSameBits(rmsOf(bandMeanSquares(curve, band.first, band.second)),
                           rmsOf(bandMeanSquares(reference, band.first, band.second)));
            expectSameBits(rmsOf(integrateBand(curve, band.first, band.second)),
                           rmsOf(integrateBand(reference, band.first, band.second)));
            const ModelTable& nlnm = builtInModelNamed("nlnm")->table;
            const CurveComparison a = compareCurve(curve, nlnm, band.first, band.second);
            const CurveComparison b = compareCurve(reference, nlnm, band.first, band.second);
            expectSameBits(rmsOf(a.curve), rmsOf(b.curve));
            EXPECT_EQ(a.belowShare, b.belowShare);
            EXPECT_EQ(a.aboveShare, b.aboveShare);
        }
    }
}

// Repeated periods, points out of order, periods that are not positive or finite, levels that
// are not finite: the builder leaves out what it cannot use and never misbehaves.
// Two distinct doubles are two points, however near: the stretch between them keeps the levels
// of its own ends and the digits of its width, whether the curve is given by periods or by
// frequencies whose periods round to one double.
TEST_F(NoiseCurveTest, NearEndsKeepTheirDigits) {
    const double near = std::nextafter(1e10, 2e10);
    const ModelTable periods = curveTable("near", {{1e10, -150}, {near, -100}});
    ASSERT_EQ(periods.rowCount, 1);
    const std::vector<CurvePoint> ends = segmentEnds(periods);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0].level, -150);
    EXPECT_EQ(ends[1].period, near);
    EXPECT_EQ(ends[1].level, -100);
    EXPECT_EQ(modelLevel(periods, 1e10), -150);

    // Two frequencies a double apart near 2 Hz have one period double; as frequencies they stay
    // two points, and the three make two stretches.
    const double f1 = std::nextafter(2.0, 0.0);
    const double f2 = std::nextafter(f1, 0.0);
    ASSERT_EQ(1 / f1, 1 / f2);
    const ModelTable frequencies =
        curveTable("frequencies", {{1 / f1, -150, f1}, {1 / f2, -140, f2}, {1, -130, 1}});
    ASSERT_EQ(frequencies.rowCount, 2);
    // Its mean square lies between the two ends' densities times the width, f1 - f2.
    const double first = frequencies.rowMeanSquares[0].acceleration;
    EXPECT_GE(first, 1e-15 * (f1 - f2));
    EXPECT_LE(first, 1e-14 * (f1 - f2));
}

// A stretch between two periods nine doubles apart rises 110 dB: its rms is that of the exact
// integral of its power law, worked out here in long double from its ends, within 1e-6.
TEST_F(NoiseCurveTest, ASteepStretchIntegratesToItsExactIntegral) {
    const double p1 = 1e5;
    const double p2 = 100000.00000000012;
    const ModelTable curve = curveTable("steep", {{p1, -170}, {p2, -60}});
    ASSERT_EQ(curve.rowCount, 1);
    const long double width = std::log1p((static_cast<long double>(p2) - p1) / p1); // ln(hi/lo)
    const long double lo = 1 / static_cast<long double>(p2);
    // Density D(f) = D(lo) (f / lo)^q, with q = ln(D(hi) / D(lo)) / width.
    const long double q = std::log(std::pow(10.0L, (-170 - -60) / 10.0L)) / width;
    const long double densityLo = std::pow(10.0L, -6.0L);
    const long double twoPi = 2 * 3.14159265358979323846264338327950288L;
    const auto meanSquare = [&](int power) { // of D(f) / (2 pi f)^power
        const long double s = q - power + 1;
        return densityLo * std::pow(lo, 1.0L - power) / std::pow(twoPi, power) *
               std::expm1(s * width) / s;
    };
    const BandRms result = rmsOf(bandMeanSquares(curve, 1e-6, 1e-5));
    EXPECT_NEAR(result.acceleration, static_cast<double>(std::sqrt(meanSquare(0))),
                1e-6 * result.acceleration);
    EXPECT_NEAR(result.velocity, static_cast<double>(std::sqrt(meanSquare(2))),
                1e-6 * result.velocity);
    EXPECT_NEAR(result.displacement, static_cast<double>(std::sqrt(meanSquare(4))),
                1e-6 * result.displacement);
}

TEST_F(NoiseCurveTest, UnusablePointsAreLeftOut) {
    struct Case {
        const char* what;
        std::vector<CurvePoint> points;
        int rowCount;
        double shortest;
        double longest;
    };
    const Case cases[] = {
        {"a repeated period keeps its lowest level", {{10, -130}, {1, -140}, {1, -150}}, 1, 1, 10},
        {"not positive, not finite",
         {{0, -150}, {-1, -150}, {NAN, -1}, {INF, -1}, {1, NAN}, {2, INF}, {1, -150}, {10, -130}},
         1,
         1,
         10},
        {"a level no density has", {{1, -150}, {5, 1e6}, {10, -130}}, 1, 1, 10},
        {"one point", {{1, -150}}, 0, INF, 0},
        {"none", {}, 0, INF, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ModelTable curve = curveTable("odd", c.points);
        EXPECT_EQ(curve.rowCount, c.rowCount);
        EXPECT_EQ(curve.shortestPeriod, c.shortest);
        EXPECT_EQ(curve.longestPeriod, c.longest);
        if (c.rowCount > 0) {
            EXPECT_EQ(curve.startLevel[0], -150);
            EXPECT_EQ(rowSlope(curve, 0), 20);
        } else {
            // An empty table covers nothing: no level, no figure, nothing in common.
            EXPECT_EQ(modelLevel(curve, 1), -INF);
            EXPECT_EQ(rmsOf(bandMeanSquares(curve, 1e-5, 1e4)).acceleration, 0);
            EXPECT_EQ(rmsOf(integrateBand(curve, 1e-5, 1e4)).acceleration, 0);
            EXPECT_FALSE(compareCurve(curve, builtInModelNamed("nlnm")->table, 1e-5, 1e4).overlaps);
        }
    }
}

// Copies share the rows and a move hands them over: either outlives the table it came from.
TEST_F(NoiseCurveTest, TablesCopyAndMoveWithTheirRows) {
    const BandRms expected = rmsOf(bandMeanSquares(curveTable("a", nlnmPoints(0)), 0.01, 1));
    std::vector<ModelTable> kept;
    {
        ModelTable original = curveTable("a", nlnmPoints(0));
        kept.push_back(original);
        kept.push_back(std::move(original));
    }
    kept.push_back(kept[0]);
    for (const ModelTable& table : kept) {
        EXPECT_EQ(table.name, "a");
        expectSameBits(rmsOf(bandMeanSquares(table, 0.01, 1)), expected);
    }
}

// A flat curve is a constant density d: over f1 to f2 its mean squares are d (f2 - f1),
// d (1/f1 - 1/f2) / (2 pi)^2 and d (1/f1^3 - 1/f2^3) / (3 (2 pi)^4). One at 10 dB per decade of
// period is d / f, the power law whose integral is a logarithm: d ln(f2 / f1),
// d (1/f1^2 - 1/f2^2) / (2 (2 pi)^2) and d (1/f1^4 - 1/f2^4) / (4 (2 pi)^4).
TEST_F(NoiseCurveTest, ClosedFormsOfFlatAndOneOverFCurves) {
    const double d = 1e-15; // -150 dB at 1 Hz
    const double w2 = 4 * PI * PI;
    const double w4 = w2 * w2;
    auto flat = [&](double f1, double f2) {
        return BandRms{std::sqrt(d * (f2 - f1)), std::sqrt(d * (1 / f1 - 1 / f2) / w2),
                       std::sqrt(d * (1 / std::pow(f1, 3) - 1 / std::pow(f2, 3)) / (3 * w4))};
    };
    auto oneOverF = [&](double f1, double f2) {
        return BandRms{std::sqrt(d * std::log(f2 / f1)),
                       std::sqrt(d * (1 / (f1 * f1) - 1 / (f2 * f2)) / (2 * w2)),
                       std::sqrt(d * (1 / std::pow(f1, 4) - 1 / std::pow(f2, 4)) / (4 * w4))};
    };
    const ModelTable flatCurve = curveTable("flat", {{1, -150}, {100, -150}});
    const ModelTable oneOverFCurve = curveTable("1/f", {{1, -150}, {100, -130}});
    struct Case {
        const ModelTable& curve;
        double f1;
        double f2;
        BandRms expected;
    };
    const Case cases[] = {
        {flatCurve, 0.01, 1, flat(0.01, 1)},
        {flatCurve, 0.1, 0.5, flat(0.1, 0.5)},
        {flatCurve, 1e-3, 10, flat(0.01, 1)}, // only the curve's span counts
        {oneOverFCurve, 0.01, 1, oneOverF(0.01, 1)},
        {oneOverFCurve, 0.03, 0.07, oneOverF(0.03, 0.07)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.curve.name << ", " << c.f1 << " to " << c.f2);
        expectRelativelyNear(rmsOf(bandMeanSquares(c.curve, c.f1, c.f2)), c.expected, 1e-13);
    }
    // A hair off 1/f the integral is still the logarithm's to within the hair: a difference of
    // powers over a + 1 = -1e-10 would lose six digits to rounding.
    const ModelTable nearlyOneOverF = curveTable("near 1/f", {{1, -150}, {100, -130 + 2e-9}});
    expectRelativelyNear(rmsOf(bandMeanSquares(nearlyOneOverF, 0.01, 1)), oneOverF(0.01, 1), 1e-8);
}

// A spectral line 0.01 % wide at 1 Hz, 100 dB above a floor of -200 dB, with flanks 1e-9 wide:
// the exact integral counts all of it, however narrow against a sub-band (0.8 %), and half of it
// when the band ends in its middle. It is, to a few parts in a million, a rectangle of 1e-10
// over 1 to 1.0001 Hz on 1e-20 elsewhere.
TEST_F(NoiseCurveTest, ANarrowSpectralLineCountsWhole) {
    const double lineLow = 1;
    const double lineHigh = 1.0001;
    const ModelTable curve = curveTable("line", {{0.5, -200},
                                                 {1 / (lineHigh * (1 + 1e-9)), -200},
                                                 {1 / lineHigh, -100},
                                                 {1 / lineLow, -100},
                                                 {1 / (lineLow * (1 - 1e-9)), -200},
                                                 {2, -200}});
    auto rectangle = [](double lo, double hi, double density) {
        const double w2 = 4 * PI * PI;
        return MeanSquares{density * (hi - lo), density * (1 / lo - 1 / hi) / w2,
                           density * (1 / std::pow(lo, 3) - 1 / std::pow(hi, 3)) / (3 * w2 * w2)};
    };
    auto sum = [](const MeanSquares& a, const MeanSquares& b, const MeanSquares& c) {
        return BandRms{std::sqrt(a.acceleration + b.acceleration + c.acceleration),
                       std::sqrt(a.velocity + b.velocity + c.velocity),
                       std::sqrt(a.displacement + b.displacement + c.displacement)};
    };
    const double middle = (lineLow + lineHigh) / 2;
    struct Case {
        double f1;
        double f2;
        BandRms expected;
    };
    const Case cases[] = {
        {0.5, 2,
         sum(rectangle(0.5, lineLow, 1e-20), rectangle(lineLow, lineHigh, 1e-10),
             rectangle(lineHigh, 2, 1e-20))},
        {0.5, middle,
         sum(rectangle(0.5, lineLow, 1e-20), rectangle(lineLow, middle, 1e-10),
             MeanSquares{0, 0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.f1 << " to " << c.f2 << " Hz");
        expectRelativelyNear(rmsOf(bandMeanSquares(curve, c.f1, c.f2)), c.expected, 1e-5);
    }
}

// The NLNM written as a curve, in every form a file may hold and in both orders, gives the
// NLNM's own figures. A set of points cannot be the table exactly, since adjacent rows differ by
// up to 0.013 dB at their shared period: 0.2 % covers that and the sub-band sum's error over a
// decade. Over 0.01 to 10 Hz it lies on the model to within a rounding of 0.0 dB.
TEST_F(NoiseCurveTest, TheNlnmAsACurveInEveryFormGivesTheNlnmsFigures) {
    const ModelTable& nlnm = builtInModelNamed("nlnm")->table;
    const double bands[][2] = {{1e-5, 10}, {0.01, 10},   {0.1, 1},   {1e-3, 1},
                               {1, 10},    {1e-4, 1e-2}, {0.05, 0.5}};
    for (int index = 0; index < LEVEL_FORM_COUNT; ++index) {
        const LevelForm form = static_cast<LevelForm>(index);
        std::vector<CurvePoint> points;
        for (const CurvePoint& point : nlnmPoints(0)) {
            const double value = levelInForm(form, point.level, point.period);
            points.push_back({point.period, accelerationDecibels(form, value, point.period)});
        }
        for (const std::vector<CurvePoint>& ordered : {points, reversed(points)}) {
            SCOPED_TRACE(
                testing::Message()
                << levelFormName(form)
                << (ordered.front().period < ordered.back().period ? " rising" : " falling"));
            const ModelTable curve = curveTable("nlnm", ordered);
            for (const auto& band : bands) {
                SCOPED_TRACE(testing::Message() << band[0] << " to " << band[1] << " Hz");
                expectRelativelyNear(rmsOf(bandMeanSquares(curve, band[0], band[1])),
                                     rmsOf(integrateBand(nlnm, band[0], band[1])), 2e-3);
            }
            const CurveComparison comparison = compareCurve(curve, nlnm, 0.01, 10);
            ASSERT_TRUE(comparison.overlaps);
            for (const auto& [curveRms, modelRms] :
                 {std::pair{rmsOf(comparison.curve).acceleration,
                            rmsOf(comparison.model).acceleration},
                  std::pair{rmsOf(comparison.curve).velocity, rmsOf(comparison.model).velocity},
                  std::pair{rmsOf(comparison.curve).displacement,
                            rmsOf(comparison.model).displacement}}) {
                EXPECT_EQ(std::round(decibelRatio(curveRms, modelRms) * 10), 0.0);
            }
        }
    }
}

// 6.0 dB under the model everywhere: the rms is half the model's (-6.02 dB) in all three
// figures, and the curve lies below over all of the common part.
TEST_F(NoiseCurveTest, SixDecibelsUnderTheNlnm) {
    const ModelTable curve = curveTable("quiet", nlnmPoints(-6.0));
    const ModelTable& nlnm = builtInModelNamed("nlnm")->table;
    for (const auto& band : {std::pair{1e-5, 10.0}, std::pair{0.01, 10.0}, std::pair{0.1, 1.0}}) {
        SCOPED_TRACE(testing::Message() << band.first << " to " << band.second << " Hz");
        const CurveComparison comparison = compareCurve(curve, nlnm, band.first, band.second);
        ASSERT_TRUE(comparison.overlaps);
        EXPECT_NEAR(decibelRatio(rmsOf(comparison.curve).acceleration,
                                 rmsOf(comparison.model).acceleration),
                    -6.0, 0.05);
        EXPECT_NEAR(
            decibelRatio(rmsOf(comparison.curve).velocity, rmsOf(comparison.model).velocity), -6.0,
            0.05);
        EXPECT_NEAR(decibelRatio(rmsOf(comparison.curve).displacement,
                                 rmsOf(comparison.model).displacement),
                    -6.0, 0.05);
        EXPECT_EQ(comparison.belowShare, 1.0);
        EXPECT_EQ(comparison.aboveShare, 0.0);
    }
}

// Curves that cross the NLNM where the crossing can be worked out by hand, in log period (the
// same share as in log frequency). The NLNM is flat at -187.5 dB from 45 s to 70 s, rises as
// -216.47 + 15.7 log10(T) to 101 s and is flat at -185 dB to 154 s; from 0.1 s it rises as
// -162.36 + 5.64 log10(T) to -166.7002 dB at 0.17 s, then jumps to a flat -166.7 dB up to 0.4 s.
TEST_F(NoiseCurveTest, SharesBelowAndAboveFromTheExactCrossings) {
    const double lg45 = std::log10(45.0);
    const double lg154 = std::log10(154.0);
    const double crossing = (-186 + 216.47) / 15.7; // log10 of the period where the NLNM is -186
    const double jumpShare = (std::log10(0.17) + 1) / (std::log10(0.4) + 1);
    struct Case {
        const char* what;
        std::vector<CurvePoint> points;
        double below;
        double above;
    };
    const Case cases[] = {
        {"-190 to -185 dB across the flat -187.5: crossing halfway",
         {{45, -190}, {70, -185}},
         0.5,
         0.5},
        {"-190 to -186.5 dB: crossing 5/7 of the way from 45 s",
         {{45, -190}, {70, -186.5}},
         5.0 / 7,
         2.0 / 7},
        {"flat -186 dB from 45 s to 154 s: above, then below from the sloping row",
         {{45, -186}, {154, -186}},
         (lg154 - crossing) / (lg154 - lg45),
         (crossing - lg45) / (lg154 - lg45)},
        {"on the flat row itself: neither", {{45, -187.5}, {70, -187.5}}, 0, 0},
        {"a level between the two sides of the jump at 0.17 s",
         {{0.1, -166.7001}, {0.4, -166.7001}},
         1 - jumpShare,
         jumpShare},
        {"the same over 45 s to 70 s, given falling", {{70, -185}, {45, -190}}, 0.5, 0.5},
    };
    const ModelTable& nlnm = builtInModelNamed("nlnm")->table;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ModelTable curve = curveTable("crossing", c.points);
        const CurveComparison comparison = compareCurve(curve, nlnm, 1e-5, 100);
        ASSERT_TRUE(comparison.overlaps);
        EXPECT_NEAR(comparison.belowShare, c.below, 1e-9);
        EXPECT_NEAR(comparison.aboveShare, c.above, 1e-9);
    }
}

// A curve of thousands of irregular points wandering across the NLNM, many of them within each
// of its rows: the shares agree with a count over 400 000 frequencies evenly spread in log
// frequency, each side of the model as modelLevel gives both.
TEST_F(NoiseCurveTest, SharesOfAWanderingCurveAgreeWithACount) {
    const ModelTable& nlnm = builtInModelNamed("nlnm")->table;
    std::vector<CurvePoint> points;
    std::mt19937 random(18);
    double log10Period = -1;
    while (log10Period < 2) {
        const double period = std::pow(10.0, log10Period);
        const double wander = 4 * std::sin(40 * log10Period) + std::sin(170 * log10Period);
        points.push_back({period, modelLevel(nlnm, period) + wander});
        log10Period += std::uniform_real_distribution<double>(1e-4, 2e-3)(random);
    }
    ASSERT_GT(points.size(), 2000u);
    const ModelTable curve = curveTable("wandering", points);
    const double f1 = 0.02;
    const double f2 = 5;
    const CurveComparison comparison = compareCurve(curve, nlnm, f1, f2);
    ASSERT_TRUE(comparison.overlaps);
    constexpr int SAMPLES = 400000;
    int below = 0;
    int above = 0;
    for (int i = 0; i < SAMPLES; ++i) {
        const double period = 1 / (f1 * std::pow(f2 / f1, (i + 0.5) / SAMPLES));
        const double difference = modelLevel(curve, period) - modelLevel(nlnm, period);
        below += difference < 0 ? 1 : 0;
        above += difference > 0 ? 1 : 0;
    }
    // A count errs by at most one sample at each crossing.
    EXPECT_NEAR(comparison.belowShare, static_cast<double>(below) / SAMPLES, 3e-5);
    EXPECT_NEAR(comparison.aboveShare, static_cast<double>(above) / SAMPLES, 3e-5);
    EXPECT_GT(below, SAMPLES / 5); // it does wander: much of each
    EXPECT_GT(above, SAMPLES / 5);
}

// The common part: the band within both the curve's span and the model's (the NLNM's from
// 1e-5 Hz up without end, the NHNM's 1e-5 to 10 Hz), or none.
TEST_F(NoiseCurveTest, TheCommonPartOfBandCurveAndModel) {
    const ModelTable& nlnm = builtInModelNamed("nlnm")->table;
    const ModelTable& nhnm = builtInModelNamed("nhnm")->table;
    const ModelTable decades = curveTable("0.01 to 1 Hz", {{1, -150}, {100, -140}});
    const ModelTable shortPeriods = curveTable("1 to 20 Hz", {{0.05, -160}, {1, -150}});
    const ModelTable aboveTen = curveTable("20 to 100 Hz", {{0.01, -160}, {0.05, -160}});
    const ModelTable belowModels = curveTable("1e-6 to 1e-5 Hz", {{1e5, -180}, {1e6, -170}});
    const ModelTable empty = curveTable("empty", {});
    struct Case {
        const char* what;
        const ModelTable& curve;
        const ModelTable& model;
        double f1;
        double f2;
        bool overlaps;
        double lower;
        double upper;
    };
    const Case cases[] = {
        {"the curve's ends", decades, nlnm, 1e-3, 10, true, 0.01, 1},
        {"the band's ends", decades, nlnm, 0.1, 0.5, true, 0.1, 0.5},
        {"one end of each", decades, nhnm, 0.5, 20, true, 0.5, 1},
        {"the old LNM above 10 Hz", aboveTen, nlnm, 0, 1e3, true, 20, 100},
        {"the NHNM stops at 10 Hz", shortPeriods, nhnm, 0, 1e3, true, 1, 10},
        {"nothing of the NHNM above 10 Hz", aboveTen, nhnm, 0, 1e3, false, 0, 0},
        {"a band beside the curve", decades, nlnm, 2, 5, false, 0, 0},
        {"touching at 1e-5 Hz only", belowModels, nlnm, 0, 1, false, 0, 0},
        {"an empty curve", empty, nlnm, 0, 1, false, 0, 0},
        {"an infinite f2", decades, nlnm, 0, INF, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CurveComparison comparison = compareCurve(c.curve, c.model, c.f1, c.f2);
        EXPECT_EQ(comparison.overlaps, c.overlaps);
        EXPECT_EQ(comparison.lower, c.lower);
        EXPECT_EQ(comparison.upper, c.upper);
        if (c.overlaps) {
            expectSameBits(rmsOf(comparison.curve),
                           rmsOf(bandMeanSquares(c.curve, c.lower, c.upper)));
            expectSameBits(rmsOf(comparison.model),
                           rmsOf(bandMeanSquares(c.model, c.lower, c.upper)));
        } else {
            expectSameBits(rmsOf(comparison.curve), {0, 0, 0});
            expectSameBits(rmsOf(comparison.model), {0, 0, 0});
            EXPECT_EQ(comparison.belowShare, 0);
            EXPECT_EQ(comparison.aboveShare, 0);
        }
    }
}

// Curves at the edges of what the builder keeps: a stretch one double wide in period rising
// 6000 dB, levels at +-3000 dB, periods near the double limits. Every figure stays finite and
// the shares lie in 0 to 1.
TEST_F(NoiseCurveTest, AbsurdCurvesGiveFiniteFigures) {
    const std::vector<CurvePoint> curves[] = {
        {{1, -3000}, {std::nextafter(1.0, 2.0) * (1 + 1e-15), 3000}, {2, -150}},
        {{1e-300, 3000}, {1e300, -3000}},
        {{1e-300, -3000}, {1, 3000}, {1e300, -3000}},
        {{0.1, -168}, {0.1 * (1 + 1e-12), 0}, {0.2, -168}},
    };
    const ModelTable& nlnm = builtInModelNamed("nlnm")->table;
    for (const std::vector<CurvePoint>& points : curves) {
        const ModelTable curve = curveTable("absurd", points);
        for (const auto& band :
             {std::pair{0.0, DBL_MAX}, std::pair{1e-5, 1e4}, std::pair{1.0, 2.0}}) {
            SCOPED_TRACE(testing::Message() << points.front().period << " s curve, " << band.first
                                            << " to " << band.second << " Hz");
            const BandRms rms = rmsOf(bandMeanSquares(curve, band.first, band.second));
            const CurveComparison comparison = compareCurve(curve, nlnm, band.first, band.second);
            for (const double figure :
                 {rms.acceleration, rms.velocity, rms.displacement,
                  rmsOf(comparison.curve).acceleration, rmsOf(comparison.curve).velocity,
                  rmsOf(comparison.curve).displacement, rmsOf(comparison.model).acceleration,
                  rmsOf(comparison.model).velocity, rmsOf(comparison.model).displacement}) {
                EXPECT_TRUE(std::isfinite(figure));
            }
            EXPECT_GE(comparison.belowShare, 0);
            EXPECT_GE(comparison.aboveShare, 0);
            EXPECT_LE(comparison.belowShare + comparison.aboveShare, 1 + 1e-12);
        }
    }
}

TEST(DecibelRatioTest, TwentyLog10OfTheRatio) {
    struct Case {
        double curve;
        double model;
        double decibels;
    };
    const Case cases[] = {
        {2, 1, 20 * std::log10(2.0)},
        {1, 10, -20},
        {1e-150, 1e150, -6000},
        {3e-9, 3e-9, 0},
        {0, 0, 0},
        {0, 1e-9, -INF},
        {1e-9, 0, INF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.curve << " against " << c.model);
        if (std::isfinite(c.decibels)) {
            EXPECT_NEAR(decibelRatio(c.curve, c.model), c.decibels, 1e-10);
        } else {
            EXPECT_EQ(decibelRatio(c.curve, c.model), c.decibels);
        }
    }
}

} // namespace
