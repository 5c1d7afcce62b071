// The bands a command line asks for: the band F1 F2, or a grid of fractional-octave or
// fractional-decade bands over it, as noise is reported (octave and third-octave averages,
// 1/8-octave steps). A grid's edges start at F1; a centred grid's bands are centred on round
// frequencies (or periods), base^(k/N), as the standard filter banks are.
#pragma once

#include "bands/band_entry.hpp"

#include <optional>
#include <string_view>

namespace nlnm {

struct BandRequest {
    BandEdge first;
    BandEdge second;
    // A grid: edges at F1 * base^(k / stepsPerBase); 0 for the band alone.
    int stepsPerBase = 0;
    double base = 0; // 2 for --per-octave, 10 for --per-decade
    // A centred grid: bands centred on base^(k / stepsPerBase) (k whole, in Hz, or in s for
    // periods), edges base^((2k ± 1) / (2 stepsPerBase)) shared by neighbours, one band for each
    // centre from F1 to F2, both included (within a relative 1e-9).
    bool centred = false;
};

constexpr int MOST_GRID_STEPS = 1000;

// Why the edges cannot carry the request's grid: both must be frequencies, or both periods, with
// 0 < F1 < F2 < infinity (periods in either order), and neighbouring edges at least a double's
// step apart, which the first two, the nearest, tell; a centred grid needs a centre between
// them. None for sound edges.
std::optional<std::string_view> gridFault(const BandRequest& request, BandEdge first,
                                          BandEdge second);

// Band k of the request, counted from 0: false past the last band. The band alone is band 0,
// or its refusal. A grid's edges are each computed from F1 afresh, up to the first edge at or
// above F2 within a relative 1e-9, which ends the last band: the grid covers the whole band,
// and its last band may end beyond F2. A grid of periods is cut in periods, from the shorter
// up, and its bands are named by their periods.
bool requestedBand(const BandRequest& request, long long k, FrequencyBand& band,
                   std::optional<std::string_view>& refusal);

} // namespace nlnm
