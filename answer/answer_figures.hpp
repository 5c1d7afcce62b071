// The figures of a band's answer, described once: the answer's lines, the CSV table, the
// picture's legend, the curve listing and the Python module all read them from here, in this
// order, so that a new figure is one more entry and every writer that shows it shows it. Each
// figure comes from the band's mean squares, which the integrators give, by its own function.
#pragma once

#include "noise/band_integration.hpp"
#include "noise/model_table.hpp"
#include "noise/noise_curve.hpp"

#include <array>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

namespace nlnm {

// The writers that show a figure, as bits of AnswerFigure::writers.
enum FigureWriter : unsigned {
    // Its rms over the band: the answer's lines, the CSV's figure columns, the picture's legend,
    // Python's band().
    SHOWN_AS_RMS = 1u << 0,
    // Its band level in dB (bandLevel): --levels' line, the CSV's level columns, Python's
    // levels().
    SHOWN_AS_LEVEL = 1u << 1,
    // The level of its density at a point (decibelsAt): the curve listing, Python's Psd.
    SHOWN_AS_DENSITY = 1u << 2,
    // A curve's rms over a model's, in dB: the comparison line, the CSV's ratio columns,
    // Python's Comparison.
    SHOWN_IN_COMPARISONS = 1u << 3,
};
constexpr unsigned EVERY_WRITER =
    SHOWN_AS_RMS | SHOWN_AS_LEVEL | SHOWN_AS_DENSITY | SHOWN_IN_COMPARISONS;

struct AnswerFigure {
    // Its name for programs: the stem of its CSV columns ("acceleration" gives
    // acceleration_m_s2, acceleration_level_db, ...) and its field in Python's tuples.
    std::string_view identifier;
    std::string_view words;      // as the answer's lines name it: "acceleration"
    std::string_view unit;       // in the answer's lines: "m/s^2"
    std::string_view columnUnit; // ends its rms column in the CSV table: "m_s2"
    std::string_view legendUnit; // in the picture's legend: "m/s²"
    unsigned writers;            // FigureWriter bits
    // The figure over a band from the band's mean squares.
    double (*ofMeanSquares)(const MeanSquares& meanSquares);
    // The level in dB of this figure's density at `period` (s), from the acceleration's; null
    // for a figure not SHOWN_AS_DENSITY.
    double (*decibelsAt)(double accelerationDb, double period);
};

inline double accelerationRms(const MeanSquares& meanSquares) {
    return rootMeanSquare(meanSquares.acceleration);
}
inline double velocityRms(const MeanSquares& meanSquares) {
    return rootMeanSquare(meanSquares.velocity);
}
inline double displacementRms(const MeanSquares& meanSquares) {
    return rootMeanSquare(meanSquares.displacement);
}
inline double sameDecibels(double accelerationDb, double) {
    return accelerationDb;
}

// One array for the whole program (inline), so that a figure's place in it is its index everywhere.
inline constexpr AnswerFigure ANSWER_FIGURES[] = {
    {"acceleration", "acceleration", "m/s^2", "m_s2", "m/s²", EVERY_WRITER, accelerationRms,
     sameDecibels},
    {"velocity", "velocity", "m/s", "m_s", "m/s", EVERY_WRITER, velocityRms, velocityDecibels},
    {"displacement", "displacement", "m", "m", "m", EVERY_WRITER, displacementRms,
     displacementDecibels},
};

constexpr std::size_t FIGURE_COUNT = std::size(ANSWER_FIGURES);

// The figure that the picture draws, as its band levels over a grid and its distance from a
// model in the legend: the acceleration, which the picture's levels are of.
constexpr std::size_t ACCELERATION_FIGURE = 0;
static_assert(ANSWER_FIGURES[ACCELERATION_FIGURE].identifier == "acceleration");

// The place of `figure` in ANSWER_FIGURES.
inline std::size_t figureIndex(const AnswerFigure& figure) {
    return static_cast<std::size_t>(&figure - ANSWER_FIGURES);
}

constexpr bool shows(const AnswerFigure& figure, FigureWriter writer) {
    return (figure.writers & writer) != 0;
}

// A band's figures, one for each entry of ANSWER_FIGURES, in its order.
struct FigureValues {
    std::array<double, FIGURE_COUNT> values;
    double of(const AnswerFigure& figure) const { return values[figureIndex(figure)]; }
};

// The band's figures from its mean squares: the one place where they are made.
FigureValues figuresOf(const MeanSquares& meanSquares);

// The columns of a figure for programs, from its identifier: its rms ("acceleration_m_s2"), its
// band level ("acceleration_level_db"), a curve's over a model's ("acceleration_ratio_db") and
// its density's level in the curve listing and Python's Psd ("acceleration_db").
std::string rmsColumn(const AnswerFigure& figure);
std::string levelColumn(const AnswerFigure& figure);
std::string ratioColumn(const AnswerFigure& figure);
std::string densityColumn(const AnswerFigure& figure);

// The answer's line label of `figure` after the table's name, " acceleration between", padded
// in front so that every figure's value starts in the same column.
std::string lineLabel(const AnswerFigure& figure);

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
