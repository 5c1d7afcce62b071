// The program's whole dialogue: explain the input, take bands, report the low-noise model's
// rms ground motion over each, until an empty answer or the end of the input.
#pragma once

#include "console/text_console.hpp"

// Runs a whole session on `console`; returns when the user ends it.
void runDialogue(TextConsole& console);
