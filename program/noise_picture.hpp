// The picture of a run, for --plot FILE: the chosen models and the user's curves as lines of dB
// over period, and the bands the run answered shaded, written whole as SVG. The lines and texts
// are made here from the run's tables; figure/ draws them.
#pragma once

#include "answer/band_answer.hpp"
#include "bands/band_entry.hpp"
#include "figure/noise_figure.hpp"

#include <iosfwd>
#include <string>
#include <vector>

namespace nlnm {

// Where the picture goes, and how writing it went.
struct PictureTarget {
    std::string path;     // FILE of --plot; empty for no picture
    std::ostream* errors; // for "nlnm-rms: FILE: <why>"
    bool failed = false;  // a picture could not be written
    FigureAxes axes{};    // the axes the user chose
    std::string title{};  // the title the user chose; empty for the run's own
};

// The figure of `tables` with `bands` shaded: one band clearly, with each line's three rms
// figures beside its legend entry (or that it has no level there), and each curve's dB in
// acceleration against the first model; several lightly, so that overlaps darken; none, the lines
// alone. The old LNM's level is dotted where a band reaches above 10 Hz and the NLNM is chosen.
NoiseFigure noiseFigure(const NoiseTables& tables, const std::vector<FrequencyBand>& bands);

// A figure as the legend shows it: three significant digits, normalised ("1.31e-8", "1.00e-9"
// for what rounds up to ten, "1.99" without an exponent of 0); 0 and what is not finite as the
// shortest text.
std::string legendFigure(double x);

// Writes the figure to the target's file whole, or says why not on its errors and marks it
// failed; nothing without a path.
void writePicture(PictureTarget& target, const NoiseTables& tables,
                  const std::vector<FrequencyBand>& bands);

} // namespace nlnm
