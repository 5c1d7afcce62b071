// The probability density of a station's windows: gathered exactly as the windows come, and
// drawn as a person sees it. A synthetic station lies 20 dB above the NLNM, so its densest cells
// must stand 20 dB above the NLNM's line; the colour bar must darken step by step; no text may
// run off the picture and no cell past the plot's frame.
#include "figure/noise_figure.hpp"
#include "noise/model_registry.hpp"
#include "picture_pixels.hpp"
#include "program/noise_picture.hpp"
#include "station/window_statistics.hpp"
#include "test_tools.hpp"

#include "program_run.hpp"
#include "reference/published_nlnm.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace nlnm;

namespace {

PsdWindow windowOf(std::vector<double> frequencies, std::vector<double> powers,
                   UtcMicros start = NO_TIME, UtcMicros end = NO_TIME) {
    PsdWindow window;
    window.target = "XX.SYN.00.BHZ";
    window.start = start;
    window.end = end;
    window.frequencies = std::move(frequencies);
    window.powers = std::move(powers);
    return window;
}

std::vector<std::pair<int, long long>> binsOf(const PsdHistogram& histogram, std::size_t k) {
    std::vector<std::pair<int, long long>> bins;
    for (const PsdHistogram::Bin& bin : histogram.bins[k]) {
        bins.emplace_back(bin.power, bin.hits);
    }
    return bins;
}

using Bins = std::vector<std::pair<int, long long>>;

// Each power in the bin it rounds to, halves up; a frequency first seen later in its place; a
// power that is no number left out; two targets apart; the span the earliest start to the
// latest end, whatever the order.
TEST(DensityGatheringTest, EachPowerCountsOnceInItsWholeDecibel) {
    std::vector<TargetDensity> targets;
    addWindowDensity(targets, windowOf({0.1, 1}, {-150.5, -140.49}, 200, 300), "A");
    addWindowDensity(targets, windowOf({1, 0.1}, {-139.5, -150.51}, 100, 400), "A");
    addWindowDensity(targets, windowOf({0.5, 0.1, 1}, {-145, NAN, -141.5}, 500, 600), "A");
    addWindowDensity(targets, windowOf({0.1}, {-100}), "B");
    ASSERT_EQ(targets.size(), 2u);
    const PsdHistogram& a = targets[0].histogram;
    EXPECT_EQ(a.target, "A");
    EXPECT_EQ(targets[0].windowCount, 3);
    EXPECT_EQ(a.start, 100);
    EXPECT_EQ(a.end, 600);
    ASSERT_EQ(a.frequencies, (std::vector<double>{0.1, 0.5, 1}));
    ASSERT_EQ(a.bins.size(), 3u);
    EXPECT_EQ(binsOf(a, 0), (Bins{{-151, 1}, {-150, 1}}));
    EXPECT_EQ(binsOf(a, 1), (Bins{{-145, 1}}));
    EXPECT_EQ(binsOf(a, 2), (Bins{{-141, 1}, {-140, 1}, {-139, 1}}));
    EXPECT_EQ(targets[1].histogram.target, "B");
    EXPECT_EQ(binsOf(targets[1].histogram, 0), (Bins{{-100, 1}}));
}

// The cells of a frequency hold its shares of its windows; the mode line runs through the
// densest cell and the median where half the windows are reached.
TEST(DensityGatheringTest, TheLayersSharesAndLinesComeFromTheCounts) {
    std::vector<TargetDensity> targets;
    for (const double power : {-150.0, -150.0, -150.0, -148.0}) {
        addWindowDensity(targets, windowOf({0.1, 1}, {power, power + 10}), "A");
    }
    const DensityLayer layer =
        densityLayer(targets, {{false, 50, "p50"}, {true, 0, "mode"}, {false, 100, "p100"}});
    ASSERT_EQ(layer.columns.size(), 2u);
    EXPECT_DOUBLE_EQ(layer.most, 0.75);
    // In the order of the histogram's frequencies: 0.1 Hz first, its cells between the periods
    // halfway to the neighbour's (1 s and 10 s: sqrt(10) s), as wide on the far side.
    EXPECT_EQ(layer.columns[0].lowestBin, -150);
    EXPECT_EQ(layer.columns[0].shares, (std::vector<double>{0.75, 0, 0.25}));
    EXPECT_NEAR(layer.columns[0].shorter, std::sqrt(10.0), 1e-12);
    EXPECT_NEAR(layer.columns[0].longer, 10 * std::sqrt(10.0), 1e-9);
    EXPECT_NEAR(layer.columns[1].longer, std::sqrt(10.0), 1e-12);
    ASSERT_EQ(layer.lines.size(), 3u);
    EXPECT_EQ(layer.lines[0].name, "A p50");
    EXPECT_EQ(layer.lines[1].name, "A mode");
    // In rising period: 1 s, then 10 s.
    const auto levels = [](const FigureLine& line) {
        std::vector<double> out;
        for (const FigurePoint& point : line.points) {
            out.push_back(point.level);
        }
        return out;
    };
    EXPECT_EQ(levels(layer.lines[0]), (std::vector<double>{-140, -150}));
    EXPECT_EQ(levels(layer.lines[1]), (std::vector<double>{-140, -150}));
    EXPECT_EQ(levels(layer.lines[2]), (std::vector<double>{-138, -148}));
    EXPECT_NE(layer.title.find("A: 4 windows"), std::string::npos) << layer.title;
}

// The title keeps to 74 characters, the most that the picture's width holds in its bold type:
// the span to the minute under two days, to the day beyond, and a long name cut to what is left.
TEST(DensityGatheringTest, TheTitleSaysTargetWindowsAndSpanWithinItsRoom) {
    struct Case {
        const char* target;
        int windows;
        long long step; // s between starts, each window an hour long
        const char* title;
    };
    const Case cases[] = {
        {"IU.ANMO.00.BHZ", 3, 1800,
         "PDF of IU.ANMO.00.BHZ: 3 windows, 2013-01-06 00:00–2013-01-06 02:00 UTC"},
        {"IU.ANMO.00.BHZ", 1, 1800,
         "PDF of IU.ANMO.00.BHZ: 1 window, 2013-01-06 00:00–2013-01-06 01:00 UTC"},
        {"IU.ANMO.00.BHZ", 17519, 1800,
         "PDF of IU.ANMO.00.BHZ: 17519 windows, 2013-01-06–2014-01-06 UTC"},
        {"NETWORK.AVERYLONGSTATIONNAME.00.HHZ", 17519, 1800,
         "PDF of NETWORK.AVERYLONGSTATION…: 17519 windows, 2013-01-06–2014-01-06 UTC"},
        {"NETWORK.AVERYLONGSTATIONNAME.00.HHZ", 999, 60,
         "PDF of NETWORK.AVERYL…: 999 windows, 2013-01-06 00:00–2013-01-06 17:38 UTC"},
    };
    const UtcMicros first = 1357430400LL * 1000000; // 2013-01-06T00:00:00Z
    for (const Case& c : cases) {
        std::vector<TargetDensity> targets;
        for (int w = 0; w < c.windows; ++w) {
            const UtcMicros start = first + w * c.step * 1000000;
            addWindowDensity(targets, windowOf({1}, {-150}, start, start + 3600LL * 1000000),
                             c.target);
        }
        const std::string title = densityLayer(targets, {}).title;
        EXPECT_EQ(title, c.title);
        const auto characters = std::count_if(title.begin(), title.end(), [](char byte) {
            return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
        });
        EXPECT_LE(characters, 74) << title;
    }
}

// --- The picture, by pixels ---

std::string picturePath(const std::string& name) {
    return std::string(NLNM_PICTURE_FOLDER) + "/" + name;
}

double nlnmLevel(double period) {
    int row = 0;
    while (row + 1 < PUBLISHED_ROWS && PUBLISHED_NLNM[row + 1].period <= period) {
        ++row;
    }
    return PUBLISHED_NLNM[row].a + PUBLISHED_NLNM[row].b * std::log10(period);
}

constexpr int SYNTHETIC_FREQUENCIES = 30;
constexpr int SYNTHETIC_WINDOWS = 40;
const char* const SYNTHETIC_TARGET = "XX.SYNTH.00.BHZ";

double syntheticFrequency(int k) {
    return std::pow(10.0, -1.7 + 0.08 * k); // 0.02 Hz to 3.5 Hz: 0.29 s to 50 s
}

// The synthetic station's level at frequency k: the NLNM's lifted 20 dB, to the whole dB.
double syntheticLevel(int k) {
    return std::round(nlnmLevel(1 / syntheticFrequency(k)) + 20);
}

// Window w's power at frequency k: three in five at the station's level, one 3 dB under, one
// 3 dB over, so that the level's cells hold 60% of the windows and their neighbours 20%.
double syntheticPower(int k, int w) {
    constexpr double OFFSETS[] = {-3, 0, 0, 0, 3};
    return syntheticLevel(k) + OFFSETS[w % 5];
}

// The synthetic station as a long table, an hour a window from 2013-01-06, and the same windows
// as the reader gives them.
std::vector<PsdWindow> writeSyntheticStation(const std::string& path, const std::string& target) {
    std::ofstream file(path);
    file << "target,starttime,endtime,frequency,power\n";
    std::vector<PsdWindow> windows;
    const UtcMicros first = 1357430400LL * 1000000; // 2013-01-06T00:00:00Z
    for (int w = 0; w < SYNTHETIC_WINDOWS; ++w) {
        PsdWindow window;
        window.target = target;
        window.start = first + w * 3600LL * 1000000;
        window.end = window.start + 3600LL * 1000000;
        for (int k = 0; k < SYNTHETIC_FREQUENCIES; ++k) {
            char row[160];
            std::snprintf(row, sizeof row, "%s,%s,%s,%.17g,%.17g\n", target.c_str(),
                          utcTimeText(window.start).c_str(), utcTimeText(window.end).c_str(),
                          syntheticFrequency(k), syntheticPower(k, w));
            file << row;
            window.frequencies.push_back(syntheticFrequency(k));
            window.powers.push_back(syntheticPower(k, w));
        }
        windows.push_back(std::move(window));
    }
    return windows;
}

struct Rendered {
    ProgramRun run;
    std::string svg;
    Picture picture;
    FigureLayout layout;
};

// Runs the program on the synthetic station with --curve 1 (no band shaded) and `options`, and
// renders its picture; the layout is the figure's own for the same windows.
Rendered renderStation(const std::string& name, const std::vector<std::string>& options,
                       const std::vector<PercentileEntry>& entries, const FigureAxes& axes,
                       const std::string& station = SYNTHETIC_TARGET) {
    const std::string table = picturePath(name + ".csv");
    const std::vector<PsdWindow> windows = writeSyntheticStation(table, station);
    const std::string svg = picturePath(name + ".svg");
    std::vector<std::string> arguments = {"--psd", table, "--plot", svg};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), {"--curve", "1"});
    Rendered rendered;
    rendered.run = runWith(arguments);
    EXPECT_EQ(xmlProblems(svg), "");
    EXPECT_EQ(renderSvgFile(svg, picturePath(name + ".png"), 1, rendered.picture), "");
    std::ifstream in(svg);
    std::stringstream text;
    text << in.rdbuf();
    rendered.svg = text.str();

    std::vector<TargetDensity> targets;
    for (const PsdWindow& window : windows) {
        addWindowDensity(targets, window, station);
    }
    PictureTarget target{svg, nullptr, false, axes, ""};
    target.density = densityLayer(targets, entries);
    const NoiseTables tables = *modelsNamed("nlnm");
    rendered.layout = figureLayout(pictureFigure(target, pictureBands(tables, axes)));
    return rendered;
}

double levelAtY(const FigureLayout& layout, double y) {
    return layout.lowestLevel + (PLOT_BOTTOM - y) / (PLOT_BOTTOM - PLOT_TOP) *
                                    (layout.highestLevel - layout.lowestLevel);
}

bool densityColoured(Rgb colour) {
    return std::max({colour.red, colour.green, colour.blue}) -
               std::min({colour.red, colour.green, colour.blue}) >
           40;
}

const Rgb WHITE{255, 255, 255};
// The picture's lines where no --percentiles chooses them.
const std::vector<PercentileEntry> DEFAULT_LINES = {
    {false, 10, "p10"}, {false, 50, "p50"}, {false, 90, "p90"}, {true, 0, "mode"}};

// Down each of a few frequencies' columns the darkest colour lies at the station's level, 20 dB
// above the NLNM, whose line is there 20 dB below; the 20% cells 3 dB off in their lighter
// colour; the title says the target, the windows and their span.
TEST(DensityPictureTest, TheDenseBandStandsTwentyDecibelsAboveTheNlnm) {
    NLNM_SKIP_IF_MISSING(missingTool({"rsvg-convert", "pngtopnm", "xmllint"}));
    const Rendered rendered =
        renderStation("density_nlnm_plus_20", {"--percentiles", "10"}, {{false, 10, "p10"}}, {});
    ASSERT_EQ(rendered.run.status, 0) << rendered.run.errors;
    const Rgb darkest = colourFromHex(densityColour(0.6, 0.6));
    const Rgb lighter = colourFromHex(densityColour(0.2, 0.6));
    EXPECT_GT(colourDistance(darkest, lighter), 60);
    const Rgb nlnmTone = colourFromHex(builtInModelNamed("nlnm")->look.colour);
    for (const int k : {2, 9, 16, 23, 28}) {
        const double period = 1 / syntheticFrequency(k);
        const double x = periodX(rendered.layout, period);
        double sum = 0;
        int count = 0;
        for (int y = static_cast<int>(PLOT_TOP) + 1; y < static_cast<int>(PLOT_BOTTOM); ++y) {
            if (colourDistance(colourAt(rendered.picture, x, y + 0.5), darkest) <= 24) {
                sum += y + 0.5;
                ++count;
            }
        }
        ASSERT_GT(count, 0) << "no dense cell at " << period << " s";
        const double denseLevel = levelAtY(rendered.layout, sum / count);
        EXPECT_NEAR(denseLevel, syntheticLevel(k), 0.4) << "at " << period << " s";
        EXPECT_NEAR(denseLevel - nlnmLevel(period), 20, 0.9) << "at " << period << " s";
        EXPECT_TRUE(colourNear(rendered.picture, x, levelY(rendered.layout, nlnmLevel(period)),
                               nlnmTone, 40, 2))
            << "the NLNM at " << period << " s: "
            << describeNear(rendered.picture, x, levelY(rendered.layout, nlnmLevel(period)), 2);
        const double above = levelY(rendered.layout, syntheticLevel(k) + 3);
        EXPECT_LE(colourDistance(colourAt(rendered.picture, x, above), lighter), 24)
            << describeNear(rendered.picture, x, above, 1);
        // Nothing between the dense band and the cells 3 dB off: white, or a grid line.
        const double between = levelY(rendered.layout, syntheticLevel(k) + 1.5);
        EXPECT_FALSE(densityColoured(colourAt(rendered.picture, x, between)))
            << describeNear(rendered.picture, x, between, 0);
    }
    EXPECT_NE(rendered.svg.find("PDF of XX.SYNTH.00.BHZ: 40 windows, 2013-01-06 00:00–"
                                "2013-01-07 16:00 UTC"),
              std::string::npos);
    EXPECT_NE(rendered.svg.find("XX.SYNTH.00.BHZ p10"), std::string::npos);
}

// The colour bar below the legend: its steps in the scale's colours, each darker in grey than
// the one before, so that a grey print still orders them; labelled 0% to the densest 60%.
TEST(DensityPictureTest, TheColourBarDarkensStepByStepInPercent) {
    NLNM_SKIP_IF_MISSING(missingTool({"rsvg-convert", "pngtopnm", "xmllint"}));
    const Rendered rendered = renderStation("density_colour_bar", {}, DEFAULT_LINES, {});
    ASSERT_EQ(rendered.run.status, 0) << rendered.run.errors;
    ASSERT_GT(rendered.layout.colourBarTop, LEGEND_TOP);
    const double y = rendered.layout.colourBarTop + COLOUR_BAR_GAP + COLOUR_BAR_HEIGHT / 2;
    double lastGrey = 256;
    for (int k = 0; k < DENSITY_STEPS; ++k) {
        const double x = PLOT_LEFT + (k + 0.5) * DENSITY_BAR_WIDTH / DENSITY_STEPS;
        const Rgb seen = colourAt(rendered.picture, x, y);
        const Rgb expected = colourFromHex(densityColour((k + 0.5) / DENSITY_STEPS, 1));
        EXPECT_LE(colourDistance(seen, expected), 6) << "step " << k << ": " << hexText(seen);
        const double grey = 0.299 * seen.red + 0.587 * seen.green + 0.114 * seen.blue;
        EXPECT_LT(grey, lastGrey) << "step " << k;
        lastGrey = grey;
    }
    for (const char* label : {">0%<", ">30%<", ">60%<"}) {
        EXPECT_NE(rendered.svg.find(label), std::string::npos) << label;
    }
}

// With axes that cut through the density, no cell spills past the frame: outside the plot and
// above the legend only greys (text, ticks, white) show, while inside the dense cells do; and
// no text runs off the picture's edges, though the station's name is long.
TEST(DensityPictureTest, NothingOutsideTheFrameAndNoTextClipped) {
    NLNM_SKIP_IF_MISSING(missingTool({"rsvg-convert", "pngtopnm", "xmllint"}));
    FigureAxes axes;
    axes.periods = {1, 10};
    axes.lowerLevel = -150;
    axes.upperLevel = -125;
    const Rendered rendered =
        renderStation("density_cut", {"--plot-periods", "1,10", "--plot-levels", "-150,-125"},
                      DEFAULT_LINES, axes, "XX.AVERYLONGSTATIONNAME.LOCATION.CHANNEL");
    ASSERT_EQ(rendered.run.status, 0) << rendered.run.errors;
    EXPECT_NE(rendered.svg.find("PDF of XX.AVERYLONGSTA…: 40 windows"), std::string::npos);
    const Picture& picture = rendered.picture;
    int inside = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const Rgb seen = picture.pixels[static_cast<std::size_t>(y * picture.width + x)];
            const bool inPlot = x >= PLOT_LEFT - 1 && x <= PLOT_RIGHT + 1 && y >= PLOT_TOP - 1 &&
                                y <= PLOT_BOTTOM + 1;
            if (inPlot) {
                inside += densityColoured(seen) ? 1 : 0;
            } else if (y < LEGEND_TOP) {
                ASSERT_FALSE(densityColoured(seen))
                    << "at " << x << ", " << y << ": " << hexText(seen);
            }
            const bool edge = x < 6 || y < 6 || x >= picture.width - 6 || y >= picture.height - 6;
            if (edge) {
                ASSERT_LE(colourDistance(seen, WHITE), 8)
                    << "drawn at the picture's edge, " << x << ", " << y << ": " << hexText(seen);
            }
        }
    }
    EXPECT_GT(inside, 1000);
}

// The picture's size is bounded by its cells, never by its windows: 88 frequencies whose powers
// scatter over 120 dB, so that the shares change colour from cell to cell as no station's would,
// still give a picture well under a mebibyte that xmllint reads without --huge.
TEST(DensityPictureTest, AScatteredDensityStaysUnderAMebibyte) {
    NLNM_SKIP_IF_MISSING(missingTool({"xmllint"}));
    const std::string table = picturePath("density_scattered.csv");
    {
        std::ofstream file(table);
        file << "target,starttime,endtime,frequency,power\n";
        unsigned long long state = 12345;
        for (int w = 0; w < 400; ++w) {
            const std::string start = utcTimeText((1357430400LL + w * 1800LL) * 1000000);
            const std::string end = utcTimeText((1357434000LL + w * 1800LL) * 1000000);
            for (int k = -37; k < 51; ++k) {
                state = state * 6364136223846793005ULL + 1442695040888963407ULL;
                const double scatter = static_cast<double>(state >> 11) / 9007199254740992.0;
                char row[160];
                std::snprintf(row, sizeof row, "XX.WIDE.00.BHZ,%s,%s,%.17g,%.6f\n", start.c_str(),
                              end.c_str(), 0.1 * std::pow(2.0, k / 8.0), -160 + 120 * scatter);
                file << row;
            }
        }
    }
    const std::string svg = picturePath("density_scattered.svg");
    const ProgramRun run = runWith({"--psd", table, "--plot", svg, "--curve", "1"});
    ASSERT_EQ(run.status, 0) << run.errors;
    std::ifstream in(svg, std::ios::binary | std::ios::ate);
    const auto size = static_cast<long long>(in.tellg());
    EXPECT_GT(size, 100000) << "the cells are drawn";
    EXPECT_LT(size, 1024 * 1024);
    EXPECT_EQ(xmlProblems(svg), "");
}

// A PDF file's hits are drawn as they are: at 0.2 Hz its 3 of 4 windows at -137 dB in the darkest
// colour, the 1 at -131 dB in the colour of a third of that, white between; looked at by 8 s,
// inside the column but away from the lines through its centre.
TEST(DensityPictureTest, APdfFilesHitsAreDrawnAsTheyAre) {
    NLNM_SKIP_IF_MISSING(missingTool({"rsvg-convert", "pngtopnm", "xmllint"}));
    const std::string pdf = std::string(NLNM_TEST_PSDS) + "/anmo_pdf.txt";
    const std::string svg = picturePath("density_pdf_file.svg");
    const ProgramRun run =
        runWith({"--psd", pdf, "--percentiles", "50", "--plot", svg, "--curve", "1"});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(xmlProblems(svg), "");
    Picture picture;
    ASSERT_EQ(renderSvgFile(svg, picturePath("density_pdf_file.png"), 1, picture), "");

    std::vector<TargetDensity> targets(1);
    ASSERT_FALSE(readPsdHistogram(pdf, targets[0].histogram));
    targets[0].windowCount = 4;
    PictureTarget target{svg, nullptr, false, {}, ""};
    target.density = densityLayer(targets, {{false, 50, "p50"}});
    EXPECT_DOUBLE_EQ(target.density.most, 0.75);
    const NoiseTables tables = *modelsNamed("nlnm");
    const FigureLayout layout = figureLayout(pictureFigure(target, pictureBands(tables, {})));
    const double x = periodX(layout, 8);
    const auto expectColour = [&](double level, Rgb expected) {
        const double y = levelY(layout, level);
        EXPECT_LE(colourDistance(colourAt(picture, x, y), expected), 8)
            << level << " dB: " << describeNear(picture, x, y, 1);
    };
    expectColour(-137, colourFromHex(densityColour(0.75, 0.75)));
    expectColour(-131, colourFromHex(densityColour(0.25, 0.75)));
    expectColour(-134, WHITE);
    std::ifstream in(svg);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("PDF of IU.ANMO.00.BHZ: 4 windows, 2013-01-06 00:00–2013-01-07 "
                              "00:30 UTC"),
              std::string::npos);
}

} // namespace
