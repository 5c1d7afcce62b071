// A user's noise curve: a one-sided acceleration power spectral density given as points, read
// from a file in any of the forms that instruments and papers use, and compared with a model.
#pragma once

#include "noise/band_integration.hpp"
#include "noise/model_table.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace nlnm {

// The forms a curve's level may take. The dB forms are relative to 1 (m/s^2)^2/Hz, 1 (m/s)^2/Hz
// and 1 m^2/Hz; the power densities are in those units; the amplitude densities, their square
// roots, per sqrt(Hz).
enum class LevelForm {
    ACCELERATION_DB,
    VELOCITY_DB,
    DISPLACEMENT_DB,
    ACCELERATION_PSD,
    VELOCITY_PSD,
    DISPLACEMENT_PSD,
    ACCELERATION_ASD,
    VELOCITY_ASD,
    DISPLACEMENT_ASD,
};
constexpr int LEVEL_FORM_COUNT = 9;

// The form's name as a file's column names it: "acceleration_db", ..., "displacement_asd".
std::string_view levelFormName(LevelForm form);

// The acceleration level, in dB relative to 1 (m/s^2)^2/Hz, of `value` in `form` at `period`
// seconds. With omega = 2 pi / period, a velocity density is the acceleration's over omega^2 and
// a displacement density over omega^4, so velocity and displacement dB gain 20 log10(omega) and
// 40 log10(omega), power densities are 10 log10 of theirs and amplitude densities 20 log10.
// Not finite for absurd input (a density that is not positive, a period that is not), which
// the caller refuses; an acceleration dB is returned as it is, whatever the period.
double accelerationDecibels(LevelForm form, double value, double period);

// The velocity and displacement levels (dB relative to 1 (m/s)^2/Hz and 1 m^2/Hz) of an
// acceleration level at `period` seconds: the inverse of accelerationDecibels.
double velocityDecibels(double accelerationDb, double period);
double displacementDecibels(double accelerationDb, double period);

// Levels beyond this far from 0 dB have densities outside 1e-300 to 1e300, which no ground and no
// instrument comes near; a curve's table leaves such points out.
constexpr double CURVE_LEVEL_LIMIT = 3000; // dB

// A curve's table as it is built, point by point, in the order that its points come: strictly
// rising or strictly falling along their axis, as a file holds them. Each point after the first
// closes the stretch from the one before: straight in dB over the log of its axis, so a power law
// in frequency, with its slope from the logarithm of the ratio of its ends (computed so that near
// ends keep their digits) and its exact mean squares from its own end levels. Each point's
// density is worked out once, for both stretches it ends. The rows are built as they come and
// turned round at the end where the points fell in period: nothing of a point is kept but its
// row.
struct CurveBuilder {
    std::shared_ptr<TableRows> rows;
    CurvePoint first;           // the first point
    CurvePoint last;            // the point before the next one
    double lastDensity = 0;     // 10^(last.level / 10)
    long long pointCount = 0;   // points taken
    bool fallingPeriod = false; // decided by the second point: rising frequency, or falling period
};

CurveBuilder curveBuilder(std::string_view name);

// Takes `point` (a finite positive period, a finite level) as the next point, the stretch from
// the point before to it a row. False, and nothing taken, where the two make no stretch: the same
// axis value, a step against the way the points go, or a slope beyond the doubles (which two
// distinct doubles and levels within CURVE_LEVEL_LIMIT cannot give).
bool addCurvePoint(CurveBuilder& builder, const CurvePoint& point);

// The table of the points taken, in rising period; empty, covering nothing, with fewer than two.
// The builder is left empty.
ModelTable finishCurve(CurveBuilder& builder);

// A curve beside a model over a band.
struct CurveComparison {
    // The part of the band where both the curve and the model have a density (Hz), and whether
    // there is any: the NLNM's from 1e-5 Hz up without end, the NHNM's 1e-5 Hz to 10 Hz, a
    // curve's from 1 / its longest period to 1 / its shortest. Without one, every field is 0.
    bool overlaps;
    double lower;
    double upper;
    MeanSquares curve; // exact mean squares of each over the common part (bandMeanSquares)
    MeanSquares model;
    // Fractions, 0 to 1, of the common part's width in log frequency where the curve lies
    // strictly below the model and where strictly above; the rest is where they are equal.
    double belowShare;
    double aboveShare;
};

// `curve` against `model` (any two tables) over the band f1 to f2 (Hz). The shares come from the
// exact crossings: between consecutive breakpoints of either table, a jump between two rows
// included, both levels are straight in log frequency, so their difference is too and changes
// sign at most once. The cost grows with the rows of both tables inside the band only. Finite
// for finite edges, never NaN; nothing in common when f2 is not finite.
// `curveOverBand`, when given, is bandMeanSquares(curve, f1, f2), which the caller has: where the
// common part is all of the band that the curve covers, it is the curve's there, to the bit, and
// is not worked out again. `crossings`, when given, has appended to it, in rising frequency (Hz),
// where the curve passes from one side of the model to the other strictly inside the common
// part, found in the same walk (takeDifferencePiece says what counts). Allocates nothing but
// their room.
CurveComparison compareCurve(const ModelTable& curve, const ModelTable& model, double f1, double f2,
                             const MeanSquares* curveOverBand = nullptr,
                             std::vector<double>* crossings = nullptr);

// 20 log10(curveRms / modelRms): the curve's level above the model's in dB, negative below.
// Plus or minus infinity when only one of them is 0, and 0 when both are.
double decibelRatio(double curveRms, double modelRms);

// Both ends of every segment of `table`, in rising period: each row's level at its start and at
// its end (the next row's start, or the longest period), so that straight lines between them
// on log axes redraw the table exactly, a jump between two rows as two points at one period.
// The level beyond the short end (the NLNM's old LNM) is no segment and has no points here.
std::vector<CurvePoint> segmentEnds(const ModelTable& table);

} // namespace nlnm
