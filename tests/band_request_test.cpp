#include "bands/band_entry.hpp"
#include "bands/band_request.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace nlnm;

namespace {

const double INF = std::numeric_limits<double>::infinity();

// A band edge as the command line and files write it: each unit with and without a blank,
// exactly as spelt, shifting the decimal text rather than multiplying a rounded double.
TEST(BandEdgeTest, UnitsPeriodsAndWhatIsNoEdge) {
    struct Case {
        const char* text;
        EdgeReading reading;
        double value;
        EdgeKind kind;
    };
    constexpr EdgeKind HZ = EdgeKind::FREQUENCY;
    constexpr EdgeKind S = EdgeKind::PERIOD;
    const Case cases[] = {
        {"10", EdgeReading::EDGE, 10, HZ},
        {"10Hz", EdgeReading::EDGE, 10, HZ},
        {"10 Hz", EdgeReading::EDGE, 10, HZ},
        {"10mHz", EdgeReading::EDGE, 1e-2, HZ},
        {"10 mHz", EdgeReading::EDGE, 1e-2, HZ},
        {"9mHz", EdgeReading::EDGE, 9e-3, HZ}, // not 9 * 0.001, which is 0.009000000000000001
        {"1.5e-3mHz", EdgeReading::EDGE, 1.5e-6, HZ},
        {"2.5kHz", EdgeReading::EDGE, 2.5e3, HZ},
        {"2.5 kHz", EdgeReading::EDGE, 2.5e3, HZ},
        {"1e-320kHz", EdgeReading::EDGE, 1e-317, HZ}, // shifted in the text: no loss
        {"1e308kHz", EdgeReading::EDGE, INF, HZ},     // beyond the double range
        {"30s", EdgeReading::EDGE, 30, S},
        {"15.6 s", EdgeReading::EDGE, 15.6, S},
        {" 30 s ", EdgeReading::EDGE, 30, S},
        {"-1", EdgeReading::EDGE, -1, HZ},
        {"inf", EdgeReading::EDGE, INF, HZ},
        {"-inf", EdgeReading::EDGE, -INF, HZ},
        {"-Infinity", EdgeReading::EDGE, -INF, HZ},
        {"inf s", EdgeReading::EDGE, INF, S},
        {"1k", EdgeReading::TEXT_AFTER, 0, HZ},
        {"10MHz", EdgeReading::TEXT_AFTER, 0, HZ}, // mHz is not MHz
        {"10 hz", EdgeReading::TEXT_AFTER, 0, HZ},
        {"10 sec", EdgeReading::TEXT_AFTER, 0, HZ},
        {"1e", EdgeReading::TEXT_AFTER, 0, HZ},
        {"1 10", EdgeReading::TEXT_AFTER, 0, HZ},
        {"10 Hz Hz", EdgeReading::TEXT_AFTER, 0, HZ},
        {"Hz", EdgeReading::UNIT_ALONE, 0, HZ},
        {"mHz", EdgeReading::UNIT_ALONE, 0, HZ},
        {" s", EdgeReading::UNIT_ALONE, 0, HZ},
        {"x", EdgeReading::NOT_A_NUMBER, 0, HZ},
        {"", EdgeReading::NOT_A_NUMBER, 0, HZ},
        {"info.txt", EdgeReading::NOT_A_NUMBER, 0, HZ}, // a file, not infinity
        {"-", EdgeReading::NOT_A_NUMBER, 0, HZ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        BandEdge edge{-7, EdgeKind::PERIOD};
        ASSERT_EQ(readBandEdge(c.text, edge), c.reading);
        if (c.reading == EdgeReading::EDGE) {
            EXPECT_EQ(edge.value, c.value);
            EXPECT_EQ(edge.kind, c.kind);
        }
    }
    EXPECT_NE(9e-3, 9 * 0.001); // the row above tells the two apart
    // Under a column of periods a bare number is a period, and a unit still says its kind.
    BandEdge edge{};
    ASSERT_EQ(readBandEdge("30", edge, EdgeKind::PERIOD), EdgeReading::EDGE);
    EXPECT_EQ(edge.kind, EdgeKind::PERIOD);
    ASSERT_EQ(readBandEdge("1Hz", edge, EdgeKind::PERIOD), EdgeReading::EDGE);
    EXPECT_EQ(edge.kind, EdgeKind::FREQUENCY);
}

// Two edges make a band: frequencies as given, periods in either order and named by them.
TEST(BandEdgeTest, BandsOfTwoEdges) {
    const BandEdge hz1{1, EdgeKind::FREQUENCY};
    const BandEdge hz10{10, EdgeKind::FREQUENCY};
    const BandEdge s30{30, EdgeKind::PERIOD};
    const BandEdge s300{300, EdgeKind::PERIOD};
    struct Case {
        BandEdge first;
        BandEdge second;
        std::optional<std::string_view> refusal;
    };
    const Case cases[] = {
        {hz1, hz10, std::nullopt},
        {hz10, hz1, "f2 must be higher than f1"},
        {hz1, {INF, EdgeKind::FREQUENCY}, "f2 is too large"},
        {s30, s300, std::nullopt},
        {s300, s30, std::nullopt},
        {s30, hz10, "f1 is a period and f2 a frequency"},
        {hz1, s30, "f1 is a frequency and f2 a period"},
        {s30, s30, "the periods must differ"},
        {s30, {0, EdgeKind::PERIOD}, "a period must be positive and finite"},
        {{-30, EdgeKind::PERIOD}, s30, "a period must be positive and finite"},
        {s30, {INF, EdgeKind::PERIOD}, "a period must be positive and finite"},
    };
    for (const Case& c : cases) {
        FrequencyBand band{};
        EXPECT_EQ(bandOfEdges(c.first, c.second, band), c.refusal);
    }
    for (const auto& [first, second] : {std::pair{s30, s300}, std::pair{s300, s30}}) {
        FrequencyBand band{};
        ASSERT_EQ(bandOfEdges(first, second, band), std::nullopt);
        EXPECT_EQ(band.f1, 1.0 / 300);
        EXPECT_EQ(band.f2, 1.0 / 30);
        EXPECT_TRUE(band.inPeriods);
        EXPECT_EQ(band.shorterPeriod, 30);
        EXPECT_EQ(band.longerPeriod, 300);
    }
}

std::vector<FrequencyBand> gridOf(BandEdge first, BandEdge second, double base, int steps,
                                  bool centred = false) {
    BandRequest request{first, second, steps, base};
    request.centred = centred;
    std::vector<FrequencyBand> bands;
    FrequencyBand band{};
    std::optional<std::string_view> refusal;
    for (long long k = 0; requestedBand(request, k, band, refusal); ++k) {
        EXPECT_EQ(refusal, std::nullopt);
        bands.push_back(band);
    }
    return bands;
}

// A grid's count and last edge, each edge from F1 afresh: the grid covers the whole band and
// its last band may end past F2.
TEST(BandGridTest, CountsAndLastEdges) {
    struct Case {
        double f1;
        double f2;
        double base;
        int steps;
        std::size_t count;
        double lastEdge;
    };
    const Case cases[] = {
        {1e-3, 10, 10, 3, 12, 10},                          // 10^(12/3) mHz is 10 Hz
        {1e-3, 10, 2, 3, 40, 1e-3 * std::pow(2, 40.0 / 3)}, // 10.32 Hz
        {1, 2, 2, 3, 3, 2},                                 // one octave in thirds
        {1, 2, 2, 1, 1, 2},                                 // an octave is one band
        {1, 2.0000001, 2, 1, 2, 4},                         // past 1e-9: one more
        {1, 2 * (1 + 5e-10), 2, 1, 1, 2},                   // within 1e-9: the end
        {1, 10, 10, 10, 10, 10},                            // base-ten thirds of octaves
        {0.1, 1000, 2, 1000, 13288, 0.1 * std::pow(2, 13288 / 1000.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.f1) + " to " + std::to_string(c.f2) + " per " +
                     std::to_string(c.base) + " in " + std::to_string(c.steps));
        const std::vector<FrequencyBand> bands =
            gridOf({c.f1, EdgeKind::FREQUENCY}, {c.f2, EdgeKind::FREQUENCY}, c.base, c.steps);
        ASSERT_EQ(bands.size(), c.count);
        EXPECT_EQ(bands.front().f1, c.f1);
        EXPECT_NEAR(bands.back().f2, c.lastEdge, c.lastEdge * 1e-12);
        for (std::size_t k = 1; k < bands.size(); ++k) {
            EXPECT_EQ(bands[k].f1, bands[k - 1].f2); // no gap, no overlap
            EXPECT_EQ(bands[k].f1, c.f1 * std::pow(c.base, static_cast<double>(k) / c.steps));
        }
    }
}

// A grid of periods is cut in periods from the shorter up, whichever order they came in, and
// each band is named by its periods.
TEST(BandGridTest, PeriodsAreCutInPeriods) {
    for (const auto& [first, second] : {std::pair{30.0, 300.0}, std::pair{300.0, 30.0}}) {
        const std::vector<FrequencyBand> bands =
            gridOf({first, EdgeKind::PERIOD}, {second, EdgeKind::PERIOD}, 10, 2);
        ASSERT_EQ(bands.size(), 2u);
        EXPECT_TRUE(bands[0].inPeriods);
        EXPECT_EQ(bands[0].shorterPeriod, 30);
        EXPECT_EQ(bands[0].longerPeriod, 30 * std::sqrt(10.0));
        EXPECT_EQ(bands[1].shorterPeriod, bands[0].longerPeriod);
        EXPECT_NEAR(bands[1].longerPeriod, 300, 300 * 1e-12);
        EXPECT_EQ(bands[0].f2, 1 / 30.0);
        EXPECT_EQ(bands[0].f1, 1 / bands[0].longerPeriod);
    }
}

// A centred grid: one band for each centre base^(k/N) from F1 to F2, both included, its edges
// base^((2k ± 1)/(2N)) shared by neighbours; in periods for a band in periods.
TEST(BandGridTest, CentredGridsAreCentredOnRoundNumbers) {
    struct Case {
        BandEdge first;
        BandEdge second;
        double base;
        int steps;
        long long firstCentre; // k of the first centre
        std::size_t count;
    };
    constexpr EdgeKind HZ = EdgeKind::FREQUENCY;
    constexpr EdgeKind S = EdgeKind::PERIOD;
    const Case cases[] = {
        {{0.9, HZ}, {11, HZ}, 10, 10, 0, 11},      // 1, 1.26 ... 10
        {{1, HZ}, {2, HZ}, 2, 3, 0, 4},            // both ends are centres: 1, 1.26, 1.59, 2
        {{1.0000000001, HZ}, {2, HZ}, 2, 3, 0, 4}, // within 1e-9 of a centre: it counts
        {{1.01, HZ}, {1.99, HZ}, 2, 3, 1, 2},      // 1.26, 1.59
        {{1e-3, HZ}, {1e3, HZ}, 10, 1, -3, 7},
        {{100, S}, {1, S}, 10, 1, 0, 3}, // 1 s, 10 s, 100 s, either order
        {{0.3, HZ}, {0.3, HZ}, 10, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first.value) + " to " + std::to_string(c.second.value));
        BandRequest request{c.first, c.second, c.steps, c.base};
        request.centred = true;
        if (c.count == 0) {
            EXPECT_NE(gridFault(request, c.first, c.second), std::nullopt);
            continue;
        }
        ASSERT_EQ(gridFault(request, c.first, c.second), std::nullopt);
        const std::vector<FrequencyBand> bands = gridOf(c.first, c.second, c.base, c.steps, true);
        ASSERT_EQ(bands.size(), c.count);
        const bool periods = c.first.kind == S;
        for (std::size_t i = 0; i < bands.size(); ++i) {
            const double k = static_cast<double>(c.firstCentre + static_cast<long long>(i));
            const double centre = std::pow(c.base, k / c.steps);
            const double lower = std::pow(c.base, (2 * k - 1) / (2 * c.steps));
            const double upper = std::pow(c.base, (2 * k + 1) / (2 * c.steps));
            EXPECT_NEAR(bands[i].centre, centre, centre * 1e-15);
            EXPECT_EQ(bands[i].inPeriods, periods);
            EXPECT_NEAR(periods ? bands[i].shorterPeriod : bands[i].f1, lower, lower * 1e-15);
            EXPECT_NEAR(periods ? bands[i].longerPeriod : bands[i].f2, upper, upper * 1e-15);
            if (i > 0) { // no gap, no overlap
                EXPECT_EQ(periods ? bands[i].shorterPeriod : bands[i].f1,
                          periods ? bands[i - 1].longerPeriod : bands[i - 1].f2);
            }
        }
    }
}

TEST(BandGridTest, GridFaults) {
    const EdgeKind HZ = EdgeKind::FREQUENCY;
    const EdgeKind S = EdgeKind::PERIOD;
    const BandRequest thirds{{}, {}, 3, 2};
    EXPECT_EQ(gridFault(thirds, {1, HZ}, {2, HZ}), std::nullopt);
    EXPECT_EQ(gridFault(thirds, {300, S}, {30, S}), std::nullopt);
    for (const auto& [first, second] : {std::pair<BandEdge, BandEdge>{{0, HZ}, {2, HZ}},
                                        {{-1, HZ}, {2, HZ}},
                                        {{2, HZ}, {1, HZ}},
                                        {{2, HZ}, {2, HZ}},
                                        {{1, HZ}, {INF, HZ}},
                                        {{1, S}, {1, S}},
                                        {{0, S}, {1, S}},
                                        {{1, S}, {INF, S}},
                                        {{1, HZ}, {2, S}}}) {
        EXPECT_NE(gridFault(thirds, first, second), std::nullopt)
            << first.value << " " << second.value;
    }
    // Near 0 a double's steps are too coarse for fine grids: neighbouring edges would be one
    // double. A coarser grid from the same edge, or a finer one from a larger edge, is sound.
    const BandRequest fine{{}, {}, 1000, 2};
    const double smallest = std::numeric_limits<double>::denorm_min();
    EXPECT_NE(gridFault(fine, {smallest, HZ}, {1e-300, HZ}), std::nullopt);
    EXPECT_NE(gridFault(fine, {1e-321, HZ}, {1e-300, HZ}), std::nullopt);
    EXPECT_EQ(gridFault(fine, {1e-300, HZ}, {1e300, HZ}), std::nullopt);
    EXPECT_EQ(gridFault(BandRequest{{}, {}, 1, 2}, {smallest, HZ}, {1e-300, HZ}), std::nullopt);
}

// Over more decades than a double's powers of ten reach, the edges are still found: every edge
// that base^(k / N) alone gives stays that very double, and those beyond it come out finite,
// rising, and ending past F2.
TEST(BandGridTest, GridsOverAnyRange) {
    struct Case {
        BandEdge first;
        BandEdge second;
        double base;
        int steps;
        std::size_t count;
    };
    const Case cases[] = {
        {{1e-300, EdgeKind::FREQUENCY}, {1e300, EdgeKind::FREQUENCY}, 2, 1000, 1993157},
        {{1e-200, EdgeKind::PERIOD}, {1e200, EdgeKind::PERIOD}, 10, 1, 400},
        {{1e-300, EdgeKind::FREQUENCY}, {1e300, EdgeKind::FREQUENCY}, 10, 3, 1800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        const std::vector<FrequencyBand> bands = gridOf(c.first, c.second, c.base, c.steps);
        ASSERT_EQ(bands.size(), c.count);
        const bool periods = c.first.kind == EdgeKind::PERIOD;
        const double start = c.first.value;
        for (std::size_t k = 0; k < bands.size(); ++k) {
            const double lower = periods ? bands[k].shorterPeriod : bands[k].f1;
            const double upper = periods ? bands[k].longerPeriod : bands[k].f2;
            ASSERT_TRUE(lower < upper && std::isfinite(upper)) << k;
            const double factor = std::pow(c.base, static_cast<double>(k) / c.steps);
            if (std::isfinite(factor)) {
                ASSERT_EQ(lower, start * factor) << k;
            }
        }
        const double last = periods ? bands.back().longerPeriod : bands.back().f2;
        EXPECT_GE(last, c.second.value);
        EXPECT_LT(last, c.second.value * std::pow(c.base, 1.0 / c.steps) * (1 + 1e-9));
    }
}

} // namespace
