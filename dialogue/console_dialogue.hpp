// The program's whole dialogue: explain the input, take bands, report the chosen noise models'
// rms ground motion over each, until an empty answer or the end of the input.
#pragma once

#include "console/text_console.hpp"
#include "dialogue/band_report.hpp"
#include "dialogue/noise_picture.hpp"

// Runs a whole session on `console` with the chosen models and curves; returns when the user
// ends it. With a picture, it is drawn at the start with the lines alone, and again after each
// answered band, showing that band, so that a viewer that reloads the file follows the session.
void runDialogue(TextConsole& console, const NoiseTables& tables, PictureTarget* picture = nullptr);
