// The figures of a band's answer, described once: the answer's lines, the CSV table, the
// picture's legend and the curve listing all read them from here, in this order, so that a new
// figure is one more entry and every writer shows it.
#pragma once

#include "noise/band_integration.hpp"
#include "noise/noise_curve.hpp"

#include <string_view>

namespace nlnm {

struct AnswerFigure {
    std::string_view quantity;      // as the comparison line names it: "acceleration"
    std::string_view lineLabel;     // after the table's name in the answer's lines: all 21
                                    // characters long, so that the values line up
    std::string_view unit;          // in the answer's lines: "m/s^2"
    std::string_view legendUnit;    // in the picture's legend: "m/s²"
    std::string_view csvColumn;     // the rms in the CSV table: "acceleration_m_s2"
    std::string_view ratioColumn;   // a curve's dB over a model's in the CSV table
    std::string_view listingColumn; // the level in dB in the curve listing
    std::string_view levelColumn;   // the band level in dB in the CSV table
    double BandResult::*value;
    // The level in dB of this figure's density at `period` (s), from the acceleration's.
    double (*decibelsAt)(double accelerationDb, double period);
};

inline double sameDecibels(double accelerationDb, double) {
    return accelerationDb;
}

constexpr AnswerFigure ANSWER_FIGURES[] = {
    {"acceleration", " acceleration between", "m/s^2", "m/s²", "acceleration_m_s2",
     "acceleration_ratio_db", "acceleration_db", "acceleration_level_db", &BandResult::acceleration,
     sameDecibels},
    {"velocity", "     velocity between", "m/s", "m/s", "velocity_m_s", "velocity_ratio_db",
     "velocity_db", "velocity_level_db", &BandResult::velocity, velocityDecibels},
    {"displacement", " displacement between", "m", "m", "displacement_m", "displacement_ratio_db",
     "displacement_db", "displacement_level_db", &BandResult::displacement, displacementDecibels},
};

// A figure as a mantissa from 1 to 10 rounded to two decimals, and a whole exponent: 1.31 and
// -8 for 1.3148e-8. A mantissa that rounds up to 10 stays 10. For 0 and values that are not
// finite, which have no exponent, `written` is false.
struct MantissaExponent {
    bool written;
    double mantissa;
    double exponent;
};
MantissaExponent mantissaExponent(double x);

} // namespace nlnm
