// A million bands in one loop, as a program holding its bands in arrays runs them: the NLNM's
// rms over each third-octave band, and a curve's, into columns. bench/python_bands.sh puts the
// Python module's one call over the same bands against these.
#include "answer/band_columns.hpp"
#include "noise/model_registry.hpp"
#include "noise/noise_curve.hpp"
#include "reference/curve_table.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace nlnm;

constexpr std::size_t BAND_COUNT = 1000000;

// Third-octave bands whose lower edges spread evenly in log frequency over 1e-4 Hz to 1 kHz;
// python_bands.py makes the same.
struct Bands {
    std::vector<double> lower;
    std::vector<double> upper;
};

const Bands& millionBands() {
    static const Bands bands = [] {
        Bands made;
        for (std::size_t i = 0; i < BAND_COUNT; ++i) {
            const double f1 = std::pow(10.0, -4 + 7.0 * static_cast<double>(i) / BAND_COUNT);
            made.lower.push_back(f1);
            made.upper.push_back(f1 * std::cbrt(2.0));
        }
        return made;
    }();
    return bands;
}

// The sensor of doc/sensor.csv, as python_bands.py builds it.
ModelTable sensorCurve() {
    const double frequencies[] = {0.001, 0.01, 0.1, 1, 10, 50};
    const double levels[] = {-172, -186, -178, -176, -166, -150};
    std::vector<CurvePoint> points;
    for (std::size_t k = 0; k < std::size(frequencies); ++k) {
        points.push_back({1 / frequencies[k], levels[k], frequencies[k]});
    }
    return curveTable("sensor", points);
}

void runBands(benchmark::State& state, const ModelTable& table,
              BandAnswer (*answer)(const ModelTable&, FrequencyBand)) {
    const Bands& bands = millionBands();
    for (auto _ : state) {
        // Each run gives its figures in columns of its own, left unfilled until they are
        // written, as a call from Python does.
        std::unique_ptr<double[]> figures[FIGURE_COUNT];
        double* columns[FIGURE_COUNT];
        for (std::size_t f = 0; f < FIGURE_COUNT; ++f) {
            figures[f].reset(new double[BAND_COUNT]);
            columns[f] = figures[f].get();
        }
        NoteColumn notes;
        const std::optional<BandFault> fault =
            answerBandColumns(table, answer, {bands.lower.data()}, {bands.upper.data()}, BAND_COUNT,
                              BandFigures::RMS, columns, notes);
        benchmark::DoNotOptimize(fault);
        benchmark::DoNotOptimize(figures[0].get());
        benchmark::ClobberMemory();
    }
    state.counters["bands"] = static_cast<double>(BAND_COUNT);
}

void nlnmMillionBands(benchmark::State& state) {
    runBands(state, nlnmTable(), answerBand);
}
BENCHMARK(nlnmMillionBands)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

void curveMillionBands(benchmark::State& state) {
    const ModelTable curve = sensorCurve();
    runBands(state, curve, answerCurve);
}
BENCHMARK(curveMillionBands)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

} // namespace

BENCHMARK_MAIN();
