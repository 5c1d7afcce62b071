#include "figure/noise_figure.hpp"
#include "figure/svg_text.hpp"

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

FigureLine model(LineKind kind, std::vector<FigurePoint> points) {
    FigureLine line;
    line.name = "model";
    line.kind = kind;
    line.colour = "#000000";
    line.points = std::move(points);
    return line;
}

// The axes fit the bands and the curves, or the models where there are neither, with a margin of
// a tenth of a decade and 5 dB rounded out to whole decades and tens; the levels are those drawn
// inside the period axis, where a line crosses its ends included.
TEST(FigureLayoutTest, AxesFitTheBandsAndCurvesWithAMargin) {
    struct Case {
        const char* what;
        std::vector<FigurePoint> curvePoints;
        std::vector<FigurePoint> modelPoints;
        std::vector<PeriodSpan> bands;
        int shortestDecade;
        int longestDecade;
        double lowestLevel;
        double highestLevel;
        double levelStep;
    };
    const Case cases[] = {
        {"nothing drawn: the default axes", {}, {}, {}, -1, 5, -200, -50, 10},
        {"a curve, with room beyond its ends",
         {{0.02, -150}, {1000, -130}},
         {},
         {},
         -2,
         4,
         -160,
         -120,
         10},
        {"a band on whole decades keeps off the frame", {}, {}, {{0.1, 10}}, -2, 2, -200, -50, 10},
        {"the model only where the band is: its level crosses the axis's ends",
         {},
         {{1e-3, -100}, {1e3, -160}},
         {{2, 7}},
         0,
         1,
         -150,
         -120,
         10},
        {"the models alone, when no band or curve",
         {},
         {{0.1, -170}, {1e5, -100}},
         {},
         -2,
         6,
         -180,
         -90,
         10},
        {"band and curve together", {{1, -150}, {2, -150}}, {}, {{50, 200}}, -1, 3, -160, -140, 10},
        {"160 dB wide: labels every 20", {{1, -201}, {2, -50}}, {}, {}, -1, 1, -210, -40, 20},
        {"periods and levels beyond the limits",
         {{1e-9, -1e300}, {1, -1e300}, {1, 1e300}, {1e12, 1e300}},
         {},
         {},
         -3,
         7,
         -300,
         0,
         20},
        {"band edges 0, infinity and NaN fit nothing",
         {{1, -150}},
         {},
         {{0, INF}, {-1, NaN}},
         -1,
         1,
         -160,
         -140,
         10},
        // Points that draw nothing fit nothing.
        {"not drawn",
         {{1e-9, NaN}, {1e12, INF}, {1, -INF}, {0, -250}, {-1, -250}, {INF, -20}, {NaN, -20}},
         {},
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
        figure.lines.push_back(model(LineKind::MODEL, c.modelPoints));
        figure.lines.push_back(curve(c.curvePoints));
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
    for (const char* label :
         {">3</tspan>", ">2</tspan>", ">−3</tspan>", ">−2</tspan>", ">−1</tspan>"}) {
        EXPECT_NE(svg.find(label), std::string::npos) << label;
    }
    for (const char* label : {">4</tspan>", ">−4</tspan>"}) {
        EXPECT_EQ(svg.find(label), std::string::npos) << label;
    }
}

TEST(FigureColoursTest, VermilionFirstThenAgainAfterTheSeventh) {
    const char* expected[] = {"#D55E00", "#0072B2", "#009E73", "#CC79A7", "#A08C00",
                              "#332288", "#882255", "#D55E00", "#0072B2"};
    for (int k = 0; k < 9; ++k) {
        EXPECT_STREQ(curveColour(k), expected[k]) << "curve " << k;
    }
    EXPECT_STREQ(curveColour(-3), "#D55E00");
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
        // Each dark enough to print on white: its luma (Rec. 709 weights) under 0.6 of white's,
        // where Okabe and Ito's yellow, #F0E442, has 0.86 and their sky blue and orange 0.64.
        const std::string hex = curveColour(k);
        const double luma = 0.2126 * std::stoi(hex.substr(1, 2), nullptr, 16) +
                            0.7152 * std::stoi(hex.substr(3, 2), nullptr, 16) +
                            0.0722 * std::stoi(hex.substr(5, 2), nullptr, 16);
        EXPECT_LT(luma, 0.6 * 255) << hex;
    }
}

TEST(FigureSvgTest, ASelfContainedDocumentWithItsAxesAndLegend) {
    NoiseFigure figure;
    figure.title = "Station ABC";
    figure.lines.push_back(
        {"NLNM", {"1.2e-9 m/s^2"}, LineKind::MODEL, 0, {{1, -160}}, {}, "#000000", ""});
    figure.lines.push_back(
        {"NHNM", {}, LineKind::MODEL, 0, {{1, -100}, {10, -100}}, {}, "#555555", "9 5"});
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
    // The lines from 1 to 10 s: decades of period below from 0.1 to 100 s, of frequency above
    // from 0.01 to 10 Hz, each a power of ten with its exponent raised, none written out.
    for (const int decade : {-2, -1, 0, 1, 2}) {
        const std::string exponent = (decade < 0 ? "−" : "") + std::to_string(std::abs(decade));
        const std::string label = ">10<tspan dy=\"-5\" font-size=\"8\">" + exponent + "</tspan>";
        EXPECT_EQ(countOf(svg, label), decade == -2 || decade == 2 ? 1u : 2u) << decade;
    }
    for (const char* label : {">0.1</text>", ">0.01</text>", ">1</text>", ">10</text>",
                              ">100</text>", ">1e", ">3</tspan>"}) {
        EXPECT_EQ(svg.find(label), std::string::npos) << label;
    }
    // Levels from -160 to -100 with their margin: -170 to -90 dB.
    for (int level = -170; level <= -90; level += 10) {
        EXPECT_NE(svg.find(">" + std::to_string(level) + "<"), std::string::npos) << level;
    }
    EXPECT_EQ(svg.find(">-180<"), std::string::npos);
    EXPECT_EQ(svg.find(">-80<"), std::string::npos);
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

// The band edge lines of a figure: thin grey lines over the plot's whole height.
std::vector<double> bandEdges(const std::string& svg) {
    std::vector<double> edges;
    const std::string top = "y1=\"" + std::to_string(static_cast<int>(PLOT_TOP)) + "\"";
    for (std::size_t at = svg.find("<line"); at != std::string::npos;
         at = svg.find("<line", at + 1)) {
        const std::string element = svg.substr(at, svg.find("/>", at) - at);
        if (element.find("stroke=\"#7F7F7F\"") != std::string::npos &&
            element.find(top) != std::string::npos) {
            edges.push_back(std::atof(element.c_str() + element.find("x1=\"") + 4));
        }
    }
    return edges;
}

TEST(FigureSvgTest, BandsReachThePlotEdgesAndShadeMoreLightlyWhenThereAreSeveral) {
    struct Case {
        const char* what;
        PeriodSpan band;
        double left;  // s, 0 for the plot's left edge
        double right; // s, infinity for its right edge
    };
    const Case cases[] = {
        {"inside", {1, 100}, 1, 100},     {"edges swapped", {100, 1}, 1, 100},
        {"from 0", {0, 1}, 0, 1},         {"to infinity", {1, INF}, 1, INF},
        {"everything", {0, INF}, 0, INF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NoiseFigure figure;
        figure.bands = {c.band};
        const FigureLayout layout = figureLayout(figure);
        const double left = c.left == 0 ? PLOT_LEFT : periodX(layout, c.left);
        const double right = c.right == INF ? PLOT_RIGHT : periodX(layout, c.right);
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
        EXPECT_NEAR(x, left, 0.006);
        EXPECT_NEAR(x + width, right, 0.012);
        EXPECT_NE(svg.find("fill-opacity=\"0.3\""), std::string::npos);
        // An edge inside the plot is a line; one at the frame is the frame.
        std::vector<double> edges;
        for (const double edge : {left, right}) {
            if (edge > PLOT_LEFT && edge < PLOT_RIGHT) {
                edges.push_back(edge);
            }
        }
        const std::vector<double> drawn = bandEdges(svg);
        ASSERT_EQ(drawn.size(), edges.size());
        for (std::size_t k = 0; k < edges.size(); ++k) {
            EXPECT_NEAR(drawn[k], edges[k], 0.006);
        }
    }
    // Several, neighbours and overlapping: each lightly, and each edge a line, the one that
    // neighbours share once, so that their boundary shows.
    NoiseFigure several;
    several.bands = {{1, 10}, {10, 100}, {5, 50}, {NaN, 10}};
    several.lines.push_back(curve({{1, -150}}));
    const std::string svg = svgOf(several);
    EXPECT_EQ(countOf(svg, "fill-opacity=\"0.15\""), 3u); // the NaN band shades nothing
    EXPECT_EQ(countOf(svg, "fill-opacity=\"0.3\""), 0u);
    const FigureLayout layout = figureLayout(several);
    const std::vector<double> drawn = bandEdges(svg);
    const double edges[] = {1, 5, 10, 50, 100};
    ASSERT_EQ(drawn.size(), 5u);
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_NEAR(drawn[k], periodX(layout, edges[k]), 0.006) << edges[k];
    }
}

// The x of each figure of each legend row, row by row.
std::vector<std::vector<double>> legendColumnsOf(const std::string& svg) {
    std::vector<std::vector<double>> rows;
    // Each legend row's text holds the line's name in a title; the figure's title comes first.
    for (std::size_t at = svg.find("</title>", svg.find("<text")); at != std::string::npos;
         at = svg.find("</title>", at + 1)) {
        const std::size_t end = svg.find("</text>", at);
        std::vector<double> columns;
        for (std::size_t x = svg.find("<tspan x=\"", at); x < end;
             x = svg.find("<tspan x=\"", x + 1)) {
            columns.push_back(std::atof(svg.c_str() + x + 10));
        }
        rows.push_back(columns);
    }
    return rows;
}

// The legend's figures stand in columns: the same figure of every line one under the other,
// past the longest name and the widest figure before it, whatever the names' and figures'
// lengths; a line with fewer figures fills the first columns.
TEST(FigureSvgTest, LegendFiguresLineUpInColumns) {
    NoiseFigure figure;
    figure.lines.push_back({"NLNM",
                            {"3.65e-8 m/s²", "2.15e-8 m/s", "1.57e-8 m"},
                            LineKind::MODEL,
                            0,
                            {{1, -160}, {10, -150}},
                            {},
                            "#000000",
                            ""});
    figure.lines.push_back({"NHNM",
                            {"no level over the band"},
                            LineKind::MODEL,
                            0,
                            {{1, -100}},
                            {},
                            "#555555",
                            "9 5"});
    figure.lines.push_back(curve({{1, -140}, {10, -130}}));
    figure.lines.back().name = "a much longer sensor name";
    figure.lines.back().detail = {"1.12e-10 m/s²", "7.54e-10 m/s", "6.03e-10 m",
                                  "-10.2 dB vs NLNM"};
    figure.lines.push_back(curve({{1, -140}, {10, -130}}, 1)); // no figures
    const std::vector<std::vector<double>> rows = legendColumnsOf(svgOf(figure));
    ASSERT_EQ(rows.size(), 4u);
    ASSERT_EQ(rows[0].size(), 3u);
    ASSERT_EQ(rows[1].size(), 1u);
    ASSERT_EQ(rows[2].size(), 4u);
    EXPECT_TRUE(rows[3].empty());
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(rows[0][k], rows[2][k]) << k;
    }
    EXPECT_EQ(rows[1][0], rows[0][0]);
    // Past the longest name, 25 characters, and each column past the widest figure before it,
    // 22 characters of "no level over the band", at more than half the text size each.
    EXPECT_GT(rows[0][0], LEGEND_TEXT_LEFT + 25 * 6.0);
    EXPECT_GT(rows[2][1] - rows[2][0], 22 * 6.0);
    EXPECT_GT(rows[2][2] - rows[2][1], 12 * 6.0);
    EXPECT_GT(rows[2][3] - rows[2][2], 10 * 6.0);
}

// The old LNM's level is in the legend only where at least a pixel of it is drawn: not when the
// chosen periods leave it out, nor when it is shorter than a pixel.
TEST(FigureSvgTest, TheOldLevelIsInTheLegendOnlyWhereItIsDrawn) {
    struct Case {
        const char* what;
        std::vector<FigurePoint> points;
        PeriodSpan periods;
        bool inLegend;
    };
    const Case cases[] = {
        {"drawn", {{0.05, -168}, {0.1, -168}}, {0, 0}, true},
        {"beyond the chosen periods", {{0.05, -168}, {0.1, -168}}, {1, 100}, false},
        {"shorter than a pixel", {{0.0999, -168}, {0.1, -168}}, {0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NoiseFigure figure;
        figure.lines.push_back(model(LineKind::MODEL, {{0.1, -168}, {10, -165}}));
        FigureLine old = model(LineKind::OLD_LEVEL, c.points);
        old.name = "old LNM";
        figure.lines.push_back(old);
        figure.lines.push_back(curve({{0.1, -150}, {10, -140}}));
        figure.bands = {{0.03, 10}};
        figure.axes.periods = c.periods;
        const std::string svg = svgOf(figure);
        const FigureLayout layout = figureLayout(figure);
        EXPECT_EQ(inLegend(layout, figure.lines[1]), c.inLegend);
        EXPECT_EQ(svg.find(">old LNM</text>") != std::string::npos, c.inLegend);
        EXPECT_EQ(layout.legendRows, c.inLegend ? 3 : 2);
        // The curve's row follows straight after the last row in the legend.
        const std::size_t curveRow = svg.find("<title>curve 0</title>");
        ASSERT_NE(curveRow, std::string::npos);
        const double row = c.inLegend ? 2 : 1;
        const double baseline = LEGEND_TOP + (row + 0.5) * LEGEND_ROW_HEIGHT + 12 * 0.35;
        std::string y;
        appendNumber(y, baseline);
        EXPECT_NE(svg.rfind("y=\"" + y + "\"", curveRow), std::string::npos) << y;
        EXPECT_GT(svg.rfind("y=\"" + y + "\"", curveRow), svg.rfind("<text", curveRow) - 1);
    }
}

TEST(FigureSvgTest, EveryTextIsEscaped) {
    NoiseFigure figure;
    figure.title = "<script>&";
    figure.lines.push_back(curve({{1, -150}, {10, -140}}));
    figure.lines.back().name = R"(a<b&"c')";
    figure.lines.back().detail = {"x\x01y>"};
    const std::string svg = svgOf(figure);
    EXPECT_EQ(countOf(svg, "&lt;script&gt;&amp;"), 2u);      // the title element and the heading
    EXPECT_EQ(countOf(svg, "a&lt;b&amp;&quot;c&apos;"), 2u); // its legend row and its title
    EXPECT_EQ(countOf(svg, "x\xEF\xBF\xBDy&gt;"), 1u);
    EXPECT_EQ(svg.find('\x01'), std::string::npos);
    EXPECT_EQ(svg.find("<script"), std::string::npos);
}

} // namespace
