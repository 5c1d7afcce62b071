#include "figure/noise_figure.hpp"

#include "figure/figure_look.hpp"
#include "figure/svg_text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace nlnm {

namespace {

constexpr double DECADE_VALUES[] = {1e-3, 1e-2, 1e-1, 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
static_assert(sizeof DECADE_VALUES / sizeof DECADE_VALUES[0] ==
                  LONGEST_PERIOD_DECADE - SHORTEST_PERIOD_DECADE + 1,
              "one power of ten for each decade of the widest axis");

// Okabe and Ito's vermilion, blue, bluish green and reddish purple, told apart by colour-blind
// readers; a dark yellow for their yellow (#F0E442), and Tol's indigo and wine for their orange
// and sky blue, which a thin line printed on white hardly shows (no luma above 0.6 of white's).
constexpr const char* CURVE_COLOURS[] = {"#D55E00", "#0072B2", "#009E73", "#CC79A7",
                                         "#A08C00", "#332288", "#882255"};
constexpr int CURVE_COLOUR_COUNT = sizeof CURVE_COLOURS / sizeof CURVE_COLOURS[0];
// A dash pattern for each round of the colours, as a second cue: the first seven curves are
// solid and told by colour alone, the next seven dashed, and so on; 42 curves in distinct looks.
constexpr const char* CURVE_DASHES[] = {"", "12 4", "5 4", "12 4 3 4", "3 3", "18 4 3 4 3 4"};
constexpr int CURVE_DASH_COUNT = sizeof CURVE_DASHES / sizeof CURVE_DASHES[0];

// Viridis reversed, sampled evenly: from a light yellow for the fewest windows to a dark violet
// for the most, its lightness falling steadily, so that the density reads in grey print too.
constexpr const char* DENSITY_COLOURS[DENSITY_STEPS] = {
    "#FDE725", "#D2E21B", "#A5DB36", "#7AD151", "#54C568", "#35B779", "#22A884", "#1F988B",
    "#23888E", "#2A788E", "#31688E", "#39568C", "#414487", "#472F7D", "#481A6C", "#440154"};

// A line's band levels over a grid: half as wide and half as strong as the line itself.
constexpr double STEP_WIDTH = 1;
constexpr double STEP_OPACITY = 0.5;
constexpr double BAND_TICK = 8; // a grid's band edges along the bottom
constexpr const char* BAND_TICK_COLOUR = "#7F7F7F";
constexpr const char* DETAIL_COLOUR = "#404040";
constexpr const char* BAND_COLOUR = "#7F7F7F";
constexpr double ONE_BAND_OPACITY = 0.3;
constexpr double BAND_OPACITY = 0.15; // each of several
constexpr const char* BAND_EDGE_COLOUR = "#7F7F7F";
constexpr double BAND_EDGE_WIDTH = 0.8;
constexpr const char* OLD_LEVEL_DASHES = "2 3";

constexpr double FREQUENCY_TITLE_BASELINE = 42;
constexpr double FREQUENCY_LABEL_BASELINE = PLOT_TOP - MAJOR_TICK - 4;
constexpr double PERIOD_LABEL_BASELINE = PLOT_BOTTOM + MAJOR_TICK + 12;
constexpr double PERIOD_TITLE_BASELINE = PLOT_BOTTOM + 36;
constexpr double LEVEL_LABEL_RIGHT = PLOT_LEFT - MAJOR_TICK - 3;
constexpr double LEVEL_TITLE_X = 18; // the baseline of the upright title
constexpr double LEGEND_TEXT_SIZE = 12;
static_assert(LEGEND_TOP > PERIOD_TITLE_BASELINE, "the legend starts below the axis title");

// Beyond a million dB a level is off the plot by any measure; held there, its segments keep
// their visible part to well within a pixel and their pixels stay finite.
constexpr double LEVEL_DRAWING_BOUND = 1e6;

// A line of more points than this is thinned to what its pixel columns show, at most four points
// a column, the columns widened so that all thinned lines together have at most about
// MOST_THINNED_POINTS: a picture of a curve of millions of points stays small enough for any
// renderer, and shows every peak.
constexpr std::size_t MOST_PLAIN_POINTS = 2000;
constexpr double MOST_THINNED_POINTS = 40000;

// More bands than this are shaded as the union of their spans, merged where they overlap or lie
// less than a pixel apart, so that the picture of a million bands stays small.
constexpr std::size_t MOST_SEPARATE_BANDS = 200;

// A legend row's room in characters of its text size, counted at 0.65 of the size each, more
// than the average width of a sans-serif text, so that nothing runs off the picture's right
// edge and no column runs into the next; the gap between its columns as characters; and the
// least of a name that is shown.
constexpr double LEGEND_CHARACTER_WIDTH = 0.65 * LEGEND_TEXT_SIZE;
constexpr auto LEGEND_ROW_CHARACTERS = static_cast<std::size_t>(
    (FIGURE_WIDTH - LEGEND_TEXT_LEFT - LEGEND_BOTTOM_MARGIN) / LEGEND_CHARACTER_WIDTH);
constexpr std::size_t LEGEND_COLUMN_GAP = 2;
constexpr std::size_t LEGEND_LEAST_NAME_CHARACTERS = 12;

// The characters of UTF-8 `text`: its bytes that do not continue a character.
std::size_t characterCount(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// `text` cut to at most `room` characters, the last of them an ellipsis where it was cut, and
// never inside a character.
std::string shortened(std::string_view text, std::size_t room) {
    if (characterCount(text) <= room) {
        return std::string(text);
    }
    std::size_t characters = 0;
    std::size_t end = 0;
    for (; end < text.size(); ++end) {
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80) {
            if (characters + 1 == room) {
                break;
            }
            ++characters;
        }
    }
    return std::string(text.substr(0, end)) + "…";
}

struct LineStyle {
    const char* colour;
    const char* dashes; // "" for solid
};

LineStyle lineStyle(const FigureLine& line) {
    switch (line.kind) {
    case LineKind::MODEL:
        return {line.colour.c_str(), line.dashes.c_str()};
    case LineKind::OLD_LEVEL:
        return {OLD_LEVEL_COLOUR, OLD_LEVEL_DASHES};
    case LineKind::CURVE:
        break;
    }
    const int index = std::max(line.curveIndex, 0);
    return {curveColour(index), CURVE_DASHES[index / CURVE_COLOUR_COUNT % CURVE_DASH_COUNT]};
}

bool drawable(const FigurePoint& point) {
    return std::isfinite(point.level) && std::isfinite(point.period) && point.period > 0;
}

// The least and greatest of values taken, such as log10 periods or levels.
struct Extent {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    void take(double value) {
        low = std::min(low, value);
        high = std::max(high, value);
    }
    bool any() const { return low <= high; }
};

void takePeriod(Extent& periods, double period) {
    if (std::isfinite(period) && period > 0) {
        periods.take(std::log10(period));
    }
}

// The levels that `points` draw between log10 periods `low` and `high`: their drawn points
// there, and where a segment crosses either end, as it is drawn, straight in log period.
void takeLevels(Extent& levels, const std::vector<FigurePoint>& points, double low, double high) {
    bool havePrevious = false;
    double previousAt = 0;
    double previousLevel = 0;
    for (const FigurePoint& point : points) {
        if (!drawable(point)) {
            havePrevious = false;
            continue;
        }
        const double at = std::log10(point.period);
        const double level = std::clamp(point.level, LOWEST_LEVEL_LIMIT, HIGHEST_LEVEL_LIMIT);
        if (at >= low && at <= high) {
            levels.take(level);
        }
        if (havePrevious) {
            for (const double edge : {low, high}) {
                if ((previousAt - edge) * (at - edge) < 0) {
                    levels.take(previousLevel +
                                (level - previousLevel) * (edge - previousAt) / (at - previousAt));
                }
            }
        }
        havePrevious = true;
        previousAt = at;
        previousLevel = level;
    }
}

void appendSegment(std::string& out, double x1, double y1, double x2, double y2, const char* colour,
                   double width) {
    out += "<line";
    appendAttribute(out, "x1", x1);
    appendAttribute(out, "y1", y1);
    appendAttribute(out, "x2", x2);
    appendAttribute(out, "y2", y2);
    appendAttribute(out, "stroke", colour);
    appendAttribute(out, "stroke-width", width);
    out += "/>\n";
}

enum class Anchor { START, MIDDLE, END };

void appendTextStart(std::string& out, double x, double y, Anchor anchor, double size) {
    out += "<text";
    appendAttribute(out, "x", x);
    appendAttribute(out, "y", y);
    appendAttribute(out, "font-size", size);
    if (anchor == Anchor::MIDDLE) {
        out += " text-anchor=\"middle\"";
    } else if (anchor == Anchor::END) {
        out += " text-anchor=\"end\"";
    }
    out += '>';
}

void appendText(std::string& out, double x, double y, Anchor anchor, double size,
                std::string_view text) {
    appendTextStart(out, x, y, anchor, size);
    appendEscaped(out, text);
    out += "</text>\n";
}

// A decade as a power of ten with its exponent raised, every decade alike ("10" and "−3" raised
// for 0.001): one style along both log axes, whatever their range.
void appendDecadeLabel(std::string& out, double x, double y, int decade) {
    appendTextStart(out, x, y, Anchor::MIDDLE, LABEL_SIZE);
    out += "10<tspan";
    appendAttribute(out, "dy", -EXPONENT_RISE);
    appendAttribute(out, "font-size", EXPONENT_SIZE);
    out += '>';
    out += decade < 0 ? "\u2212" : "";
    out += std::to_string(std::abs(decade));
    out += "</tspan></text>\n";
}

void appendStrokeStyle(std::string& out, const LineStyle& style, double width = LINE_WIDTH,
                       double opacity = 1) {
    out += " fill=\"none\"";
    appendAttribute(out, "stroke", style.colour);
    appendAttribute(out, "stroke-width", width);
    if (opacity < 1) {
        appendAttribute(out, "stroke-opacity", opacity);
    }
    if (*style.dashes != '\0') {
        appendAttribute(out, "stroke-dasharray", style.dashes);
    }
    out += " stroke-linejoin=\"round\"";
}

struct Pixel {
    double x;
    double y;
};

// Cuts the segment from `from` to `to` to the plot area (Liang and Barsky): false when none of
// it lies inside, else the inside part in `from` and `to`. An end already inside is kept
// exactly, so that the pieces of a polyline still meet.
bool clipToPlot(Pixel& from, Pixel& to) {
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    double enter = 0;
    double leave = 1;
    // For each edge: the rate at which the segment moves outward, and its room inside.
    const double outward[] = {-dx, dx, -dy, dy};
    const double room[] = {from.x - PLOT_LEFT, PLOT_RIGHT - from.x, from.y - PLOT_TOP,
                           PLOT_BOTTOM - from.y};
    for (int edge = 0; edge < 4; ++edge) {
        if (outward[edge] == 0) {
            if (room[edge] < 0) {
                return false;
            }
            continue;
        }
        const double crossing = room[edge] / outward[edge];
        if (outward[edge] < 0) {
            enter = std::max(enter, crossing);
        } else {
            leave = std::min(leave, crossing);
        }
    }
    if (enter > leave) {
        return false;
    }
    const Pixel start = from;
    if (enter > 0) {
        from = {start.x + enter * dx, start.y + enter * dy};
    }
    if (leave < 1) {
        to = {start.x + leave * dx, start.y + leave * dy};
    }
    return true;
}

// A drawn point of a line in the figure's pixels; `breaks` where the line breaks before it.
struct LinePixel {
    Pixel at;
    bool breaks;
};

// The line's points in pixels, a break before each run that follows a point that draws nothing.
std::vector<LinePixel> linePixels(const FigureLayout& layout,
                                  const std::vector<FigurePoint>& points) {
    std::vector<LinePixel> pixels;
    pixels.reserve(points.size());
    bool breaks = true;
    for (const FigurePoint& point : points) {
        if (!drawable(point)) {
            breaks = true;
            continue;
        }
        const double level = std::clamp(point.level, -LEVEL_DRAWING_BOUND, LEVEL_DRAWING_BOUND);
        pixels.push_back({{periodX(layout, point.period), levelY(layout, level)}, breaks});
        breaks = false;
    }
    return pixels;
}

// A long line thinned to what a column of `columnWidth` pixels shows: within each column and
// run, its first point, its lowest and its highest in the order they come, and its last, so that
// no peak is lost and the line still passes every column it passed.
std::vector<LinePixel> thinned(const std::vector<LinePixel>& pixels, double columnWidth) {
    std::vector<LinePixel> kept;
    std::size_t start = 0;
    while (start < pixels.size()) {
        const double column = std::floor(pixels[start].at.x / columnWidth);
        std::size_t end = start + 1;
        while (end < pixels.size() && !pixels[end].breaks &&
               std::floor(pixels[end].at.x / columnWidth) == column) {
            ++end;
        }
        std::size_t lowest = start;
        std::size_t highest = start;
        for (std::size_t k = start; k < end; ++k) {
            lowest = pixels[k].at.y > pixels[lowest].at.y ? k : lowest; // y grows downward
            highest = pixels[k].at.y < pixels[highest].at.y ? k : highest;
        }
        // In the order they come, each once.
        const std::size_t order[] = {start, std::min(lowest, highest), std::max(lowest, highest),
                                     end - 1};
        std::size_t previous = end;
        for (const std::size_t k : order) {
            if (k != previous) {
                kept.push_back(pixels[k]);
                previous = k;
            }
        }
        start = end;
    }
    return kept;
}

// The path data of `pixels`, cut to the plot area: one subpath for each run that stays in it.
std::string pathData(const std::vector<LinePixel>& pixels) {
    std::string data;
    bool havePrevious = false;
    Pixel previous{};
    bool penDown = false; // the path's current point is `pen`
    Pixel pen{};
    for (const LinePixel& pixel : pixels) {
        if (pixel.breaks) {
            havePrevious = false;
        }
        const Pixel current = pixel.at;
        if (havePrevious) {
            Pixel from = previous;
            Pixel to = current;
            if (clipToPlot(from, to)) {
                if (!penDown || from.x != pen.x || from.y != pen.y) {
                    data += data.empty() ? "M" : " M";
                    appendNumber(data, from.x);
                    data += ' ';
                    appendNumber(data, from.y);
                }
                data += " L";
                appendNumber(data, to.x);
                data += ' ';
                appendNumber(data, to.y);
                penDown = true;
                pen = to;
            } else {
                penDown = false;
            }
        }
        previous = current;
        havePrevious = true;
    }
    return data;
}

void appendPath(std::string& out, const FigureLayout& layout,
                const std::vector<FigurePoint>& points, const LineStyle& style, double width,
                double opacity, double columnWidth) {
    std::vector<LinePixel> pixels = linePixels(layout, points);
    if (pixels.size() > MOST_PLAIN_POINTS) {
        pixels = thinned(pixels, columnWidth);
    }
    const std::string data = pathData(pixels);
    if (data.empty()) {
        return;
    }
    out += "<path";
    appendAttribute(out, "d", data);
    appendStrokeStyle(out, style, width, opacity);
    out += "/>\n";
}

void appendLinePath(std::string& out, const FigureLayout& layout, const FigureLine& line,
                    double columnWidth) {
    appendPath(out, layout, line.points, lineStyle(line), LINE_WIDTH, 1, columnWidth);
    appendPath(out, layout, line.steps, lineStyle(line), STEP_WIDTH, STEP_OPACITY, columnWidth);
}

// A thin tick up from the plot's bottom at each band edge, one a pixel column at most.
void appendBandTicks(std::string& out, const NoiseFigure& figure, const FigureLayout& layout) {
    std::vector<double> columns;
    for (const PeriodSpan& band : figure.bands) {
        for (const double period : {band.shorter, band.longer}) {
            const double x = periodX(layout, period);
            if (std::isfinite(x) && x >= PLOT_LEFT && x <= PLOT_RIGHT) {
                columns.push_back(std::floor(x) + 0.5); // a pixel column's middle: crisp
            }
        }
    }
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    for (const double x : columns) {
        appendSegment(out, x, PLOT_BOTTOM, x, PLOT_BOTTOM - BAND_TICK, BAND_TICK_COLOUR,
                      FRAME_WIDTH);
    }
}

void appendShade(std::string& out, double left, double right, double opacity) {
    out += "<rect";
    appendAttribute(out, "x", left);
    appendAttribute(out, "y", PLOT_TOP);
    appendAttribute(out, "width", right - left);
    appendAttribute(out, "height", PLOT_BOTTOM - PLOT_TOP);
    appendAttribute(out, "fill", BAND_COLOUR);
    appendAttribute(out, "fill-opacity", opacity);
    out += "/>\n";
}

// The bands' spans across the plot, in pixels: 0 and below, as any edge beyond the axis, reach to
// the plot's edge; a NaN edge or a span of no width shades nothing.
std::vector<std::pair<double, double>> bandSpans(const NoiseFigure& figure,
                                                 const FigureLayout& layout) {
    const auto x = [&layout](double period) {
        return std::clamp(periodX(layout, std::max(period, 0.0)), PLOT_LEFT, PLOT_RIGHT);
    };
    std::vector<std::pair<double, double>> spans;
    for (const PeriodSpan& band : figure.bands) {
        if (std::isnan(band.shorter) || std::isnan(band.longer)) {
            continue;
        }
        const double left = std::min(x(band.shorter), x(band.longer));
        const double right = std::max(x(band.shorter), x(band.longer));
        if (right > left) {
            spans.emplace_back(left, right);
        }
    }
    return spans;
}

// Whether the bands are shaded as one union, their edges ticked along the bottom.
bool mergedShade(const NoiseFigure& figure) {
    return figure.mergedBands || figure.bands.size() > MOST_SEPARATE_BANDS;
}

// A thin line over the plot's height at each edge of the spans inside the plot, one a pixel
// column at most: where two bands meet, or one lies inside another, the boundary shows.
void appendBandEdges(std::string& out, const std::vector<std::pair<double, double>>& spans) {
    std::vector<double> edges;
    for (const auto& [left, right] : spans) {
        for (const double x : {left, right}) {
            if (x > PLOT_LEFT && x < PLOT_RIGHT) {
                edges.push_back(x);
            }
        }
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end(),
                            [](double a, double b) { return std::floor(a) == std::floor(b); }),
                edges.end());
    for (const double x : edges) {
        appendSegment(out, x, PLOT_TOP, x, PLOT_BOTTOM, BAND_EDGE_COLOUR, BAND_EDGE_WIDTH);
    }
}

void appendBands(std::string& out, const NoiseFigure& figure, const FigureLayout& layout) {
    std::vector<std::pair<double, double>> spans = bandSpans(figure, layout);
    if (!mergedShade(figure)) {
        // Each its own shade, so that where several overlap the shade darkens.
        const double opacity = figure.bands.size() == 1 ? ONE_BAND_OPACITY : BAND_OPACITY;
        for (const auto& [left, right] : spans) {
            appendShade(out, left, right, opacity);
        }
        appendBandEdges(out, spans);
        return;
    }
    std::sort(spans.begin(), spans.end());
    std::size_t merged = 0;
    for (std::size_t k = 1; k < spans.size(); ++k) {
        if (spans[k].first < spans[merged].second + 1) {
            spans[merged].second = std::max(spans[merged].second, spans[k].second);
        } else {
            spans[++merged] = spans[k];
        }
    }
    spans.resize(spans.empty() ? 0 : merged + 1);
    for (const auto& [left, right] : spans) {
        appendShade(out, left, right, BAND_OPACITY);
    }
}

void appendCell(std::string& out, double left, double right, double top, double bottom,
                const char* colour) {
    out += "<rect";
    appendAttribute(out, "x", left);
    appendAttribute(out, "y", top);
    appendAttribute(out, "width", right - left);
    appendAttribute(out, "height", bottom - top);
    appendAttribute(out, "fill", colour);
    out += "/>\n";
}

// The index of the density colour of `share`, -1 for none (white).
int densityStep(double share, double most) {
    if (!(share > 0) || !(most > 0)) {
        return -1;
    }
    return std::clamp(static_cast<int>(std::ceil(share / most * DENSITY_STEPS)) - 1, 0,
                      DENSITY_STEPS - 1);
}

// Each column's cells inside the plot, a run of cells of one colour as one rectangle, and all the
// rectangles of a colour in one path, so that a channel-year's density stays a few hundred
// kilobytes; empty cells are the white below.
void appendDensity(std::string& out, const NoiseFigure& figure, const FigureLayout& layout) {
    std::vector<std::string> paths(DENSITY_STEPS);
    for (const DensityColumn& column : figure.density) {
        const double a = periodX(layout, column.shorter);
        const double b = periodX(layout, column.longer);
        const double left = std::clamp(std::min(a, b), PLOT_LEFT, PLOT_RIGHT);
        const double right = std::clamp(std::max(a, b), PLOT_LEFT, PLOT_RIGHT);
        if (!(right > left)) {
            continue;
        }
        std::size_t k = 0;
        while (k < column.shares.size()) {
            const int step = densityStep(column.shares[k], figure.densityMost);
            std::size_t end = k + 1;
            while (end < column.shares.size() &&
                   densityStep(column.shares[end], figure.densityMost) == step) {
                ++end;
            }
            const double lower = column.lowestBin + static_cast<double>(k) - 0.5;
            const double upper = column.lowestBin + static_cast<double>(end) - 0.5;
            const double top = std::clamp(levelY(layout, upper), PLOT_TOP, PLOT_BOTTOM);
            const double bottom = std::clamp(levelY(layout, lower), PLOT_TOP, PLOT_BOTTOM);
            if (step >= 0 && bottom > top) {
                std::string& data = paths[static_cast<std::size_t>(step)];
                data += 'M';
                appendNumber(data, left);
                data += ' ';
                appendNumber(data, top);
                data += 'h';
                appendNumber(data, right - left);
                data += 'v';
                appendNumber(data, bottom - top);
                data += 'h';
                appendNumber(data, left - right);
                data += 'z';
            }
            k = end;
        }
    }
    for (int step = 0; step < DENSITY_STEPS; ++step) {
        if (!paths[static_cast<std::size_t>(step)].empty()) {
            // Crisp edges: neighbouring cells meet without the light seam that smoothing
            // their shared edge would leave.
            out += "<path shape-rendering=\"crispEdges\"";
            appendAttribute(out, "fill", DENSITY_COLOURS[step]);
            appendAttribute(out, "d", paths[static_cast<std::size_t>(step)]);
            out += "/>\n";
        }
    }
}

// The density's colours in a row below the legend, from the least share to `densityMost`,
// labelled in percent at its ends and middle, with what they are.
void appendColourBar(std::string& out, const NoiseFigure& figure, const FigureLayout& layout) {
    if (figure.density.empty()) {
        return;
    }
    const double top = layout.colourBarTop + COLOUR_BAR_GAP;
    const double step = DENSITY_BAR_WIDTH / DENSITY_STEPS;
    for (int k = 0; k < DENSITY_STEPS; ++k) {
        appendCell(out, PLOT_LEFT + k * step, PLOT_LEFT + (k + 1) * step, top,
                   top + COLOUR_BAR_HEIGHT, DENSITY_COLOURS[k]);
    }
    out += "<rect";
    appendAttribute(out, "x", PLOT_LEFT);
    appendAttribute(out, "y", top);
    appendAttribute(out, "width", DENSITY_BAR_WIDTH);
    appendAttribute(out, "height", COLOUR_BAR_HEIGHT);
    out += " fill=\"none\"";
    appendAttribute(out, "stroke", FRAME_COLOUR);
    appendAttribute(out, "stroke-width", FRAME_WIDTH);
    out += "/>\n";
    const double baseline = top + COLOUR_BAR_HEIGHT + LABEL_SIZE + 2;
    const double percent = 100 * figure.densityMost;
    for (int k = 0; k <= 2; ++k) {
        const double value = percent * k / 2;
        char text[32];
        std::snprintf(text, sizeof text, value >= 10 || value == 0 ? "%.0f%%" : "%.1f%%", value);
        appendText(out, PLOT_LEFT + DENSITY_BAR_WIDTH * k / 2, baseline,
                   k == 0 ? Anchor::START : (k == 1 ? Anchor::MIDDLE : Anchor::END), LABEL_SIZE,
                   text);
    }
    appendText(out, PLOT_LEFT + DENSITY_BAR_WIDTH + 12, top + COLOUR_BAR_HEIGHT - 1, Anchor::START,
               LABEL_SIZE, "share of a frequency's windows in each 1-dB cell");
}

// The lowest multiple of the layout's step at or above the lowest level: labels and grid lines
// sit on round numbers even when the range starts at an odd ten.
double firstLabelledLevel(const FigureLayout& layout) {
    return std::ceil(layout.lowestLevel / layout.levelStep) * layout.levelStep;
}

// Whether `log10Value` lies on the axis whose ends are log10 `low` and `high`, both included
// within rounding.
bool onAxis(double log10Value, double low, double high) {
    return log10Value >= low - 1e-9 && log10Value <= high + 1e-9;
}

void appendGrid(std::string& out, const FigureLayout& layout) {
    for (int decade = layout.shortestDecade; decade <= layout.longestDecade; ++decade) {
        // The decades inside the axis, not at its ends, where the frame is.
        if (decade > layout.shortestLog10 + 1e-9 && decade < layout.longestLog10 - 1e-9) {
            const double x = periodX(layout, DECADE_VALUES[decade - SHORTEST_PERIOD_DECADE]);
            appendSegment(out, x, PLOT_TOP, x, PLOT_BOTTOM, GRID_COLOUR, GRID_WIDTH);
        }
    }
    for (double level = firstLabelledLevel(layout); level < layout.highestLevel;
         level += layout.levelStep) {
        if (level > layout.lowestLevel) {
            const double y = levelY(layout, level);
            appendSegment(out, PLOT_LEFT, y, PLOT_RIGHT, y, GRID_COLOUR, GRID_WIDTH);
        }
    }
}

// The ticks of one log axis along the edge at `edgeY`, outward by `direction` (+1 down, -1 up):
// at each multiple 1 to 9 of each decade of periods, or of frequencies (whose periods are their
// reciprocals), within the axis; labelled at the decades, at `labelY`.
void appendLogTicks(std::string& out, const FigureLayout& layout, bool frequencies, double edgeY,
                    double direction, double labelY) {
    const double low = frequencies ? -layout.longestLog10 : layout.shortestLog10;
    const double high = frequencies ? -layout.shortestLog10 : layout.longestLog10;
    for (auto decade = static_cast<int>(std::floor(low)); decade <= std::ceil(high); ++decade) {
        for (int multiple = 1; multiple <= 9; ++multiple) {
            const double log10Value = decade + std::log10(static_cast<double>(multiple));
            if (!onAxis(log10Value, low, high)) {
                continue;
            }
            // A decade's own period or frequency exactly, where the table has it.
            const int table = frequencies ? -decade : decade;
            const double decadePeriod =
                table >= SHORTEST_PERIOD_DECADE && table <= LONGEST_PERIOD_DECADE
                    ? DECADE_VALUES[table - SHORTEST_PERIOD_DECADE]
                    : std::pow(10.0, table);
            const double period = frequencies ? decadePeriod / multiple : decadePeriod * multiple;
            const double x = periodX(layout, period);
            const double tick = multiple == 1 ? MAJOR_TICK : MINOR_TICK;
            appendSegment(out, x, edgeY, x, edgeY + direction * tick, FRAME_COLOUR, FRAME_WIDTH);
            if (multiple == 1) {
                appendDecadeLabel(out, x, labelY, decade);
            }
        }
    }
}

void appendAxes(std::string& out, const FigureLayout& layout) {
    out += "<rect";
    appendAttribute(out, "x", PLOT_LEFT);
    appendAttribute(out, "y", PLOT_TOP);
    appendAttribute(out, "width", PLOT_RIGHT - PLOT_LEFT);
    appendAttribute(out, "height", PLOT_BOTTOM - PLOT_TOP);
    out += " fill=\"none\"";
    appendAttribute(out, "stroke", FRAME_COLOUR);
    appendAttribute(out, "stroke-width", FRAME_WIDTH);
    out += "/>\n";

    // Period along the bottom and frequency along the top, or the other way round; their
    // decades meet at the same places, their minor ticks do not.
    const bool frequencyBelow = layout.frequencyBelow;
    appendLogTicks(out, layout, frequencyBelow, PLOT_BOTTOM, 1, PERIOD_LABEL_BASELINE);
    appendLogTicks(out, layout, !frequencyBelow, PLOT_TOP, -1, FREQUENCY_LABEL_BASELINE);

    for (double level = firstLabelledLevel(layout); level <= layout.highestLevel;
         level += layout.levelStep) {
        const double y = levelY(layout, level);
        appendSegment(out, PLOT_LEFT - MAJOR_TICK, y, PLOT_LEFT, y, FRAME_COLOUR, FRAME_WIDTH);
        appendSegment(out, PLOT_RIGHT, y, PLOT_RIGHT + MAJOR_TICK, y, FRAME_COLOUR, FRAME_WIDTH);
        std::string label;
        appendNumber(label, level, 0);
        appendText(out, LEVEL_LABEL_RIGHT, y + LABEL_SIZE * 0.35, Anchor::END, LABEL_SIZE, label);
    }

    const double middleX = (PLOT_LEFT + PLOT_RIGHT) / 2;
    appendText(out, middleX, PERIOD_TITLE_BASELINE, Anchor::MIDDLE, AXIS_TITLE_SIZE,
               frequencyBelow ? "Frequency (Hz)" : "Period (s)");
    appendText(out, middleX, FREQUENCY_TITLE_BASELINE, Anchor::MIDDLE, AXIS_TITLE_SIZE,
               frequencyBelow ? "Period (s)" : "Frequency (Hz)");
    out += "<text";
    appendAttribute(out, "font-size", AXIS_TITLE_SIZE);
    out += " text-anchor=\"middle\" transform=\"translate(";
    appendNumber(out, LEVEL_TITLE_X);
    out += ' ';
    appendNumber(out, (PLOT_TOP + PLOT_BOTTOM) / 2);
    out += ") rotate(-90)\">dB re 1 (m/s²)²/Hz</text>\n";
}

// The legend's columns in characters: the names as shown, then each of the details' figures,
// each as wide as its widest entry.
std::vector<std::size_t> legendColumns(const NoiseFigure& figure, const FigureLayout& layout) {
    std::vector<std::size_t> columns(1, 0);
    for (const FigureLine& line : figure.lines) {
        if (!inLegend(layout, line)) {
            continue;
        }
        if (columns.size() < line.detail.size() + 1) {
            columns.resize(line.detail.size() + 1, 0);
        }
        for (std::size_t k = 0; k < line.detail.size(); ++k) {
            columns[k + 1] = std::max(columns[k + 1], characterCount(line.detail[k]));
        }
    }
    std::size_t detailRoom = 0;
    for (std::size_t k = 1; k < columns.size(); ++k) {
        detailRoom += columns[k] + LEGEND_COLUMN_GAP;
    }
    const std::size_t nameRoom = LEGEND_ROW_CHARACTERS > detailRoom + LEGEND_LEAST_NAME_CHARACTERS
                                     ? LEGEND_ROW_CHARACTERS - detailRoom
                                     : LEGEND_LEAST_NAME_CHARACTERS;
    for (const FigureLine& line : figure.lines) {
        if (inLegend(layout, line)) {
            columns[0] = std::max(columns[0], std::min(characterCount(line.name), nameRoom));
        }
    }
    return columns;
}

void appendLegend(std::string& out, const NoiseFigure& figure, const FigureLayout& layout) {
    const std::vector<std::size_t> columns = legendColumns(figure, layout);
    std::vector<double> columnLeft(columns.size(), LEGEND_TEXT_LEFT);
    for (std::size_t k = 1; k < columns.size(); ++k) {
        columnLeft[k] =
            columnLeft[k - 1] +
            static_cast<double>(columns[k - 1] + LEGEND_COLUMN_GAP) * LEGEND_CHARACTER_WIDTH;
    }
    int row = 0;
    for (const FigureLine& line : figure.lines) {
        if (!inLegend(layout, line)) {
            continue;
        }
        const double middle = LEGEND_TOP + (row + 0.5) * LEGEND_ROW_HEIGHT;
        ++row;
        out += "<path";
        std::string data = "M";
        appendNumber(data, LEGEND_SWATCH_LEFT);
        data += ' ';
        appendNumber(data, middle);
        data += " h";
        appendNumber(data, LEGEND_SWATCH_LENGTH);
        appendAttribute(out, "d", data);
        appendStrokeStyle(out, lineStyle(line));
        out += "/>\n";

        const double baseline = middle + LEGEND_TEXT_SIZE * 0.35;
        appendTextStart(out, LEGEND_TEXT_LEFT, baseline, Anchor::START, LEGEND_TEXT_SIZE);
        // The whole name in the element's title, and as much of it as its column has room for.
        out += "<title>";
        appendEscaped(out, line.name);
        out += "</title>";
        appendEscaped(out, shortened(line.name, columns[0]));
        // Each figure in its column, the same figure of every line one under the other.
        for (std::size_t k = 0; k < line.detail.size(); ++k) {
            out += "<tspan";
            appendAttribute(out, "x", columnLeft[k + 1]);
            appendAttribute(out, "fill", DETAIL_COLOUR);
            out += '>';
            appendEscaped(out, line.detail[k]);
            out += "</tspan>";
        }
        out += "</text>\n";
    }
}

} // namespace

FigureLayout figureLayout(const NoiseFigure& figure) {
    FigureLayout layout{DEFAULT_SHORTEST_DECADE,
                        DEFAULT_LONGEST_DECADE,
                        DEFAULT_LOWEST_LEVEL,
                        DEFAULT_HIGHEST_LEVEL,
                        10,
                        FIGURE_MIN_HEIGHT,
                        0,
                        0,
                        figure.axes.frequencyBelow};
    // The periods that the axis fits: the bands and the curves, or else every line.
    Extent periods;
    for (const PeriodSpan& band : figure.bands) {
        takePeriod(periods, band.shorter);
        takePeriod(periods, band.longer);
    }
    const auto takeLines = [&](bool everyLine) {
        for (const FigureLine& line : figure.lines) {
            if (everyLine || line.kind == LineKind::CURVE) {
                for (const FigurePoint& point : line.points) {
                    takePeriod(periods, drawable(point) ? point.period : NAN);
                }
            }
        }
    };
    takeLines(false);
    for (const DensityColumn& column : figure.density) {
        takePeriod(periods, column.shorter);
        takePeriod(periods, column.longer);
    }
    if (!periods.any()) {
        takeLines(true);
    }
    if (periods.any()) {
        layout.shortestDecade =
            std::clamp(static_cast<int>(std::floor(periods.low - PERIOD_MARGIN_DECADES)),
                       SHORTEST_PERIOD_DECADE, LONGEST_PERIOD_DECADE - 1);
        layout.longestDecade =
            std::clamp(static_cast<int>(std::ceil(periods.high + PERIOD_MARGIN_DECADES)),
                       layout.shortestDecade + 1, LONGEST_PERIOD_DECADE);
    }
    layout.shortestLog10 = layout.shortestDecade;
    layout.longestLog10 = layout.longestDecade;
    // Chosen axes, exactly as chosen, within the widest axes; the decades are those inside them.
    const FigureAxes& axes = figure.axes;
    if (axes.periods.shorter > 0 && axes.periods.longer > axes.periods.shorter) {
        layout.shortestLog10 =
            std::max(std::log10(axes.periods.shorter), static_cast<double>(SHORTEST_PERIOD_DECADE));
        layout.longestLog10 =
            std::min(std::log10(axes.periods.longer), static_cast<double>(LONGEST_PERIOD_DECADE));
        layout.shortestDecade = static_cast<int>(std::ceil(layout.shortestLog10 - 1e-12));
        layout.longestDecade = static_cast<int>(std::floor(layout.longestLog10 + 1e-12));
    }
    // The levels that the axis fits: what every line draws inside the period axis.
    Extent levels;
    for (const FigureLine& line : figure.lines) {
        takeLevels(levels, line.points, layout.shortestLog10, layout.longestLog10);
        takeLevels(levels, line.steps, layout.shortestLog10, layout.longestLog10);
    }
    // And the density's cells that hold windows, to their edges.
    for (const DensityColumn& column : figure.density) {
        for (std::size_t k = 0; k < column.shares.size(); ++k) {
            if (column.shares[k] > 0) {
                const double bin = column.lowestBin + static_cast<double>(k);
                takeLevels(levels, {{column.shorter, bin - 0.5}, {column.longer, bin + 0.5}},
                           layout.shortestLog10, layout.longestLog10);
            }
        }
    }
    if (levels.any()) {
        layout.lowestLevel =
            std::max(std::floor((levels.low - LEVEL_MARGIN) / 10) * 10, LOWEST_LEVEL_LIMIT);
        layout.highestLevel =
            std::min(std::ceil((levels.high + LEVEL_MARGIN) / 10) * 10, HIGHEST_LEVEL_LIMIT);
    }
    if (axes.upperLevel > axes.lowerLevel) {
        layout.lowestLevel = std::max(axes.lowerLevel, LOWEST_LEVEL_LIMIT);
        layout.highestLevel = std::min(axes.upperLevel, HIGHEST_LEVEL_LIMIT);
    }
    if (layout.highestLevel - layout.lowestLevel > WIDEST_RANGE_BY_TENS) {
        layout.levelStep = 20;
    }
    layout.legendRows = static_cast<int>(
        std::count_if(figure.lines.begin(), figure.lines.end(),
                      [&layout](const FigureLine& line) { return inLegend(layout, line); }));
    const double legendBottom =
        LEGEND_TOP + layout.legendRows * LEGEND_ROW_HEIGHT + LEGEND_BOTTOM_MARGIN;
    layout.height = std::max(FIGURE_MIN_HEIGHT, std::ceil(legendBottom));
    if (!figure.density.empty()) {
        layout.colourBarTop = legendBottom;
        layout.height = std::max(layout.height, std::ceil(legendBottom + COLOUR_BAR_ROOM));
    }
    return layout;
}

bool inLegend(const FigureLayout& layout, const FigureLine& line) {
    if (line.kind != LineKind::OLD_LEVEL) {
        return true;
    }
    const std::vector<LinePixel> pixels = linePixels(layout, line.points);
    double drawn = 0;
    for (std::size_t k = 1; k < pixels.size(); ++k) {
        Pixel from = pixels[k - 1].at;
        Pixel to = pixels[k].at;
        if (!pixels[k].breaks && clipToPlot(from, to)) {
            drawn += std::hypot(to.x - from.x, to.y - from.y);
        }
    }
    return drawn >= 1;
}

double periodX(const FigureLayout& layout, double period) {
    const double share =
        (std::log10(period) - layout.shortestLog10) / (layout.longestLog10 - layout.shortestLog10);
    return layout.frequencyBelow ? PLOT_RIGHT - share * (PLOT_RIGHT - PLOT_LEFT)
                                 : PLOT_LEFT + share * (PLOT_RIGHT - PLOT_LEFT);
}

double levelY(const FigureLayout& layout, double level) {
    return PLOT_BOTTOM - (level - layout.lowestLevel) / (layout.highestLevel - layout.lowestLevel) *
                             (PLOT_BOTTOM - PLOT_TOP);
}

const char* densityColour(double share, double most) {
    const int step = densityStep(share, most);
    return step < 0 ? "#FFFFFF" : DENSITY_COLOURS[step];
}

const char* curveColour(int curveIndex) {
    return CURVE_COLOURS[std::max(curveIndex, 0) % CURVE_COLOUR_COUNT];
}

void writeFigureSvg(const NoiseFigure& figure, std::string& out) {
    const FigureLayout layout = figureLayout(figure);
    appendSvgStart(out, FIGURE_WIDTH, layout.height, figure.title);

    // The bands beneath a density's cells, so that the shade does not wash the cells out; it
    // shows where no window lies.
    if (!figure.bandTicks) {
        appendBands(out, figure, layout);
    }
    appendDensity(out, figure, layout);
    appendGrid(out, layout);
    // The long lines share the budget of thinned points: four a column at most.
    const auto longLines =
        std::count_if(
            figure.lines.begin(), figure.lines.end(),
            [](const FigureLine& line) { return line.points.size() > MOST_PLAIN_POINTS; }) +
        std::count_if(figure.lines.begin(), figure.lines.end(),
                      [](const FigureLine& line) { return line.steps.size() > MOST_PLAIN_POINTS; });
    const double columnWidth = std::max(
        1.0, 4 * (PLOT_RIGHT - PLOT_LEFT) * static_cast<double>(longLines) / MOST_THINNED_POINTS);
    // The dark lines first, the user's curves over them.
    for (const FigureLine& line : figure.lines) {
        if (line.kind != LineKind::CURVE) {
            appendLinePath(out, layout, line, columnWidth);
        }
    }
    for (const FigureLine& line : figure.lines) {
        if (line.kind == LineKind::CURVE) {
            // Over a density, each curve on a thin white halo, so that it shows on the darkest
            // cells as on the lightest.
            if (!figure.density.empty()) {
                appendPath(out, layout, line.points, {"#FFFFFF", ""}, LINE_WIDTH + 2, 1,
                           columnWidth);
            }
            appendLinePath(out, layout, line, columnWidth);
        }
    }
    if (figure.bandTicks || mergedShade(figure)) {
        appendBandTicks(out, figure, layout);
    }
    appendAxes(out, layout);
    out += "<text";
    appendAttribute(out, "x", FIGURE_WIDTH / 2);
    appendAttribute(out, "y", TITLE_BASELINE);
    appendAttribute(out, "font-size", TITLE_SIZE);
    out += " font-weight=\"bold\" text-anchor=\"middle\">";
    appendEscaped(out, figure.title);
    out += "</text>\n";
    appendLegend(out, figure, layout);
    appendColourBar(out, figure, layout);
    out += "</svg>\n";
}

} // namespace nlnm
