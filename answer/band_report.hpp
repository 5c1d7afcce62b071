// A band's answer as lines of text, as the dialogue and the one-shot answers write them: the
// notes, the three figure lines of each model and curve, and each curve against each model.
#pragma once

#include "answer/band_answer.hpp"
#include "console/text_console.hpp"

namespace nlnm {

// How a band's report is written beyond its figure lines.
struct ReportStyle {
    // A table whose notes and figure lines are written even where it has no level over the band,
    // as the dialogue writes the NLNM's; any other is said to have none, in one line.
    const ModelTable* figuredWithoutLevel = nullptr;
    bool levels = false; // a line of band levels in dB after each table's figures (--levels)
    // A band given in periods has its notes and the common part of its comparisons in periods
    // too, as the one-shot answers give them; the dialogue's notes stay in Hz.
    bool notesInPeriods = false;
};

// The answer as the dialogue writes it: a line for each note, then a line for each figure, as
// mantissa, "e" and exponent; or "NAME has no level between F1 and F2 Hz" where the table has
// none there. With `style.levels`, then the line of its band levels.
void writeBandReport(TextConsole& console, const BandAnswer& answer, const ReportStyle& style = {});

// The band's reports of every chosen model, then of each curve, each curve's followed by one
// line against each chosen model.
void reportBand(TextConsole& console, FrequencyBand band, const NoiseTables& tables,
                const ReportStyle& style = {});

// The report of one curve over the band, as reportBand writes each: its figures, then a line
// against each chosen model of `tables`.
void reportCurve(TextConsole& console, FrequencyBand band, const ModelTable& curve,
                 const NoiseTables& tables, const ReportStyle& style = {});

// The band's edges as its lines name them: in periods for a band given in periods, as typed,
// else in Hz; then the unit: " 1  and  10  Hz".
void writeBandEdges(TextConsole& console, const FrequencyBand& band);

// A figure as the answers' lines write it: "1.31 e -8", "0".
std::string mantissaExponentText(double x);

} // namespace nlnm
