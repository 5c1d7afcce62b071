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

// Which side of the ground's noise a model bounds: a curve below a low-noise model is quieter than
// the quietest ground observed, one above a high-noise model noisier than the noisiest.
enum class NoiseBound { LOW, HIGH };

struct BuiltInModel {
    std::string_view key; // as --model takes it: "nlnm"
    // Its name as the outputs show it ("NLNM"), its rows, the periods where it holds, and the
    // level used beyond its short end with the source that the notes name.
    ModelTable table;
    NoiseBound bound;
};

// Every built-in model, in the order the outputs list them: the NLNM, then the NHNM. Built at
// the first call and never changed, so that pointers to its entries hold for the whole run.
const std::vector<BuiltInModel>& builtInModels();

// The model whose key is `key`, exactly; none for another key.
const BuiltInModel* builtInModelNamed(std::string_view key);

// The NLNM's table, which the dialogue and the plain integration use when no model is named.
const ModelTable& nlnmTable();

// Builds the registry at once, as the dialogue does at its start, so that the first band does
// not pay for it. Nothing depends on this having run.
void loadModelTable();

} // namespace nlnm
