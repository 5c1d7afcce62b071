// The built-in noise models, each one entry of one registry, ready from its first use: Peterson's
// New Low Noise Model (NLNM), the quietest seismic background observed, and his New High Noise
// Model (NHNM), the noisiest. A site's noise is judged by where it lies between them.
#pragma once

#include "noise/model_table.hpp"

#include <string_view>
#include <vector>

namespace nlnm {

// The NLNM's level for periods shorter than 0.1 s: the constant of the older low-noise model
// (LNM), in dB relative to 1 (m/s^2)^2/Hz. The NLNM's first segment meets it at 0.1 s.
constexpr double OLD_MODEL_LEVEL = -168.0;

// The share of a comparison that a model's line reports: a curve below a low-noise model is
// quieter than the quietest ground observed, one above a high-noise model noisier than the
// noisiest.
enum class ReportedShare { BELOW, ABOVE };

// How a model's line is drawn in the picture: its colour, "#RRGGBB", and its dash pattern as
// SVG's stroke-dasharray gives it ("9 5"), empty for a solid line. Dark, so that the user's
// curves in colour stand out over it.
struct LineLook {
    std::string_view colour;
    std::string_view dashes;
};

struct BuiltInModel {
    std::string_view key; // as --model takes it: "nlnm"
    // Its name as the outputs show it ("NLNM"), its rows, the periods where it holds, and the
    // level used beyond its short end with the source that the notes name.
    ModelTable table;
    ReportedShare reportedShare;
    LineLook look;
    // Its words in the dialogue's first line: alone ("Minimum" ground noise (rms) ...), and
    // among other models ("low", as in "Low and high ground noise (rms) ...").
    std::string_view titleAlone;
    std::string_view titleAmong;
};

// Every built-in model, in the order the outputs list them: the NLNM, then the NHNM. Built at
// the first call and never changed, so that pointers to its entries hold for the whole run.
// --model all names every one of them.
const std::vector<BuiltInModel>& builtInModels();

// The model whose key is `key`, exactly; none for another key.
const BuiltInModel* builtInModelNamed(std::string_view key);

// Peterson's two models, the NLNM and the NHNM, as --model both names them.
constexpr std::string_view PETERSON_MODEL_KEYS[] = {"nlnm", "nhnm"};

// The NLNM's table, which the dialogue and the plain integration use when no model is named.
const ModelTable& nlnmTable();

// Builds the registry at once, as the dialogue does at its start, so that the first band does
// not pay for it. Nothing depends on this having run.
void loadModelTable();

} // namespace nlnm
