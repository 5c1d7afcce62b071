// What a station's windows cost when gathered for percentile curves: a channel-year of
// 17 000 windows on 88 frequencies of 1/8 octave, added window by window (time per window, and
// the bytes the gathered powers hold), and its curves of 10,50,90,mode worked from them. A
// year where one window in 50 lacks a frequency takes the search that places each frequency.
#include "station/window_statistics.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

using namespace nlnm;

namespace {

constexpr int WINDOW_COUNT = 17000;
constexpr int FREQUENCY_COUNT = 88;

// The year's windows made once: powers spread over 60 dB, half-hourly starts.
std::vector<PsdWindow> channelYear(int gappedEvery) {
    std::mt19937 random(17);
    std::normal_distribution<double> power(-140, 10);
    std::vector<PsdWindow> windows(WINDOW_COUNT);
    for (int w = 0; w < WINDOW_COUNT; ++w) {
        PsdWindow& window = windows[static_cast<std::size_t>(w)];
        window.target = "IU.ANMO.00.BHZ";
        window.start = static_cast<UtcMicros>(w) * 1800 * MICROS_PER_SECOND;
        window.end = window.start + 3600 * MICROS_PER_SECOND;
        for (int k = 0; k < FREQUENCY_COUNT; ++k) {
            if (gappedEvery > 0 && w % gappedEvery == gappedEvery - 1 && k == w % FREQUENCY_COUNT) {
                continue;
            }
            window.frequencies.push_back(0.005 * std::pow(2.0, k / 8.0));
            window.powers.push_back(power(random));
        }
    }
    return windows;
}

std::int64_t gatheredBytes(const WindowPowers& gathered) {
    std::size_t bytes = 0;
    for (const TargetPowers& target : gathered.targets) {
        bytes += target.frequencies.capacity() * sizeof(double);
        for (const std::vector<double>& powers : target.powers) {
            bytes += powers.capacity() * sizeof(double);
        }
    }
    return static_cast<std::int64_t>(bytes);
}

void gatherChannelYear(benchmark::State& state) {
    const std::vector<PsdWindow> windows = channelYear(static_cast<int>(state.range(0)));
    std::int64_t bytes = 0;
    for (auto _ : state) {
        WindowPowers gathered;
        for (const PsdWindow& window : windows) {
            addWindowPowers(gathered, window, window.target);
        }
        bytes = gatheredBytes(gathered);
        benchmark::DoNotOptimize(gathered.targets.data());
    }
    state.counters["per window"] = benchmark::Counter(
        WINDOW_COUNT, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["gathered MB"] = static_cast<double>(bytes) / (1 << 20);
}
BENCHMARK(gatherChannelYear)->Arg(0)->Arg(50)->Unit(benchmark::kMillisecond);

void percentileCurvesOfChannelYear(benchmark::State& state) {
    const std::vector<PsdWindow> windows = channelYear(0);
    WindowPowers gathered;
    for (const PsdWindow& window : windows) {
        addWindowPowers(gathered, window, window.target);
    }
    std::vector<PercentileEntry> entries;
    if (readPercentilesOption("10,50,90,mode", entries)) {
        state.SkipWithError("the entries are refused");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(percentileCurves(gathered, entries));
    }
}
BENCHMARK(percentileCurvesOfChannelYear)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
