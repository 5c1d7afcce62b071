// Peterson's New Low Noise Model (NLNM): the quietest seismic background noise, as the
// power spectral density of vertical ground acceleration over period.
#pragma once

constexpr int MODEL_ROW_COUNT = 21;

// The model's period range. Outside it the NLNM says nothing.
constexpr double NLNM_SHORTEST_PERIOD = 0.1;                        // s, that is 10 Hz
constexpr double NLNM_LONGEST_PERIOD = 100000;                      // s, that is 1e-5 Hz
constexpr double NLNM_HIGHEST_FREQUENCY = 1 / NLNM_SHORTEST_PERIOD; // Hz
constexpr double NLNM_LOWEST_FREQUENCY = 1 / NLNM_LONGEST_PERIOD;   // Hz
static_assert(NLNM_HIGHEST_FREQUENCY == 10 && NLNM_LOWEST_FREQUENCY == 1e-5,
              "the edges are the same doubles as the texts that name them");

// Level used for periods shorter than 0.1 s: the constant of the older low-noise model (LNM),
// in dB relative to 1 (m/s^2)^2/Hz. The NLNM's first segment meets it at 0.1 s.
constexpr double OLD_MODEL_LEVEL = -168.0;

// One straight segment of the model over log10 of period: from `period` (s) up to the next
// row's period, the level is levelAtOneSecond + slope * log10(T).
struct ModelRow {
    double period;           // P, s
    double levelAtOneSecond; // A, dB relative to 1 (m/s^2)^2/Hz
    double slope;            // B, dB per decade of period
};

// The model's segments, one column per array, row k in index k. Filled once by loadModelTable
// and only read after that.
struct ModelTable {
    double period[MODEL_ROW_COUNT];
    double levelAtOneSecond[MODEL_ROW_COUNT];
    double slope[MODEL_ROW_COUNT];
};

// Fills the program's model table from the built-in published values. Call once, before the
// first modelLevel.
void loadModelTable();

// The program's model table, as loadModelTable left it.
const ModelTable& modelTable();

// Level of the model's acceleration power spectral density at `period` seconds, in dB relative
// to 1 (m/s^2)^2/Hz:
// - below 0.1 s: OLD_MODEL_LEVEL;
// - from 0.1 s to 100 000 s, both included: the segment that starts at or below the period,
//   so a period equal to a row's start takes that row;
// - above 100 000 s (and for a NaN): minus infinity, a density of exactly 0, since the model is
//   not defined there and a lower bound on ground motion must not invent any.
// Pure: depends on the period and the loaded table only.
double modelLevel(double period);
