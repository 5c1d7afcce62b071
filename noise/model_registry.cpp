#include "noise/model_registry.hpp"

#include <cmath>
#include <iterator>
#include <limits>
#include <memory>

namespace nlnm {

namespace {

// Peterson, J. (1993), Observations and modeling of seismic background noise, USGS Open-File
// Report 93-322, the tables of both models. Level in dB relative to 1 (m/s^2)^2/Hz at period
// T (s): A + B * log10(T), for T from the row's period up to the next row's. The last row ends
// at 100 000 s, which is the upper bound of the lookup rather than a row of its own.
constexpr ModelRow NLNM_ROWS[] = {
    // period s, A dB, B dB/decade
    {0.1, -162.36, 5.64},    {0.17, -166.7, 0.0},     {0.4, -170.0, -8.3},
    {0.8, -166.4, 28.9},     {1.24, -168.6, 52.48},   {2.4, -159.98, 29.81},
    {4.3, -141.1, 0.0},      {5.0, -71.36, -99.77},   {6.0, -97.26, -66.49},
    {10.0, -132.18, -31.57}, {12.0, -205.27, 36.16},  {15.6, -37.65, -104.33},
    {21.9, -114.37, -47.1},  {31.6, -160.58, -16.28}, {45.0, -187.5, 0.0},
    {70.0, -216.47, 15.7},   {101.0, -185.0, 0.0},    {154.0, -168.34, -7.61},
    {328.0, -217.43, 11.9},  {600.0, -258.28, 26.6},  {10000.0, -346.88, 48.75},
};

constexpr ModelRow NHNM_ROWS[] = {
    // period s, A dB, B dB/decade
    {0.1, -108.73, -17.23}, {0.22, -150.34, -80.50}, {0.32, -122.31, -23.87}, {0.8, -116.85, 32.51},
    {3.8, -108.48, 18.08},  {4.6, -74.66, -32.95},   {6.3, 0.66, -127.18},    {7.9, -93.37, -22.42},
    {15.4, 73.54, -162.98}, {20.0, -151.52, 10.01},  {354.8, -206.66, 31.63},
};

constexpr double NO_LEVEL = -std::numeric_limits<double>::infinity();

// A model as it is written down: everything its entry holds, its rows as published.
struct ModelDefinition {
    std::string_view key;
    std::string_view name;
    const ModelRow* rows;
    int rowCount;
    double longestPeriod;               // s, where the last row ends
    double shortPeriodLevel;            // dB below the first row, or NO_LEVEL
    std::string_view shortPeriodSource; // what gives that level, as the notes name it
    ReportedShare reportedShare;
    LineLook look;
    std::string_view titleAlone;
    std::string_view titleAmong;
};

// One entry a model. The NHNM has no older level to fall back on above 10 Hz: nothing counts
// there. The NLNM is drawn solid black, the NHNM dashed in a dark grey that prints apart from it.
const ModelDefinition DEFINITIONS[] = {
    {"nlnm",
     "NLNM",
     NLNM_ROWS,
     static_cast<int>(std::size(NLNM_ROWS)),
     100000,
     OLD_MODEL_LEVEL,
     "old LNM",
     ReportedShare::BELOW,
     {"#000000", ""},
     "Minimum",
     "low"},
    {"nhnm",
     "NHNM",
     NHNM_ROWS,
     static_cast<int>(std::size(NHNM_ROWS)),
     100000,
     NO_LEVEL,
     "",
     ReportedShare::ABOVE,
     {"#555555", "9 5"},
     "High",
     "high"},
};

BuiltInModel builtInModel(const ModelDefinition& definition) {
    auto rows = std::make_shared<TableRows>();
    rows->name = definition.name;
    for (int row = 0; row < definition.rowCount; ++row) {
        const ModelRow& segment = definition.rows[row];
        const double closingPeriod = row + 1 < definition.rowCount ? definition.rows[row + 1].period
                                                                   : definition.longestPeriod;
        appendRow(*rows, segment.period, segment.levelAtOneSecond, segment.slope, closingPeriod);
    }
    return {definition.key,
            tableOfRows(std::move(rows), definition.longestPeriod, definition.shortPeriodLevel,
                        definition.shortPeriodSource),
            definition.reportedShare,
            definition.look,
            definition.titleAlone,
            definition.titleAmong};
}

} // namespace

const std::vector<BuiltInModel>& builtInModels() {
    static const std::vector<BuiltInModel> models = [] {
        std::vector<BuiltInModel> built;
        for (const ModelDefinition& definition : DEFINITIONS) {
            built.push_back(builtInModel(definition));
        }
        return built;
    }();
    return models;
}

const BuiltInModel* builtInModelNamed(std::string_view key) {
    for (const BuiltInModel& model : builtInModels()) {
        if (model.key == key) {
            return &model;
        }
    }
    return nullptr;
}

const ModelTable& nlnmTable() {
    return builtInModels().front().table;
}

void loadModelTable() {
    builtInModels();
}

} // namespace nlnm
