#include "noise/model_table.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace {

// Peterson, J. (1993), Observations and modeling of seismic background noise, USGS Open-File
// Report 93-322, table of the NLNM. Level in dB relative to 1 (m/s^2)^2/Hz at period T (s):
// A + B * log10(T), for T from the row's period up to the next row's. The last row ends at
// 100 000 s, which is the upper bound of the lookup rather than a row of its own.
constexpr ModelRow NLNM_ROWS[MODEL_ROW_COUNT] = {
    // period s, A dB, B dB/decade
    {0.1, -162.36, 5.64},    {0.17, -166.7, 0.0},     {0.4, -170.0, -8.3},
    {0.8, -166.4, 28.9},     {1.24, -168.6, 52.48},   {2.4, -159.98, 29.81},
    {4.3, -141.1, 0.0},      {5.0, -71.36, -99.77},   {6.0, -97.26, -66.49},
    {10.0, -132.18, -31.57}, {12.0, -205.27, 36.16},  {15.6, -37.65, -104.33},
    {21.9, -114.37, -47.1},  {31.6, -160.58, -16.28}, {45.0, -187.5, 0.0},
    {70.0, -216.47, 15.7},   {101.0, -185.0, 0.0},    {154.0, -168.34, -7.61},
    {328.0, -217.43, 11.9},  {600.0, -258.28, 26.6},  {10000.0, -346.88, 48.75},
};

ModelTable loadedTable;

} // namespace

void loadModelTable() {
    for (int row = 0; row < MODEL_ROW_COUNT; ++row) {
        loadedTable.period[row] = NLNM_ROWS[row].period;
        loadedTable.levelAtOneSecond[row] = NLNM_ROWS[row].levelAtOneSecond;
        loadedTable.slope[row] = NLNM_ROWS[row].slope;
    }
}

const ModelTable& modelTable() {
    return loadedTable;
}

double modelLevel(double period) {
    if (period < NLNM_SHORTEST_PERIOD) {
        return OLD_MODEL_LEVEL;
    }
    if (!(period <= NLNM_LONGEST_PERIOD)) {
        return -std::numeric_limits<double>::infinity();
    }
    // The row before the first later row that starts above the period, so that a period equal
    // to a row's start takes that row; the last row when none starts above it.
    const double* laterStarts = loadedTable.period + 1;
    const double* end = loadedTable.period + MODEL_ROW_COUNT;
    const double* firstAbove = std::upper_bound(laterStarts, end, period);
    const std::ptrdiff_t row = firstAbove - laterStarts;
    return loadedTable.levelAtOneSecond[row] + loadedTable.slope[row] * std::log10(period);
}
