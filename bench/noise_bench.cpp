// What a band costs: the level lookup alone, and whole bands of one, three and eight decades.
// Each band reports its time per band and, inverted, its time per sub-band.
#include "noise/band_integration.hpp"
#include "noise/model_table.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

// Periods evenly spread in log period from 0.05 s to 200 000 s, so that every row of the table,
// both sides of it and the breakpoints' neighbourhoods all come up.
constexpr std::size_t PERIOD_COUNT = 1024;
double spreadPeriods[PERIOD_COUNT];

void fillSpreadPeriods() {
    const double first = std::log(0.05);
    const double last = std::log(200000.0);
    for (std::size_t i = 0; i < PERIOD_COUNT; ++i) {
        spreadPeriods[i] = std::exp(first + (last - first) * static_cast<double>(i) /
                                                static_cast<double>(PERIOD_COUNT - 1));
    }
}

void modelLevelLookup(benchmark::State& state) {
    loadModelTable();
    fillSpreadPeriods();
    for (auto _ : state) {
        for (const double period : spreadPeriods) {
            benchmark::DoNotOptimize(modelLevel(period));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(PERIOD_COUNT));
    state.counters["per lookup"] = benchmark::Counter(
        PERIOD_COUNT, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(modelLevelLookup);

void wholeBand(benchmark::State& state, double f1, double f2) {
    loadModelTable();
    const int subBands = subBandCount(f1, f2);
    // integrateBand lives in another translation unit, so its work cannot be folded away; only
    // the unused result needs keeping.
    for (auto _ : state) {
        const BandResult result = integrateBand(f1, f2);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * subBands);
    state.counters["sub-bands"] = subBands;
    state.counters["per sub-band"] = benchmark::Counter(
        subBands, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(wholeBand, 1 Hz to 10 Hz, 1.0, 10.0);
BENCHMARK_CAPTURE(wholeBand, 1 mHz to 1 Hz, 1e-3, 1.0);
BENCHMARK_CAPTURE(wholeBand, 1e-5 Hz to 1 kHz, 1e-5, 1e3);

} // namespace

BENCHMARK_MAIN();
