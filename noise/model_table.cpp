/*
 * Builds a noise table from its segments and answers lookups on it by period or by frequency. Rows
 * are appended in rising period, then wrapped in a table whose raw column pointers stay valid
 * through the shared ownership it carries. Lookups by period find the row by bisection and then
 * evaluate its line; a flag on the table chooses between a line through 1 s and one anchored at
 * the row's own ends.
 */
#include "noise/model_table.hpp"

#include "noise/exact_integral.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>

namespace nlnm {

void FreeMemory::operator()(void* memory) const {
    std::free(memory);
}

void* reallocated(void* values, std::size_t count, std::size_t valueSize) {
    // Dividing the limit keeps count * valueSize from wrapping round to a small block.
    if (count > std::numeric_limits<std::size_t>::max() / valueSize) {
        throw std::bad_alloc();
    }
    // Large blocks are mapped pages, which realloc moves without copying them.
    void* grown = std::realloc(values, count * valueSize);
    // On failure realloc leaves the old block alone, so the column that owns it must not let go
    // before this returns.
    if (grown == nullptr) {
        throw std::bad_alloc();
    }
    return grown;
}

void appendRow(TableRows& rows, double period, double levelAtOneSecond, double slope,
               double closingPeriod) {
    appendTo(rows.period, period);
    appendTo(rows.levelAtOneSecond, levelAtOneSecond);
    appendTo(rows.slope, slope);
    appendTo(rows.startLevel, levelAtOneSecond + slope * std::log10(period));
    // Frequency runs against period, so the closing period gives the low edge.
    appendTo(rows.rowMeanSquares,
             powerLawMeanSquares(levelAtOneSecond, slope, 1 / closingPeriod, 1 / period));
    // Overwritten by each row, so the last one appended decides it.
    rows.endLevel = levelAtOneSecond + slope * std::log10(closingPeriod);
}

ModelTable tableOfRows(std::shared_ptr<TableRows> rows, double longestPeriod,
                       double shortPeriodLevel, std::string_view shortPeriodSource) {
    ModelTable table;
    table.name = rows->name;
    table.rowCount = static_cast<int>(rows->period.size);
    table.period = rows->period.values.get();
    table.startLevel = rows->startLevel.values.get();
    table.endLevel = rows->endLevel;
    table.levelAtOneSecond = rows->levelAtOneSecond.values.get();
    table.slope = rows->slope.values.get();
    table.decades = rows->decades.values.get();
    table.rowMeanSquares = rows->rowMeanSquares.values.get();
    // These limits turn into frequencies +infinity and 0, so no band has a covered part, and
    // modelLevel returns before it searches rows.
    const bool empty = table.rowCount == 0;
    table.shortestPeriod = empty ? std::numeric_limits<double>::infinity() : table.period[0];
    table.longestPeriod = empty ? 0.0 : longestPeriod;
    table.shortPeriodLevel = shortPeriodLevel;
    table.shortPeriodSource = shortPeriodSource;
    // Moved last, since the lines above still read through it.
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
    // A NaN fails the comparison and so takes the limit.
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
    // Negated so that a NaN, which passes the test above, ends here too.
    if (!(period <= table.longestPeriod)) {
        return -std::numeric_limits<double>::infinity();
    }
    // The row before the first later row that starts above the period, so that a period equal
    // to a row's start takes that row; the last row when none starts above it.
    const double* laterStarts = table.period + 1;
    const double* end = table.period + table.rowCount;
    // In the NLNM, 0.17 s skips the later start 0.17 and stops at 0.4, index 1, which is the row
    // starting at 0.17.
    const double* firstAbove = std::upper_bound(laterStarts, end, period);
    return rowLevel(table, firstAbove - laterStarts, period);
}

double rowLevel(const ModelTable& table, std::ptrdiff_t row, double period) {
    if (table.anchoredAtStarts) {
        return table.startLevel[row] +
               rowSlope(table, row) * (logRatio(period, table.period[row]) / LN10);
    }
    return table.levelAtOneSecond[row] + table.slope[row] * std::log10(period);
}

// A model's neighbouring lines need not meet, so its row ends on its own line, not at the next
// start. The anchored branch must not call rowLevel, which comes back here through rowSlope.
double rowEndLevel(const ModelTable& table, std::ptrdiff_t row) {
    if (row + 1 < table.rowCount) {
        return table.anchoredAtStarts ? table.startLevel[row + 1]
                                      : rowLevel(table, row, table.period[row + 1]);
    }
    return table.endLevel;
}

double rowSlope(const ModelTable& table, std::ptrdiff_t row) {
    if (table.anchoredAtStarts) {
        return (rowEndLevel(table, row) - table.startLevel[row]) / table.decades[row];
    }
    return table.slope[row];
}

} // namespace nlnm
