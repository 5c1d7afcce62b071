// What one window's PSD costs: an hour at 20 samples/s (72 000 samples, 13 segments of 16 384)
// and three hours at 1 sample/s (10 800 samples, 13 of 2 048), and the FFT of 16 384 real values
// alone. A channel-day at 20 samples/s is 47 such windows.
#include "signal/real_fft.hpp"
#include "signal/window_psd.hpp"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

using namespace nlnm;

namespace {

// Counts as a broadband sensor gives them: noise about an offset, whole numbers.
std::vector<double> noiseCounts(std::size_t count) {
    std::mt19937 random(28);
    std::normal_distribution<double> noise(0, 3000);
    std::vector<double> samples(count);
    for (double& sample : samples) {
        sample = std::round(12000 + noise(random));
    }
    return samples;
}

void onePsdWindow(benchmark::State& state, double rate) {
    const PsdPlan plan = *makePsdPlan(rate);
    const std::vector<double> samples = noiseCounts(plan.windowSamples);
    PsdScratch scratch;
    std::vector<double> powers;
    for (auto _ : state) {
        const bool usable = windowPsd(plan, samples.data(), scratch, powers);
        benchmark::DoNotOptimize(usable);
        benchmark::DoNotOptimize(powers.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items: windows");
}

void hourAt20(benchmark::State& state) {
    onePsdWindow(state, 20);
}
BENCHMARK(hourAt20)->Unit(benchmark::kMicrosecond);

void threeHoursAt1(benchmark::State& state) {
    onePsdWindow(state, 1);
}
BENCHMARK(threeHoursAt1)->Unit(benchmark::kMicrosecond);

void realFftAlone(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const RealFftPlan plan = *makeRealFftPlan(n);
    const std::vector<double> input = noiseCounts(n);
    std::vector<double> re(n / 2 + 1), im(n / 2 + 1);
    for (auto _ : state) {
        realFft(plan, input.data(), re.data(), im.data());
        benchmark::DoNotOptimize(re.data());
        benchmark::DoNotOptimize(im.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items: transforms");
}
BENCHMARK(realFftAlone)->Arg(2048)->Arg(16384)->Arg(65536)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
