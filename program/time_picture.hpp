// The picture of a station's bands over time, for --plot-time FILE: each band's level in dB,
// window by window, against the windows' start times, with the models' levels over the same
// band as horizontal lines, written whole as SVG.
#pragma once

#include "bands/band_entry.hpp"
#include "program/run_settings.hpp"

#include <cstddef>
#include <iosfwd>
#include <vector>

namespace nlnm {

// The bands drawn at most: each is a line of its own colour in the legend.
constexpr std::size_t MOST_TIME_BANDS = 12;

// Reads the run's windows once more, quietly (what is wrong in them is said as their answers are
// written), and writes the picture of `bands` over time to settings.timePicturePath through the
// safe writer: each target's level over each band of the first MOST_TIME_BANDS, in the run's
// --plot-quantity, thinned to a few points a pixel column; broken where windows are missing.
// False, said on `errors`, where the file cannot be written or no window has a level.
bool writeTimePicture(const RunSettings& settings, const std::vector<FrequencyBand>& bands,
                      std::ostream& errors);

} // namespace nlnm
