/*
 * Gathers the levels of many time windows into a grid of time columns by frequency rows, and draws
 * that grid as an SVG with an embedded raster, axes and a colour bar. A grid is made by
 * spectrogramGrid and filled by addSpectrogramWindow, which holds the raw values of one open
 * column at a time; moving to another column reduces them to medians. finishSpectrogramGrid must
 * follow the last window, or the open column is missing from the picture. writeSpectrogramSvg then
 * only reads the grid. The raster, the ticks and the public position and colour functions share
 * sideAxis, sideY, spectrogramTimeX and scaleIndex, so what a caller computes agrees with what is
 * drawn.
 */
#include "figure/spectrogram_figure.hpp"

#include "figure/figure_look.hpp"
#include "figure/png_image.hpp"
#include "figure/svg_text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace nlnm {

namespace {

constexpr double TIME_LABEL_BASELINE = PLOT_BOTTOM + MAJOR_TICK + 12;
constexpr double TIME_TITLE_BASELINE = PLOT_BOTTOM + 40;
constexpr double SIDE_LABEL_RIGHT = PLOT_LEFT - MAJOR_TICK - 3;
constexpr double SIDE_TITLE_X = 18;
constexpr double SCALE_LABEL_LEFT = COLOUR_BAR_LEFT + COLOUR_BAR_WIDTH + MAJOR_TICK + 3;
constexpr double SCALE_TITLE_X = FIGURE_WIDTH - 10;
// The raster's rows: one a pixel of the plot's height at the natural size.
constexpr int RASTER_ROWS = static_cast<int>(PLOT_BOTTOM - PLOT_TOP);
// A lone frequency's cell spans this much of a decade.
constexpr double LONE_ROW_DECADES = 0.1;
// A limit on span divided by step, so a span of exactly seven steps that starts on a tick shows
// eight.
constexpr int MOST_TIME_TICKS = 7;
constexpr int MOST_SCALE_LABELS = 8;
// The title's characters that fit across the picture in bold at TITLE_SIZE, counted at 0.62 of
// the size each, more than a sans-serif bold's average; a longer title is cut with an ellipsis.
constexpr auto TITLE_CHARACTERS =
    static_cast<std::size_t>((FIGURE_WIDTH - 16) / (0.62 * TITLE_SIZE));

// Viridis's colours at nine even steps, dark blue to yellow: a sequential scale that readers
// with a colour vision deficiency see in order, and that prints in grey in order of lightness.
constexpr PaletteColour SCALE_ANCHORS[] = {
    {0x44, 0x01, 0x54}, {0x47, 0x2D, 0x7B}, {0x3B, 0x52, 0x8B},
    {0x2C, 0x72, 0x8E}, {0x21, 0x90, 0x8C}, {0x27, 0xAD, 0x81},
    {0x5D, 0xC8, 0x63}, {0xAA, 0xDC, 0x32}, {0xFD, 0xE7, 0x25}};
constexpr int ANCHOR_COUNT = sizeof SCALE_ANCHORS / sizeof SCALE_ANCHORS[0];
constexpr PaletteColour NO_WINDOW_COLOUR = {0xFF, 0xFF, 0xFF};
// The palette entry just after the scale's own colours. It must fit in a byte, and the palette in
// 256 entries, so SCALE_COLOURS can be at most 255.
constexpr std::uint8_t NO_WINDOW_INDEX = SCALE_COLOURS;

// Spreads the anchors over SCALE_COLOURS entries by linear mixing, then adds the colour for empty
// cells at NO_WINDOW_INDEX. Halfway between the first two anchors, red 68 and 71 mix to 69.5,
// rounded to 70.
std::vector<PaletteColour> scalePalette() {
    std::vector<PaletteColour> palette;
    for (int index = 0; index < SCALE_COLOURS; ++index) {
        const double at = static_cast<double>(index) / (SCALE_COLOURS - 1) * (ANCHOR_COUNT - 1);
        // The last index gives 8, which has no anchor after it; held to 7, its share is 1 and the
        // last anchor comes out exactly.
        const int below = std::min(static_cast<int>(at), ANCHOR_COUNT - 2);
        const double share = at - below;
        const PaletteColour& a = SCALE_ANCHORS[below];
        const PaletteColour& b = SCALE_ANCHORS[below + 1];
        const auto mix = [share](std::uint8_t from, std::uint8_t to) {
            return static_cast<std::uint8_t>(std::lround(from + share * (to - from)));
        };
        palette.push_back({mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue)});
    }
    palette.push_back(NO_WINDOW_COLOUR);
    return palette;
}

// Divides the range from lowLevel to highLevel into SCALE_COLOURS equal bands; levels outside it
// take the end colours. It relies on highLevel being above lowLevel, which writeSpectrogramSvg
// checks before drawing.
std::uint8_t scaleIndex(const SpectrogramFigure& figure, double level) {
    // An empty cell holds NaN, which must be caught before the conversion to an integer.
    if (!std::isfinite(level)) {
        return NO_WINDOW_INDEX;
    }
    const double share = (level - figure.lowLevel) / (figure.highLevel - figure.lowLevel);
    const double index = std::floor(share * SCALE_COLOURS);
    // A level equal to highLevel gives SCALE_COLOURS itself, which is the empty cell's index; the
    // clamp puts it in the top band.
    return static_cast<std::uint8_t>(std::clamp(index, 0.0, SCALE_COLOURS - 1.0));
}

// Reorders the values it is given, and needs at least one.
float median(std::vector<float>& values) {
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle),
                     values.end());
    const float upper = values[middle];
    if (values.size() % 2 == 1) {
        return upper;
    }
    // After nth_element nothing before the middle is greater than it, so the largest value there
    // is the lower of the two middle ones: 4, 1, 3, 2 gives upper 3, lower 2 and median 2.5.
    const float lower =
        *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
    return lower + (upper - lower) / 2;
}

// Reduces the open column's held values to a median and a count per row, and empties the lists for
// the next column. With no column open it does nothing, so a repeated call is harmless.
void flushOpenColumn(SpectrogramGrid& grid) {
    if (grid.openColumn < 0) {
        return;
    }
    const std::size_t rows = grid.frequencies.size();
    const auto first = static_cast<std::size_t>(grid.openColumn) * rows;
    for (std::size_t row = 0; row < rows; ++row) {
        std::vector<float>& held = grid.held[row];
        // A row without values keeps its NaN and its count of 0; median could not take an empty
        // list.
        if (!held.empty()) {
            grid.levels[first + row] = median(held);
            grid.counts[first + row] = static_cast<std::uint32_t>(held.size());
            held.clear();
        }
    }
    grid.openColumn = -1;
}

// The side axis: log10 of period, or of frequency with frequency up, rising upward.
double sideValue(const SpectrogramFigure& figure, double frequency) {
    // The log10 of a period is minus that of its frequency: 0.01 Hz sits at -2 with frequency up,
    // and at 2, for 100 s, otherwise.
    return figure.frequencyUp ? std::log10(frequency) : -std::log10(frequency);
}

// The side axis from bottom to top: cell k lies between edges k and k + 1 and shows the grid's row
// rows[k].
struct SideAxis {
    std::vector<double> values;    // each row's side value, rising
    std::vector<std::size_t> rows; // the grid's row of each
    std::vector<double> edges;     // values.size() + 1 cell edges, rising
    // The ends of the axis as drawn, which may cut into the cells or reach beyond them.
    double low;
    double high;
};

SideAxis sideAxis(const SpectrogramFigure& figure) {
    SideAxis axis;
    const std::vector<double>& frequencies = figure.grid->frequencies;
    for (std::size_t row = 0; row < frequencies.size(); ++row) {
        // The grid's frequencies rise, so a period axis takes them backwards to have its values
        // rise too: three rows are read as 2, 1, 0.
        axis.rows.push_back(figure.frequencyUp ? row : frequencies.size() - 1 - row);
    }
    for (const std::size_t row : axis.rows) {
        axis.values.push_back(sideValue(figure, frequencies[row]));
    }
    const std::size_t count = axis.values.size();
    // A single row has no neighbour to take a spacing from.
    if (count == 1) {
        axis.edges = {axis.values[0] - LONE_ROW_DECADES / 2, axis.values[0] + LONE_ROW_DECADES / 2};
    } else {
        // Inner edges lie midway between neighbours, and the outer cells reach as far outward as
        // half the gap beside them: values 0, 1, 3 give edges -0.5, 0.5, 2, 4.
        axis.edges.push_back(axis.values[0] - (axis.values[1] - axis.values[0]) / 2);
        for (std::size_t k = 1; k < count; ++k) {
            axis.edges.push_back((axis.values[k - 1] + axis.values[k]) / 2);
        }
        axis.edges.push_back(axis.values[count - 1] +
                             (axis.values[count - 1] - axis.values[count - 2]) / 2);
    }
    const PeriodSpan chosen = figure.periods;
    // A span that is unset or the wrong way round falls through to whole decades around the cells.
    if (chosen.shorter > 0 && chosen.longer > chosen.shorter) {
        const double a = std::log10(chosen.shorter);
        const double b = std::log10(chosen.longer);
        // Changing from period to frequency flips the sign and so swaps the ends: 0.1 to 100 s is
        // -1 to 2 as periods, and -2 to 1 as frequencies.
        axis.low = figure.frequencyUp ? -b : a;
        axis.high = figure.frequencyUp ? -a : b;
    } else {
        axis.low = std::floor(axis.edges.front());
        axis.high = std::ceil(axis.edges.back());
        // Keeps the axis from having no height, which sideY would divide by.
        if (axis.high <= axis.low) {
            axis.high = axis.low + 1;
        }
    }
    return axis;
}

// SVG's y grows downward, so low lands on PLOT_BOTTOM and high on PLOT_TOP. Values beyond the axis
// are not clamped.
double sideY(const SideAxis& axis, double value) {
    return PLOT_BOTTOM - (value - axis.low) / (axis.high - axis.low) * (PLOT_BOTTOM - PLOT_TOP);
}

// The raster: a pixel row a pixel of the plot's height, each the colour of the cell whose
// frequency lies nearest in log10 there; a grid column as many pixel columns as make the raster
// at least as wide as the plot, so that a renderer's smoothing as it scales the raster blurs no
// more than a pixel at each cell's edge.
IndexedImage cellRaster(const SpectrogramFigure& figure, const SideAxis& axis) {
    const SpectrogramGrid& grid = *figure.grid;
    // Rounded up, so at least 1: a plot 600 wide with 250 columns would repeat each 3 times, for a
    // raster 750 wide.
    const auto repeats = static_cast<std::int64_t>(
        std::ceil((SPECTROGRAM_PLOT_RIGHT - PLOT_LEFT) / static_cast<double>(grid.columnCount)));
    IndexedImage image;
    image.width = static_cast<int>(grid.columnCount * repeats);
    image.height = RASTER_ROWS;
    image.palette = scalePalette();
    // Pixels start as empty, so rows skipped below keep that colour.
    image.pixels.assign(static_cast<std::size_t>(image.width) * RASTER_ROWS, NO_WINDOW_INDEX);
    for (int pixelRow = 0; pixelRow < RASTER_ROWS; ++pixelRow) {
        // The axis value at the middle of this pixel row, counted from the top, where the value is
        // highest.
        const double value =
            axis.low + (RASTER_ROWS - pixelRow - 0.5) / RASTER_ROWS * (axis.high - axis.low);
        // A chosen period span can reach past the data. Leaving out the last edge itself also
        // keeps the search below inside the edges.
        if (value < axis.edges.front() || value >= axis.edges.back()) {
            continue;
        }
        // The first edge above the value closes its cell, so the cell's index is one less: with
        // edges -0.5, 0.5, 2, 4, the value 1 finds edge 2 and gives cell 1.
        const auto cell = static_cast<std::size_t>(
            std::upper_bound(axis.edges.begin(), axis.edges.end(), value) - axis.edges.begin() - 1);
        const std::size_t row = axis.rows[cell];
        std::uint8_t* pixels =
            image.pixels.data() + static_cast<std::size_t>(pixelRow * image.width);
        for (std::int64_t column = 0; column < grid.columnCount; ++column) {
            std::fill_n(pixels + column * repeats, repeats,
                        scaleIndex(figure, spectrogramLevel(grid, column, row)));
        }
    }
    return image;
}

void appendSegment(std::string& out, double x1, double y1, double x2, double y2) {
    out += "<line";
    appendAttribute(out, "x1", x1);
    appendAttribute(out, "y1", y1);
    appendAttribute(out, "x2", x2);
    appendAttribute(out, "y2", y2);
    out += " stroke=\"";
    out += FRAME_COLOUR;
    out += '"';
    appendAttribute(out, "stroke-width", FRAME_WIDTH);
    out += "/>\n";
}

// Leaves the element open for the caller to fill and close. The output must end with the '>'
// written here, since writeSpectrogramSvg inserts an attribute just before it.
void appendTextStart(std::string& out, double x, double y, const char* anchor, double size) {
    out += "<text";
    appendAttribute(out, "x", x);
    appendAttribute(out, "y", y);
    appendAttribute(out, "font-size", size);
    out += " text-anchor=\"";
    out += anchor;
    out += "\">";
}

void appendText(std::string& out, double x, double y, const char* anchor, double size,
                const std::string& text) {
    appendTextStart(out, x, y, anchor, size);
    appendEscaped(out, text);
    out += "</text>\n";
}

void appendUprightText(std::string& out, double x, double y, const std::string& text) {
    out += "<text";
    appendAttribute(out, "font-size", AXIS_TITLE_SIZE);
    // The shift comes before the turn, so the text turns about its own middle at (x, y) and reads
    // upward.
    out += " text-anchor=\"middle\" transform=\"translate(";
    appendNumber(out, x);
    out += ' ';
    appendNumber(out, y);
    out += ") rotate(-90)\">";
    appendEscaped(out, text);
    out += "</text>\n";
}

void appendImage(std::string& out, double x, double y, double width, double height,
                 const std::string& png) {
    out += "<image";
    appendAttribute(out, "x", x);
    appendAttribute(out, "y", y);
    appendAttribute(out, "width", width);
    appendAttribute(out, "height", height);
    // Without preserveAspectRatio set to none the raster would keep its own proportions and not
    // fill the box, the colour bar's single pixel column above all.
    out += " preserveAspectRatio=\"none\" image-rendering=\"optimizeSpeed\" "
           "xlink:href=\"data:image/png;base64,";
    appendBase64(out, png);
    out += "\"/>\n";
}

// The side axis's ticks at each multiple 1 to 9 of each decade, labelled at the decades as
// powers of ten.
void appendSideAxis(std::string& out, const SpectrogramFigure& figure, const SideAxis& axis) {
    // Starts and ends on whole decades around the axis, so that a part of a decade at either end
    // gets its ticks too; those outside are skipped below.
    for (auto decade = static_cast<int>(std::floor(axis.low)); decade <= std::ceil(axis.high);
         ++decade) {
        for (int multiple = 1; multiple <= 9; ++multiple) {
            const double value = decade + std::log10(static_cast<double>(multiple));
            // The small allowance keeps a tick that rounding has put just past an end of the axis.
            if (value < axis.low - 1e-9 || value > axis.high + 1e-9) {
                continue;
            }
            const double y = sideY(axis, value);
            const double tick = multiple == 1 ? MAJOR_TICK : MINOR_TICK;
            appendSegment(out, PLOT_LEFT - tick, y, PLOT_LEFT, y);
            if (multiple != 1) {
                continue;
            }
            // SVG places text by its baseline, so it is lowered by about a third of its size to
            // centre the digits on the tick.
            appendTextStart(out, SIDE_LABEL_RIGHT, y + LABEL_SIZE * 0.35, "end", LABEL_SIZE);
            out += "10<tspan";
            appendAttribute(out, "dy", -EXPONENT_RISE);
            appendAttribute(out, "font-size", EXPONENT_SIZE);
            out += '>';
            // A true minus sign in place of a hyphen, hence the absolute value after it.
            out += decade < 0 ? "\u2212" : "";
            out += std::to_string(std::abs(decade));
            out += "</tspan></text>\n";
        }
    }
    appendUprightText(out, SIDE_TITLE_X, (PLOT_TOP + PLOT_BOTTOM) / 2,
                      figure.frequencyUp ? "Frequency (Hz)" : "Period (s)");
}

struct CivilDate {
    long long year;
    int month; // 1 to 12
    int day;   // 1 to 31
};

// The proleptic Gregorian date of a day counted from 1970-01-01.
CivilDate civilDate(long long days) {
    // Counts from 1 March of year 0 instead, so that a leap day is the last day of its year. Day 0
    // becomes 719468: era 4, year 369 of it, day 306 of that year, which is 1 January 1970.
    days += 719468;
    // Division truncates toward zero; the adjustment makes it round down for days before the first
    // era.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long ofEra = days - era * 146097;
    // Takes out the leap days passed so far before dividing by 365, or late days of an era would
    // count into the next year.
    const long long yearOfEra = (ofEra - ofEra / 1460 + ofEra / 36524 - ofEra / 146096) / 365;
    const long long ofYear = ofEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months from March on repeat in runs of five that make 153 days, so this gives 0 for March up
    // to 11 for February.
    const long long shifted = (5 * ofYear + 2) / 153;
    const auto day = static_cast<int>(ofYear - (153 * shifted + 2) / 5 + 1);
    const auto month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// The day counted from 1970-01-01 of a proleptic Gregorian date.
long long dayNumber(long long year, int month, int day) {
    // The inverse of civilDate, with the same year from March: January and February belong to the
    // year before. 2000-03-01 starts era 5 and gives 730485 - 719468 = 11017.
    year -= month <= 2 ? 1 : 0;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    const long long ofYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const long long ofEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + ofYear;
    return era * 146097 + ofEra - 719468;
}

std::string twoDigits(long long value) {
    char text[24];
    // Wide enough for the longest long long with its sign and the closing zero.
    std::snprintf(text, sizeof text, "%02lld", value);
    return text;
}

std::string dateText(const CivilDate& date, bool withDay) {
    std::string text = std::to_string(date.year) + "-" + twoDigits(date.month);
    return withDay ? text + "-" + twoDigits(date.day) : text;
}

// The time axis's ticks, at a step that suits the span: minutes or hours (labelled by the time
// of day, and by the date at midnight), days (by the date), or months (by the year and month).
void appendTimeAxis(std::string& out, const SpectrogramFigure& figure) {
    const double left = figure.grid->firstStart;
    // lastStart is where the last window begins, so the axis runs on by columnSeconds to hold its
    // whole width.
    const double right = figure.grid->lastStart + figure.columnSeconds;
    const double span = right - left;
    constexpr double MINUTE = 60;
    constexpr double HOUR = 3600;
    constexpr double DAY = 86400;
    const double steps[] = {10 * MINUTE, 15 * MINUTE, 30 * MINUTE, HOUR,    2 * HOUR, 3 * HOUR,
                            6 * HOUR,    12 * HOUR,   DAY,         2 * DAY, 7 * DAY,  14 * DAY};
    // Stays 0 when the span is too long even for 14-day steps, which is over 98 days; the ticks
    // then go by months.
    double step = 0;
    for (const double candidate : steps) {
        // The steps rise, so the first that fits is the finest: a span of 24 hours gives 8 steps
        // of 3 hours, too many, and takes 6 hours.
        if (span / candidate <= MOST_TIME_TICKS) {
            step = candidate;
            break;
        }
    }
    const auto tick = [&](double seconds, const std::string& label) {
        const double x = spectrogramTimeX(figure, seconds);
        appendSegment(out, x, PLOT_BOTTOM, x, PLOT_BOTTOM + MAJOR_TICK);
        appendText(out, x, TIME_LABEL_BASELINE, "middle", LABEL_SIZE, label);
    };
    if (step > 0) {
        // Ticks are multiples of the step counted from 1970-01-01, not from the data's start, so
        // that they fall on round times of day.
        for (double seconds = std::ceil(left / step) * step; seconds <= right; seconds += step) {
            // Rounded down, so that times before 1970 work too: -3600 is day -1 with 82800 seconds
            // gone, labelled 23:00.
            const auto day = static_cast<long long>(std::floor(seconds / DAY));
            const double ofDay = seconds - static_cast<double>(day) * DAY;
            const auto minutes = static_cast<long long>(std::lround(ofDay / 60));
            tick(seconds, step < DAY && minutes != 0
                              ? twoDigits(minutes / 60) + ":" + twoDigits(minutes % 60)
                              : dateText(civilDate(day), true));
        }
    } else {
        // Months, or years: the shortest of these steps that keeps the ticks apart, so that the
        // years labelled are multiples of their step.
        const double month = 30.44 * DAY;
        long long months = 1;
        for (const long long candidate : {1, 2, 3, 6, 12, 24, 60, 120, 240, 600, 1200}) {
            months = candidate;
            // A span of 400 days is about 13.1 months, too many for ticks a month apart, and takes
            // steps of 2.
            if (span / (static_cast<double>(candidate) * month) <= MOST_TIME_TICKS) {
                break;
            }
        }
        // Only for spans too long for the largest step listed.
        while (span / (static_cast<double>(months) * month) > MOST_TIME_TICKS) {
            months *= 10;
        }
        const CivilDate first = civilDate(static_cast<long long>(std::floor(left / DAY)));
        long long index = first.year * 12 + (first.month - 1);
        // Rounds the count of months since year 0 up to a multiple of the step: May 2021 is 24256,
        // and a step of 3 moves it to 24258, July 2021.
        index = (index + months - 1) / months * months;
        for (;; index += months) {
            const long long year = index / 12;
            const auto ofYear = static_cast<int>(index % 12) + 1;
            const double seconds = static_cast<double>(dayNumber(year, ofYear, 1)) * DAY;
            if (seconds > right) {
                break;
            }
            // When the data begins partway through a month, that month's first day lies left of
            // the plot and is passed over.
            if (seconds >= left) {
                tick(seconds, dateText({year, ofYear, 1}, false));
            }
        }
    }
    appendText(out, (PLOT_LEFT + SPECTROGRAM_PLOT_RIGHT) / 2, TIME_TITLE_BASELINE, "middle",
               AXIS_TITLE_SIZE, "Time (UTC)");
}

// The colour bar beside the plot, with its levels labelled at a round step.
void appendColourBar(std::string& out, const SpectrogramFigure& figure) {
    IndexedImage bar;
    bar.width = 1;
    bar.height = SCALE_COLOURS;
    bar.palette = scalePalette();
    // Raster rows go from the top, so the highest colour comes first. The palette's last entry,
    // for empty cells, is not shown.
    for (int index = SCALE_COLOURS - 1; index >= 0; --index) {
        bar.pixels.push_back(static_cast<std::uint8_t>(index));
    }
    std::string png;
    appendPng(png, bar);
    appendImage(out, COLOUR_BAR_LEFT, PLOT_TOP, COLOUR_BAR_WIDTH, PLOT_BOTTOM - PLOT_TOP, png);
    out += "<rect";
    appendAttribute(out, "x", COLOUR_BAR_LEFT);
    appendAttribute(out, "y", PLOT_TOP);
    appendAttribute(out, "width", COLOUR_BAR_WIDTH);
    appendAttribute(out, "height", PLOT_BOTTOM - PLOT_TOP);
    out += " fill=\"none\" stroke=\"#000000\" stroke-width=\"1\"/>\n";
    const double range = figure.highLevel - figure.lowLevel;
    double step = 1;
    // Takes the finest step that fits: a range of 100 gives 10 labels at 10, too many, and 5 at
    // 20. Beyond 800 the step stays at 100.
    for (const double candidate : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0}) {
        step = candidate;
        if (range / candidate <= MOST_SCALE_LABELS) {
            break;
        }
    }
    const double right = COLOUR_BAR_LEFT + COLOUR_BAR_WIDTH;
    // Begins at the first multiple of the step inside the range: from -185 with a step of 20, that
    // is -180.
    for (double level = std::ceil(figure.lowLevel / step) * step; level <= figure.highLevel;
         level += step) {
        const double y = PLOT_BOTTOM - (level - figure.lowLevel) / range * (PLOT_BOTTOM - PLOT_TOP);
        appendSegment(out, right, y, right + MAJOR_TICK, y);
        std::string label;
        appendNumber(label, level, 0);
        appendText(out, SCALE_LABEL_LEFT, y + LABEL_SIZE * 0.35, "start", LABEL_SIZE, label);
    }
    appendUprightText(out, SCALE_TITLE_X, (PLOT_TOP + PLOT_BOTTOM) / 2, figure.scaleTitle);
}

// `text` cut to at most `room` characters of UTF-8, the last an ellipsis where it is cut.
std::string shortenedTitle(const std::string& text, std::size_t room) {
    // Needs room for at least one character, since room - 1 would wrap round at zero.
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so they are not counted, and the
        // cut below falls on a character's first byte.
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) {
            continue;
        }
        if (characters == room - 1) {
            // A character starts here: does the rest fit in the last place?
            std::size_t rest = 0;
            for (std::size_t k = at; k < text.size(); ++k) {
                rest += (static_cast<unsigned char>(text[k]) & 0xC0) != 0x80 ? 1 : 0;
            }
            // With room for 5, "abcde" has one character left here and stays whole, while "abcdef"
            // becomes "abcd" and the ellipsis.
            return rest <= 1 ? text : text.substr(0, at) + "\u2026";
        }
        ++characters;
    }
    return text;
}

} // namespace

SpectrogramGrid spectrogramGrid(std::int64_t slots, double firstStart, double lastStart,
                                std::vector<double> frequencies) {
    SpectrogramGrid grid;
    // Rising, distinct frequencies are what the binary search in addSpectrogramWindow and the
    // edges in sideAxis rely on; a duplicate would make two rows at the same height.
    std::sort(frequencies.begin(), frequencies.end());
    frequencies.erase(std::unique(frequencies.begin(), frequencies.end()), frequencies.end());
    grid.frequencies = std::move(frequencies);
    // At least one column even for no slots, and a cap on the width; beyond the cap, windows share
    // columns.
    grid.columnCount = std::clamp<std::int64_t>(slots, 1, MOST_SPECTROGRAM_COLUMNS);
    grid.firstStart = firstStart;
    grid.lastStart = std::max(lastStart, firstStart);
    const auto cells = static_cast<std::size_t>(grid.columnCount) * grid.frequencies.size();
    // NaN marks a cell that has had no window, and is drawn in the empty colour.
    grid.levels.assign(cells, std::numeric_limits<float>::quiet_NaN());
    grid.counts.assign(cells, 0);
    grid.held.resize(grid.frequencies.size());
    return grid;
}

// Sets the first start on column 0 and the last on the last column, and rounds to the nearest
// between: with starts from 0 to 900 and 4 columns, 400 gives 1.33 and so column 1.
std::int64_t spectrogramColumn(const SpectrogramGrid& grid, double start) {
    // One column, or starts that are all the same, would leave nothing to divide by.
    if (grid.columnCount <= 1 || !(grid.lastStart > grid.firstStart)) {
        return 0;
    }
    const double at = (start - grid.firstStart) / (grid.lastStart - grid.firstStart) *
                      static_cast<double>(grid.columnCount - 1);
    return static_cast<std::int64_t>(
        std::clamp(std::round(at), 0.0, static_cast<double>(grid.columnCount - 1)));
}

// Adds one window's levels to the lists of its column. Windows in time order open each column
// once, so the median is exact and only one column's values are held in memory.
void addSpectrogramWindow(SpectrogramGrid& grid, double start,
                          const std::vector<double>& frequencies,
                          const std::vector<double>& levels) {
    const std::int64_t column = spectrogramColumn(grid, start);
    const std::size_t rows = grid.frequencies.size();
    if (column != grid.openColumn) {
        flushOpenColumn(grid);
        grid.openColumn = column;
        // A column filled before, by windows out of time order: its medians stand for the
        // windows they were made of, as many times over.
        const auto first = static_cast<std::size_t>(column) * rows;
        for (std::size_t row = 0; row < rows; ++row) {
            // A row with a count of 0 gets an empty list, so its NaN does not enter the lists.
            grid.held[row].assign(grid.counts[first + row], grid.levels[first + row]);
        }
    }
    const std::size_t count = std::min(frequencies.size(), levels.size());
    for (std::size_t k = 0; k < count; ++k) {
        const auto found =
            std::lower_bound(grid.frequencies.begin(), grid.frequencies.end(), frequencies[k]);
        // The match is exact, so frequencies must be the very doubles given to spectrogramGrid;
        // others are dropped, as are levels that are not finite.
        if (found != grid.frequencies.end() && *found == frequencies[k] &&
            std::isfinite(levels[k])) {
            grid.held[static_cast<std::size_t>(found - grid.frequencies.begin())].push_back(
                static_cast<float>(levels[k]));
        }
    }
}

// A window may still be added afterwards; its column is then reopened from its medians, and this
// must be called again.
void finishSpectrogramGrid(SpectrogramGrid& grid) {
    flushOpenColumn(grid);
}

// A column's rows lie together, in order of rising frequency. The result is NaN for a cell without
// a level, and the indices are not checked.
double spectrogramLevel(const SpectrogramGrid& grid, std::int64_t column, std::size_t row) {
    return grid.levels[static_cast<std::size_t>(column) * grid.frequencies.size() + row];
}

// Not clamped: a time outside the grid gives an x outside the plot.
double spectrogramTimeX(const SpectrogramFigure& figure, double seconds) {
    const double left = figure.grid->firstStart;
    const double right = figure.grid->lastStart + figure.columnSeconds;
    return PLOT_LEFT + (seconds - left) / (right - left) * (SPECTROGRAM_PLOT_RIGHT - PLOT_LEFT);
}

// Works out the whole axis anew at each call, so that the place matches the drawn cells. The
// frequency must be above zero for its logarithm.
double spectrogramFrequencyY(const SpectrogramFigure& figure, double frequency) {
    return sideY(sideAxis(figure), sideValue(figure, frequency));
}

// Gives the colour that the raster has for this level, white for one that is not finite.
std::string spectrogramColour(const SpectrogramFigure& figure, double level) {
    const PaletteColour colour = scalePalette()[scaleIndex(figure, level)];
    // Holds '#', six digits and the closing zero.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.red, colour.green, colour.blue);
    return text;
}

bool writeSpectrogramSvg(const SpectrogramFigure& figure, std::string& out) {
    // Written as negated comparisons so that NaN is refused as well. These checks keep the
    // divisions by the time span and the level range from being by zero.
    if (figure.grid == nullptr || figure.grid->frequencies.empty() ||
        figure.grid->columnCount <= 0 || !(figure.columnSeconds > 0) ||
        !(figure.highLevel > figure.lowLevel)) {
        return false;
    }
    const SideAxis axis = sideAxis(figure);
    // The raster is made before anything is written, so that a refusal leaves out unchanged.
    std::string cells;
    if (!appendPng(cells, cellRaster(figure, axis))) {
        return false;
    }
    appendSvgStart(out, FIGURE_WIDTH, SPECTROGRAM_HEIGHT, figure.title, true);
    // SVG paints in order, so the cells come first and the frame and ticks lie over them.
    appendImage(out, PLOT_LEFT, PLOT_TOP, SPECTROGRAM_PLOT_RIGHT - PLOT_LEFT,
                PLOT_BOTTOM - PLOT_TOP, cells);
    out += "<rect";
    appendAttribute(out, "x", PLOT_LEFT);
    appendAttribute(out, "y", PLOT_TOP);
    appendAttribute(out, "width", SPECTROGRAM_PLOT_RIGHT - PLOT_LEFT);
    appendAttribute(out, "height", PLOT_BOTTOM - PLOT_TOP);
    out += " fill=\"none\" stroke=\"#000000\" stroke-width=\"1\"/>\n";
    appendSideAxis(out, figure, axis);
    appendTimeAxis(out, figure);
    appendColourBar(out, figure);
    appendTextStart(out, FIGURE_WIDTH / 2, TITLE_BASELINE, "middle", TITLE_SIZE);
    // Goes in before the '>' that appendTextStart has just written, so nothing may be appended
    // between the two calls.
    out.insert(out.size() - 1, " font-weight=\"bold\"");
    // Only the visible title is cut; appendSvgStart was given the whole one.
    appendEscaped(out, shortenedTitle(figure.title, TITLE_CHARACTERS));
    out += "</text>\n</svg>\n";
    return true;
}

} // namespace nlnm
