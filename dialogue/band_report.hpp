// A band's answer: a model's figures over it and the notes on where the model does not hold,
// computed once and written as the dialogue's result lines or as a table row.
#pragma once

#include "console/text_console.hpp"
#include "dialogue/band_entry.hpp"
#include "noise/band_integration.hpp"
#include "noise/model_table.hpp"

// The models that a run answers with, chosen on the command line.
enum class ModelChoice { NLNM, NHNM, BOTH };

// The models of a choice in the order they are reported: the NLNM first.
struct ChosenModels {
    NoiseModel models[2];
    int count;
    const NoiseModel* begin() const { return models; }
    const NoiseModel* end() const { return models + count; }
};
ChosenModels chosenModels(ModelChoice choice);

// Where the band reaches beyond the model's periods.
struct BandNotes {
    bool aboveModel; // f2 above 10 Hz: the NLNM uses the old LNM's level there, the NHNM nothing
    bool belowModel; // f1 below 1e-5 Hz: that part is ignored
};

struct BandAnswer {
    const ModelTable* table;
    FrequencyBand band;
    BandNotes notes;
    BandResult result;
};

// The answer of `model` for a band that bandRefusal lets through. Needs the model tables loaded.
BandAnswer answerBand(NoiseModel model, FrequencyBand band);

// The answer as the dialogue writes it: a line for each note, then the acceleration, velocity
// and displacement lines, each as mantissa, "e" and exponent.
void writeBandReport(TextConsole& console, const BandAnswer& answer);

// The band's reports of every chosen model, one after the other.
void reportBand(TextConsole& console, FrequencyBand band, ModelChoice choice);
