// The spectrogram of a station's PSDs over time: time along the bottom, period (or frequency)
// up on a log axis, each cell a window by a frequency coloured by its level on a sequential
// scale, with a colour bar. The cells are a raster, an indexed PNG carried inside the SVG, so
// that a channel-year of windows is a picture of the same size as a week's.
//
// The windows are gathered into at most MOST_SPECTROGRAM_COLUMNS columns of time, a column a
// step of the windows' starts, so that a missing window leaves its column empty: each window its
// own column while there are no more steps than that; beyond, each column holds, for each
// frequency, the median of the windows that start within it.
#pragma once

#include "figure/noise_figure.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace nlnm {

constexpr std::int64_t MOST_SPECTROGRAM_COLUMNS = 8192;

// The windows' levels being gathered into columns, in room that grows with the columns and
// frequencies and not with the windows: only the column being filled keeps its windows' levels,
// so that the median of each is exact for windows that come in time order.
struct SpectrogramGrid {
    std::vector<double> frequencies; // Hz, rising: the rows
    std::int64_t columnCount = 0;
    double firstStart = 0;                // s since 1970-01-01 UTC: the first column's start...
    double lastStart = 0;                 // ...and the last's
    std::vector<float> levels;            // columnCount * rows, column by column; NaN for none
    std::vector<std::uint32_t> counts;    // the windows behind each cell
    std::int64_t openColumn = -1;         // the column whose windows are held in `held`
    std::vector<std::vector<float>> held; // for each row, the open column's levels
};

// A grid for windows that start from `firstStart` to `lastStart` (s) at `slots` regular steps
// (the first and last included), of the rows `frequencies` (any order; sorted here):
// min(slots, MOST_SPECTROGRAM_COLUMNS) columns, at least one, evenly spaced from the first start
// to the last, so that windows at the steps get a column each.
SpectrogramGrid spectrogramGrid(std::int64_t slots, double firstStart, double lastStart,
                                std::vector<double> frequencies);

// The column where a window that starts at `start` (s) falls: the one whose start is nearest,
// held to the grid.
std::int64_t spectrogramColumn(const SpectrogramGrid& grid, double start);

// Takes a window that starts at `start`, its `levels` (dB) at `frequencies`: each level at a
// frequency of the rows, to the bit, goes into its cell; a level that is not finite, or at
// another frequency, is left out.
void addSpectrogramWindow(SpectrogramGrid& grid, double start,
                          const std::vector<double>& frequencies,
                          const std::vector<double>& levels);

// The median of the open column's levels into its cells; after the last window.
void finishSpectrogramGrid(SpectrogramGrid& grid);

// The level of the cell at `column` and `row`, NaN where no window gave one.
double spectrogramLevel(const SpectrogramGrid& grid, std::int64_t column, std::size_t row);

struct SpectrogramFigure {
    std::string title;
    const SpectrogramGrid* grid = nullptr; // finished
    double columnSeconds = 0;              // the time a column stands for (s)
    // The colour scale from `lowLevel` (the darkest) to `highLevel` (the lightest), dB; levels
    // beyond take the end's colour.
    double lowLevel = -200;
    double highLevel = -100;
    std::string scaleTitle; // beside the colour bar: "dB re 1 (m/s²)²/Hz"
    // The period axis, from `periods.shorter` to `periods.longer` (s), exactly; unset (both 0)
    // for the whole decades around the rows' cells.
    PeriodSpan periods{0, 0};
    bool frequencyUp = false; // frequency up the side instead of period
};

// The spectrogram's layout: the plot is narrower than the noise figure's, for the colour bar.
constexpr double SPECTROGRAM_HEIGHT = 440;
constexpr double SPECTROGRAM_PLOT_RIGHT = 680;
constexpr double COLOUR_BAR_LEFT = 704;
constexpr double COLOUR_BAR_WIDTH = 16;
// The colours of the scale, from the lowest level up; the one after them is for a cell of no
// window.
constexpr int SCALE_COLOURS = 250;

// Where time `seconds` (since 1970-01-01 UTC) lies across the plot. Each column spans
// `columnSeconds` from its windows' start: PLOT_LEFT at the first start, SPECTROGRAM_PLOT_RIGHT
// a column after the last.
double spectrogramTimeX(const SpectrogramFigure& figure, double seconds);

// Where `frequency` (Hz) lies up the plot: PLOT_BOTTOM at the axis's shortest period (lowest
// frequency with frequency up), PLOT_TOP at its other end, evenly in log10 between.
double spectrogramFrequencyY(const SpectrogramFigure& figure, double frequency);

// The colour of the scale for `level` (dB) as "#RRGGBB", as the raster shows it.
std::string spectrogramColour(const SpectrogramFigure& figure, double level);

// Appends the whole figure as a self-contained SVG 1.1 document. False, with nothing appended,
// where the grid has no cell.
bool writeSpectrogramSvg(const SpectrogramFigure& figure, std::string& out);

} // namespace nlnm
