// Peterson's noise models as power spectral densities of vertical ground acceleration over
// period: the New Low Noise Model (NLNM), the quietest seismic background observed, and the New
// High Noise Model (NHNM), the noisiest. A site's noise is judged by where it lies between them.
// A user's curve is a table of the same kind (noise/noise_curve.hpp builds one); the built-in
// models are listed in noise/model_registry.hpp.
#pragma once

#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace nlnm {

// One straight segment of a model over log10 of period: from `period` (s) up to the next row's
// period, the level is levelAtOneSecond + slope * log10(T).
struct ModelRow {
    double period;           // P, s
    double levelAtOneSecond; // A, dB relative to 1 (m/s^2)^2/Hz
    double slope;            // B, dB per decade of period
};

// Exact mean squares of ground motion: the acceleration density integrated over frequency, and
// the velocity and displacement densities (acceleration's over omega^2 and omega^4).
struct MeanSquares {
    double acceleration; // (m/s^2)^2
    double velocity;     // (m/s)^2
    double displacement; // m^2
};

// A column of a table's rows, grown by realloc rather than by copying: the columns of a long
// curve, read before its length is known, grow where they lie (the kernel moves their pages)
// instead of being copied into blocks twice their size, so that a curve of a million points holds
// each of its numbers once. Only for values that are copied as bytes.
struct FreeMemory {
    void operator()(void* memory) const;
};
template <typename T>
struct Column {
    static_assert(std::is_trivially_copyable_v<T>);
    std::unique_ptr<T[], FreeMemory> values;
    std::size_t size = 0;
    std::size_t capacity = 0;
};

// `values` grown or shrunk by realloc to hold `count` values of `valueSize` bytes, or
// std::bad_alloc, as a vector gives, where there is no memory for them (`values` then as it
// was).
void* reallocated(void* values, std::size_t count, std::size_t valueSize);

template <typename T>
void reserveColumn(Column<T>& column, std::size_t wanted) {
    if (wanted > column.capacity) {
        T* grown = static_cast<T*>(reallocated(column.values.get(), wanted, sizeof(T)));
        static_cast<void>(column.values.release()); // moved, or freed by realloc
        column.values.reset(grown);
        column.capacity = wanted;
    }
}

template <typename T>
void appendTo(Column<T>& column, const T& value) {
    if (column.size == column.capacity) {
        reserveColumn(column, column.capacity < 16 ? 16 : 2 * column.capacity);
    }
    column.values[column.size++] = value;
}

// A table's columns, owned by every copy of its table and never changed once it is built. Every
// table has a period, a start level and mean squares for each row; a model has its published
// line through 1 s, a curve the width of each stretch.
struct TableRows {
    std::string name;
    Column<double> period;
    Column<double> startLevel; // dB at each row's own start
    Column<MeanSquares> rowMeanSquares;
    Column<double> levelAtOneSecond; // a model's A
    Column<double> slope;            // a model's B
    Column<double> decades;          // a curve's stretches: their widths in decades
    double endLevel = 0;             // dB where the last row ends
};

// A model as data: its name, its segments and the period range they cover. Row k of each column
// is row k of the model, rowCount rows in rising period; row k runs from period[k] to
// period[k + 1], the last row to longestPeriod. The columns point into `rows`, which every copy
// shares, so a table copies and moves freely (a table moved from is only to be assigned or
// destroyed).
struct ModelTable {
    std::string_view name; // as the results name it: "NLNM", "NHNM", or a curve's name
    int rowCount = 0;
    const double* period = nullptr; // s, rising
    // Each row's level at its own start, and the level where the last row ends.
    const double* startLevel = nullptr;
    double endLevel = 0;
    // A model's rows are its published lines, A + B log10(T): these two columns, null for a
    // curve.
    const double* levelAtOneSecond = nullptr; // dB relative to 1 (m/s^2)^2/Hz
    const double* slope = nullptr;            // dB per decade of period
    // A curve's rows are anchored at their own ends (`anchoredAtStarts`): their levels come from
    // the levels of their points, never from a line through 1 s, which a steep stretch far from
    // 1 s would leave without digits. Each stretch's width in decades of its axis is kept, as the
    // logarithm of the ratio of its ends, so that near ends keep their digits; its slope is its
    // rise over that width (rowSlope). Null for a model.
    const double* decades = nullptr;
    bool anchoredAtStarts = false;
    // Each row's exact mean squares over its whole span, from 1 / its closing period to 1 / its
    // period, so that a band integral adds whole rows instead of integrating them again.
    const MeanSquares* rowMeanSquares = nullptr;
    // period[0], and the period where the last row ends (both s): 0.1 s and 100 000 s for both
    // built-in models. An empty table, covering nothing, has +infinity and 0.
    double shortestPeriod = 0;
    double longestPeriod = 0;
    // dB below shortestPeriod: the old LNM's for the NLNM; minus infinity, no density at all,
    // for the NHNM, which has no older level to fall back on, and for a curve.
    double shortPeriodLevel = 0;
    // What gives that level, as the notes name it: "old LNM"; empty where there is none.
    std::string_view shortPeriodSource;
    std::shared_ptr<const TableRows> rows;
};

// Appends to `rows` the segment from `period` to `closingPeriod` (s) with its level at 1 s and
// its slope, as a model's table gives it, and its exact mean squares over that span, worked
// out once here.
void appendRow(TableRows& rows, double period, double levelAtOneSecond, double slope,
               double closingPeriod);

// One point of a curve, the end of its stretches.
struct CurvePoint {
    double period; // s
    double level;  // dB relative to 1 (m/s^2)^2/Hz
    // Hz, as the file gives it, for a point given by its frequency; 0 for one given by its
    // period. The stretches run between the axis values as given, so that two distinct
    // frequencies are two points even where their periods round to one double.
    double frequency = 0;
};

constexpr double LN10 = 2.302585092994046; // ln(10), to turn natural logarithms into decades

// ln(b / a) for positive a and b, with the digits of a ratio near 1 kept (log1p of the relative
// step), and without overflow for a ratio beyond the double range. Inline: it is worked out for
// every stretch of a curve.
inline double logRatio(double b, double a) {
    const double ratio = b / a;
    if (ratio > 0.5 && ratio < 2) {
        // b - a is exact here, so the relative step keeps every digit of near ends. A step below
        // 2^-12, as between the points of a curve of many, by the series r - r^2/2 + ... to the
        // r^5 term, the first term left out below 2e-19 of the sum.
        const double r = (b - a) / a;
        if (std::abs(r) < 1.0 / 4096) {
            return r * (1 - r * (1.0 / 2 - r * (1.0 / 3 - r * (1.0 / 4 - r * (1.0 / 5)))));
        }
        return std::log1p(r);
    }
    return std::isfinite(ratio) && ratio > 0 ? std::log(ratio) : std::log(b) - std::log(a);
}

// The table over `rows`, appended in rising period, the last row closing at `longestPeriod`;
// with `shortPeriodLevel` (and its source) below the first row. Without rows it covers nothing.
ModelTable tableOfRows(std::shared_ptr<TableRows> rows, double longestPeriod,
                       double shortPeriodLevel, std::string_view shortPeriodSource);

// Whether `table` gives a density for periods shorter than its shortest period, that is above
// its highest frequency: the NLNM's old LNM level.
bool coversShortPeriods(const ModelTable& table);

// The frequencies (Hz) where `table` has a density: from 1 / longestPeriod up to
// 1 / shortestPeriod, or up to +infinity for a table that covers short periods. An empty table
// gives +infinity and 0.
double lowestFrequency(const ModelTable& table);
double highestFrequency(const ModelTable& table);

// The highest frequency of the table's rows (Hz), 1 / shortestPeriod, which its notes name: 10 Hz
// for both models, a curve's first point. The lowest is lowestFrequency.
double rowsHighestFrequency(const ModelTable& table);

// The part of the band f1 to f2 (Hz) between the frequencies `lowest` and `highest`, and whether
// there is any: some width, and a finite f2. Nothing below `lowest` counts, whatever f1 is (0,
// negative, minus infinity or NaN): an edge takes the limit's wherever it is not inside it.
struct CoveredPart {
    double lower;
    double upper;
    bool any;
};
CoveredPart coveredPart(double f1, double f2, double lowest, double highest);

// The part of the band where `table` has a density.
CoveredPart coveredPart(const ModelTable& table, double f1, double f2);

// Row `row`'s level at `period` (s), in dB: A + B * log10(period) for a model; for a curve,
// its start's level and slope times the decades from its start.
double rowLevel(const ModelTable& table, std::ptrdiff_t row, double period);

// Row `row`'s level at its own end: the next row's start, or the last row's end.
double rowEndLevel(const ModelTable& table, std::ptrdiff_t row);

// Row `row`'s slope in dB per decade of period: a model's B; a curve's rise from its start to its
// end over its width in decades, the same double that its mean squares were worked out with.
double rowSlope(const ModelTable& table, std::ptrdiff_t row);

// Level of the model's acceleration power spectral density at `period` seconds, in dB relative
// to 1 (m/s^2)^2/Hz:
// - below the table's shortest period: its shortPeriodLevel;
// - from the shortest to the longest period, both included: the segment that starts at or below
//   the period, so a period equal to a row's start takes that row;
// - above the longest period (and for a NaN): minus infinity, a density of exactly 0, since the
//   model is not defined there and a bound on ground motion must not invent any.
// Pure: depends on the period and the table only.
double modelLevel(const ModelTable& table, double period);

} // namespace nlnm
