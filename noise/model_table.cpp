#include "noise/model_table.hpp"

#include "noise/exact_integral.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace nlnm {

void appendRow(TableRows& rows, double period, double levelAtOneSecond, double slope,
               double closingPeriod) {
    rows.period.push_back(period);
    rows.levelAtOneSecond.push_back(levelAtOneSecond);
    rows.slope.push_back(slope);
    rows.rowMeanSquares.push_back(
        powerLawMeanSquares(levelAtOneSecond, slope, 1 / closingPeriod, 1 / period));
}

ModelTable tableOfRows(std::shared_ptr<TableRows> rows, double longestPeriod,
                       double shortPeriodLevel, std::string_view shortPeriodSource) {
    ModelTable table;
    table.name = rows->name;
    table.rowCount = static_cast<int>(rows->period.size());
    table.period = rows->period.data();
    table.levelAtOneSecond = rows->levelAtOneSecond.data();
    table.slope = rows->slope.data();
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

} // namespace nlnm
