// What a band costs: the level lookup alone, and whole bands of one, three and eight decades.
// Each band reports its time per band and, inverted, its time per sub-band; the sum as first
// written runs beside it over the same bands. A user's curve reports its exact integral and its
// comparison with the NLNM per point of the curve.
#include "noise/band_integration.hpp"
#include "noise/exact_integral.hpp"
#include "noise/model_registry.hpp"
#include "noise/model_table.hpp"
#include "noise/noise_curve.hpp"

#include "reference/band_rms.hpp"
#include "reference/curve_table.hpp"
#include "reference/literal_sum.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

using namespace nlnm;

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
    fillSpreadPeriods();
    for (auto _ : state) {
        for (const double period : spreadPeriods) {
            benchmark::DoNotOptimize(nlnmLevel(period));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(PERIOD_COUNT));
    state.counters["per lookup"] = benchmark::Counter(
        PERIOD_COUNT, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(modelLevelLookup);

// Items are sub-bands, so that the time per sub-band comes out directly.
void setSubBandCounters(benchmark::State& state, int subBands) {
    state.SetItemsProcessed(state.iterations() * subBands);
    state.counters["sub-bands"] = subBands;
    state.counters["per sub-band"] = benchmark::Counter(
        subBands, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void wholeBand(benchmark::State& state, double f1, double f2) {
    const int subBands = subBandCount(nlnmTable(), f1, f2);
    // The sub-band sum lives in another translation unit, so its work cannot be folded away; only
    // the unused result needs keeping.
    for (auto _ : state) {
        const BandRms result = nlnmRms(f1, f2);
        benchmark::DoNotOptimize(result);
    }
    setSubBandCounters(state, subBands);
}
BENCHMARK_CAPTURE(wholeBand, 1 Hz to 10 Hz, 1.0, 10.0);
BENCHMARK_CAPTURE(wholeBand, 1 mHz to 1 Hz, 1e-3, 1.0);
BENCHMARK_CAPTURE(wholeBand, 1e-5 Hz to 1 kHz, 1e-5, 1e3);
BENCHMARK_CAPTURE(wholeBand, 1e-5 Hz to 10 kHz, 1e-5, 1e4);

// The sum as first written (tests/literal_sum.hpp), over the same sub-bands: the ratio of its time
// per sub-band to wholeBand's is what walking the rows and the flat rows' single density save.
void literalLoop(benchmark::State& state, double f1, double f2) {
    const int subBands = subBandCount(nlnmTable(), f1, f2);
    for (auto _ : state) {
        const BandRms result = literalSum(f1, f2, subBands);
        benchmark::DoNotOptimize(result);
    }
    setSubBandCounters(state, subBands);
}
BENCHMARK_CAPTURE(literalLoop, 1 Hz to 10 Hz, 1.0, 10.0);
BENCHMARK_CAPTURE(literalLoop, 1 mHz to 1 Hz, 1e-3, 1.0);
BENCHMARK_CAPTURE(literalLoop, 1e-5 Hz to 1 kHz, 1e-5, 1e3);
BENCHMARK_CAPTURE(literalLoop, 1e-5 Hz to 10 kHz, 1e-5, 1e4);

// A measured curve of `count` points evenly spread in log period over 1e-4 s to 1e5 s, that is
// 1e-5 Hz to 1e4 Hz, wandering 3 dB either side of the NLNM (its old LNM above 10 Hz) some 200
// times, so that it crosses the model again and again.
std::vector<CurvePoint> wanderingCurve(int count) {
    std::vector<CurvePoint> points;
    points.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double position = static_cast<double>(i) / (count - 1);
        const double period = std::pow(10.0, -4 + 9 * position);
        points.push_back({period, nlnmLevel(period) + 3 * std::sin(1300 * position)});
    }
    return points;
}

// A curve's answer over 1e-5 Hz to 1e4 Hz: its exact integral over the band and its comparison
// with the NLNM, per point of the curve; with the second argument 1 the comparison finds the
// crossings too, as the answers ask, into a list kept from one band to the next. For 1 000
// points it is set beside wholeBand's answer for the NLNM over the same band.
void curveAnswer(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    const bool withCrossings = state.range(1) != 0;
    const ModelTable curve = curveTable("wandering", wanderingCurve(points));
    const ModelTable& nlnm = builtInModelNamed("nlnm")->table;
    std::vector<double> crossings;
    for (auto _ : state) {
        crossings.clear();
        const BandRms rms = rmsOf(bandMeanSquares(curve, 1e-5, 1e4));
        const CurveComparison comparison =
            compareCurve(curve, nlnm, 1e-5, 1e4, nullptr, withCrossings ? &crossings : nullptr);
        benchmark::DoNotOptimize(rms);
        benchmark::DoNotOptimize(comparison);
        benchmark::DoNotOptimize(crossings.data());
    }
    state.SetItemsProcessed(state.iterations() * points);
    state.counters["per point"] = benchmark::Counter(
        points, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(curveAnswer)->ArgsProduct({{1000, 100000}, {0, 1}});

// Building the curve's table once from its points: sorting, the rows and their exact mean
// squares.
void curveBuild(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    const std::vector<CurvePoint> curvePoints = wanderingCurve(points);
    for (auto _ : state) {
        const ModelTable curve = curveTable("wandering", curvePoints);
        benchmark::DoNotOptimize(curve.rowCount);
    }
    state.SetItemsProcessed(state.iterations() * points);
    state.counters["per point"] = benchmark::Counter(
        points, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(curveBuild)->Arg(1000)->Arg(100000);

} // namespace

BENCHMARK_MAIN();
