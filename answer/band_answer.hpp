// A band's answer: each chosen model's figures over it, each of the user's curves' figures and
// how far the curve lies from each chosen model, with the notes on where a table says nothing;
// computed once here, and written by the answer's lines, the CSV table and the picture.
#pragma once

#include "answer/answer_figures.hpp"
#include "bands/band_entry.hpp"
#include "noise/band_integration.hpp"
#include "noise/model_registry.hpp"
#include "noise/model_table.hpp"
#include "noise/noise_curve.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nlnm {

// What a run answers each band with: the chosen models, in the order they are reported (the
// NLNM first), and the user's curves, each put against every chosen model.
struct NoiseTables {
    std::vector<const BuiltInModel*> models;
    std::vector<ModelTable> curves;
};

// The models that --model names, in any case: one model's key ("nlnm", "nhnm"), "both" for
// the NLNM and the NHNM, or "all" for every built-in model; none for another name.
std::optional<NoiseTables> modelsNamed(std::string_view name);

// The names --model takes, as a message lists them: "nlnm, nhnm, both or all".
std::string modelNames();

// Where the band reaches beyond the table's rows.
struct BandNotes {
    bool aboveRows; // f2 above the highest frequency of the rows: the old LNM, or nothing
    bool belowRows; // f1 below the lowest frequency of the rows: that part is ignored
};

struct BandAnswer {
    const ModelTable* table;
    FrequencyBand band;
    BandNotes notes;
    MeanSquares meanSquares; // as the integrator gives them
    FigureValues figures;    // from them (figuresOf)
    // The part of the band where the table has a level; where there is none (`any` false), it
    // has no figure there: its rms, all 0, measure nothing.
    CoveredPart covered;
};

// What the CSV's note says of a table with no level anywhere in the band.
constexpr std::string_view NO_LEVEL_NOTE = "no level over the band";

// The band level of one figure in dB: the level of the density that, flat over the part of the
// band where the table has a level, has the same mean square, 10 log10(rms^2 / width); relative
// to 1 (m/s^2)^2/Hz, (m/s)^2/Hz or m^2/Hz. None where the table has no level over the band or
// the mean square is 0 in a double.
std::optional<double> bandLevel(const BandAnswer& answer, const AnswerFigure& figure);

// A model's answer, by the sub-band sum, for a band that bandRefusal lets through; and a curve's,
// integrated exactly, stretch by stretch, so that a spectral line narrower than a sub-band
// counts whole.
BandAnswer answerBand(const ModelTable& model, FrequencyBand band);
BandAnswer answerCurve(const ModelTable& curve, FrequencyBand band);

// The table's notes as the CSV table writes them: "old LNM above 10 Hz", "ignored above X Hz",
// "ignored below X Hz", joined by "; "; NO_LEVEL_NOTE alone for a table with no level over the
// band; empty where there is none.
std::string noteText(const BandAnswer& answer);

// A curve against a model over a band, as it is reported.
struct CurveVersusModel {
    const ModelTable* curve;
    const ModelTable* model;
    CurveComparison comparison;
    FigureValues curveFigures; // over the common part, from the comparison's mean squares
    FigureValues modelFigures;
    bool wholeBand;   // the common part is the whole band
    bool reportBelow; // the share the model's entry reports: below it, else above it
};
// `curveAnswer` is the curve's answer over the band, whose figures the comparison takes where
// they are the same. `crossings`, where given, has the frequencies (Hz) where the curve crosses
// the model inside the common part appended, rising, as compareCurve finds them.
CurveVersusModel compareWithModel(const BandAnswer& curveAnswer, const BuiltInModel& model,
                                  std::vector<double>* crossings = nullptr);

// The common part of a comparison in periods (s), shorter first, for a band given in periods:
// each end the band's own period as typed or the table's own period where the part ends there,
// so that it reads as the numbers given.
struct PeriodRange {
    double shorter;
    double longer;
};
PeriodRange commonPeriods(const CurveVersusModel& versus, const FrequencyBand& band);

// The dB of a curve's rms over a model's; none where either rms is 0.
std::optional<double> ratioDecibels(double curveRms, double modelRms);

// A ratio in dB as the answers and the legend write it: one decimal with its sign ("+1.2",
// "-9.1"), and "0.0" for what rounds to zero.
std::string signedDecibels(double decibels);

// The number as the notes write it: the shortest text that reads back, its exponent without a
// plus or leading zeros (1e-5, 10, 0.02).
std::string noteNumber(double value);

} // namespace nlnm
