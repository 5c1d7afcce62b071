// The look that every picture shares, so that a report's PDF, bands over time and spectrogram
// sit beside the noise picture as one set: type sizes, ticks, the frame, the grid and the
// lines' width, in user units of the SVG (pixels at the natural size).
#pragma once

namespace nlnm {

constexpr double TITLE_BASELINE = 24;
constexpr double TITLE_SIZE = 16;
constexpr double AXIS_TITLE_SIZE = 12;
constexpr double LABEL_SIZE = 11;
constexpr double EXPONENT_SIZE = 8; // a power of ten's raised exponent
constexpr double EXPONENT_RISE = 5;
constexpr double MAJOR_TICK = 6;
constexpr double MINOR_TICK = 3;
constexpr double FRAME_WIDTH = 1;
constexpr const char* FRAME_COLOUR = "#000000";
constexpr double GRID_WIDTH = 0.6;
constexpr const char* GRID_COLOUR = "#D9D9D9";
constexpr const char* LABEL_COLOUR = "#000000";
constexpr double LINE_WIDTH = 2;

} // namespace nlnm
