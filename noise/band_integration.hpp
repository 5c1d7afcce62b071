// Root-mean-square ground motion of a noise model over a frequency band.
#pragma once

#include "noise/model_table.hpp"

namespace nlnm {

// Width of one sub-band in natural-log frequency that the split aims at: 128 sub-bands per
// factor e, 294 per decade.
constexpr double LOG_STEP = 1.0 / 128;

constexpr double PI = 3.141592653589793;

// Number of sub-bands that integrateBand sums for the band f1 to f2 (Hz) of `table`. Only the
// part of the band that the table covers is cut: from max(f1, lowestFrequency(table)) (1e-5 Hz
// for both built-in models, which say nothing below it) to f2, or to min(f2, 10 Hz) for a model
// such as the NHNM with no level above its rows (highestFrequency). It is cut into the integer
// part of its natural-log width / LOG_STEP, so that each is at least LOG_STEP wide, but at least
// one. 0 when no part of the band lies in the table or f2 is not finite.
int subBandCount(const ModelTable& table, double f1, double f2);

// Mean squares of acceleration, velocity and displacement of `table`'s model over f1 to f2 (Hz),
// by the midpoint sum over subBandCount sub-bands of equal log width: each counts with the
// density at its arithmetic-mean frequency, divided by omega^2 for velocity and omega^4 for
// displacement. Finite for every band with finite edges, never NaN; all three 0 when there is no
// sub-band. Works on a curve's table as on a model's. Allocates nothing. The figures of a band's
// answer are made from these, each rms by rootMeanSquare.
MeanSquares integrateBand(const ModelTable& table, double f1, double f2);

// The rms of a mean square: 0 below the normal double range, where a mean square keeps too few
// digits to show three of them, and at most sqrt(DBL_MAX) beyond the largest double (densities
// no ground has), so that every figure is finite.
double rootMeanSquare(double meanSquare);

} // namespace nlnm
