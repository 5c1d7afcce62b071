// Lines and bands taken as they come: what is kept stays within its columns, whatever comes, and
// what a pixel shows is never lost.
#include "figure/figure_data.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace nlnm;

namespace {

const double INF = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Columns of a tenth of a decade over 1 to 1000 s: easy to count by hand.
FigureColumns tenthsOfADecade() {
    return {0, 3, 0.1, 30};
}

TEST(FigureColumnsTest, TheWidestAxisOrTheChosenOneInFineColumns) {
    const FigureColumns widest = figureColumns({});
    EXPECT_EQ(widest.lowLog10, SHORTEST_PERIOD_DECADE);
    EXPECT_EQ(widest.highLog10, LONGEST_PERIOD_DECADE);
    EXPECT_EQ(widest.count, (LONGEST_PERIOD_DECADE - SHORTEST_PERIOD_DECADE) * COLUMNS_PER_DECADE);
    // A chosen axis narrower than a decade gets as many columns as a decade does.
    FigureAxes narrow;
    narrow.periods = {1, 2};
    const FigureColumns chosen = figureColumns(narrow);
    EXPECT_DOUBLE_EQ(chosen.highLog10 - chosen.lowLog10, std::log10(2.0));
    EXPECT_NEAR(static_cast<double>(chosen.count), COLUMNS_PER_DECADE, 1);
    // Where a point falls: inside, and one column each side for all beyond.
    const FigureColumns tenths = tenthsOfADecade();
    EXPECT_EQ(columnOf(tenths, 1), 0);
    EXPECT_EQ(columnOf(tenths, 1.3), 1);
    EXPECT_EQ(columnOf(tenths, 999), 29);
    EXPECT_EQ(columnOf(tenths, 1000), 30);
    EXPECT_EQ(columnOf(tenths, INF), 30);
    EXPECT_EQ(columnOf(tenths, 0.5), -1);
    EXPECT_EQ(columnOf(tenths, 0), -1);
}

// Few points a column are kept as they are; many keep their first, lowest, highest and last in
// the order they came; breaks stay, once for each run of them.
TEST(ThinnedLineTest, KeepsWhatAColumnShowsInTheOrderTheyCame) {
    struct Case {
        const char* what;
        std::vector<FigurePoint> points;
        std::vector<FigurePoint> kept;
    };
    const Case cases[] = {
        {"one a column, all kept", {{1, -10}, {2, -20}, {5, -15}}, {{1, -10}, {2, -20}, {5, -15}}},
        {"a jump at one period, both kept", {{2, -10}, {2, -30}}, {{2, -10}, {2, -30}}},
        {"first, highest, lowest, last of one column",
         {{2.00, -10}, {2.01, 5}, {2.02, -12}, {2.03, -40}, {2.04, -11}, {2.05, -20}},
         {{2.00, -10}, {2.01, 5}, {2.03, -40}, {2.05, -20}}},
        {"a lowest first and a highest last are kept once",
         {{2.00, -50}, {2.01, -20}, {2.02, -30}, {2.03, 0}},
         {{2.00, -50}, {2.03, 0}}},
        {"a break parts the runs of a column",
         {{2.00, -10}, {2.01, -90}, {2.02, NaN}, {2.03, INF}, {2.04, -5}, {2.05, -6}},
         {{2.00, -10}, {2.01, -90}, {1, NaN}, {2.04, -5}, {2.05, -6}}},
        {"beyond the window: one column each side",
         {{0.1, -10}, {0.2, -90}, {0.3, -50}, {0.5, -20}, {1, -30}, {1e9, -40}, {1e12, -45}},
         {{0.1, -10}, {0.2, -90}, {0.5, -20}, {1, -30}, {1e9, -40}, {1e12, -45}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ThinnedLine line = thinnedLine(tenthsOfADecade());
        for (const FigurePoint& point : c.points) {
            addLinePoint(line, point);
        }
        const std::vector<FigurePoint> kept = finishThinnedLine(line);
        ASSERT_EQ(kept.size(), c.kept.size());
        for (std::size_t k = 0; k < kept.size(); ++k) {
            EXPECT_EQ(kept[k].period, c.kept[k].period) << k;
            if (std::isnan(c.kept[k].level)) {
                EXPECT_TRUE(std::isnan(kept[k].level)) << k;
            } else {
                EXPECT_EQ(kept[k].level, c.kept[k].level) << k;
            }
        }
        EXPECT_TRUE(finishThinnedLine(line).empty()); // left empty
    }
}

// Ten million points over six decades, rising and falling, keep at most four a column and both
// of their extremes, wherever those lie.
TEST(ThinnedLineTest, MillionsOfPointsStayWithinFourAColumnWithTheirPeaks) {
    const FigureColumns columns = figureColumns({});
    ThinnedLine line = thinnedLine(columns);
    const int count = 10000000;
    for (int k = 0; k < count; ++k) {
        const double period = std::pow(10.0, -1 + 6.0 * k / count);
        const double level = k == 7654321 ? -20 : k == 1234567 ? -250 : -150 + (k % 7);
        addLinePoint(line, {period, level});
    }
    const std::vector<FigurePoint> kept = finishThinnedLine(line);
    EXPECT_LE(kept.size(), 4u * 6 * COLUMNS_PER_DECADE + 4);
    const auto [lowest, highest] = std::minmax_element(
        kept.begin(), kept.end(),
        [](const FigurePoint& a, const FigurePoint& b) { return a.level < b.level; });
    EXPECT_EQ(lowest->level, -250);
    EXPECT_EQ(highest->level, -20);
    EXPECT_TRUE(
        std::is_sorted(kept.begin(), kept.end(), [](const FigurePoint& a, const FigurePoint& b) {
            return a.period < b.period;
        }));
}

std::vector<PeriodSpan> spansOf(const std::vector<PeriodSpan>& bands) {
    BandShades shades = bandShades(tenthsOfADecade());
    for (const PeriodSpan& band : bands) {
        addBandShade(shades, band);
    }
    return shadeSpans(shades);
}

void expectSpans(const std::vector<PeriodSpan>& seen, const std::vector<PeriodSpan>& expected) {
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t k = 0; k < seen.size(); ++k) {
        for (const auto& [got, want] : {std::pair{seen[k].shorter, expected[k].shorter},
                                        std::pair{seen[k].longer, expected[k].longer}}) {
            if (std::isinf(want) || want == 0) {
                EXPECT_EQ(got, want) << k;
            } else {
                EXPECT_NEAR(got, want, want * 1e-12) << k;
            }
        }
    }
}

// The union of the bands, cut at each edge inside it so that neighbours keep their boundary;
// bands apart by a column or more stay apart; beyond the window, 0 and infinity.
TEST(BandShadesTest, TheUnionCutAtTheEdgesInsideIt) {
    SCOPED_TRACE("neighbours");
    expectSpans(spansOf({{2, 4}, {4, 8}}), {{2, 4}, {4, 8}});
    SCOPED_TRACE("overlapping, any order, either way round");
    expectSpans(spansOf({{5, 20}, {40, 3}}), {{3, 5}, {5, 20}, {20, 40}});
    SCOPED_TRACE("apart by less than a column: one, its edges one a column; by more: two");
    expectSpans(spansOf({{2, 4}, {4.1, 8}}), {{2, 4}, {4, 8}});
    expectSpans(spansOf({{2, 4}, {6, 8}}), {{2, 4}, {6, 8}});
    SCOPED_TRACE("one edge a column: the first");
    expectSpans(spansOf({{2, 100}, {4, 200}, {4.01, 300}}),
                {{2, 4}, {4, 100}, {100, 200}, {200, 300}});
    SCOPED_TRACE("beyond the window, 0 and infinity");
    expectSpans(spansOf({{0, 2}, {500, INF}, {600, 1e9}}), {{0, 2}, {500, 600}, {600, INF}});
    SCOPED_TRACE("NaN and no width");
    expectSpans(spansOf({{NaN, 2}, {3, 3}}), {});
}

// Millions of bands, each its own, keep no more spans than there are columns and edges.
TEST(BandShadesTest, MillionsOfBandsStayWithinTheColumns) {
    const FigureColumns columns = figureColumns({});
    BandShades shades = bandShades(columns);
    for (long long k = 0; k < 3000000; ++k) {
        const double period =
            std::pow(10.0, -3 + 10.0 * static_cast<double>((k * 7919) % 100003) / 100003);
        addBandShade(shades, {period, period * 1.0001});
    }
    EXPECT_LE(shades.covered.size(), static_cast<std::size_t>(columns.count + 3));
    const std::vector<PeriodSpan> spans = shadeSpans(shades);
    EXPECT_LE(spans.size(), static_cast<std::size_t>(2 * columns.count + 4));
    EXPECT_GT(spans.size(), 1000u);
}

} // namespace
