// The program's whole dialogue: explain the input, take bands, report the chosen noise models'
// rms ground motion over each, until an empty answer or the end of the input.
#pragma once

#include "answer/band_report.hpp"
#include "console/text_console.hpp"

#include <functional>

namespace nlnm {

// Told of the session's progress: once at the start with no band, then after each answered band
// with that band, so that a picture of the session can follow it.
using SessionProgress = std::function<void(const FrequencyBand* answered)>;

// Runs a whole session on `console` with the chosen models and curves; returns when the user
// ends it.
void runDialogue(TextConsole& console, const NoiseTables& tables,
                 const SessionProgress& progress = {});

} // namespace nlnm
