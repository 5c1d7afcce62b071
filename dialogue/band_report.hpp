// A band's answer: the model's figures over it and the notes on where the model does not hold,
// computed once and written as the dialogue's result lines or as a table row.
#pragma once

#include "console/text_console.hpp"
#include "dialogue/band_entry.hpp"
#include "noise/band_integration.hpp"

// Where the band reaches beyond the model's periods.
struct BandNotes {
    bool aboveModel; // f2 above 10 Hz: the old LNM's level is used there
    bool belowModel; // f1 below 1e-5 Hz: that part is ignored
};

struct BandAnswer {
    FrequencyBand band;
    BandNotes notes;
    BandResult result;
};

// The answer for a band that bandRefusal lets through. Needs the model table loaded.
BandAnswer answerBand(FrequencyBand band);

// The answer as the dialogue writes it: a line for each note, then the acceleration, velocity
// and displacement lines, each as mantissa, "e" and exponent.
void writeBandReport(TextConsole& console, const BandAnswer& answer);
