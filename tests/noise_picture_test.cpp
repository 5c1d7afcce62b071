// The picture of a run as a person sees it: the program writes it with --plot, xmllint checks it,
// rsvg-convert renders it, and the pixels must show the NLNM and the NHNM where the published
// tables put them, the answered bands shaded and nothing outside them, and a curve in its colour
// on its line. The figure's own axis mapping says where a period and a level land.
#include "console/line_input.hpp"
#include "figure/noise_figure.hpp"
#include "noise/model_registry.hpp"
#include "noise/model_table.hpp"
#include "picture_pixels.hpp"
#include "program/command_line.hpp"
#include "program/noise_picture.hpp"
#include "test_tools.hpp"

#include "program_run.hpp"
#include "reference/published_nhnm.hpp"
#include "reference/published_nlnm.hpp"

#include "reference/curve_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace nlnm;

namespace {

const Rgb WHITE{255, 255, 255};
// A model's line is in its entry's colour.
Rgb modelTone(std::string_view key) {
    return colourFromHex(builtInModelNamed(key)->look.colour);
}

// The grey shade of the bands over white: one band at 0.3, each of several at 0.15.
Rgb shade(double opacity) {
    const int grey = static_cast<int>(std::lround(255 * (1 - opacity) + 127 * opacity));
    return {grey, grey, grey};
}

std::string picturePath(const std::string& name) {
    return std::string(NLNM_PICTURE_FOLDER) + "/" + name;
}

// The published level of a model at a period inside one of its rows (not at a breakpoint).
double publishedLevel(const PublishedRow* rows, int rowCount, double period) {
    int row = 0;
    while (row + 1 < rowCount && rows[row + 1].period <= period) {
        ++row;
    }
    return rows[row].a + rows[row].b * std::log10(period);
}

// Runs the program with --plot into pictures/NAME.svg, checks the XML and renders it; the
// layout is the figure's own for the same tables and bands.
struct Rendered {
    ProgramRun run;
    Picture picture;
    FigureLayout layout;
};

Rendered renderRun(const std::string& name, std::vector<std::string> arguments,
                   const std::vector<FrequencyBand>& bands, const NoiseTables& tables,
                   const std::string& input = "") {
    const std::string svg = picturePath(name + ".svg");
    arguments.insert(arguments.begin(), {"--plot", svg});
    Rendered rendered;
    rendered.run = runWith(arguments, input);
    EXPECT_EQ(xmlProblems(svg), "");
    EXPECT_EQ(renderSvgFile(svg, picturePath(name + ".png"), 1, rendered.picture), "");
    rendered.layout = figureLayout(noiseFigure(tables, bands));
    return rendered;
}

void expectLineAt(const Rendered& rendered, double period, double level, Rgb tone,
                  const char* what) {
    const double x = periodX(rendered.layout, period);
    const double y = levelY(rendered.layout, level);
    EXPECT_TRUE(colourNear(rendered.picture, x, y, tone, 40, 2))
        << what << " at " << period << " s, " << level
        << " dB: " << describeNear(rendered.picture, x, y, 2);
}

// A level 2 dB below the top of the plot: the fitted axis leaves at least 5 dB above every
// line, and the grid lines lie on whole tens, so only a shade or white shows there.
double clearLevel(const Rendered& rendered) {
    return rendered.layout.highestLevel - 2;
}

void expectShade(const Rendered& rendered, double period, double level, Rgb expected) {
    const Rgb seen = colourAt(rendered.picture, periodX(rendered.layout, period),
                              levelY(rendered.layout, level));
    EXPECT_LE(colourDistance(seen, expected), 6)
        << "at " << period << " s, " << level << " dB: " << hexText(seen) << ", not "
        << hexText(expected);
}

// Periods inside rows of each model, away from breakpoints, and their published levels.
void expectModels(const Rendered& rendered, bool nhnm) {
    for (const double period : {0.25, 3.0, 50.0}) {
        expectLineAt(rendered, period, publishedLevel(PUBLISHED_NLNM, PUBLISHED_ROWS, period),
                     modelTone("nlnm"), "the NLNM");
    }
    if (!nhnm) {
        return;
    }
    // The NHNM is dashed: look along a short stretch of it for its tone.
    for (const double period : {1.0, 10.0, 50.0}) {
        bool seen = false;
        for (const double step : {0.97, 0.985, 1.0, 1.015, 1.03}) {
            const double at = period * step;
            const double level = publishedLevel(PUBLISHED_NHNM, PUBLISHED_NHNM_ROWS, at);
            seen = seen || colourNear(rendered.picture, periodX(rendered.layout, at),
                                      levelY(rendered.layout, level), modelTone("nhnm"), 40, 2);
        }
        EXPECT_TRUE(seen) << "the NHNM near " << period << " s";
    }
}

NoiseTables bothModels() {
    return *modelsNamed("both");
}

// The bands of a grid, as the command line cuts them.
std::vector<FrequencyBand> gridBands(const BandRequest& grid) {
    std::vector<FrequencyBand> bands;
    FrequencyBand band{};
    std::optional<std::string_view> refusal;
    for (long long k = 0; requestedBand(grid, k, band, refusal); ++k) {
        bands.push_back(band);
    }
    return bands;
}

// One band: both models where they must pass, the band shaded between its periods and white
// beyond them, and stdout exactly what it is without a picture.
TEST(NoisePictureTest, OneBandShadedBetweenTheModels) {
    NLNM_SKIP_IF_MISSING(missingTool({"rsvg-convert", "pngtopnm", "xmllint"}));
    const NoiseTables tables = bothModels();
    const Rendered rendered =
        renderRun("one_band", {"--model", "both", "0.1", "10"}, {{0.1, 10}}, tables);
    EXPECT_EQ(rendered.run.status, 0);
    EXPECT_EQ(rendered.run.output, runWith({"--model", "both", "0.1", "10"}).output);
    expectModels(rendered, true);
    for (const double period : {0.15, 0.5, 8.0}) {
        expectShade(rendered, period, clearLevel(rendered), shade(0.3));
    }
    for (const double period : {0.05, 15.0, 700.0}) {
        expectShade(rendered, period, clearLevel(rendered), WHITE);
    }
}

// With one band, a curve's legend entry ends with its dB in acceleration against the first
// model, as its comparison line gives it.
TEST(NoisePictureTest, ACurvesLegendGivesItsDecibelsAgainstTheFirstModel) {
    NoiseTables tables = bothModels();
    tables.curves.push_back(curveTable("site", {{0.1, -150}, {10, -140}, {100, -150}}));
    const NoiseFigure figure = noiseFigure(tables, {{1, 10}});
    const FigureLine& site = figure.lines.back();
    ASSERT_EQ(site.name, "site");
    const BandAnswer answer = answerCurve(tables.curves.front(), {1, 10});
    const CurveVersusModel versus = compareWithModel(answer, *tables.models.front());
    const std::string expected =
        signedDecibels(*ratioDecibels(versus.curveFigures.values[ACCELERATION_FIGURE],
                                      versus.modelFigures.values[ACCELERATION_FIGURE])) +
        " dB vs NLNM";
    ASSERT_EQ(site.detail.size(), 4u);
    EXPECT_EQ(site.detail.back(), expected);
    EXPECT_EQ(expected.substr(0, 1), "+"); // well above the NLNM
}

TEST(NoisePictureTest, LegendFiguresHaveThreeSignificantDigits) {
    const std::pair<double, const char*> cases[] = {
        {1.3148e-8, "1.31e-8"}, {9.996e-10, "1.00e-9"}, {1.99, "1.99"},     {19.94, "1.99e1"},
        {0.5, "5.00e-1"},       {5.19e145, "5.19e145"}, {9.9999, "1.00e1"}, {0, "0"},
        {std::nan(""), "nan"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(legendFigure(value), text) << value;
    }
}

// A model with no level over the band gets no figures in the legend but a word: the NHNM over
// 20 to 30 Hz, beside the NLNM's figures; and the legend's text in the picture says it.
TEST(NoisePictureTest, NoLevelOverTheBandIsSaidInTheLegend) {
    const NoiseFigure figure = noiseFigure(bothModels(), {{20, 30}});
    ASSERT_GE(figure.lines.size(), 2u);
    EXPECT_EQ(figure.lines[0].name, "NLNM");
    ASSERT_EQ(figure.lines[0].detail.size(), 3u);
    EXPECT_EQ(figure.lines[0].detail[0], "1.26e-8 m/s²");
    EXPECT_EQ(figure.lines[1].name, "NHNM");
    EXPECT_EQ(figure.lines[1].detail, std::vector<std::string>{"no level over the band"});
    std::string svg;
    writeFigureSvg(figure, svg);
    EXPECT_NE(svg.find("no level over the band"), std::string::npos);
}

// Where the band reaches above 10 Hz the old LNM's -168 dB is dotted, as far as the band goes.
TEST(NoisePictureTest, AboveTenHertzTheOldLevelIsDotted) {
    NLNM_SKIP_IF_MISSING(missingTool({"rsvg-convert", "pngtopnm", "xmllint"}));
    NoiseTables tables = bothModels();
    tables.models.resize(1);
    const Rendered rendered = renderRun("old_level", {"1", "30"}, {{1, 30}}, tables);
    EXPECT_EQ(rendered.run.status, 0);
    const Rgb dots = colourFromHex(OLD_LEVEL_COLOUR);
    for (const double period : {0.04, 0.06, 0.08}) {
        bool seen = false;
        for (const double step : {0.96, 0.98, 1.0, 1.02, 1.04}) {
            seen = seen || colourNear(rendered.picture, periodX(rendered.layout, period * step),
                                      levelY(rendered.layout, -168), dots, 60, 1);
        }
        EXPECT_TRUE(seen) << "the old LNM near " << period << " s";
    }
    // Not beyond the band: short of 1/30 s the plot is white at that level.
    expectShade(rendered, 0.015, -168, WHITE);
    expectShade(rendered, 0.025, -168, WHITE);
}

// A CSV of bands: each band lightly shaded, where two overlap darker, and the rest white.
TEST(NoisePictureTest, ACsvOfBandsShadesEachBand) {
    NLNM_SKIP_IF_MISSING(missingTool({"rsvg-convert", "pngtopnm", "xmllint"}));
    const NoiseTables tables = bothModels();
    const std::string bands = "1 10\n0.5 2\n0.001 0.01\n10 1\n";
    const Rendered rendered = renderRun("csv_bands", {"--csv", "--model=both"},
                                        {{1, 10}, {0.5, 2}, {0.001, 0.01}}, tables, bands);
    EXPECT_EQ(rendered.run.status, 1); // the refused band is not shaded
    expectModels(rendered, true);
    const double light = 0.15;
    const double twice = 1 - (1 - light) * (1 - light);
    expectShade(rendered, 0.2, clearLevel(rendered), shade(light)); // 1 to 10 Hz alone
    expectShade(rendered, 0.7, clearLevel(rendered),
                shade(twice)); // inside both 1 to 10 and 0.5 to 2 Hz
    expectShade(rendered, 1.5, clearLevel(rendered), shade(light)); // 0.5 to 2 Hz alone
    expectShade(rendered, 300, clearLevel(rendered), shade(light)); // 1 to 10 mHz
    expectShade(rendered, 3, clearLevel(rendered), WHITE);          // between the bands
    expectShade(rendered, 5000, clearLevel(rendered), WHITE);
}

// A curve in the first colour of the palette on its own line, over the band; its name escaped
// in the XML, whatever it holds.
TEST(NoisePictureTest, ACurveInItsColourAndItsNameEscaped) {
    NLNM_SKIP_IF_MISSING(missingTool({"rsvg-convert", "pngtopnm", "xmllint"}));
    const std::string curveFile = picturePath("a<b&\"c'.csv");
    std::ofstream(curveFile) << "period_s,acceleration_db\n0.5,-150\n5,-130\n500,-170\n";
    NoiseTables tables = bothModels();
    tables.models.resize(1); // the NLNM alone
    tables.curves.push_back(curveTable("a<b&\"c'", {{0.5, -150}, {5, -130}, {500, -170}}));
    const Rendered rendered =
        renderRun("curve", {"--psd", curveFile, "0.1", "1"}, {{0.1, 1}}, tables);
    EXPECT_EQ(rendered.run.status, 0) << rendered.run.errors;
    expectModels(rendered, false);
    const Rgb orange = colourFromHex(curveColour(0));
    for (const auto& [period, level] :
         {std::pair{0.5 * std::sqrt(10.0), -140.0}, std::pair{2.0, -150 + 20 * std::log10(4.0)},
          std::pair{50.0, -150.0}}) {
        expectLineAt(rendered, period, level, orange, "the curve");
    }
    std::ifstream svg(picturePath("curve.svg"));
    const std::string text((std::istreambuf_iterator<char>(svg)), {});
    EXPECT_NE(text.find("a&lt;b&amp;&quot;c&apos;"), std::string::npos);
    EXPECT_EQ(text.find("a<b"), std::string::npos);
}

// A picture of tens of thousands of bands and a curve of a million points stays within 1 MiB,
// well-formed for xmllint without --huge and drawn by the renderer: the bands as the union of
// their spans, the curve thinned to its pixel columns with every peak kept. The curve is flat at
// -170 dB but for one point at -60 dB, a spike that only its own column shows.
TEST(NoisePictureTest, AnyPictureStaysSmallAndKeepsItsPeaks) {
    NLNM_SKIP_IF_MISSING(missingTool({"rsvg-convert", "pngtopnm", "xmllint"}));
    const std::string curveFile = picturePath("million.csv");
    const int count = 1000000;
    const int spike = 700000;
    std::vector<CurvePoint> points;
    {
        std::ofstream file(curveFile);
        file << "period_s,acceleration_db\n";
        for (int k = 0; k < count; ++k) {
            const double period = std::pow(10.0, -1 + 6.0 * k / (count - 1));
            const double level = k == spike ? -60 : -170;
            file << period << ',' << level << '\n';
            points.push_back({period, level});
        }
    }
    const double spikePeriod = points[spike].period;
    // The figure as the program makes it, for its layout.
    NoiseTables tables = bothModels();
    tables.models.resize(1);
    tables.curves.push_back(curveTable("million", points));
    const std::vector<FrequencyBand> bands =
        gridBands({{1e-5, EdgeKind::FREQUENCY}, {1e4, EdgeKind::FREQUENCY}, 1000, 2});
    const Rendered rendered =
        renderRun("million", {"--csv", "--psd", curveFile, "--per-octave", "1000", "1e-5", "1e4"},
                  bands, tables);
    EXPECT_EQ(rendered.run.status, 0) << rendered.run.errors;
    std::ifstream svg(picturePath("million.svg"), std::ios::binary | std::ios::ate);
    const auto size = static_cast<long long>(svg.tellg());
    EXPECT_LE(size, 1 << 20);
    EXPECT_GT(size, 0);
    const FigureLayout& layout = rendered.layout;
    const Rgb orange = colourFromHex(curveColour(0));
    EXPECT_TRUE(colourNear(rendered.picture, periodX(layout, spikePeriod), levelY(layout, -60),
                           orange, 60, 2))
        << describeNear(rendered.picture, periodX(layout, spikePeriod), levelY(layout, -60), 2);
    expectLineAt(rendered, 30.0, -170, orange, "the curve");
    // A grid's bands are no grey block: white above the lines, and a tick at every column of
    // their edges along the bottom.
    expectShade(rendered, 700.0, clearLevel(rendered), WHITE);
    EXPECT_TRUE(colourNear(rendered.picture, periodX(layout, 1000), PLOT_BOTTOM - 4,
                           colourFromHex("#7F7F7F"), 40, 1))
        << describeNear(rendered.picture, periodX(layout, 1000), PLOT_BOTTOM - 4, 1);
}

// A grid: each model's and curve's band level over each band as a step line in its own colour
// but half as strong, apart from the line itself, at the level that the CSV gives; the bands'
// edges as ticks, and no shade.
TEST(NoisePictureTest, AGridDrawsEachLinesBandLevelsAsSteps) {
    NLNM_SKIP_IF_MISSING(missingTool({"rsvg-convert", "pngtopnm", "xmllint"}));
    NoiseTables tables = bothModels();
    tables.models.resize(1);
    const std::vector<FrequencyBand> bands =
        gridBands({{0.01, EdgeKind::FREQUENCY}, {10, EdgeKind::FREQUENCY}, 1, 10});
    ASSERT_EQ(bands.size(), 3u);
    const NoiseFigure figure = noiseFigure(tables, bands);
    EXPECT_TRUE(figure.bandTicks);
    ASSERT_EQ(figure.lines.front().steps.size(), 6u);
    const Rendered rendered =
        renderRun("grid_steps", {"--per-decade", "1", "0.01", "10"}, bands, tables);
    EXPECT_EQ(rendered.run.status, 0);
    // The NLNM's colour at half strength over white: far from the line's own, whatever the
    // antialiasing of a line one pixel wide.
    const Rgb tone = modelTone("nlnm");
    const Rgb halfTone{(tone.red + 255) / 2, (tone.green + 255) / 2, (tone.blue + 255) / 2};
    for (const FrequencyBand& each : bands) {
        const double level = *bandLevel(answerBand(tables.models.front()->table, each),
                                        ANSWER_FIGURES[ACCELERATION_FIGURE]);
        // Halfway across the band in log period, where no model row breaks the step.
        const double middle = std::sqrt(1 / each.f1 / each.f2);
        EXPECT_TRUE(colourNear(rendered.picture, periodX(rendered.layout, middle),
                               levelY(rendered.layout, level), halfTone, 70, 1))
            << "the step at " << level << " dB over " << each.f1 << " to " << each.f2 << " Hz: "
            << describeNear(rendered.picture, periodX(rendered.layout, middle),
                            levelY(rendered.layout, level), 1);
    }
    expectShade(rendered, 3.0, clearLevel(rendered), WHITE);
    EXPECT_TRUE(colourNear(rendered.picture, periodX(rendered.layout, 10), PLOT_BOTTOM - 4,
                           colourFromHex("#7F7F7F"), 40, 1));
}

// Renders `figure` into pictures/NAME.svg and reads it back.
Picture renderFigure(const NoiseFigure& figure, const std::string& name) {
    std::string svg;
    writeFigureSvg(figure, svg);
    std::ofstream(picturePath(name + ".svg"), std::ios::binary) << svg;
    Picture picture;
    EXPECT_EQ(renderSvgFile(picturePath(name + ".svg"), picturePath(name + ".png"), 1, picture),
              "");
    return picture;
}

// How many of the pixels of `seen` in the rows `top` to `bottom` of the plot are marked (further
// than `ink` from white) with no pixel of `expected` within one pixel that is within `tolerance`
// of it.
int unmatchedPixels(const Picture& seen, const Picture& expected, int top, int bottom, int ink,
                    int tolerance) {
    int unmatched = 0;
    for (int y = top; y < bottom; ++y) {
        for (auto x = static_cast<int>(PLOT_LEFT) + 2; x < static_cast<int>(PLOT_RIGHT) - 1; ++x) {
            const Rgb colour = colourAt(seen, x + 0.5, y + 0.5);
            if (colourDistance(colour, WHITE) > ink &&
                !colourNear(expected, x + 0.5, y + 0.5, colour, tolerance, 1)) {
                ++unmatched;
            }
        }
    }
    return unmatched;
}

// Thousands of bands, more than are kept, at a few hundred places and of several widths, some
// overlapping, some apart: the plot is shaded as their union computed whole, and every edge
// is ticked along the bottom, within a pixel.
TEST(NoisePictureTest, ManyBandsArePicturedAsTheirUnion) {
    NLNM_SKIP_IF_MISSING(missingTool({"rsvg-convert", "pngtopnm"}));
    const NoiseTables tables = bothModels();
    PictureBands taken = pictureBands(tables);
    std::vector<PeriodSpan> spans;
    for (long long k = 0; k < 6000; ++k) {
        const double f1 = std::pow(10.0, -3 + 5.0 * static_cast<double>((k * 37) % 211) / 211);
        const FrequencyBand band{f1, f1 * (1.002 + 0.002 * static_cast<double>(k % 7))};
        addPictureBand(taken, band);
        spans.push_back({1 / band.f2, 1 / band.f1});
    }
    ASSERT_GT(taken.count, MOST_KEPT_BANDS);
    const NoiseFigure merged = noiseFigure(taken);
    // The union, whole: sorted, each span joined to the one before where they meet.
    std::sort(spans.begin(), spans.end(),
              [](const PeriodSpan& a, const PeriodSpan& b) { return a.shorter < b.shorter; });
    std::vector<PeriodSpan> union_{spans.front()};
    for (const PeriodSpan& span : spans) {
        if (span.shorter <= union_.back().longer) {
            union_.back().longer = std::max(union_.back().longer, span.longer);
        } else {
            union_.push_back(span);
        }
    }
    ASSERT_GT(union_.size(), 20u);
    NoiseFigure whole = merged;
    whole.bands = union_;
    const FigureLayout layout = figureLayout(merged);
    ASSERT_EQ(figureLayout(whole).shortestDecade, layout.shortestDecade);
    ASSERT_EQ(figureLayout(whole).longestDecade, layout.longestDecade);
    const Picture seen = renderFigure(merged, "many_bands");
    const Picture expected = renderFigure(whole, "many_bands_whole");
    // Above the ticks, shade, lines and grid alike, to within a few levels of grey: a band's
    // shade less than a pixel wide is no more than 19 levels from white.
    const auto top = static_cast<int>(PLOT_TOP) + 2;
    const auto aboveTicks = static_cast<int>(PLOT_BOTTOM) - 12;
    EXPECT_EQ(unmatchedPixels(seen, expected, top, aboveTicks, 3, 6), 0);
    EXPECT_EQ(unmatchedPixels(expected, seen, top, aboveTicks, 3, 6), 0);
    // Along the bottom: a tick within a pixel of every edge, and none away from the edges.
    const Rgb tick = colourFromHex("#7F7F7F");
    std::vector<bool> edgeNear(static_cast<std::size_t>(FIGURE_WIDTH), false);
    for (const PeriodSpan& span : spans) {
        for (const double period : {span.shorter, span.longer}) {
            const double x = periodX(layout, period);
            EXPECT_TRUE(colourNear(seen, x, PLOT_BOTTOM - 4, tick, 60, 1))
                << "no tick at " << period << " s: " << describeNear(seen, x, PLOT_BOTTOM - 4, 1);
            for (int near = -2; near <= 2; ++near) {
                edgeNear[static_cast<std::size_t>(std::floor(x) + near)] = true;
            }
        }
    }
    for (auto x = static_cast<int>(PLOT_LEFT) + 2; x < static_cast<int>(PLOT_RIGHT) - 1; ++x) {
        if (!edgeNear[static_cast<std::size_t>(x)]) {
            EXPECT_GT(colourDistance(colourAt(seen, x + 0.5, PLOT_BOTTOM - 4), tick), 30)
                << "a tick at " << x << " where no band has an edge";
        }
    }
}

// A grid of thousands of bands in order and a curve of 200 000 points, both thinned as they
// come: the picture shows what the whole steps and the whole curve show, within a pixel.
TEST(NoisePictureTest, ThinnedStepsAndCurveDrawWhatTheWholeOnesDraw) {
    NLNM_SKIP_IF_MISSING(missingTool({"rsvg-convert", "pngtopnm"}));
    NoiseTables tables = bothModels();
    std::vector<CurvePoint> points;
    const int count = 200000;
    for (int k = 0; k < count; ++k) {
        const double period = std::pow(10.0, -1.5 + 6.0 * k / (count - 1));
        // A rough curve with spikes, as a PSD of a real record looks.
        const double level = -150 + 8 * std::sin(k * 0.37) + (k % 9973 == 0 ? 40 : 0);
        points.push_back({period, level});
    }
    tables.curves.push_back(curveTable("rough", points));
    const std::vector<FrequencyBand> bands =
        gridBands({{1e-4, EdgeKind::FREQUENCY}, {30, EdgeKind::FREQUENCY}, 300, 2});
    ASSERT_GT(bands.size(), 5000u);
    PictureBands taken = pictureBands(tables);
    for (const FrequencyBand& band : bands) {
        addPictureBand(taken, band);
    }
    const NoiseFigure thinned = noiseFigure(taken);
    ASSERT_TRUE(thinned.bandTicks);
    // The same figure from every segment end and every band's step, in rising period.
    NoiseFigure whole = thinned;
    std::size_t modelIndex = 0; // the models' lines come first, in the tables' order
    for (FigureLine& line : whole.lines) {
        const ModelTable* table = nullptr;
        if (line.kind == LineKind::CURVE) {
            table = &tables.curves[static_cast<std::size_t>(line.curveIndex)];
        } else if (line.kind == LineKind::MODEL) {
            table = &tables.models[modelIndex++]->table;
        }
        if (table == nullptr) {
            continue;
        }
        line.points.clear();
        for (const CurvePoint& end : segmentEnds(*table)) {
            line.points.push_back({end.period, end.level});
        }
        line.steps.clear();
        for (auto band = bands.rbegin(); band != bands.rend(); ++band) {
            const BandAnswer answer = line.kind == LineKind::CURVE ? answerCurve(*table, *band)
                                                                   : answerBand(*table, *band);
            const std::optional<double> level =
                bandLevel(answer, ANSWER_FIGURES[ACCELERATION_FIGURE]);
            line.steps.push_back({1 / band->f2, level ? *level : NAN});
            line.steps.push_back({1 / band->f1, level ? *level : NAN});
        }
    }
    ASSERT_LT(thinned.lines.back().points.size(), whole.lines.back().points.size() / 4);
    const Picture seen = renderFigure(thinned, "thinned");
    const Picture expected = renderFigure(whole, "thinned_whole");
    const auto top = static_cast<int>(PLOT_TOP) + 2;
    const auto aboveTicks = static_cast<int>(PLOT_BOTTOM) - 12;
    // The marks of the lines (the grid's light grey left out) match within a pixel.
    EXPECT_EQ(unmatchedPixels(seen, expected, top, aboveTicks, 45, 60), 0);
    EXPECT_EQ(unmatchedPixels(expected, seen, top, aboveTicks, 45, 60), 0);
}

// A picture that cannot be written: stdout whole all the same, the reason on stderr, status 1.
TEST(NoisePictureTest, AnUnwritablePictureFailsTheRunButNotTheAnswers) {
    const ProgramRun plain = runWith({"1", "10"});
    for (const std::vector<std::string>& mode :
         {std::vector<std::string>{"1", "10"}, {"--csv", "1", "10"}, {"--curve"}, {}}) {
        std::vector<std::string> arguments = mode;
        arguments.insert(arguments.begin(), {"--plot", "/dev/null/x.svg"});
        const ProgramRun run = runWith(arguments, "1 10\n");
        std::vector<std::string> without = mode;
        EXPECT_EQ(run.output, runWith(without, "1 10\n").output);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.errors.find("nlnm-rms: /dev/null/x.svg: Not a directory\n"),
                  std::string::npos)
            << run.errors;
    }
}

// In the dialogue the picture follows the session: after each answered band, that band.
TEST(NoisePictureTest, TheDialogueRedrawsAfterEachBand) {
    const std::string svg = picturePath("dialogue.svg");
    const ProgramRun run = runWith({"--plot", svg}, "1 10\n10 1\n0.01 0.1\n");
    EXPECT_EQ(run.status, 0);
    std::ifstream file(svg);
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    EXPECT_NE(text.find("Ground noise from 0.01 to 0.1 Hz"), std::string::npos);
    const NoiseTables tables = *modelsNamed("nlnm");
    std::string expected;
    writeFigureSvg(noiseFigure(tables, {{0.01, 0.1}}), expected);
    EXPECT_EQ(text, expected);
}

} // namespace
