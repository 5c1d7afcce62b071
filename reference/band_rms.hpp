// The integrators' mean squares as rms, for the tests and benchmarks that check and time the
// integrators themselves; and the NLNM's sub-band sum and level without naming its table. The
// program's own figures are made from the mean squares in one place, answer/answer_figures.hpp.
#pragma once

#include "noise/band_integration.hpp"
#include "noise/model_registry.hpp"
#include "noise/model_table.hpp"

namespace nlnm {

// The square root of each mean square, with the program's convention (rootMeanSquare): 0 below
// the normal double range, finite for finite edges.
struct BandRms {
    double acceleration; // m/s^2
    double velocity;     // m/s
    double displacement; // m
};

inline BandRms rmsOf(const MeanSquares& meanSquares) {
    return {rootMeanSquare(meanSquares.acceleration), rootMeanSquare(meanSquares.velocity),
            rootMeanSquare(meanSquares.displacement)};
}

// The NLNM's rms over f1 to f2 (Hz) by the sub-band sum.
inline BandRms nlnmRms(double f1, double f2) {
    return rmsOf(integrateBand(nlnmTable(), f1, f2));
}

// The NLNM's level at `period` (s): modelLevel of its table.
inline double nlnmLevel(double period) {
    return modelLevel(nlnmTable(), period);
}

} // namespace nlnm
