// Root-mean-square ground motion of the low-noise model over a frequency band.
#pragma once

// Width of one sub-band in natural-log frequency that the split aims at: 128 sub-bands per
// factor e, 294 per decade.
constexpr double LOG_STEP = 1.0 / 128;

// Rms ground motion over a band, each the square root of the model's power spectral density
// integrated over the band.
struct BandResult {
    double acceleration; // m/s^2
    double velocity;     // m/s
    double displacement; // m
};

// Number of sub-bands that integrateBand sums for the band f1 to f2 (Hz): the integer part of
// ln(f2 / f1) / LOG_STEP, so that each is at least LOG_STEP wide. 0 when that width is not a
// positive finite number: a band narrower than LOG_STEP, f1 at or below 0, or an infinite edge.
int subBandCount(double f1, double f2);

// Rms acceleration, velocity and displacement of the model over f1 to f2 (Hz), by the midpoint
// sum over subBandCount(f1, f2) sub-bands of equal log width: each counts with the density at
// its arithmetic-mean frequency, divided by omega^2 for velocity and omega^4 for displacement.
// Three zeros when there is no sub-band. Needs the model table loaded; allocates nothing.
BandResult integrateBand(double f1, double f2);
