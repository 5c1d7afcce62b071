// Bands from the command line answered as the dialogue answers them, for a person at a prompt or
// a script that reads the lines: one band, or each band of a grid.
#pragma once

#include "program/run_settings.hpp"

#include <vector>

namespace nlnm {

struct PictureBands;

// Each requested band's notes and lines of each chosen model and curve, as the dialogue writes
// them, the bands of a grid parted by one empty line, on the output; for a band that is refused,
// the refusal as one message. Each answered band is added to `answered`, when given.
int answerRequestedBands(const RunSettings& settings, ProgramStreams streams,
                         PictureBands* answered);

} // namespace nlnm
