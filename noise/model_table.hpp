// Peterson's noise models as power spectral densities of vertical ground acceleration over
// period: the New Low Noise Model (NLNM), the quietest seismic background observed, and the New
// High Noise Model (NHNM), the noisiest. A site's noise is judged by where it lies between them.
#pragma once

#include <string_view>

constexpr int NLNM_ROW_COUNT = 21;
constexpr int NHNM_ROW_COUNT = 11;
constexpr int MAX_MODEL_ROWS = NLNM_ROW_COUNT;

// The period range of both models. Outside it they say nothing of their own.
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

enum class NoiseModel { NLNM, NHNM };
constexpr int MODEL_COUNT = 2;

// A model as data: its name, its segments (one column per array, row k in index k, the first
// rowCount rows used) and its level below 0.1 s. Filled once by loadModelTable and only read
// after that.
struct ModelTable {
    std::string_view name; // as the results name it: "NLNM", "NHNM"
    int rowCount;
    double period[MAX_MODEL_ROWS];
    double levelAtOneSecond[MAX_MODEL_ROWS];
    double slope[MAX_MODEL_ROWS];
    // dB below 0.1 s: OLD_MODEL_LEVEL for the NLNM; minus infinity, no density at all, for the
    // NHNM, which has no older level to fall back on.
    double shortPeriodLevel;
};

// Fills the program's model tables from the built-in published values. Call before the first
// modelLevel; calling again changes nothing.
void loadModelTable();

// The program's table of `model`, as loadModelTable left it.
const ModelTable& modelTable(NoiseModel model);

// Whether `table` gives a density for periods shorter than 0.1 s, that is above 10 Hz.
bool coversShortPeriods(const ModelTable& table);

// Level of the model's acceleration power spectral density at `period` seconds, in dB relative
// to 1 (m/s^2)^2/Hz:
// - below 0.1 s: the table's shortPeriodLevel;
// - from 0.1 s to 100 000 s, both included: the segment that starts at or below the period,
//   so a period equal to a row's start takes that row;
// - above 100 000 s (and for a NaN): minus infinity, a density of exactly 0, since the model is
//   not defined there and a bound on ground motion must not invent any.
// Pure: depends on the period and the loaded table only.
double modelLevel(const ModelTable& table, double period);

// The NLNM's level at `period`: modelLevel of its table.
double modelLevel(double period);
