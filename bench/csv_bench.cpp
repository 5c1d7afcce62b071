// What a CSV table costs per band, in process: 10 000 one-decade bands read, answered and
// written, against the sum alone over the same bands. The difference is the reading and the
// writing of the table.
#include "noise/band_integration.hpp"
#include "noise/model_registry.hpp"
#include "noise/model_table.hpp"
#include "noise/noise_curve.hpp"
#include "program/csv_table.hpp"
#include "reference/band_rms.hpp"
#include "tables/curve_file.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

using namespace nlnm;

namespace {

constexpr int BAND_COUNT = 10000;

// One-decade bands whose lower edges spread evenly in log frequency from 1e-5 Hz to 1e3 Hz.
std::vector<double> lowerEdges() {
    std::vector<double> edges;
    for (int i = 0; i < BAND_COUNT; ++i) {
        edges.push_back(1e-5 * std::pow(10.0, 8.0 * i / BAND_COUNT));
    }
    return edges;
}

std::string bandsFile() {
    std::ostringstream file;
    file.precision(17);
    for (const double f1 : lowerEdges()) {
        file << f1 << ' ' << f1 * 10 << '\n';
    }
    return file.str();
}

void setBandCounters(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * BAND_COUNT);
    state.counters["bands/s"] = benchmark::Counter(static_cast<double>(BAND_COUNT),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

void csvTable(benchmark::State& state) {
    RunSettings settings{};
    settings.mode = Mode::CSV;
    settings.tables = *modelsNamed("nlnm");
    const std::string input = bandsFile();
    for (auto _ : state) {
        LineInput in = textInput(input, true);
        std::ostringstream out;
        std::ostringstream errors;
        benchmark::DoNotOptimize(writeCsvTable(settings, {in, out, errors, false, false}, nullptr));
        benchmark::DoNotOptimize(out.str().size());
    }
    setBandCounters(state);
}
BENCHMARK(csvTable)->Unit(benchmark::kMillisecond);

void sumsAlone(benchmark::State& state) {
    const std::vector<double> edges = lowerEdges();
    for (auto _ : state) {
        for (const double f1 : edges) {
            const BandRms result = nlnmRms(f1, f1 * 10);
            benchmark::DoNotOptimize(result);
        }
    }
    setBandCounters(state);
}
BENCHMARK(sumsAlone)->Unit(benchmark::kMillisecond);

// A curve file of a million points read and made a table, as --psd does once per run: the
// text in memory, so that the figure is the reading's and not the disk's.
std::string curveFile(int points) {
    std::ostringstream file;
    file.precision(17);
    file << "frequency_hz,acceleration_db\n";
    for (int i = 0; i < points; ++i) {
        const double position = static_cast<double>(i) / (points - 1);
        file << std::pow(10.0, -5 + 9 * position) << ',' << -170 + 10 * std::sin(1000 * position)
             << '\n';
    }
    return file.str();
}

void curveFileRead(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    const std::string file = curveFile(points);
    for (auto _ : state) {
        LineInput input = textInput(file, true);
        const CurveRead read = readCurve(input, std::nullopt, "sensor");
        benchmark::DoNotOptimize(read.curve.rowCount);
    }
    state.SetItemsProcessed(state.iterations() * points);
    state.counters["per point"] = benchmark::Counter(
        points, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(curveFileRead)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
