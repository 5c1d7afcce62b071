// The picture of a run, for --plot FILE: the chosen models and the user's curves as lines of dB
// over period, and the bands the run answered shaded, written whole as SVG. The lines and texts
// are made here from the run's tables; figure/ draws them.
#pragma once

#include "answer/band_answer.hpp"
#include "bands/band_entry.hpp"
#include "figure/figure_data.hpp"
#include "figure/noise_figure.hpp"
#include "station/window_statistics.hpp"

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace nlnm {

// A station's probability density for the picture: the first target's cells, each target's
// percentile and mode lines, and a title that says the target, its time span and its windows.
struct DensityLayer {
    std::string title;
    std::vector<DensityColumn> columns;
    double most = 0;               // the largest share of any cell
    std::vector<FigureLine> lines; // CURVE lines, numbered from 0
};

// The layer of `targets` (none drawn where empty): the first target's density, each frequency's
// cells across the periods halfway (in log) to its neighbours', its shares of that frequency's
// hits; and each target's lines of `entries` (percentiles and the mode) from its histogram.
DensityLayer densityLayer(const std::vector<TargetDensity>& targets,
                          const std::vector<PercentileEntry>& entries);

// Where the picture goes, and how writing it went.
struct PictureTarget {
    std::string path;     // FILE of --plot; empty for no picture
    std::ostream* errors; // for "nlnm-rms: FILE: <why>"
    bool failed = false;  // a picture could not be written
    FigureAxes axes{};    // the axes the user chose
    std::string title{};  // the title the user chose; empty for the run's own
    // A station's density under the lines, its lines after the run's curves; empty for none.
    DensityLayer density{};
};

// The bands of a run as the picture needs them, taken as they come in room that does not grow
// with them: how many, the first, the span of their edges for the title, their shades merged,
// and, while they tile a grid in order, each line's band levels as steps thinned to the figure's
// columns. The bands themselves are kept, for a grid in any order, while there are at most
// MOST_KEPT_BANDS.
constexpr std::size_t MOST_KEPT_BANDS = 4096;
struct PictureBands {
    const NoiseTables* tables = nullptr;
    FigureColumns columns{};
    std::size_t count = 0;
    FrequencyBand first{};
    FrequencyBand lowest{};  // the first band of the lowest f1
    FrequencyBand highest{}; // the first band of the highest f2
    bool inPeriods = true;   // every band was given in periods
    std::vector<FrequencyBand> kept;
    BandShades shades{};
    // A grid in order: each band after the first meets the bands before at the same end of
    // their periods (direction +1 at their longer end, -1 at their shorter), to the bit.
    bool inOrder = true;
    int direction = 0;
    PeriodSpan tiled{0, 0};
    std::vector<ThinnedLine> steps; // each model's, then each curve's
};

// For the lines of `tables` (which must outlive it), drawn on `axes`.
PictureBands pictureBands(const NoiseTables& tables, const FigureAxes& axes = {});

// Takes `band`, answered, as the next band of the run.
void addPictureBand(PictureBands& bands, const FrequencyBand& band);

// The figure of `tables` with `bands` shaded: one band clearly, with each line's three rms
// figures beside its legend entry (or that it has no level there), and each curve's dB in
// acceleration against the first model; several lightly, so that overlaps darken; none, the lines
// alone. The old LNM's level is dotted where a band reaches above 10 Hz and the NLNM is chosen.
// A grid's bands tile it: not shaded, but each line's band levels as steps over them.
NoiseFigure noiseFigure(const PictureBands& bands);
NoiseFigure noiseFigure(const NoiseTables& tables, const std::vector<FrequencyBand>& bands);

// A figure as the legend shows it: three significant digits, normalised ("1.31e-8", "1.00e-9"
// for what rounds up to ten, "1.99" without an exponent of 0); 0 and what is not finite as the
// shortest text.
std::string legendFigure(double x);

// The figure that writePicture draws: the figure of `bands`, with the target's density under its
// lines and the density's lines after its curves, on the target's axes, under its title.
NoiseFigure pictureFigure(const PictureTarget& target, const PictureBands& bands);

// A band as the pictures name it: "0.1 to 1 Hz", or "1 to 10 s" for a band given in periods.
std::string bandName(const FrequencyBand& band);

// Writes the figure to the target's file whole, or says why not on its errors and marks it
// failed; nothing without a path.
void writePicture(PictureTarget& target, const PictureBands& bands);
void writePicture(PictureTarget& target, const NoiseTables& tables,
                  const std::vector<FrequencyBand>& bands);

} // namespace nlnm
