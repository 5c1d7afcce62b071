// Noise figures as a person sees them: written by writeFigureSvg and writeFileWhole, checked by
// xmllint, rendered by rsvg-convert and looked at pixel by pixel where the axis mapping says a
// line or a band must be.
#include "figure/noise_figure.hpp"
#include "figure/picture_file.hpp"
#include "noise/model_registry.hpp"
#include "picture_pixels.hpp"
#include "test_tools.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

using namespace nlnm;

namespace {

const double INF = std::numeric_limits<double>::infinity();
// Also what colourAt gives for a point outside the picture, so a white pixel alone does not show
// that the point lay inside it.
const Rgb WHITE{255, 255, 255};

// Writes `figure` to pictures/NAME.svg, checks it with xmllint and renders it to
// pictures/NAME.png at `zoom`: "" or what went wrong.
std::string render(const NoiseFigure& figure, const std::string& name, double zoom,
                   Picture& picture) {
    // The name becomes both file names, so each picture needs a name of its own or it overwrites
    // another one in the folder.
    const std::string base = std::string(NLNM_PICTURE_FOLDER) + "/" + name;
    std::string svg;
    writeFigureSvg(figure, svg);
    // The order matters: xmllint and the renderer both read the file from disk, so it is written
    // first, and it is checked before rendering so that malformed XML is reported as such and not
    // as a failed rendering.
    std::string problem = writeFileWhole(base + ".svg", svg);
    if (!problem.empty()) {
        return base + ".svg: " + problem;
    }
    problem = xmlProblems(base + ".svg");
    if (!problem.empty()) {
        return problem;
    }
    return renderSvgFile(base + ".svg", base + ".png", zoom, picture);
}

// Colour and dashes stay at their defaults here. modelLine fills them from the registry, while a
// curve is told apart by its curveIndex, which curveColour turns into the colour the tests expect.
FigureLine line(LineKind kind, std::vector<FigurePoint> points, int curveIndex = 0) {
    FigureLine made;
    made.name = "line";
    made.kind = kind;
    made.curveIndex = curveIndex;
    made.points = std::move(points);
    return made;
}

// A model's line in the look of its registry entry.
FigureLine modelLine(std::string_view key, std::vector<FigurePoint> points) {
    // The key must be one the registry knows, since the result of the lookup is dereferenced
    // unchecked.
    const BuiltInModel& model = *builtInModelNamed(key);
    FigureLine made = line(LineKind::MODEL, std::move(points));
    made.colour = std::string(model.look.colour);
    made.dashes = std::string(model.look.dashes);
    return made;
}

Rgb modelColour(std::string_view key) {
    return colourFromHex(builtInModelNamed(key)->look.colour);
}

// The level of a polyline at `period`, straight in log10 of period between its points: what
// the figure must show, worked out from the data alone.
double levelOnLine(const std::vector<FigurePoint>& points, double period) {
    // Points must come in rising period. The first segment that holds the period wins, so a period
    // on a shared point is answered by the segment ending there. For 10 s between (4, -140) and
    // (20, -165), t = log10(2.5) / log10(5) = 0.569, which gives about -154.2. A period outside
    // all segments gives NaN.
    for (std::size_t k = 1; k < points.size(); ++k) {
        const FigurePoint& a = points[k - 1];
        const FigurePoint& b = points[k];
        if (a.period <= period && period <= b.period) {
            const double t = std::log10(period / a.period) / std::log10(b.period / a.period);
            return a.level + t * (b.level - a.level);
        }
    }
    return std::numeric_limits<double>::quiet_NaN();
}

// How many of the pixels along the level `level` from `from` to `to` s lie within
// `tolerance` of `colour`, and how many were looked at.
struct Tally {
    int matching = 0;
    int looked = 0;
};
// Layout coordinates are in figure units and are multiplied by the zoom to become pixels. The step
// stays one pixel, so a doubled zoom looks at about twice as many places. The level is constant
// along the way, so this suits flat lines only, and the end at `to` is left out.
Tally tallyAlong(const Picture& picture, const FigureLayout& layout, double zoom, double level,
                 double from, double to, Rgb colour, int tolerance) {
    Tally tally;
    const double y = levelY(layout, level) * zoom;
    for (double x = periodX(layout, from) * zoom; x < periodX(layout, to) * zoom; x += 1) {
        ++tally.looked;
        if (colourDistance(colourAt(picture, x, y), colour) <= tolerance) {
            ++tally.matching;
        }
    }
    return tally;
}

TEST(FigurePictureTest, ALinePassesWhereItsPointsSayAtAnySize) {
    NLNM_SKIP_IF_MISSING(missingTool({"rsvg-convert", "pngtopnm", "xmllint"}));
    const std::vector<FigurePoint> points = {{0.1, -168}, {1, -166},   {4, -140},
                                             {20, -165},  {200, -187}, {1e5, -100}};
    NoiseFigure figure;
    figure.title = "A line through its points";
    figure.lines.push_back(modelLine("nlnm", points));
    const FigureLayout layout = figureLayout(figure);
    for (const double zoom : {1.0, 2.0}) {
        SCOPED_TRACE(zoom);
        Picture picture;
        ASSERT_EQ(render(figure, "line-at-zoom-" + std::to_string(int(zoom)), zoom, picture), "");
        // One line needs one legend row, which leaves the figure at its minimum height, so both
        // sides of the picture follow from the zoom alone.
        EXPECT_EQ(picture.width, FIGURE_WIDTH * zoom);
        EXPECT_EQ(picture.height, FIGURE_MIN_HEIGHT * zoom);
        // The search radius grows with the zoom, so the line may be off by the same one figure
        // unit at either size.
        const int radius = int(zoom);
        for (const double period : {0.3, 10.0, 3000.0}) {
            SCOPED_TRACE(period);
            const double x = periodX(layout, period) * zoom;
            const double y = levelY(layout, levelOnLine(points, period)) * zoom;
            EXPECT_TRUE(colourNear(picture, x, y, modelColour("nlnm"), 40, radius))
                << describeNear(picture, x, y, radius);
            // And nowhere near above or below it: the line is where the data put it.
            for (const double off : {-10.0, 10.0}) {
                // Ten figure units away, scaled like the line itself. A dark line would have
                // little red, so a high red value is enough to show that it does not pass here.
                const Rgb beside = colourAt(picture, x, y + off * zoom);
                EXPECT_GT(beside.red, 200) << hexText(beside) << " at " << off;
            }
        }
    }
}

TEST(FigurePictureTest, TheHighModelIsDashedInADarkGreyThatIsNotTheLowModelsBlack) {
    NLNM_SKIP_IF_MISSING(missingTool({"rsvg-convert", "pngtopnm", "xmllint"}));
    NoiseFigure figure;
    figure.title = "Dashed and solid";
    figure.lines.push_back(modelLine("nlnm", {{0.1, -180}, {1e5, -180}}));
    figure.lines.push_back(modelLine("nhnm", {{0.1, -100}, {1e5, -100}}));
    const FigureLayout layout = figureLayout(figure);
    Picture picture;
    ASSERT_EQ(render(figure, "dashed-and-solid", 1, picture), "");
    const Rgb black = modelColour("nlnm");
    const Rgb grey = modelColour("nhnm");
    // The tallies below accept a distance of 30 around each tone. Tones much closer than this
    // would let a grey pixel count as black, so the test stops here before its counts lose their
    // meaning.
    ASSERT_GE(colourDistance(black, grey), 60) << "the two tones must differ in pixels";

    // The stretch from 0.2 to 5e4 s stays inside the line's own ends at 0.1 and 1e5 s, so each
    // pixel looked at should be on the line.
    const Tally solid = tallyAlong(picture, layout, 1, -180, 0.2, 5e4, black, 30);
    EXPECT_EQ(solid.matching, solid.looked) << "the NLNM is solid black all along";

    // The same row of pixels is counted against three colours. Blended pixels at the ends of
    // dashes may match none of them, so the counts need not add up to the total and are only held
    // to shares of it: dashes between 40 and 80 percent, gaps above 15.
    const Tally dashes = tallyAlong(picture, layout, 1, -100, 0.2, 5e4, grey, 30);
    const Tally gaps = tallyAlong(picture, layout, 1, -100, 0.2, 5e4, WHITE, 40);
    const Tally blackOnHigh = tallyAlong(picture, layout, 1, -100, 0.2, 5e4, black, 30);
    EXPECT_GT(dashes.matching, dashes.looked * 4 / 10) << "mostly dashes";
    EXPECT_LT(dashes.matching, dashes.looked * 8 / 10) << "with gaps";
    EXPECT_GT(gaps.matching, gaps.looked * 15 / 100) << "gaps of background";
    EXPECT_EQ(blackOnHigh.matching, 0) << "no pixel of the NHNM as black as the NLNM";
}

TEST(FigurePictureTest, BandsShadeTheirPeriodsOnlyAndOverlapsDarken) {
    NLNM_SKIP_IF_MISSING(missingTool({"rsvg-convert", "pngtopnm", "xmllint"}));
    const Rgb GREY = colourFromHex("#7F7F7F");
    // The colour of the grey shade at `opacity`, layers times, over white.
    const auto shade = [&GREY](double opacity, int layers) {
        // Each layer leaves 1 - opacity of what is beneath it. Two layers of 0.15 keep 0.7225 of
        // the white: 255 * 0.7225 + 127 * 0.2775 = 219.5, so level 219. One layer of 0.15 gives
        // 236, and one of 0.3 gives 217.
        const double kept = std::pow(1 - opacity, layers);
        const int level = int(std::lround(255 * kept + GREY.red * (1 - kept)));
        return Rgb{level, level, level};
    };
    struct Case {
        const char* what;
        std::vector<PeriodSpan> bands;
        std::vector<std::pair<double, Rgb>> expected; // at periods, between the grid lines
    };
    // A lone band is expected at opacity 0.3, while in a figure of two each has 0.15, even where
    // they do not overlap. In the second case 3 s lies in the first band only, 30 s in both and
    // 300 s in the second only. In the last, edges of 0 and infinity have no place on a
    // logarithmic axis, so the shade must run right up to its ends, hence the periods 0.105 and
    // 0.95e5.
    const Case cases[] = {
        {"one band",
         {{1, 100}},
         {{0.3, WHITE},
          {0.95, WHITE},
          {1.05, shade(0.3, 1)},
          {3, shade(0.3, 1)},
          {30, shade(0.3, 1)},
          {95, shade(0.3, 1)},
          {105, WHITE},
          {300, WHITE}}},
        {"two overlapping bands",
         {{1, 100}, {10, 1000}},
         {{0.3, WHITE},
          {3, shade(0.15, 1)},
          {30, shade(0.15, 2)},
          {300, shade(0.15, 1)},
          {3000, WHITE}}},
        {"edges beyond the axis",
         {{0, 0.5}, {2e4, INF}},
         {{0.105, shade(0.15, 1)},
          {0.3, shade(0.15, 1)},
          {3, WHITE},
          {3e4, shade(0.15, 1)},
          {0.95e5, shade(0.15, 1)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NoiseFigure figure;
        figure.title = c.what;
        figure.bands = c.bands;
        const FigureLayout layout = figureLayout(figure);
        Picture picture;
        // `c` refers into the array, so its address less the array's start is the case's index,
        // which keeps the file names apart.
        ASSERT_EQ(render(figure, std::string("bands-") + std::to_string(&c - cases), 1, picture),
                  "");
        for (const auto& [period, colour] : c.expected) {
            SCOPED_TRACE(period);
            const double x = periodX(layout, period);
            for (const double level : {-195.0, -125.0, -55.0}) {
                const Rgb seen = colourAt(picture, x, levelY(layout, level));
                // The tolerance is tight because the shades are close: white, one layer and two
                // layers of 0.15 are 255, 236 and 219 in each channel.
                EXPECT_LE(colourDistance(seen, colour), 4)
                    << "expected " << hexText(colour) << ", seen " << hexText(seen);
            }
        }
    }
}

TEST(FigurePictureTest, CurvesKeepTheirColoursOnTheirLinesOverTheModelsAndInTheLegend) {
    NLNM_SKIP_IF_MISSING(missingTool({"rsvg-convert", "pngtopnm", "xmllint"}));
    NoiseFigure figure;
    figure.title = "Eight curves";
    // The model lies at -197, below the curves, which run from -185 up to -80 in steps of 15, so
    // no two of the flat lines share a row of pixels.
    figure.lines.push_back(modelLine("nlnm", {{0.1, -197}, {1e5, -197}}));
    const int curveCount = 8; // the eighth starts the palette again
    for (int k = 0; k < curveCount; ++k) {
        figure.lines.push_back(
            line(LineKind::CURVE, {{0.2, -185.0 + 15 * k}, {5e4, -185.0 + 15 * k}}, k));
    }
    // The first curve crosses the model: the curve is on top.
    figure.lines.push_back(line(LineKind::CURVE, {{10, -199}, {10, -188}}, 0));
    const FigureLayout layout = figureLayout(figure);
    Picture picture;
    ASSERT_EQ(render(figure, "curves", 1, picture), "");

    // Written out here rather than taken from curveColour, so that a curve can be checked against
    // the colours it must not show. The eighth curve shares its colour with the first, and the
    // distance check below leaves out whichever entry is the curve's own.
    const char* palette[] = {"#E69F00", "#56B4E9", "#009E73", "#A08C00",
                             "#0072B2", "#D55E00", "#CC79A7"};
    for (int k = 0; k < curveCount; ++k) {
        SCOPED_TRACE(k);
        const Rgb own = colourFromHex(curveColour(k));
        const Tally tally = tallyAlong(picture, layout, 1, -185.0 + 15 * k, 0.3, 3e4, own, 30);
        // Even the shortest dashes, 3 on and 3 off, keep a quarter of the pixels in full colour.
        EXPECT_GT(tally.matching, tally.looked / 4) << "its colour along its line";
        for (const char* other : palette) {
            if (colourDistance(colourFromHex(other), own) > 0) {
                EXPECT_EQ(tallyAlong(picture, layout, 1, -185.0 + 15 * k, 0.3, 3e4,
                                     colourFromHex(other), 20)
                              .matching,
                          0)
                    << "no pixel of " << other;
            }
        }
        // The half reaches the middle of a row and the one skips the model's row, so curve 0 is
        // looked for 1.5 rows down. Two units in from the swatch's left end still falls in the
        // first dash, as the shortest dash is 3 long.
        const double row = LEGEND_TOP + (k + 1.5) * LEGEND_ROW_HEIGHT; // after the model's row
        EXPECT_TRUE(colourNear(picture, LEGEND_SWATCH_LEFT + 2, row, own, 30, 1))
            << "its legend swatch: " << describeNear(picture, LEGEND_SWATCH_LEFT + 2, row, 1);
    }
    // This point belongs to both the model's line and the upright curve, so its colour tells which
    // was drawn last.
    const double x = periodX(layout, 10);
    const double y = levelY(layout, -197);
    EXPECT_LE(colourDistance(colourAt(picture, x, y), colourFromHex(curveColour(0))), 30)
        << describeNear(picture, x, y, 2);
}

// A name too long for its legend row is shortened with an ellipsis, whole in the row's title,
// and nothing of its row runs off the picture's right edge; a short name stays whole.
TEST(FigurePictureTest, ALongNameStaysWithinThePicture) {
    NLNM_SKIP_IF_MISSING(missingTool({"rsvg-convert", "pngtopnm", "xmllint"}));
    NoiseFigure figure;
    figure.title = "Long names";
    std::string longName;
    for (int k = 0; k < 30; ++k) {
        // Thirty pieces make 290 characters: ten of 9 and twenty of 10.
        longName += "station" + std::to_string(k) + "_";
    }
    FigureLine curve = line(LineKind::CURVE, {{1, -150}, {100, -140}}, 0);
    curve.name = longName;
    curve.detail = {"1.12e-8 m/s²", "3.83e-10 m/s", "2.82e-11 m", "-1.4 dB vs NLNM"};
    figure.lines.push_back(curve);
    FigureLine second = line(LineKind::CURVE, {{1, -160}, {100, -150}}, 1);
    // This name ends in three characters of two bytes each and has no detail, whereas the first
    // shares its row with four detail texts.
    second.name = longName + "\xC3\xA9\xC3\xA9\xC3\xA9";
    figure.lines.push_back(second);
    FigureLine shortOne = line(LineKind::CURVE, {{1, -170}, {100, -160}}, 2);
    shortOne.name = "ANMO";
    figure.lines.push_back(shortOne);
    std::string svg;
    writeFigureSvg(figure, svg);
    EXPECT_NE(svg.find("<title>" + longName + "</title>"), std::string::npos);
    // A row's detail follows its name in a tspan, so an ellipsis right before one shows the name
    // was cut, and the full name right before one would show it was not. The short name has no
    // detail, so its text element closes straight after it.
    EXPECT_NE(svg.find("…<tspan"), std::string::npos) << "the first name cut";
    EXPECT_EQ(svg.find(longName + "<tspan"), std::string::npos) << "not written whole";
    EXPECT_NE(svg.find("<title>ANMO</title>ANMO</text>"), std::string::npos);
    Picture picture;
    ASSERT_EQ(render(figure, "long_names", 1, picture), "");
    const FigureLayout layout = figureLayout(figure);
    for (int row = 0; row < 3; ++row) {
        const double middle = LEGEND_TOP + (row + 0.5) * LEGEND_ROW_HEIGHT;
        // Looks at the last six columns of the picture, 13 pixels high around the middle of each
        // row. Text running over the right edge would leave ink there.
        for (double x = FIGURE_WIDTH - 6; x < FIGURE_WIDTH; x += 1) {
            for (double y = middle - 6; y <= middle + 6; y += 1) {
                EXPECT_LE(colourDistance(colourAt(picture, x, y), {255, 255, 255}), 10)
                    << "row " << row << " at " << x << ", " << y;
            }
        }
    }
    EXPECT_GE(layout.height, LEGEND_TOP + 3 * LEGEND_ROW_HEIGHT);
}

TEST(FigurePictureTest, AnyNameGivesWellFormedXmlThatRenders) {
    NLNM_SKIP_IF_MISSING(missingTool({"rsvg-convert", "pngtopnm", "xmllint"}));
    NoiseFigure figure;
    figure.title = "]]> <!-- -- & \"title\"";
    // Markup characters, control characters that XML 1.0 does not allow even when escaped, byte
    // sequences that are not UTF-8, and valid UTF-8 that needs no repair. The nul is added as a
    // std::string of length one, because inside the literal it would end the conversion from a C
    // string.
    const std::string names[] = {
        R"(a<b&"c')",
        "bell\x07 escape\x1b[31m del\x7f cr\r nul" + std::string(1, '\0') + " end",
        "bad UTF-8: \xFF \xC0\xAF \xED\xA0\x80 \xE2\x82",
        "fine: \xC3\xA9t\xC3\xA9 \xE2\x82\xAC",
    };
    int index = 0;
    for (const std::string& name : names) {
        FigureLine curve = line(LineKind::CURVE, {{1, -150.0 + 10 * index}, {100, -140}}, index);
        curve.name = name;
        // The name goes in as the detail too, so both places where a caller's text is written are
        // put to the test.
        curve.detail = {name};
        figure.lines.push_back(curve);
        ++index;
    }
    Picture picture;
    EXPECT_EQ(render(figure, "names", 1, picture), "");
    EXPECT_EQ(picture.width, FIGURE_WIDTH);

    // The check itself can fail: xmllint refuses what is not well-formed.
    const std::string broken = std::string(NLNM_PICTURE_FOLDER) + "/broken.svg";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before xmllint reads it.
    std::ofstream(broken) << "<?xml version=\"1.0\"?>\n<svg><text>a<b</text></svg>\n";
    EXPECT_NE(xmlProblems(broken), "");
}

TEST(PicturePixelsTest, ReadsColourAndGreyPnm) {
    Picture picture;
    // The pixels contain a zero byte, so the length is passed explicitly. The 1 taken off is the
    // literal's own closing nul, which is not part of the image.
    const char colour[] = "P6\n# made by hand\n2 1\n255\n\xFF\x00\x10\x01\x02\x03";
    ASSERT_EQ(readPnm(std::string(colour, sizeof colour - 1), picture), "");
    ASSERT_EQ(picture.width, 2);
    ASSERT_EQ(picture.height, 1);
    EXPECT_EQ(hexText(colourAt(picture, 0, 0)), "#FF0010");
    // Coordinates are cut down to whole pixels, not rounded: 1.9 is still pixel 1, while rounding
    // would give 2, outside the picture.
    EXPECT_EQ(hexText(colourAt(picture, 1.9, 0.5)), "#010203");
    EXPECT_EQ(hexText(colourAt(picture, 2, 0)), "#FFFFFF"); // outside: background

    // A maximum above 255 means two bytes a pixel, the high one first. 0x8000 of 65535 is just
    // over half, which comes out as 0x80 in each channel. The header also has its fields on one
    // line, parted by spaces.
    const char grey[] = "P5 1 2 65535\n\xFF\xFF\x80\x00";
    ASSERT_EQ(readPnm(std::string(grey, sizeof grey - 1), picture), "");
    EXPECT_EQ(hexText(colourAt(picture, 0, 0)), "#FFFFFF");
    EXPECT_EQ(hexText(colourAt(picture, 0, 1)), "#808080");

    // A 2 by 2 colour picture needs 12 bytes of pixels and this one has two. These literals hold
    // no zero byte, so they can be passed without a length.
    EXPECT_NE(readPnm("P6\n2 2\n255\n\x01\x02", picture), "") << "shorter than its size";
    EXPECT_NE(readPnm("P3\n1 1\n255\n0 0 0\n", picture), "") << "text PNM";
    EXPECT_NE(readPnm("P6\n1 1\n", picture), "") << "no maximum value";
}

} // namespace
