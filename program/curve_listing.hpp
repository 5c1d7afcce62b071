// The curves as data, for --curve: each chosen model's and curve's level, as acceleration,
// velocity and displacement dB, at the ends of its segments or at the points asked for. Instrument
// makers ask for the models' level at given frequencies; a plotting program redraws the models
// from the segment ends.
#pragma once

#include "answer/band_answer.hpp"
#include "bands/band_entry.hpp"

#include <iosfwd>
#include <string>
#include <vector>

namespace nlnm {

// The listing's header line: model,period_s,frequency_hz, then each figure's level column
// (acceleration_db, velocity_db, displacement_db: dB re 1 (m/s^2)^2/Hz, 1 (m/s)^2/Hz, 1 m^2/Hz).
std::string curveListingHeader();

// The header, then the rows of each chosen model and then each curve. Without points, a row at
// both ends of every segment, over the table's own periods, so that straight lines between them
// on log axes redraw it exactly, jumps included; the old LNM's constant level is no segment and
// has no rows. With points (frequencies or periods), a row at each point where the table has a
// level: the NLNM above 10 Hz has the old LNM's, the NHNM none, a curve none outside its points.
// A point's period or frequency is written as typed, the other from it. Every number in full.
void writeCurveListing(const NoiseTables& tables, const std::vector<BandEdge>& points,
                       std::ostream& output);

} // namespace nlnm
