// The exact integral of a table's density over a band: each straight segment in dB over log
// period is a power law in frequency, so each integrates in closed form. Unlike the sub-band sum
// of band_integration.hpp it misses nothing narrower than a sub-band, such as a spectral line in a
// measured curve; it is what a curve is compared with a model by.
#pragma once

#include "noise/band_integration.hpp"
#include "noise/model_table.hpp"

#include <cmath>

namespace nlnm {

// Exact mean squares of one segment, level levelAtOneSecond + slope * log10(T) dB at period T,
// over the frequencies lo to hi (Hz, 0 < lo < hi, both finite). Each density is c * f^a, whose
// integral c * (hi^(a+1) - lo^(a+1)) / (a+1) is formed from the end where it is larger, with
// expm1 of (a+1) * ln(hi / lo), so that it stays accurate as a+1 nears 0 (where it becomes the
// logarithm) and overflows for neither steep slopes nor edges near the double limits. Each figure
// is finite or +infinity (for densities beyond the double range), never NaN.
MeanSquares powerLawMeanSquares(double levelAtOneSecond, double slope, double lo, double hi);

// The same from the segment's own ends: its level (dB) at lo and at hi, its slope (dB per
// decade of period) and its width ln(hi / lo), given rather than worked out from lo and hi, so
// that a stretch between near ends keeps its digits. powerLawMeanSquares is this with the levels
// of the line through 1 s.
MeanSquares powerLawMeanSquaresOfEnds(double levelAtLo, double levelAtHi, double slope, double lo,
                                      double hi, double logWidth);

// The same from the densities at lo and at hi (the powers of 10 of their levels over 10), for a
// caller that has them: a curve's points each have one density, shared by the stretches on either
// side. A density that the slope does not need (hi's where all three integrands fall, lo's where
// all three rise) is not read.
MeanSquares powerLawMeanSquaresOfDensities(double densityLo, double densityHi, double slope,
                                           double lo, double hi, double logWidth);

// The power density of a level: 10^(level / 10), as every exact integral forms it, by exp: a
// third of pow's cost, for every point of a curve, and as near, both limited by the rounding of
// the level's tenth (a few parts in 1e15 of the density at levels of a few hundred dB).
inline double densityOfLevel(double level) {
    return std::exp(level * (LN10 / 10));
}

// Exact mean squares of `table` over the band f1 to f2 (Hz), within the frequencies where it has
// a density (lowestFrequency to highestFrequency; beyond them nothing is added): its rows and,
// for the NLNM, the old LNM level from 10 Hz up to f2. All 0 when no part of the band lies
// there or f2 is not finite. The first row in the band is found by bisection and the rest walked,
// whole rows added from the table's rowMeanSquares: the cost grows with the rows inside the band
// only. Allocates nothing.
MeanSquares bandMeanSquares(const ModelTable& table, double f1, double f2);

} // namespace nlnm
