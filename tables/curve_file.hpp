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
};

// Reads from `input` the curve named `name`. Its columns are named by its header, or, for a file
// without one, by `headerless`; a file without either is refused. Points may come in rising or
// falling order of the axis, strictly one way. Each point is made a row of the table as it is
// read: memory grows with the points by their rows alone.
CurveRead readCurve(LineInput& input, const std::optional<CurveColumns>& headerless,
                    std::string_view name);

// The name a curve goes by: its file's name without folder and last extension
// (sensors/sts2.csv is sts2), with its control characters escaped (printableText), so that
// every output shows the name and none lets a terminal obey it.
std::string curveName(std::string_view path);

} // namespace nlnm
