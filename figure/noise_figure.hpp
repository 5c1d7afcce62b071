// A noise figure as SVG text, drawn from data alone: the caller gives the lines as polylines of
// (period, level) points, the bands and every text; nothing here knows a noise model.
//
// The figure is what seismologists know from PPSD plots and datasheets: acceleration power
// spectral density in dB relative to 1 (m/s^2)^2/Hz upward, period in seconds along a log axis
// growing to the right, frequency in Hz along the top, the NLNM and NHNM as dark lines, the
// user's curves in colour over them, and a legend below the plot.
#pragma once

#include <string>
#include <vector>

namespace nlnm {

// What a line is, which decides how it is drawn.
enum class LineKind {
    MODEL,     // a noise model: dark, under the curves, in the colour and dashes its line gives
    OLD_LEVEL, // the old LNM's constant level: dotted, dark
    CURVE,     // the user's curve number curveIndex: a colour and a dash pattern of its own
};

struct FigurePoint {
    double period; // s
    double level;  // dB relative to 1 (m/s^2)^2/Hz
};

// A line, drawn through its points in the order given. Two consecutive points at the same
// period make a vertical step. A point whose level is not finite, or whose period is not a
// positive finite number, draws nothing and breaks the line there.
struct FigureLine {
    std::string name; // its name in the legend
    // Beside the name in the legend, such as the line's rms figures: each in a column of its
    // own, so that the same figure of every line stands in one column; or none.
    std::vector<std::string> detail;
    LineKind kind = LineKind::CURVE;
    int curveIndex = 0; // for CURVE: 0 for the first curve, 1 for the next...
    std::vector<FigurePoint> points;
    // A step line in the line's own colour and dash, such as its band level over each band of a
    // grid: drawn as `points` are, but thinner and lighter, so that the line stays apart from
    // its steps; not in the legend.
    std::vector<FigurePoint> steps;
    // For MODEL: its colour, "#RRGGBB", and its stroke-dasharray ("9 5"), empty for solid.
    std::string colour;
    std::string dashes;
};

// A band of periods, shaded over the plot's whole height. Either edge may lie beyond the axis,
// 0 and infinity included: the shade then reaches the plot's edge. A NaN edge shades nothing.
struct PeriodSpan {
    double shorter; // s
    double longer;  // s
};

// Axes that the user chose; where none is chosen, the axes fit the data.
struct FigureAxes {
    // The period axis from `shorter` to `longer` (s), exactly, within SHORTEST_PERIOD_DECADE to
    // LONGEST_PERIOD_DECADE; unset (both 0) for the axis the data make.
    PeriodSpan periods{0, 0};
    // The level axis from `lower` to `upper` (dB), exactly, within LOWEST_LEVEL_LIMIT to
    // HIGHEST_LEVEL_LIMIT; unset where they are equal.
    double lowerLevel = 0;
    double upperLevel = 0;
    // Frequency in Hz along the bottom, growing to the right, and period along the top; else
    // period along the bottom, as seismologists most often draw it.
    bool frequencyBelow = false;
};

// One frequency of a probability density: its cells of 1 dB, from `lowestBin` dB up, each with
// the share (0 to 1) of that frequency's windows whose power rounds to it; across the periods
// from `shorter` to `longer` (s), the frequency's own share of the axis.
struct DensityColumn {
    double shorter;
    double longer;
    int lowestBin;
    std::vector<double> shares;
};

struct NoiseFigure {
    std::string title;
    // A probability density under the lines, each cell coloured by its share on a light-to-dark
    // scale (white for none), from 0 to `densityMost`, with a colour bar in percent below the
    // legend; none where empty.
    std::vector<DensityColumn> density;
    double densityMost = 0;
    std::vector<FigureLine> lines; // the legend lists them in this order
    // One band gets a clear shade; several get a light one each, translucent so that where
    // they overlap the shade darkens; each band's edges are thin lines over the plot's height,
    // so that neighbours show their boundary.
    std::vector<PeriodSpan> bands;
    // The bands stand for more bands than there are spans, merged already where they overlapped
    // and cut at their edges: shaded lightly as one union, however few the spans, with their
    // edges as ticks along the bottom of the plot.
    bool mergedBands = false;
    // Bands that tile a grid are not shaded but marked by thin ticks at their edges along the
    // bottom of the plot, one a pixel column at most, so that each line's steps over them show.
    bool bandTicks = false;
    FigureAxes axes;
};

// The figure's layout in user units of the SVG, which are pixels at the natural size. The plot
// area is the same in every figure; the figure grows downward for a longer legend.
constexpr double FIGURE_WIDTH = 800;
constexpr double FIGURE_MIN_HEIGHT = 500;
constexpr double PLOT_LEFT = 72;
constexpr double PLOT_RIGHT = 776;
constexpr double PLOT_TOP = 68;
constexpr double PLOT_BOTTOM = 356;
constexpr double LEGEND_TOP = 404;               // the top of the legend's first row
constexpr double LEGEND_ROW_HEIGHT = 17;         // one row per line
constexpr double LEGEND_SWATCH_LEFT = PLOT_LEFT; // each row: a stretch of the line's stroke...
constexpr double LEGEND_SWATCH_LENGTH = 40;
constexpr double LEGEND_TEXT_LEFT = LEGEND_SWATCH_LEFT + LEGEND_SWATCH_LENGTH + 8; // ...its name
constexpr double LEGEND_BOTTOM_MARGIN = 8;

// The period axis never reaches beyond these, whatever the data.
constexpr int SHORTEST_PERIOD_DECADE = -3; // 1e-3 s
constexpr int LONGEST_PERIOD_DECADE = 7;   // 1e7 s
// Nor the level axis.
constexpr double LOWEST_LEVEL_LIMIT = -300; // dB
constexpr double HIGHEST_LEVEL_LIMIT = 0;   // dB
// The axes' ranges when there are no data to fit.
constexpr int DEFAULT_SHORTEST_DECADE = -1; // 0.1 s
constexpr int DEFAULT_LONGEST_DECADE = 5;   // 100 000 s
constexpr double DEFAULT_LOWEST_LEVEL = -200;
constexpr double DEFAULT_HIGHEST_LEVEL = -50;
// The room the fitted axes leave beyond the data, before they are rounded out to whole decades
// and tens: nothing drawn touches the frame.
constexpr double PERIOD_MARGIN_DECADES = 0.1;
constexpr double LEVEL_MARGIN = 5; // dB
// Levels are labelled every 10 dB up to this range, every 20 dB beyond it.
constexpr double WIDEST_RANGE_BY_TENS = 150;

// The axes and size of one figure.
struct FigureLayout {
    int shortestDecade;  // the whole decades of the period axis: from 10^shortestDecade s...
    int longestDecade;   // ...to 10^longestDecade s, the axis's ends unless it was chosen
    double lowestLevel;  // dB at the bottom of the plot, a multiple of 10 unless chosen
    double highestLevel; // dB at the top, a multiple of 10 unless chosen
    double levelStep;    // dB between labels and grid lines: 10 or 20
    double height;       // of the whole figure
    // log10 of the period axis's ends (s): the decades above, or the chosen periods.
    double shortestLog10;
    double longestLog10;
    bool frequencyBelow;     // as the figure's axes say
    int legendRows = 0;      // the lines in the legend
    double colourBarTop = 0; // the top of a density's colour bar, below the legend; 0 for none
};

// The layout for `figure`. Unless chosen, the period axis fits the bands' positive finite edges
// and the drawn points of the curves (finite level, positive finite period), or where there are
// none, of every line; the level axis fits what the lines draw inside the period axis, their
// steps included; each with its margin, rounded out to whole decades of period and whole tens of
// dB, never beyond the limits above, and the defaults where nothing is drawn. Labels every 20 dB
// when the level range is wider than WIDEST_RANGE_BY_TENS. The height leaves a legend row for
// each line in the legend, and is at least FIGURE_MIN_HEIGHT.
FigureLayout figureLayout(const NoiseFigure& figure);

// Where `period` (s) lies across the figure: PLOT_LEFT at the axis's shortest period, PLOT_RIGHT
// at its longest, evenly in log10 of period between them and beyond them; the other way round
// with frequency below. 0 gives minus infinity (plus infinity with frequency below), infinity
// the other, a negative period or NaN gives NaN.
double periodX(const FigureLayout& layout, double period);

// Where `level` (dB) lies down the figure: PLOT_BOTTOM at the lowest level, PLOT_TOP at the
// highest, linearly between them and beyond them.
double levelY(const FigureLayout& layout, double level);

// The colour of curve `curveIndex` as "#RRGGBB", from seven that are told apart by colour-blind
// readers and dark enough to print on white, vermilion first, starting again after the seventh
// (with the next dash pattern). A negative index counts as 0.
const char* curveColour(int curveIndex);

// Whether `line` has a row in the legend of a figure of `layout`: every line but the old LNM's
// level, which has one only where at least a pixel of it is drawn inside the plot.
bool inLegend(const FigureLayout& layout, const FigureLine& line);

// The colour of a density cell of `share` of the windows, where `most` is the darkest share:
// one of DENSITY_STEPS colours from a light yellow to a dark violet, their lightness falling
// evenly so that the scale reads in grey too.
constexpr int DENSITY_STEPS = 16;
const char* densityColour(double share, double most);
// The colour bar's height: its bar and its labels under it.
constexpr double COLOUR_BAR_HEIGHT = 12;
constexpr double DENSITY_BAR_WIDTH = 320; // from PLOT_LEFT, DENSITY_STEPS colours in a row
constexpr double COLOUR_BAR_GAP = 4;      // from the layout's colourBarTop to the bar
constexpr double COLOUR_BAR_ROOM = 46;    // bar, labels and title below the legend

// The colour of the old LNM's dotted line, "#RRGGBB".
constexpr const char* OLD_LEVEL_COLOUR = "#333333";

// Appends the whole figure to `out` as a self-contained SVG 1.1 document with its XML
// declaration: no script, no external file, a generic font family. Width FIGURE_WIDTH and
// the layout's height, with a viewBox of the same, so that it scales crisply.
void writeFigureSvg(const NoiseFigure& figure, std::string& out);

} // namespace nlnm
