#include "noise/model_table.hpp"

#include "noise/exact_integral.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace nlnm {

namespace {

// Peterson, J. (1993), Observations and modeling of seismic background noise, USGS Open-File
// Report 93-322, the tables of both models. Level in dB relative to 1 (m/s^2)^2/Hz at period
// T (s): A + B * log10(T), for T from the row's period up to the next row's. The last row ends
// at 100 000 s, which is the upper bound of the lookup rather than a row of its own.
constexpr ModelRow NLNM_ROWS[NLNM_ROW_COUNT] = {
    // period s, A dB, B dB/decade
    {0.1, -162.36, 5.64},    {0.17, -166.7, 0.0},     {0.4, -170.0, -8.3},
    {0.8, -166.4, 28.9},     {1.24, -168.6, 52.48},   {2.4, -159.98, 29.81},
    {4.3, -141.1, 0.0},      {5.0, -71.36, -99.77},   {6.0, -97.26, -66.49},
    {10.0, -132.18, -31.57}, {12.0, -205.27, 36.16},  {15.6, -37.65, -104.33},
    {21.9, -114.37, -47.1},  {31.6, -160.58, -16.28}, {45.0, -187.5, 0.0},
    {70.0, -216.47, 15.7},   {101.0, -185.0, 0.0},    {154.0, -168.34, -7.61},
    {328.0, -217.43, 11.9},  {600.0, -258.28, 26.6},  {10000.0, -346.88, 48.75},
};

constexpr ModelRow NHNM_ROWS[NHNM_ROW_COUNT] = {
    // period s, A dB, B dB/decade
    {0.1, -108.73, -17.23}, {0.22, -150.34, -80.50}, {0.32, -122.31, -23.87}, {0.8, -116.85, 32.51},
    {3.8, -108.48, 18.08},  {4.6, -74.66, -32.95},   {6.3, 0.66, -127.18},    {7.9, -93.37, -22.42},
    {15.4, 73.54, -162.98}, {20.0, -151.52, 10.01},  {354.8, -206.66, 31.63},
};

static_assert(NLNM_ROWS[0].period == MODEL_SHORTEST_PERIOD &&
                  NHNM_ROWS[0].period == MODEL_SHORTEST_PERIOD,
              "both models start at the period that the notes name");

constexpr int MAX_MODEL_ROWS = NLNM_ROW_COUNT;
static_assert(NHNM_ROW_COUNT <= MAX_MODEL_ROWS);

// The built-in models' columns, filled once by loadModelTable; their tables point here.
struct BuiltInRows {
    double period[MAX_MODEL_ROWS];
    double levelAtOneSecond[MAX_MODEL_ROWS];
    double slope[MAX_MODEL_ROWS];
    MeanSquares rowMeanSquares[MAX_MODEL_ROWS];
};

BuiltInRows builtInRows[MODEL_COUNT]; // indexed by NoiseModel
ModelTable loadedTables[MODEL_COUNT];

void loadRows(NoiseModel model, std::string_view name, const ModelRow* rows, int rowCount,
              double shortPeriodLevel) {
    BuiltInRows& columns = builtInRows[static_cast<int>(model)];
    for (int row = 0; row < rowCount; ++row) {
        columns.period[row] = rows[row].period;
        columns.levelAtOneSecond[row] = rows[row].levelAtOneSecond;
        columns.slope[row] = rows[row].slope;
        const double closingPeriod =
            row + 1 < rowCount ? rows[row + 1].period : MODEL_LONGEST_PERIOD;
        columns.rowMeanSquares[row] = powerLawMeanSquares(
            rows[row].levelAtOneSecond, rows[row].slope, 1 / closingPeriod, 1 / rows[row].period);
    }
    ModelTable& table = loadedTables[static_cast<int>(model)];
    table.name = name;
    table.rowCount = rowCount;
    table.period = columns.period;
    table.levelAtOneSecond = columns.levelAtOneSecond;
    table.slope = columns.slope;
    table.rowMeanSquares = columns.rowMeanSquares;
    table.shortestPeriod = rows[0].period;
    table.longestPeriod = MODEL_LONGEST_PERIOD;
    table.shortPeriodLevel = shortPeriodLevel;
}

} // namespace

void loadModelTable() {
    loadRows(NoiseModel::NLNM, "NLNM", NLNM_ROWS, NLNM_ROW_COUNT, OLD_MODEL_LEVEL);
    loadRows(NoiseModel::NHNM, "NHNM", NHNM_ROWS, NHNM_ROW_COUNT,
             -std::numeric_limits<double>::infinity());
}

const ModelTable& modelTable(NoiseModel model) {
    return loadedTables[static_cast<int>(model)];
}

const ModelTable* builtInTables() {
    return loadedTables;
}

bool coversShortPeriods(const ModelTable& table) {
    return table.shortPeriodLevel > -std::numeric_limits<double>::infinity();
}

double lowestFrequency(const ModelTable& table) {
    return 1 / table.longestPeriod;
}

double highestFrequency(const ModelTable& table) {
    return coversShortPeriods(table) ? std::numeric_limits<double>::infinity()
                                     : 1 / table.shortestPeriod;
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
    const std::ptrdiff_t row = firstAbove - laterStarts;
    return table.levelAtOneSecond[row] + table.slope[row] * std::log10(period);
}

double modelLevel(double period) {
    return modelLevel(modelTable(NoiseModel::NLNM), period);
}

} // namespace nlnm
