#include "noise/curve_crossings.hpp"

#include "answer/band_report.hpp"
#include "noise/model_registry.hpp"
#include "noise/model_table.hpp"
#include "noise/noise_curve.hpp"
#include "reference/curve_table.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace nlnm;

namespace {

// A model of straight rows, each {period, A, B} from its period to the next row's, the last to
// `longestPeriod`.
ModelTable modelOfRows(const std::vector<ModelRow>& rows, double longestPeriod) {
    auto table = std::make_shared<TableRows>();
    table->name = "model";
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const double closing = k + 1 < rows.size() ? rows[k + 1].period : longestPeriod;
        appendRow(*table, rows[k].period, rows[k].levelAtOneSecond, rows[k].slope, closing);
    }
    return tableOfRows(std::move(table), longestPeriod, -std::numeric_limits<double>::infinity(),
                       "");
}

std::vector<double> crossingsOf(const ModelTable& curve, const ModelTable& model, double f1,
                                double f2) {
    std::vector<double> crossings;
    compareCurve(curve, model, f1, f2, nullptr, &crossings);
    return crossings;
}

void expectCrossings(const std::vector<double>& found, const std::vector<double>& expected) {
    ASSERT_EQ(found.size(), expected.size()) << testing::PrintToString(found);
    for (std::size_t k = 0; k < found.size(); ++k) {
        EXPECT_NEAR(found[k], expected[k], 1e-13 * expected[k]) << "crossing " << k;
    }
}

// Curves whose crossings are known in closed form: straight lines in dB over log period through
// a flat model at -150 dB from 0.1 s to 1000 s, the NLNM's flat rows, and jumps between rows.
// Halfway in log period between two points is their geometric mean.
TEST(CurveCrossingsTest, CrossingsKnownInClosedForm) {
    const ModelTable flat = modelOfRows({{0.1, -150, 0}}, 1000);
    // Flat -150 dB to 10 s, then flat -140 dB to 100 s: the level jumps at 10 s.
    const ModelTable stepped = modelOfRows({{1, -150, 0}, {10, -140, 0}}, 100);
    const ModelTable& nlnm = builtInModelNamed("nlnm")->table;
    const double root10 = std::sqrt(10.0);
    struct Case {
        const char* what;
        const ModelTable& model;
        std::vector<CurvePoint> points;
        double f1;
        double f2;
        std::vector<double> crossings; // Hz
    };
    const Case cases[] = {
        {"a line rising through the model halfway",
         flat,
         {{1, -160}, {100, -140}},
         1e-3,
         10,
         {0.1}},
        {"the same line falling", flat, {{1, -140}, {100, -160}}, 1e-3, 10, {0.1}},
        {"three times across, each halfway between points",
         flat,
         {{1, -160}, {10, -140}, {100, -160}, {1000, -140}},
         1e-4,
         10,
         {1 / (100 * root10), 1 / (10 * root10), 1 / root10}},
        {"through the model at a point of its own",
         flat,
         {{1, -160}, {10, -150}, {100, -140}},
         1e-3,
         10,
         {0.1}},
        {"touching it at a point and back",
         flat,
         {{1, -140}, {10, -150}, {100, -140}},
         1e-3,
         10,
         {}},
        {"along it from 10 s to 100 s, then on the other side: both ends",
         flat,
         {{1, -160}, {10, -150}, {100, -150}, {1000, -140}},
         1e-4,
         10,
         {0.01, 0.1}},
        {"along it from 10 s to 100 s, then back to the same side",
         flat,
         {{1, -160}, {10, -150}, {100, -150}, {1000, -160}},
         1e-4,
         10,
         {}},
        {"along it from the band's edge, then above",
         flat,
         {{10, -150}, {100, -150}, {1000, -140}},
         1e-4,
         10,
         {}},
        {"crossing at the band's lower edge", flat, {{1, -160}, {100, -140}}, 0.1, 1, {}},
        {"crossing at the band's upper edge", flat, {{1, -160}, {100, -140}}, 0.01, 0.1, {}},
        {"the band short of the crossing", flat, {{1, -160}, {100, -140}}, 0.2, 0.5, {}},
        {"wholly below", flat, {{0.1, -151}, {1000, -170}}, 0, 100, {}},
        {"between the two sides of a jump", stepped, {{1, -145}, {100, -145}}, 0, 10, {0.1}},
        {"on the row before a jump, then below the next",
         stepped,
         {{1, -150}, {100, -150}},
         0,
         10,
         {}},
        {"across the jump, then back across a row",
         stepped,
         {{1, -155}, {10, -145}, {100, -145}},
         0,
         10,
         {0.1, 1 / root10}},
        {"NLNM: -190 to -185 dB over its flat -187.5 dB from 45 s to 70 s",
         nlnm,
         {{45, -190}, {70, -185}},
         1e-5,
         100,
         {1 / std::sqrt(45.0 * 70)}},
        {"NLNM: between the sides of its jump at 0.17 s",
         nlnm,
         {{0.1, -166.7001}, {0.4, -166.7001}},
         1e-5,
         100,
         {1 / 0.17}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ModelTable curve = curveTable("curve", c.points);
        expectCrossings(crossingsOf(curve, c.model, c.f1, c.f2), c.crossings);
    }
}

// The answer's line after each comparison, as a band in Hz and in periods gives it: three
// significant digits, more where two crossings would read the same, in periods shorter first;
// none where the curve and the model have nothing in common. The NLNM is flat at -187.5 dB from
// 45 s to 70 s: a curve across it crosses halfway in log period between two of its points.
TEST(CurveCrossingsTest, TheAnswersLineOfCrossings) {
    struct Case {
        const char* what;
        std::vector<CurvePoint> points;
        std::string inHz;      // the lines over 45 to 70 s given in Hz
        std::string inPeriods; // and given in periods
    };
    const Case cases[] = {
        {"once, at sqrt(45 * 70) s",
         {{45, -190}, {70, -185}},
         "curve crosses NLNM at 0.0178 Hz\n",
         "curve crosses NLNM at 56.1 s\n"},
        {"twice, 50.005 s and 50.015 s, alike to three digits",
         {{45, -190}, {50, -188}, {50.01, -187}, {50.02, -188}, {70, -190}},
         "curve crosses NLNM at 0.01999 and 0.02 Hz\n",
         "curve crosses NLNM at 50 and 50.01 s\n"},
        {"three times, at sqrt(50 * 60), sqrt(60 * 65) and sqrt(65 * 68) s",
         {{45, -190}, {50, -189}, {60, -186}, {65, -189}, {68, -186}, {70, -186}},
         "curve crosses NLNM at 0.015, 0.016 and 0.0183 Hz\n",
         "curve crosses NLNM at 54.8, 62.4 and 66.5 s\n"},
        {"not at all",
         {{45, -190}, {70, -188}},
         "curve does not cross NLNM\n",
         "curve does not cross NLNM\n"},
        {"nothing in common", {{1, -190}, {2, -188}}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NoiseTables tables = *modelsNamed("nlnm");
        tables.curves.push_back(curveTable("curve", c.points));
        for (const bool inPeriods : {false, true}) {
            FrequencyBand band{};
            const EdgeKind kind = inPeriods ? EdgeKind::PERIOD : EdgeKind::FREQUENCY;
            ASSERT_FALSE(bandOfEdges({inPeriods ? 45 : 1 / 70.0, kind},
                                     {inPeriods ? 70 : 1 / 45.0, kind}, band));
            LineInput input = textInput("", false);
            std::ostringstream output;
            TextConsole console{input, output, false};
            ReportStyle style;
            style.notesInPeriods = true;
            reportBand(console, band, tables, style);
            // The lines after the comparison's.
            const std::string report = output.str();
            const std::size_t comparison = report.find("curve against NLNM: ");
            ASSERT_NE(comparison, std::string::npos) << report;
            EXPECT_EQ(report.substr(report.find('\n', comparison) + 1),
                      inPeriods ? c.inPeriods : c.inHz);
        }
    }
}

// Nothing in common, and a comparison that is not asked for them: no crossings, and the shares
// as without them.
TEST(CurveCrossingsTest, NoneWithoutACommonPartAndSharesAsWithout) {
    const ModelTable& nlnm = builtInModelNamed("nlnm")->table;
    const ModelTable curve = curveTable("curve", {{45, -190}, {70, -185}});
    EXPECT_TRUE(crossingsOf(curve, nlnm, 1, 10).empty());
    std::vector<double> crossings{7}; // appended to, not replaced
    const CurveComparison with = compareCurve(curve, nlnm, 1e-3, 1, nullptr, &crossings);
    const CurveComparison without = compareCurve(curve, nlnm, 1e-3, 1);
    EXPECT_EQ(crossings.size(), 2u);
    EXPECT_EQ(crossings.front(), 7);
    EXPECT_EQ(with.belowShare, without.belowShare);
    EXPECT_EQ(with.aboveShare, without.aboveShare);
}

// The oracle: the difference sampled at two million frequencies evenly spread in log frequency,
// each side as modelLevel gives it. Each change of sign between two samples holds one crossing,
// in order, and there are no others. Curves wander across the NLNM with points far apart (many
// model rows to a stretch), close together (many stretches to a row) and in between.
TEST(CurveCrossingsTest, CrossingsOfWanderingCurvesAgreeWithASignScan) {
    const ModelTable& nlnm = builtInModelNamed("nlnm")->table;
    const double f1 = 2e-3;
    const double f2 = 8;
    constexpr int SAMPLES = 2000000;
    struct Spacing {
        double least; // decades between points
        double most;
    };
    for (const Spacing spacing : {Spacing{0.05, 0.3}, Spacing{1e-4, 2e-3}, Spacing{2e-3, 3e-2}}) {
        SCOPED_TRACE(testing::Message()
                     << "points " << spacing.least << " to " << spacing.most << " decades apart");
        std::mt19937 random(25);
        std::vector<CurvePoint> points;
        for (double log10Period = -1.5; log10Period < 3.5;) {
            const double period = std::pow(10.0, log10Period);
            const double wander = 5 * std::sin(23 * log10Period) + 2 * std::sin(71 * log10Period);
            points.push_back({period, modelLevel(nlnm, period) + wander});
            log10Period +=
                std::uniform_real_distribution<double>(spacing.least, spacing.most)(random);
        }
        const ModelTable curve = curveTable("wandering", points);
        const std::vector<double> crossings = crossingsOf(curve, nlnm, f1, f2);
        std::size_t next = 0;
        double lastFrequency = f1;
        double lastDifference = modelLevel(curve, 1 / f1) - modelLevel(nlnm, 1 / f1);
        for (int i = 1; i <= SAMPLES; ++i) {
            const double frequency =
                i == SAMPLES ? f2 : f1 * std::pow(f2 / f1, double(i) / SAMPLES);
            const double difference =
                modelLevel(curve, 1 / frequency) - modelLevel(nlnm, 1 / frequency);
            if ((difference < 0) != (lastDifference < 0)) {
                ASSERT_LT(next, crossings.size()) << "no crossing near " << frequency << " Hz";
                EXPECT_GE(crossings[next], lastFrequency * (1 - 1e-12)) << "crossing " << next;
                EXPECT_LE(crossings[next], frequency * (1 + 1e-12)) << "crossing " << next;
                ++next;
            }
            lastFrequency = frequency;
            lastDifference = difference;
        }
        EXPECT_EQ(next, crossings.size());
        EXPECT_GE(crossings.size(), 10u); // it does wander
    }
}

} // namespace
