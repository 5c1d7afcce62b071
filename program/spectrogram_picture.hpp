// The spectrogram of a run's windowed files, for --plot-spectrogram FILE: the windows read twice,
// once to count them and find their span and frequencies, once to gather their levels into the
// figure's columns, so that a channel-year takes the room of its columns, not of its windows.
#pragma once

#include "program/run_settings.hpp"

#include <iosfwd>

namespace nlnm {

// Draws the spectrogram of the windows of `settings.spectrogramFiles` that the run's selection
// takes, of the first target among them, to `settings.spectrogramPath`, written whole; its
// levels the windows' powers or, with `spectrogramVersusNlnm`, their dB against the NLNM.
// The picture's periods, levels (the colour scale's range) and title as the run's settings
// choose them. The files' faults are said on `errors` where the run read them for nothing
// else (`spectrogramSaysFaults`), as STATUS_USAGE_ERROR; STATUS_REFUSED, with why said, where no
// window is taken or the picture cannot be written; else STATUS_ANSWERED.
int writeSpectrogram(const RunSettings& settings, std::ostream& errors);

} // namespace nlnm
