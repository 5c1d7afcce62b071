// A band's answer as lines of text, as the dialogue and the one-shot answers write them: the
// notes, the three figure lines of each model and curve, and each curve against each model.
#pragma once

#include "answer/band_answer.hpp"
#include "console/text_console.hpp"

namespace nlnm {

// The answer as the dialogue writes it: a line for each note, then a line for each figure, as
// mantissa, "e" and exponent.
void writeBandReport(TextConsole& console, const BandAnswer& answer);

// The band's reports of every chosen model, then of each curve, each curve's followed by one
// line against each chosen model.
void reportBand(TextConsole& console, FrequencyBand band, const NoiseTables& tables);

} // namespace nlnm
