// Peterson's noise models as power spectral densities of vertical ground acceleration over
// period: the New Low Noise Model (NLNM), the quietest seismic background observed, and the New
// High Noise Model (NHNM), the noisiest. A site's noise is judged by where it lies between them.
// A user's curve is a table of the same kind (noise/noise_curve.hpp builds one).
#pragma once

#include <memory>
#include <string_view>

namespace nlnm {

constexpr int NLNM_ROW_COUNT = 21;
constexpr int NHNM_ROW_COUNT = 11;

// The period range of both built-in models, as the dialogue's notes name it. The lookup and the
// band integrations take each table's own range instead.
constexpr double MODEL_SHORTEST_PERIOD = 0.1;                         // s, that is 10 Hz
constexpr double MODEL_LONGEST_PERIOD = 100000;                       // s, that is 1e-5 Hz
constexpr double MODEL_HIGHEST_FREQUENCY = 1 / MODEL_SHORTEST_PERIOD; // Hz
constexpr double MODEL_LOWEST_FREQUENCY = 1 / MODEL_LONGEST_PERIOD;   // Hz
static_assert(MODEL_HIGHEST_FREQUENCY == 10 && MODEL_LOWEST_FREQUENCY == 1e-5,
              "the edges are the same doubles as the texts that name them");

// The NLNM's level for periods shorter than 0.1 s: the constant of the older low-noise model
// (LNM), in dB relative to 1 (m/s^2)^2/Hz. The NLNM's first segment meets it at 0.1 s.
constexpr double OLD_MODEL_LEVEL = -168.0;

// One straight segment of a model over log10 of period: from `period` (s) up to the next row's
// period, the level is levelAtOneSecond + slope * log10(T).
struct ModelRow {
    double period;           // P, s
    double levelAtOneSecond; // A, dB relative to 1 (m/s^2)^2/Hz
    double slope;            // B, dB per decade of period
};

// Exact mean squares of ground motion: the acceleration density integrated over frequency, and
// the velocity and displacement densities (acceleration's over omega^2 and omega^4).
struct MeanSquares {
    double acceleration; // (m/s^2)^2
    double velocity;     // (m/s)^2
    double displacement; // m^2
};

enum class NoiseModel { NLNM, NHNM };
constexpr int MODEL_COUNT = 2;

// A curve's rows, held for its table (noise/noise_curve.cpp).
struct CurveRows;

// A model as data: its name, its segments and the period range they cover. Row k of each column
// is row k of the model, rowCount rows in rising period; row k runs from period[k] to
// period[k + 1], the last row to longestPeriod. The columns point at the program's fixed arrays
// for a built-in model, or at the vectors of `curveRows` for a curve. Copies share those rows,
// which never change once built, so a table copies and moves freely (a table moved from is only
// to be assigned or destroyed).
struct ModelTable {
    std::string_view name; // as the results name it: "NLNM", "NHNM", or a curve's name
    int rowCount = 0;
    const double* period = nullptr;           // s, rising
    const double* levelAtOneSecond = nullptr; // dB relative to 1 (m/s^2)^2/Hz
    const double* slope = nullptr;            // dB per decade of period
    // Each row's exact mean squares over its whole span, from 1 / its closing period to 1 / its
    // period, so that a band integral adds whole rows instead of integrating them again.
    const MeanSquares* rowMeanSquares = nullptr;
    // period[0], and the period where the last row ends (both s): 0.1 s and 100 000 s for both
    // built-in models. An empty table, covering nothing, has +infinity and 0.
    double shortestPeriod = 0;
    double longestPeriod = 0;
    // dB below shortestPeriod: OLD_MODEL_LEVEL for the NLNM; minus infinity, no density at all,
    // for the NHNM, which has no older level to fall back on, and for a curve.
    double shortPeriodLevel = 0;
    std::shared_ptr<const CurveRows> curveRows; // empty for a built-in model
};

// Fills the program's model tables from the built-in published values. Call before the first
// modelLevel; calling again changes nothing.
void loadModelTable();

// The program's table of `model`, as loadModelTable left it.
const ModelTable& modelTable(NoiseModel model);

// The MODEL_COUNT built-in tables, indexed by NoiseModel: the NLNM, then the NHNM.
const ModelTable* builtInTables();

// Whether `table` gives a density for periods shorter than its shortest period, that is above
// its highest frequency: the NLNM's old LNM level.
bool coversShortPeriods(const ModelTable& table);

// The frequencies (Hz) where `table` has a density: from 1 / longestPeriod up to
// 1 / shortestPeriod, or up to +infinity for a table that covers short periods. An empty table
// gives +infinity and 0.
double lowestFrequency(const ModelTable& table);
double highestFrequency(const ModelTable& table);

// Level of the model's acceleration power spectral density at `period` seconds, in dB relative
// to 1 (m/s^2)^2/Hz:
// - below the table's shortest period: its shortPeriodLevel;
// - from the shortest to the longest period, both included: the segment that starts at or below
//   the period, so a period equal to a row's start takes that row;
// - above the longest period (and for a NaN): minus infinity, a density of exactly 0, since the
//   model is not defined there and a bound on ground motion must not invent any.
// Pure: depends on the period and the table only.
double modelLevel(const ModelTable& table, double period);

// The NLNM's level at `period`: modelLevel of its table.
double modelLevel(double period);

} // namespace nlnm
