#include "figure/noise_figure.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using namespace nlnm;

namespace {

const double INF = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();

FigureLine curve(std::vector<FigurePoint> points, int index = 0) {
    FigureLine line;
    line.name = "curve " + std::to_string(index);
    line.kind = LineKind::CURVE;
    line.curveIndex = index;
    line.points = std::move(points);
    return line;
}

std::string svgOf(const NoiseFigure& figure) {
    std::string out;
    writeFigureSvg(figure, out);
    return out;
}

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// The d attributes of the figure's paths whose stroke is `colour`, legend swatches included.
std::vector<std::string> pathsOfColour(const std::string& svg, const std::string& colour) {
    std::vector<std::string> paths;
    for (std::size_t at = svg.find("<path"); at != std::string::npos;
         at = svg.find("<path", at + 1)) {
        const std::string element = svg.substr(at, svg.find("/>", at) - at);
        if (element.find("stroke=\"" + colour + "\"") == std::string::npos) {
            continue;
        }
        const std::size_t start = element.find("d=\"") + 3;
        paths.push_back(element.substr(start, element.find('"', start) - start));
    }
    return paths;
}

struct PathPoint {
    char command; // 'M' or 'L'
    double x;
    double y;
};

std::vector<PathPoint> pathPoints(const std::string& data) {
    std::vector<PathPoint> points;
    std::istringstream text(data);
    char command = 0;
    while (text >> command) {
        PathPoint point{command, 0, 0};
        text >> point.x >> point.y;
        points.push_back(point);
    }
    return points;
}

TEST(FigureLayoutTest, RangesWidenToTheDataInWholeDecadesAndTensWithinTheLimits) {
    struct Case {
        const char* what;
        std::vector<FigurePoint> points;
        std::vector<PeriodSpan> bands;
        int shortestDecade;
        int longestDecade;
        double lowestLevel;
        double highestLevel;
        double levelStep;
    };
    const Case cases[] = {
        {"no data: the default axes, 150 dB labelled every 10", {}, {}, -1, 5, -200, -50, 10},
        {"within the defaults", {{0.1, -200}, {1e5, -50}}, {{0.2, 3e4}}, -1, 5, -200, -50, 10},
        {"a period below 0.1 s", {{0.05, -150}}, {}, -2, 5, -200, -50, 10},
        {"exactly a decade", {{0.01, -150}}, {}, -2, 5, -200, -50, 10},
        {"just beyond a decade", {{1.0000001e5, -150}}, {}, -1, 6, -200, -50, 10},
        {"periods beyond the limits", {{1e-9, -150}, {1e12, -150}}, {}, -3, 7, -200, -50, 10},
        {"a band edge widens", {}, {{0.02, 2e6}}, -2, 7, -200, -50, 10},
        {"band edges 0 and infinity do not", {}, {{0, INF}, {-1, NaN}}, -1, 5, -200, -50, 10},
        {"levels to whole tens", {{1, -203}, {1, -45}}, {}, -1, 5, -210, -40, 20},
        {"10 dB more than the default: every 20", {{1, -45}}, {}, -1, 5, -200, -40, 20},
        {"160 dB wide: labels every 20", {{1, -201}}, {}, -1, 5, -210, -50, 20},
        {"levels beyond the limits", {{1, -1e300}, {1, 1e300}}, {}, -1, 5, -300, 0, 20},
        // Points that draw nothing widen nothing.
        {"not drawn",
         {{1e-9, NaN}, {1e12, INF}, {1, -INF}, {0, -250}, {-1, -250}, {INF, -20}, {NaN, -20}},
         {},
         -1,
         5,
         -200,
         -50,
         10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NoiseFigure figure;
        figure.lines.push_back(curve(c.points));
        figure.bands = c.bands;
        const FigureLayout layout = figureLayout(figure);
        EXPECT_EQ(layout.shortestDecade, c.shortestDecade);
        EXPECT_EQ(layout.longestDecade, c.longestDecade);
        EXPECT_EQ(layout.lowestLevel, c.lowestLevel);
        EXPECT_EQ(layout.highestLevel, c.highestLevel);
        EXPECT_EQ(layout.levelStep, c.levelStep);
    }
}

TEST(FigureLayoutTest, TheFigureGrowsDownwardForALongLegend) {
    NoiseFigure figure;
    EXPECT_EQ(figureLayout(figure).height, FIGURE_MIN_HEIGHT);
    for (int k = 0; k < 12; ++k) {
        figure.lines.push_back(curve({}, k));
    }
    const FigureLayout layout = figureLayout(figure);
    EXPECT_GE(layout.height, LEGEND_TOP + 12 * LEGEND_ROW_HEIGHT);
    EXPECT_LT(layout.height, LEGEND_TOP + 13 * LEGEND_ROW_HEIGHT);
    EXPECT_NE(svgOf(figure).find("viewBox=\"0 0 800 " + std::to_string(int(layout.height))),
              std::string::npos);
}

TEST(FigureMappingTest, PeriodsAlongALogAxisLevelsUpward) {
    const FigureLayout layout{-1, 5, -200, -50, 10, FIGURE_MIN_HEIGHT, -1, 5, false};
    const double width = PLOT_RIGHT - PLOT_LEFT;
    const double height = PLOT_BOTTOM - PLOT_TOP;
    EXPECT_DOUBLE_EQ(periodX(layout, 0.1), PLOT_LEFT);
    EXPECT_DOUBLE_EQ(periodX(layout, 1e5), PLOT_RIGHT);
    EXPECT_DOUBLE_EQ(periodX(layout, 100), PLOT_LEFT + width / 2);
    EXPECT_DOUBLE_EQ(periodX(layout, 1e7), PLOT_RIGHT + width / 3); // beyond, evenly
    EXPECT_EQ(periodX(layout, 0), -INF);
    EXPECT_EQ(periodX(layout, INF), INF);
    EXPECT_DOUBLE_EQ(levelY(layout, -200), PLOT_BOTTOM);
    EXPECT_DOUBLE_EQ(levelY(layout, -50), PLOT_TOP);
    EXPECT_NEAR(levelY(layout, -110), PLOT_BOTTOM - height * 0.6, 1e-9);
    EXPECT_NEAR(levelY(layout, -20), PLOT_TOP - height * 0.2, 1e-9);
}

// Axes as chosen: the periods and levels exactly, even off whole decades and tens; with frequency
// below, the period axis runs the other way and the axis titles change places.
TEST(FigureLayoutTest, ChosenAxesAreKeptAsChosen) {
    NoiseFigure figure;
    figure.lines.push_back(curve({{1e-3, -290}, {1e7, -10}})); // data far beyond the choice
    figure.axes.periods = {0.2, 3000};
    figure.axes.lowerLevel = -185;
    figure.axes.upperLevel = -95;
    FigureLayout layout = figureLayout(figure);
    EXPECT_DOUBLE_EQ(periodX(layout, 0.2), PLOT_LEFT);
    EXPECT_DOUBLE_EQ(periodX(layout, 3000), PLOT_RIGHT);
    EXPECT_DOUBLE_EQ(levelY(layout, -185), PLOT_BOTTOM);
    EXPECT_DOUBLE_EQ(levelY(layout, -95), PLOT_TOP);
    EXPECT_EQ(layout.shortestDecade, 0); // the decades inside: 1 s to 1000 s
    EXPECT_EQ(layout.longestDecade, 3);
    figure.axes.frequencyBelow = true;
    layout = figureLayout(figure);
    EXPECT_DOUBLE_EQ(periodX(layout, 0.2), PLOT_RIGHT);
    EXPECT_DOUBLE_EQ(periodX(layout, 3000), PLOT_LEFT);
    EXPECT_LT(periodX(layout, 100), periodX(layout, 1));
    const std::string svg = svgOf(figure);
    const std::size_t bottomTitle = svg.find(">Frequency (Hz)</text>");
    const std::size_t topTitle = svg.find(">Period (s)</text>");
    ASSERT_NE(bottomTitle, std::string::npos);
    ASSERT_NE(topTitle, std::string::npos);
    // The bottom axis's title is written first, at the bottom's baseline.
    EXPECT_LT(bottomTitle, topTitle);
    EXPECT_NE(svg.rfind("y=\"392\"", bottomTitle), std::string::npos);
    // Only decades within the axis are labelled: 1 to 1000 s, and 0.001 to 1 Hz (1/3000 Hz to
    // 5 Hz), nothing beyond.
    for (const char* label : {">1000<", ">100<", ">0.001<", ">0.01<", ">0.1<"}) {
        EXPECT_NE(svg.find(label), std::string::npos) << label;
    }
    for (const char* label : {">1e4<", ">1e-4<"}) {
        EXPECT_EQ(svg.find(label), std::string::npos) << label;
    }
}

TEST(FigureColoursTest, OkabeItoWithoutBlackOrangeFirstThenAgain) {
    const char* expected[] = {"#E69F00", "#56B4E9", "#009E73", "#A08C00", "#0072B2",
                              "#D55E00", "#CC79A7", "#E69F00", "#56B4E9"};
    for (int k = 0; k < 9; ++k) {
        EXPECT_STREQ(curveColour(k), expected[k]) << "curve " << k;
    }
    EXPECT_STREQ(curveColour(-3), "#E69F00");
}

// Twenty-one curves (and more) in distinct looks: the first seven solid, by colour alone, the
// next rounds of the colours each with a dash pattern of its own; no colour pale on white.
TEST(FigureColoursTest, TwentyOneCurvesInDistinctLooks) {
    NoiseFigure figure;
    constexpr int CURVES = 42;
    for (int k = 0; k < CURVES; ++k) {
        figure.lines.push_back(curve({{1, -150.0 + k}, {10, -140.0 + k}}, k));
    }
    const std::string svg = svgOf(figure);
    std::vector<std::pair<std::string, std::string>> looks;
    for (std::size_t at = svg.find("<path d=\"M"); at != std::string::npos && looks.size() < CURVES;
         at = svg.find("<path d=\"M", at + 1)) {
        const std::string element = svg.substr(at, svg.find("/>", at) - at);
        const std::size_t stroke = element.find("stroke=\"") + 8;
        const std::size_t dashes = element.find("stroke-dasharray=\"");
        looks.emplace_back(
            element.substr(stroke, 7),
            dashes == std::string::npos
                ? ""
                : element.substr(dashes + 18, element.find('"', dashes + 18) - dashes - 18));
    }
    ASSERT_EQ(looks.size(), static_cast<std::size_t>(CURVES));
    for (int k = 0; k < CURVES; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(looks[static_cast<std::size_t>(k)].first, curveColour(k));
        EXPECT_EQ(looks[static_cast<std::size_t>(k)].second.empty(), k < 7);
        for (int j = 0; j < k; ++j) {
            EXPECT_NE(looks[static_cast<std::size_t>(j)], looks[static_cast<std::size_t>(k)]) << j;
        }
        // Each visible on white: its luma (Rec. 709 weights) at most 0.7 of white's, where
        // Okabe and Ito's yellow, #F0E442, has 0.86.
        const std::string hex = curveColour(k);
        const double luma = 0.2126 * std::stoi(hex.substr(1, 2), nullptr, 16) +
                            0.7152 * std::stoi(hex.substr(3, 2), nullptr, 16) +
                            0.0722 * std::stoi(hex.substr(5, 2), nullptr, 16);
        EXPECT_LT(luma, 0.7 * 255) << hex;
    }
}

TEST(FigureSvgTest, ASelfContainedDocumentWithItsAxesAndLegend) {
    NoiseFigure figure;
    figure.title = "Station ABC";
    figure.lines.push_back(
        {"NLNM", "1.2e-9 m/s^2", LineKind::MODEL, 0, {{1, -160}}, {}, "#000000", ""});
    figure.lines.push_back(
        {"NHNM", "", LineKind::MODEL, 0, {{1, -100}, {10, -100}}, {}, "#555555", "9 5"});
    figure.lines.push_back(curve({{1, -140}, {10, -130}}));
    const std::string svg = svgOf(figure);
    EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    for (const char* part :
         {"xmlns=\"http://www.w3.org/2000/svg\"", "version=\"1.1\"", "width=\"800\"",
          "height=\"500\"", "viewBox=\"0 0 800 500\"", "font-family=\"sans-serif\"",
          "<title>Station ABC</title>", ">Period (s)</text>", ">Frequency (Hz)</text>",
          ">dB re 1 (m/s²)²/Hz</text>", ">NLNM<tspan", ">1.2e-9 m/s^2</tspan>", ">NHNM</text>",
          ">curve 0</text>", ">Station ABC</text>"}) {
        EXPECT_NE(svg.find(part), std::string::npos) << part;
    }
    // Decades of period below, of frequency above: 0.1 s is 10 Hz, 1e5 s is 1e-5 Hz.
    for (const char* label : {">0.1<", ">1<", ">10<", ">100<", ">1000<", ">1e4<", ">1e5<", ">0.01<",
                              ">0.001<", ">1e-4<", ">1e-5<"}) {
        EXPECT_NE(svg.find(label), std::string::npos) << label;
    }
    for (int level = -200; level <= -50; level += 10) {
        EXPECT_NE(svg.find(">" + std::to_string(level) + "<"), std::string::npos) << level;
    }
    for (const char* absent : {"<script", "href", "<image", "@font-face", "url(", "<style"}) {
        EXPECT_EQ(svg.find(absent), std::string::npos) << absent;
    }
    // A lone point draws no line, but is named in the legend with its swatch.
    EXPECT_EQ(pathsOfColour(svg, "#000000").size(), 1u);
    EXPECT_EQ(pathsOfColour(svg, "#555555").size(), 2u);
    EXPECT_EQ(countOf(svg, "stroke-dasharray=\"9 5\""), 2u);
}

TEST(FigureSvgTest, LabelsEvery20dBOnRoundNumbersWhenTheRangeIsWide) {
    NoiseFigure figure;
    figure.lines.push_back(curve({{1, -205}, {10, -45}}));
    const std::string svg = svgOf(figure);
    for (int level = -200; level <= -40; level += 20) {
        EXPECT_EQ(countOf(svg, ">" + std::to_string(level) + "<"), 1u) << level;
    }
    for (int level : {-210, -190, -170, -50}) {
        EXPECT_EQ(countOf(svg, ">" + std::to_string(level) + "<"), 0u) << level;
    }
}

TEST(FigureSvgTest, LinesFollowTheirPointsStepAndBreakAndStayInThePlot) {
    struct Case {
        const char* what;
        std::vector<FigurePoint> points;
        std::vector<std::vector<FigurePoint>> runs; // the subpaths expected, in data
    };
    const Case cases[] = {
        {"a vertical step",
         {{1, -150}, {10, -150}, {10, -120}, {100, -120}},
         {{{1, -150}, {10, -150}, {10, -120}, {100, -120}}}},
        {"a break at NaN",
         {{1, -150}, {10, -150}, {10, NaN}, {100, -120}, {1000, -120}},
         {{{1, -150}, {10, -150}}, {{100, -120}, {1000, -120}}}},
        {"a break at a period of 0",
         {{1, -150}, {10, -150}, {0, -150}, {100, -120}, {1000, -120}},
         {{{1, -150}, {10, -150}}, {{100, -120}, {1000, -120}}}},
        {"a break at minus infinity",
         {{1, -150}, {10, -INF}, {100, -120}, {1000, -120}},
         {{{100, -120}, {1000, -120}}}},
        // The axis stops at 1e7 s: the line is cut where it leaves the plot.
        {"cut at the edge", {{1e6, -100}, {1e8, -100}}, {{{1e6, -100}, {1e7, -100}}}},
        {"out and back in",
         {{1e6, -100}, {1e8, -100}, {1e6, -120}},
         {{{1e6, -100}, {1e7, -100}}, {{1e7, -110}, {1e6, -120}}}},
        {"wholly outside", {{1e8, -100}, {1e9, -100}}, {}},
        // Levels far below the plot: the visible part stays, no pixel runs away.
        {"a plunge", {{1, -150}, {10, -1e300}}, {{{1, -150}, {1, -300}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NoiseFigure figure;
        figure.lines.push_back(curve(c.points));
        figure.lines.push_back(curve({{1e8, -100}}, 1)); // periods to 1e7 s always
        figure.lines.push_back(curve({{1, -300}}, 2));   // and levels down to -300 dB
        const FigureLayout layout = figureLayout(figure);
        const std::vector<std::string> paths = pathsOfColour(svgOf(figure), curveColour(0));
        ASSERT_EQ(paths.size(), c.runs.empty() ? 1u : 2u); // the swatch comes last
        std::vector<PathPoint> drawn;
        if (!c.runs.empty()) {
            drawn = pathPoints(paths.front());
        }
        std::vector<PathPoint> expected;
        for (const std::vector<FigurePoint>& run : c.runs) {
            char command = 'M';
            for (const FigurePoint& point : run) {
                expected.push_back(
                    {command, periodX(layout, point.period), levelY(layout, point.level)});
                command = 'L';
            }
        }
        ASSERT_EQ(drawn.size(), expected.size()) << paths.front();
        for (std::size_t k = 0; k < drawn.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(drawn[k].command, expected[k].command);
            // Two decimals in the file; the plunge's last point lies 0.013 pixels off.
            EXPECT_NEAR(drawn[k].x, expected[k].x, 0.03);
            EXPECT_NEAR(drawn[k].y, expected[k].y, 0.006);
        }
    }
}

TEST(FigureSvgTest, BandsReachThePlotEdgesAndShadeMoreLightlyWhenThereAreSeveral) {
    const FigureLayout layout{-1, 5, -200, -50, 10, FIGURE_MIN_HEIGHT, -1, 5, false};
    struct Case {
        const char* what;
        PeriodSpan band;
        double left;
        double right;
    };
    const Case cases[] = {
        {"inside", {1, 100}, periodX(layout, 1), periodX(layout, 100)},
        {"edges swapped", {100, 1}, periodX(layout, 1), periodX(layout, 100)},
        {"from 0", {0, 1}, PLOT_LEFT, periodX(layout, 1)},
        {"to infinity", {1, INF}, periodX(layout, 1), PLOT_RIGHT},
        {"everything", {0, INF}, PLOT_LEFT, PLOT_RIGHT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NoiseFigure figure;
        figure.bands = {c.band};
        const std::string svg = svgOf(figure);
        const std::size_t at = svg.find("fill=\"#7F7F7F\"");
        ASSERT_NE(at, std::string::npos);
        const std::size_t start = svg.rfind("<rect", at);
        std::istringstream element(svg.substr(start, at - start));
        std::string word;
        double x = NaN;
        double width = NaN;
        while (element >> word) {
            if (word.rfind("x=\"", 0) == 0) {
                x = std::atof(word.c_str() + 3);
            } else if (word.rfind("width=\"", 0) == 0) {
                width = std::atof(word.c_str() + 7);
            }
        }
        EXPECT_NEAR(x, c.left, 0.006);
        EXPECT_NEAR(x + width, c.right, 0.012);
        EXPECT_NE(svg.find("fill-opacity=\"0.3\""), std::string::npos);
    }
    NoiseFigure several;
    several.bands = {{1, 10}, {5, 50}, {NaN, 10}, {2e5, 1e6}};
    several.lines.push_back(curve({{1, -150}}));
    const std::string svg = svgOf(several);
    EXPECT_EQ(countOf(svg, "fill-opacity=\"0.15\""), 3u); // the NaN band shades nothing
    EXPECT_EQ(countOf(svg, "fill-opacity=\"0.3\""), 0u);
}

TEST(FigureSvgTest, EveryTextIsEscaped) {
    NoiseFigure figure;
    figure.title = "<script>&";
    figure.lines.push_back(curve({{1, -150}, {10, -140}}));
    figure.lines.back().name = R"(a<b&"c')";
    figure.lines.back().detail = "x\x01y>";
    const std::string svg = svgOf(figure);
    EXPECT_EQ(countOf(svg, "&lt;script&gt;&amp;"), 2u);      // the title element and the heading
    EXPECT_EQ(countOf(svg, "a&lt;b&amp;&quot;c&apos;"), 2u); // its legend row and its title
    EXPECT_EQ(countOf(svg, "x\xEF\xBF\xBDy&gt;"), 1u);
    EXPECT_EQ(svg.find('\x01'), std::string::npos);
    EXPECT_EQ(svg.find("<script"), std::string::npos);
}

} // namespace
