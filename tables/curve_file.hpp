// Files of noise curves: a one-sided power spectral density that the user has (a sensor's
// self-noise, a station's PPSD mode), as points of a frequency or period axis and a level in
// one of nine forms, read as every text table of the program is read (tables/text_table.hpp).
// Nothing is guessed: the columns are named by a header or by --psd-columns, and no point is
// dropped without a word.
#pragma once

#include "console/line_input.hpp"
#include "noise/noise_curve.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nlnm {

// The two columns of a curve: its axis and its level.
struct CurveColumns {
    bool periodAxis; // period_s, else frequency_hz
    LevelForm form;
};

// The columns that `text` names, "AXIS,LEVEL" as --psd-columns takes them (names in any
// case); none when it does not name an axis and a level, in that order.
std::optional<CurveColumns> curveColumnsNamed(std::string_view text);

// The known column names, as messages list them.
constexpr std::string_view AXIS_COLUMN_NAMES = "frequency_hz or period_s";
std::string levelColumnNames(); // "acceleration_db, velocity_db, ..., displacement_asd"

struct CurveRead {
    ModelTable curve;                      // its points' table; empty where the file gives none
    std::vector<long long> zeroHertzLines; // rows at 0 Hz, skipped: an FFT's DC bin
    long long faultLine = 0;               // the line of the fault, 0 for one of the whole file
    std::string fault;                     // why the file gives no curve; empty when it does
    // The fault is COLUMNS_UNNAMED: the caller says how its user names the columns.
    bool columnsUnnamed = false;
};

// A file without a header, read without the columns named.
constexpr std::string_view COLUMNS_UNNAMED = "no header names its columns";

// Reads from `input` the curve named `name`. Its columns are named by its header, or, for a file
// without one, by `headerless`; a file without either is refused. Points may come in rising or
// falling order of the axis, strictly one way. Each point is made a row of the table as it is
// read: memory grows with the points by their rows alone.
CurveRead readCurve(LineInput& input, const std::optional<CurveColumns>& headerless,
                    std::string_view name);

// A curve's points taken one at a time, as a file's lines or a program's arrays hold them, each
// checked as it comes, as a file's points are: a positive finite axis value, a finite level (a
// positive density), the axis rising throughout or falling throughout, the level within
// CURVE_LEVEL_LIMIT.
struct CurveIntake {
    CurveBuilder builder;
    CurveColumns columns;
    int direction = 0; // +1 for a rising axis, -1 for a falling one, 0 before two points
    double previousAxis = 0;
    long long previousPlace = 0; // the line or index of the point before
};
CurveIntake curveIntake(std::string_view name, CurveColumns columns);

enum class PointTaking {
    TAKEN,
    ZERO_HERTZ, // a point at 0 Hz, an FFT's DC bin: skipped, for the caller to say so
    REFUSED,
};
// Takes the point of `axis` and `value` (in the intake's columns), at `place`, a line or an
// index that `placeWord` names ("line", "point") in a fault about the stretch from it. Why a
// point is refused is put in `fault`.
PointTaking takeCurvePoint(CurveIntake& intake, double axis, double value, long long place,
                           std::string_view placeWord, std::string& fault);

// Why the points taken make no curve: none, or only one; none where they make one.
std::optional<std::string_view> tooFewPoints(const CurveIntake& intake);

// A curve of `count` points given as two arrays, the axis in `columns.periodAxis`'s unit and
// the level in `columns.form`, checked point by point as a file's are.
struct CurveOfArrays {
    ModelTable curve;                         // empty where the points give none
    std::vector<std::size_t> zeroHertzPoints; // indices of points at 0 Hz, skipped
    std::optional<std::size_t> faultPoint;    // the index of the refused point, if one is
    std::string fault;                        // why the points give no curve; empty when they do
};
CurveOfArrays curveOfArrays(std::string_view name, CurveColumns columns, const double* axis,
                            const double* values, std::size_t count);

// The name a curve goes by: its file's name without folder and last extension
// (sensors/sts2.csv is sts2), with its control characters escaped (printableText), so that
// every output shows the name and none lets a terminal obey it.
std::string curveName(std::string_view path);

} // namespace nlnm
