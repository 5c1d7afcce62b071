// The program's whole dialogue: explain the input, take bands, report the chosen noise models'
// rms ground motion over each, until an empty answer or the end of the input.
#pragma once

#include "console/text_console.hpp"
#include "dialogue/band_report.hpp"

// Runs a whole session on `console` with the chosen models and curves; returns when the user
// ends it.
void runDialogue(TextConsole& console, const NoiseTables& tables);
