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

// Number of sub-bands that integrateBand sums for the band f1 to f2 (Hz). Only the part of the
// band from max(f1, 1e-5 Hz) to f2 is cut, since the model says nothing below 1e-5 Hz: into
// the integer part of its natural-log width / LOG_STEP, so that each is at least LOG_STEP wide,
// but at least one. 0 when no part of the band lies above 1e-5 Hz or f2 is not finite.
int subBandCount(double f1, double f2);

// Rms acceleration, velocity and displacement of the model over f1 to f2 (Hz), by the midpoint
// sum over subBandCount(f1, f2) sub-bands of equal log width: each counts with the density at
// its arithmetic-mean frequency, divided by omega^2 for velocity and omega^4 for displacement.
// Finite for every band with finite edges, never NaN. A figure is 0 when its mean square lies
// below the normal double range, and all three are 0 when there is no sub-band. Needs the model
// table loaded; allocates nothing.
BandResult integrateBand(double f1, double f2);
