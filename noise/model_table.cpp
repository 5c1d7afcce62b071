#include "noise/model_table.hpp"

#include "noise/exact_integral.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace nlnm {

namespace {

constexpr double LN10 = 2.302585092994046;

} // namespace

double logRatio(double b, double a) {
    const double ratio = b / a;
    if (ratio > 0.5 && ratio < 2) {
        // b - a is exact here, so the relative step keeps every digit of near ends.
        return std::log1p((b - a) / a);
    }
    return std::isfinite(ratio) && ratio > 0 ? std::log(ratio) : std::log(b) - std::log(a);
}

void appendRow(TableRows& rows, double period, double levelAtOneSecond, double slope,
               double closingPeriod) {
    rows.period.push_back(period);
    rows.levelAtOneSecond.push_back(levelAtOneSecond);
    rows.slope.push_back(slope);
    const double log10Period = std::log10(period);
    rows.startLevel.push_back(levelAtOneSecond + slope * log10Period);
    rows.log10Period.push_back(log10Period);
    rows.rowMeanSquares.push_back(
        powerLawMeanSquares(levelAtOneSecond, slope, 1 / closingPeriod, 1 / period));
    rows.endLevel = levelAtOneSecond + slope * std::log10(closingPeriod);
}

bool appendStretch(TableRows& rows, const CurvePoint& start, const CurvePoint& end) {
    // Frequencies as given, or periods as given; the stretch's low frequency is its end's.
    const bool byFrequency = start.frequency > 0 && end.frequency > 0;
    const double hi = byFrequency ? start.frequency : 1 / start.period;
    const double lo = byFrequency ? end.frequency : 1 / end.period;
    const double logWidth = byFrequency ? logRatio(hi, lo) : logRatio(end.period, start.period);
    const double slope = (end.level - start.level) / (logWidth / LN10);
    if (!(std::isfinite(slope) && logWidth > 0)) {
        return false;
    }
    const double log10Start = std::log10(start.period);
    rows.period.push_back(start.period);
    rows.log10Period.push_back(log10Start);
    rows.levelAtOneSecond.push_back(start.level - slope * log10Start);
    rows.slope.push_back(slope);
    rows.startLevel.push_back(start.level);
    rows.rowMeanSquares.push_back(
        powerLawMeanSquaresOfEnds(end.level, start.level, slope, lo, hi, logWidth));
    rows.endLevel = end.level;
    return true;
}

ModelTable tableOfRows(std::shared_ptr<TableRows> rows, double longestPeriod,
                       double shortPeriodLevel, std::string_view shortPeriodSource) {
    ModelTable table;
    table.name = rows->name;
    table.rowCount = static_cast<int>(rows->period.size());
    table.period = rows->period.data();
    table.levelAtOneSecond = rows->levelAtOneSecond.data();
    table.slope = rows->slope.data();
    table.startLevel = rows->startLevel.data();
    table.log10Period = rows->log10Period.data();
    table.endLevel = rows->endLevel;
    table.rowMeanSquares = rows->rowMeanSquares.data();
    const bool empty = table.rowCount == 0;
    table.shortestPeriod = empty ? std::numeric_limits<double>::infinity() : rows->period.front();
    table.longestPeriod = empty ? 0.0 : longestPeriod;
    table.shortPeriodLevel = shortPeriodLevel;
    table.shortPeriodSource = shortPeriodSource;
    table.rows = std::move(rows);
    return table;
}

bool coversShortPeriods(const ModelTable& table) {
    return table.shortPeriodLevel > -std::numeric_limits<double>::infinity();
}

double lowestFrequency(const ModelTable& table) {
    return 1 / table.longestPeriod;
}

double highestFrequency(const ModelTable& table) {
    return coversShortPeriods(table) ? std::numeric_limits<double>::infinity()
                                     : rowsHighestFrequency(table);
}

double rowsHighestFrequency(const ModelTable& table) {
    return 1 / table.shortestPeriod;
}

CoveredPart coveredPart(double f1, double f2, double lowest, double highest) {
    const double lower = f1 > lowest ? f1 : lowest;
    const double upper = f2 < highest ? f2 : highest;
    return {lower, upper, lower < upper && std::isfinite(f2)};
}

CoveredPart coveredPart(const ModelTable& table, double f1, double f2) {
    return coveredPart(f1, f2, lowestFrequency(table), highestFrequency(table));
}

double modelLevel(const ModelTable& table, double period) {
    if (period < table.shortestPeriod) {
        return table.shortPeriodLevel;
    }
    if (!(period <= table.longestPeriod)) {
        return -std::numeric_limits<double>::infinity();
    }
    // The row before the first later row that starts above the period, so that a period equal
    // to a row's start takes that row; the last row when none starts above it.
    const double* laterStarts = table.period + 1;
    const double* end = table.period + table.rowCount;
    const double* firstAbove = std::upper_bound(laterStarts, end, period);
    return rowLevel(table, firstAbove - laterStarts, period);
}

double rowLevel(const ModelTable& table, std::ptrdiff_t row, double period) {
    if (table.anchoredAtStarts) {
        return table.startLevel[row] +
               table.slope[row] * (logRatio(period, table.period[row]) / LN10);
    }
    return table.levelAtOneSecond[row] + table.slope[row] * std::log10(period);
}

double rowEndLevel(const ModelTable& table, int row) {
    if (row + 1 < table.rowCount) {
        return table.anchoredAtStarts ? table.startLevel[row + 1]
                                      : rowLevel(table, row, table.period[row + 1]);
    }
    return table.endLevel;
}

} // namespace nlnm
