#include "signal/window_psd.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <random>
#include <vector>

using namespace nlnm;

namespace {

constexpr double PI = 3.141592653589793238462643383280;

// A rate as its record states it, num / den samples per second, for exact arithmetic.
struct Rate {
    std::int64_t num;
    std::int64_t den;
    double value() const { return static_cast<double>(num) / static_cast<double>(den); }
};

// e where p / q = 2^e exactly, none where p / q is no power of two (p, q > 0).
std::optional<int> exactPowerOfTwo(std::int64_t p, std::int64_t q) {
    const std::int64_t common = std::gcd(p, q);
    p /= common;
    q /= common;
    const auto isPower = [](std::int64_t v) { return (v & (v - 1)) == 0; };
    if (!isPower(p) || !isPower(q)) {
        return std::nullopt;
    }
    int e = 0;
    for (; p > 1; p /= 2) {
        ++e;
    }
    for (; q > 1; q /= 2) {
        --e;
    }
    return e;
}

// Whether 8 log2(p / q) <= steps (or >= steps), decided exactly where p / q is a power of two
// and in long double elsewhere, where it is far from equality.
bool eighthsAtMost(std::int64_t p, std::int64_t q, int steps) {
    if (const std::optional<int> e = exactPowerOfTwo(p, q)) {
        return 8 * *e <= steps;
    }
    return 8 * std::log2(static_cast<long double>(p) / static_cast<long double>(q)) < steps;
}
bool eighthsAtLeast(std::int64_t p, std::int64_t q, int steps) {
    if (const std::optional<int> e = exactPowerOfTwo(p, q)) {
        return 8 * *e >= steps;
    }
    return 8 * std::log2(static_cast<long double>(p) / static_cast<long double>(q)) > steps;
}

// Bin j, at j * rate / N Hz, in the range of fc = 0.1 * 2^(k/8): fc / sqrt(2) <= j rate / N <=
// fc sqrt(2), that is k - 4 <= 8 log2(10 j rate / N) <= k + 4, with rate = num / den.
bool binInRange(std::size_t j, int k, Rate rate, std::size_t n) {
    const std::int64_t p = 10 * static_cast<std::int64_t>(j) * rate.num;
    const std::int64_t q = rate.den * static_cast<std::int64_t>(n);
    return eighthsAtLeast(p, q, k - 4) && eighthsAtMost(p, q, k + 4);
}

// Whether fc = 0.1 * 2^(k/8) lies below the Nyquist frequency rate / 2: 8 log2(5 rate) > k.
bool belowNyquist(int k, Rate rate) {
    return !eighthsAtMost(5 * rate.num, rate.den, k);
}

// The rates of the field's channels (VH at 0.1, LH at 1, BH at 20 and 40, HH at 100), rates
// beside the windows' boundaries at 1 and 10 samples/s, and the slowest rate planned.
TEST(PsdPlanTest, WindowsSegmentsAndCentreFrequenciesByBruteForce) {
    const struct {
        Rate rate;
        std::size_t windowSamples;
        std::size_t segmentLength;
        double lowest;
    } cases[] = {
        {{1, 1}, 10800, 2048, 0.001},    {{20, 1}, 72000, 16384, 0.005},
        {{40, 1}, 144000, 32768, 0.005}, {{100, 1}, 360000, 65536, 0.005},
        {{1, 10}, 1080, 256, 0.001},     {{5, 1}, 36000, 8192, 0.0025},
        {{2, 1}, 14400, 2048, 0.0025},   {{10, 1}, 36000, 8192, 0.005},
        {{1, 100}, 108, 16, 0.001},      {{1, 5}, 2160, 512, 0.001},
    };
    for (const auto& c : cases) {
        const double rate = c.rate.value();
        SCOPED_TRACE(rate);
        const std::optional<PsdPlan> plan = makePsdPlan(rate);
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->windowSamples, c.windowSamples);
        EXPECT_EQ(plan->segmentLength, c.segmentLength);
        EXPECT_EQ(lowestCentreFrequency(rate), c.lowest);
        EXPECT_EQ(plan->taper.size(), c.segmentLength);
        EXPECT_EQ(plan->fft.n, c.segmentLength);
        const std::size_t n = plan->segmentLength;

        // Every k whose fc is at or above the lowest, below the Nyquist frequency, and has a bin.
        std::vector<double> centres;
        std::vector<std::size_t> firsts, lasts;
        for (int k = -80; k < 120; ++k) {
            const long double centre = 0.1L * std::exp2(static_cast<long double>(k) / 8);
            if (centre < c.lowest || !belowNyquist(k, c.rate)) {
                continue;
            }
            std::size_t first = 0, last = 0;
            for (std::size_t j = 1; j <= n / 2; ++j) {
                if (binInRange(j, k, c.rate, n)) {
                    first = first == 0 ? j : first;
                    EXPECT_TRUE(last == 0 || last == j - 1)
                        << "the range of k = " << k << " has a hole";
                    last = j;
                }
            }
            if (first != 0) {
                centres.push_back(static_cast<double>(centre));
                firsts.push_back(first);
                lasts.push_back(last);
            }
        }
        ASSERT_EQ(plan->centreFrequencies.size(), centres.size());
        for (std::size_t i = 0; i < centres.size(); ++i) {
            EXPECT_NEAR(plan->centreFrequencies[i], centres[i], 1e-15 * centres[i]) << i;
            EXPECT_EQ(plan->firstBin[i], firsts[i]) << "fc " << centres[i];
            EXPECT_EQ(plan->lastBin[i], lasts[i]) << "fc " << centres[i];
        }
        EXPECT_GE(plan->centreFrequencies.front(), c.lowest);
        EXPECT_LT(plan->centreFrequencies.front() / std::pow(2.0, 0.125), c.lowest);
        EXPECT_LT(plan->centreFrequencies.back(), rate / 2);
    }
}

// At 0.1 samples/s, bins 2, 4, .. 128 of 256 lie at 0.1 * 2^q Hz, on the edges of the ranges of
// k = 4 mod 8, and 0.05 Hz is both the Nyquist frequency and fc for k = -8: an edge bin is in
// both ranges that meet there, and fc = 0.05 Hz is left out.
TEST(PsdPlanTest, BinsOnTheEdgesOfTheRanges) {
    const PsdPlan plan = *makePsdPlan(0.1);
    ASSERT_EQ(plan.segmentLength, 256u);
    const auto rangeOf = [&](double centre) {
        for (std::size_t i = 0; i < plan.centreFrequencies.size(); ++i) {
            if (std::fabs(plan.centreFrequencies[i] / centre - 1) < 1e-12) {
                return std::make_pair(plan.firstBin[i], plan.lastBin[i]);
            }
        }
        ADD_FAILURE() << "no centre frequency " << centre;
        return std::make_pair(std::size_t{0}, std::size_t{0});
    };
    // k = -12: fc = 0.1 / 2^1.5 Hz, from 0.025 Hz (bin 64) to 0.05 Hz (bin 128).
    EXPECT_EQ(rangeOf(0.1 * std::pow(2.0, -1.5)),
              std::make_pair(std::size_t{64}, std::size_t{128}));
    // k = -20: to 0.025 Hz; k = -28: from 0.00625 Hz (bin 16) to 0.0125 Hz (bin 32).
    EXPECT_EQ(rangeOf(0.1 * std::pow(2.0, -2.5)).second, 64u);
    EXPECT_EQ(rangeOf(0.1 * std::pow(2.0, -3.5)), std::make_pair(std::size_t{16}, std::size_t{32}));
    EXPECT_LT(plan.centreFrequencies.back(), 0.05);
    EXPECT_NEAR(plan.centreFrequencies.back(), 0.1 * std::pow(2.0, -9.0 / 8), 1e-17);
}

TEST(PsdPlanTest, NoPlanWithoutAUsefulWindow) {
    for (const double rate : {0.0, -20.0, std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(), 0.005, 1e5, 1e300}) {
        EXPECT_FALSE(makePsdPlan(rate)) << rate;
    }
    // 64 samples in three hours give the shortest segment.
    const std::optional<PsdPlan> slowest = makePsdPlan(64.0 / 10800);
    ASSERT_TRUE(slowest);
    EXPECT_EQ(slowest->segmentLength, SHORTEST_SEGMENT);
}

TEST(PsdPlanTest, WindowLengthsChangeAtOneAndTenSamplesPerSecond) {
    const struct {
        double rate;
        double seconds;
        double lowest;
    } cases[] = {
        {0.1, 10800, 0.001},  {1, 10800, 0.001}, {1.0000001, 7200, 0.0025},
        {9.99, 7200, 0.0025}, {10, 3600, 0.005}, {200, 3600, 0.005},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(psdWindowSeconds(c.rate), c.seconds) << c.rate;
        EXPECT_EQ(lowestCentreFrequency(c.rate), c.lowest) << c.rate;
    }
}

// The taper by its closed forms: w_k = (1 - cos(pi k / m)) / 2 over the first m = floor(N / 10)
// samples, mirrored at the end, 1 between. Over a ramp, the sum of w is (m - 1) / 2 and that of
// w^2 is 3m/8 - 1/2, so mean(w^2) = (N - 5m/4 - 1) / N.
TEST(PsdPlanTest, TheTaperRampsOverATenthAtEachEnd) {
    for (const double rate : {1.0, 20.0}) {
        const PsdPlan plan = *makePsdPlan(rate);
        const std::size_t n = plan.segmentLength;
        const std::size_t m = n / 10;
        SCOPED_TRACE(n);
        EXPECT_EQ(plan.taper[0], 0.0);
        EXPECT_EQ(plan.taper[n - 1], 0.0);
        EXPECT_NEAR(plan.taper[m / 2], 0.5, 1e-15);
        EXPECT_EQ(plan.taper[m], 1.0);
        EXPECT_LT(plan.taper[m - 1], 1.0);
        for (std::size_t k = 0; k < n; ++k) {
            EXPECT_EQ(plan.taper[k], plan.taper[n - 1 - k]) << k;
            if (k >= m && k < n - m) {
                EXPECT_EQ(plan.taper[k], 1.0) << k;
            }
        }
        const double md = static_cast<double>(m), nd = static_cast<double>(n);
        EXPECT_NEAR(plan.taperMeanSquare, (nd - 1.25 * md - 1) / nd, 1e-14);
    }
}

// x_k = k^2: with t = k - (n - 1)/2, k^2 = t^2 + (n - 1) t + ((n - 1)/2)^2, and t^2 is even in t,
// so the line is mean(k^2) = (n - 1)(2n - 1)/6 at the middle with slope n - 1. At n = 2^22 the
// samples reach 2^44, where sums of uncentred powers of k lose digits.
TEST(LeastSquaresLineTest, AParabolaByItsClosedForm) {
    for (const std::size_t n :
         {std::size_t{5}, std::size_t{16}, std::size_t{2048}, std::size_t{1} << 22}) {
        std::vector<double> samples(n);
        for (std::size_t k = 0; k < n; ++k) {
            samples[k] = static_cast<double>(k) * static_cast<double>(k);
        }
        const TrendLine line = leastSquaresLine(samples.data(), n);
        const double nd = static_cast<double>(n);
        const double centre = (nd - 1) * (2 * nd - 1) / 6;
        EXPECT_NEAR(line.centre, centre, 1e-13 * centre) << n;
        EXPECT_NEAR(line.slope, nd - 1, 1e-12 * nd) << n;
    }
}

// A dead channel's constant is fitted exactly, whatever its digits, so that its residual is
// zero and the window is skipped; a line through exact values likewise.
TEST(LeastSquaresLineTest, AConstantAndAnExactLineAreFittedExactly) {
    std::vector<double> samples(1001, 0.1);
    TrendLine line = leastSquaresLine(samples.data(), samples.size());
    EXPECT_EQ(line.centre, 0.1);
    EXPECT_EQ(line.slope, 0.0);
    for (std::size_t k = 0; k < samples.size(); ++k) {
        samples[k] = -7 + 0.25 * static_cast<double>(k);
    }
    line = leastSquaresLine(samples.data(), samples.size());
    EXPECT_EQ(line.centre, -7 + 0.25 * 500);
    EXPECT_EQ(line.slope, 0.25);
}

double decibels(double power) {
    return 10 * std::log10(power);
}

std::vector<double> gaussianNoise(std::size_t count, double sigma, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, sigma);
    std::vector<double> samples(count);
    for (double& sample : samples) {
        sample = noise(random);
    }
    return samples;
}

// An impulse of A at sample p is in each segment that covers it, at the taper's weight there,
// and each such segment's transform is flat, |X_j| = A w: P_j = 2 A^2 sum(w^2) / (13 rate N
// mean(w^2)), half that at the Nyquist bin. At 1 sample/s (N = 2048, m = 204, segments every
// 512 samples) the impulse's place says which segments see it and at what weight. The removal
// of its mean and trend puts the tapered line's spectrum, falling as 1/j^3, over the lowest
// bins: 4e-3 of the level at bin 16, 1.4e-6 at bin 256.
TEST(AveragedPeriodogramTest, AnImpulseIsFlatAtTheLevelOfTheSegmentsThatSeeIt) {
    const PsdPlan plan = *makePsdPlan(1);
    ASSERT_EQ(plan.segmentLength, 2048u);
    const double n = 2048, m = 204;
    const double meanSquare = (n - 1.25 * m - 1) / n;
    const struct {
        std::size_t position;
        double weightSquares; // sum over the segments that hold the impulse of w^2 there
    } cases[] = {
        {256, 1},        // segment 0 alone, in its flat part
        {102, 0.25},     // segment 0 alone, halfway up its ramp: w = 1/2
        {2047, 3},       // the last sample of segment 0 (w = 0), and in segments 1 to 3
        {4352, 4},       // segments 5 to 8, each in its flat part
        {7935, 1},       // segment 12 alone, the last that the window's first 4N samples hold
        {8192 + 100, 0}, // beyond the first 4N samples: in no segment
    };
    const double amplitude = 1000;
    PsdScratch scratch;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        std::vector<double> samples(plan.windowSamples, 0.0);
        samples[c.position] = amplitude;
        averagedPeriodogram(plan, samples.data(), scratch);
        const double level =
            2 * amplitude * amplitude * c.weightSquares / (13 * 1.0 * n * meanSquare);
        for (std::size_t j = 256; j < 1024; ++j) {
            EXPECT_NEAR(scratch.binPowers[j], level, 1e-5 * level) << j;
        }
        EXPECT_NEAR(scratch.binPowers[1024], level / 2, 1e-5 * level);
    }
}

// The same flat spectrum in dB: at each centre frequency the mean of its bins' dB, which for a
// range that takes the Nyquist bin (3 dB down) is 3.01 dB / (its bins) lower; the mean of
// powers would be 2.17 dB / (its bins) lower instead.
TEST(WindowPsdTest, AFlatSpectrumAveragedInDecibels) {
    const PsdPlan plan = *makePsdPlan(1);
    std::vector<double> samples(plan.windowSamples, 0.0);
    samples[4352] = 1000;
    PsdScratch scratch;
    std::vector<double> powers;
    ASSERT_TRUE(windowPsd(plan, samples.data(), scratch, powers));
    ASSERT_EQ(powers.size(), plan.centreFrequencies.size());
    const double level = decibels(2 * 1e6 * 4 / (13 * 2048 * plan.taperMeanSquare));
    std::size_t checked = 0;
    for (std::size_t i = 0; i < powers.size(); ++i) {
        if (plan.firstBin[i] < 128) {
            continue; // where the impulse's mean and trend were removed
        }
        const double bins = static_cast<double>(plan.lastBin[i] - plan.firstBin[i] + 1);
        const double nyquistShare = plan.lastBin[i] == 1024 ? decibels(0.5) / bins : 0.0;
        EXPECT_NEAR(powers[i], level + nyquistShare, 1e-4) << plan.centreFrequencies[i];
        ++checked;
    }
    EXPECT_GE(checked, 15u);
}

// White noise of variance sigma^2 has the one-sided density 2 sigma^2 / rate, which the bins'
// powers give on average (mean(w^2) in the scale makes the taper lose no power). Over 8 windows
// and the middle half of the bins, the average's own scatter is under 0.02 dB; a scale by
// mean(w) in place of mean(w^2) would be 0.12 dB off, a one-sided factor left out 3 dB.
TEST(AveragedPeriodogramTest, WhiteNoiseAtItsOneSidedDensity) {
    for (const double rate : {1.0, 20.0, 100.0}) {
        SCOPED_TRACE(rate);
        const PsdPlan plan = *makePsdPlan(rate);
        const std::size_t n = plan.segmentLength;
        const double sigma = 250;
        PsdScratch scratch;
        double sum = 0;
        std::size_t count = 0;
        for (unsigned window = 0; window < 8; ++window) {
            const std::vector<double> samples =
                gaussianNoise(plan.windowSamples, sigma, 100 + window);
            averagedPeriodogram(plan, samples.data(), scratch);
            for (std::size_t j = n / 8; j < 3 * n / 8; ++j) {
                sum += scratch.binPowers[j];
                ++count;
            }
        }
        EXPECT_NEAR(decibels(sum / static_cast<double>(count)), decibels(2 * sigma * sigma / rate),
                    0.05);
    }
}

double digamma(double x) {
    double shift = 0;
    for (; x < 8; x += 1) {
        shift -= 1 / x;
    }
    const double f = 1 / (x * x);
    return shift + std::log(x) - 0.5 / x - f * (1.0 / 12 - f * (1.0 / 120 - f / 252));
}

// How far the mean of dB values of one bin falls below the dB of its mean power. The average of
// 13 periodograms a quarter segment apart is about a chi-squared of nu degrees of freedom over
// nu, nu = 2 / var, where (white noise) segments d quarters apart correlate as
// r_d = (sum w_k w_(k + dN/4))^2 / (sum w^2)^2 and var = (13 + 2 sum_d (13 - d) r_d) / 13^2;
// E[ln(chi2_nu / nu)] = digamma(nu / 2) - ln(nu / 2). With this taper nu is 10.75 and the bias
// -0.42 dB, in every bin alike: averaging more bins narrows the scatter, not the bias.
double decibelMeanBias(const PsdPlan& plan) {
    const std::size_t n = plan.segmentLength;
    double squares = 0;
    for (const double w : plan.taper) {
        squares += w * w;
    }
    double variance = 13;
    for (std::size_t d = 1; d <= 3; ++d) {
        double overlap = 0;
        for (std::size_t k = 0; k + d * n / 4 < n; ++k) {
            overlap += plan.taper[k] * plan.taper[k + d * n / 4];
        }
        variance += 2 * static_cast<double>(13 - d) * (overlap / squares) * (overlap / squares);
    }
    variance /= 13.0 * 13.0;
    const double nu = 2 / variance;
    return 10 / std::log(10.0) * (digamma(nu / 2) - std::log(nu / 2));
}

// White noise's PSD is flat at 10 log10(2 sigma^2 / rate) plus the bias of averaging dB values
// (-0.42 dB, more than the 0.2 dB allowed, so it is not ignored): held within 0.2 dB at each
// centre frequency of at least 300 bins, averaged over 16 windows, where the scatter of a
// range's value (2.4 dB / sqrt(its bins) in one window) comes down to under 0.04 dB.
TEST(WindowPsdTest, WhiteNoiseIsFlatAtItsLevelLessTheBiasOfAveragedDecibels) {
    for (const double rate : {1.0, 20.0, 100.0}) {
        SCOPED_TRACE(rate);
        const PsdPlan plan = *makePsdPlan(rate);
        const double bias = decibelMeanBias(plan);
        EXPECT_NEAR(bias, -0.42, 0.01);
        const double sigma = 30;
        std::vector<double> mean(plan.centreFrequencies.size(), 0.0);
        PsdScratch scratch;
        std::vector<double> powers;
        const int windows = 16;
        for (int window = 0; window < windows; ++window) {
            const std::vector<double> samples =
                gaussianNoise(plan.windowSamples, sigma, 200 + static_cast<unsigned>(window));
            ASSERT_TRUE(windowPsd(plan, samples.data(), scratch, powers));
            for (std::size_t i = 0; i < powers.size(); ++i) {
                mean[i] += powers[i] / windows;
            }
        }
        std::size_t checked = 0;
        for (std::size_t i = 0; i < mean.size(); ++i) {
            if (plan.lastBin[i] - plan.firstBin[i] + 1 >= 300) {
                EXPECT_NEAR(mean[i], decibels(2 * sigma * sigma / rate) + bias, 0.2)
                    << plan.centreFrequencies[i];
                ++checked;
            }
        }
        EXPECT_GE(checked, 4u);
    }
}

// A sine of amplitude A has the power A^2 / 2. In the bins: on bin j0, its transform is
// A/2 sum(w), so P_j0 = (A^2 / 2) / (ENBW rate / N), ENBW = mean(w^2) / mean(w)^2 bins the
// taper's equivalent noise bandwidth (mean(w) = (N - m - 1) / N); and over all bins, on a bin
// or between two, sum P_j rate / N = A^2 / 2.
TEST(AveragedPeriodogramTest, ASineHasItsPowerAndItsTaperedPeak) {
    const struct {
        double rate;
        double bin; // the sine's frequency in bins
    } cases[] = {
        {20, 1000}, {20, 5000}, {20, 163.37}, {1, 50}, {1, 700.5}, {100, 20000.25},
    };
    const double amplitude = 400;
    PsdScratch scratch;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << " samples/s, bin " << c.bin);
        const PsdPlan plan = *makePsdPlan(c.rate);
        const double n = static_cast<double>(plan.segmentLength);
        const double frequency = c.bin * c.rate / n;
        std::vector<double> samples(plan.windowSamples);
        for (std::size_t k = 0; k < samples.size(); ++k) {
            samples[k] =
                amplitude * std::sin(2 * PI * frequency * static_cast<double>(k) / c.rate + 0.7);
        }
        averagedPeriodogram(plan, samples.data(), scratch);
        const std::vector<double>& powers = scratch.binPowers;
        const std::size_t peak = static_cast<std::size_t>(
            std::max_element(powers.begin() + 1, powers.end()) - powers.begin());
        EXPECT_LE(std::fabs(static_cast<double>(peak) - c.bin), 0.5);
        const double total = std::accumulate(powers.begin() + 1, powers.end(), 0.0) * c.rate / n;
        EXPECT_NEAR(decibels(total), decibels(amplitude * amplitude / 2), 0.005);
        if (c.bin == std::floor(c.bin)) {
            const double m = std::floor(n / 10);
            const double meanWeight = (n - m - 1) / n;
            const double bandwidth = plan.taperMeanSquare / (meanWeight * meanWeight);
            EXPECT_NEAR(decibels(powers[peak]),
                        decibels(amplitude * amplitude / 2 / (bandwidth * c.rate / n)), 0.001);
        }
    }
}

// In centre frequencies the sine stands out in the ranges that hold its bin. Its highest value
// is not at the centre frequency nearest it: a range's dB mean takes the peak bins' dB over all
// its bins, which are fewer in the lower ranges, and the taper's leakage falls off with the
// distance from the peak on both sides; the highest lies a step or two below the nearest, and
// near the Nyquist frequency in the ranges cut short by it. A cosine of an even number of
// cycles per segment, in phase at each segment's middle, has no mean and no trend there, so
// that its trend's removal puts no power at the lowest bins (an arbitrary sine's does, some
// 60 dB below its peak).
TEST(WindowPsdTest, ASineStandsHighestInARangeThatHoldsIt) {
    for (const double rate : {1.0, 20.0}) {
        const PsdPlan plan = *makePsdPlan(rate);
        const std::size_t n = plan.segmentLength;
        const double middle = 0.5 * static_cast<double>(n - 1);
        PsdScratch scratch;
        std::vector<double> powers;
        for (std::size_t bin = 8; bin < n / 2 - 8; bin = (bin * 5 / 4 + 2) & ~std::size_t{1}) {
            SCOPED_TRACE(::testing::Message() << rate << " samples/s, bin " << bin);
            std::vector<double> samples(plan.windowSamples);
            for (std::size_t k = 0; k < samples.size(); ++k) {
                samples[k] =
                    1000 * std::cos(2 * PI * static_cast<double>(bin) *
                                    (static_cast<double>(k) - middle) / static_cast<double>(n));
            }
            ASSERT_TRUE(windowPsd(plan, samples.data(), scratch, powers));
            const std::size_t highest = static_cast<std::size_t>(
                std::max_element(powers.begin(), powers.end()) - powers.begin());
            EXPECT_LE(plan.firstBin[highest], bin);
            EXPECT_GE(plan.lastBin[highest], bin);
            const double ratio = plan.centreFrequencies[highest] /
                                 (static_cast<double>(bin) * rate / static_cast<double>(n));
            EXPECT_LE(std::fabs(std::log2(ratio)), 0.5);
        }
    }
}

// A window's mean and its trend, whatever their size, are removed: a line alone leaves nothing
// (no power, the window skipped, or round-off some 280 dB below the samples' own level), and a
// line added to noise leaves the noise's powers.
TEST(WindowPsdTest, AStraightLineIsRemovedWhole) {
    const struct {
        double offset;
        double slope; // counts per sample
        bool exact;   // every sample, mean and slope exact in binary
    } lines[] = {
        {3, 0.5, true},
        {-7, 0.25, true},
        {1234.5678, 0.0137, false},
        {-2e6, 3.3, false},
    };
    for (const double rate : {1.0, 20.0}) {
        const PsdPlan plan = *makePsdPlan(rate);
        const std::vector<double> noise = gaussianNoise(plan.windowSamples, 100, 5);
        PsdScratch scratch;
        std::vector<double> powers;
        averagedPeriodogram(plan, noise.data(), scratch);
        const std::vector<double> noisePowers = scratch.binPowers;
        for (const auto& line : lines) {
            SCOPED_TRACE(::testing::Message()
                         << rate << " samples/s, " << line.offset << " + " << line.slope << " k");
            std::vector<double> samples(plan.windowSamples);
            double largest = 0;
            for (std::size_t k = 0; k < samples.size(); ++k) {
                samples[k] = line.offset + line.slope * static_cast<double>(k);
                largest = std::fmax(largest, std::fabs(samples[k]));
            }
            const bool usable = windowPsd(plan, samples.data(), scratch, powers);
            if (line.exact) {
                EXPECT_FALSE(usable);
            } else if (usable) {
                EXPECT_LT(*std::max_element(powers.begin(), powers.end()),
                          decibels(largest * largest / rate) - 250);
            }
            for (std::size_t k = 0; k < samples.size(); ++k) {
                samples[k] += noise[k];
            }
            averagedPeriodogram(plan, samples.data(), scratch);
            for (std::size_t j = 1; j < noisePowers.size(); ++j) {
                EXPECT_NEAR(scratch.binPowers[j], noisePowers[j], 1e-9 * noisePowers[j]) << j;
            }
        }
    }
}

// A dead channel (a constant, whatever its digits) has no power: the window is skipped. So is a
// window with a sample that is no number among its first 4N; beyond them nothing is read.
TEST(WindowPsdTest, DeadOrBrokenWindowsAreSkippedAndTheTailIsNeverRead) {
    for (const double rate : {1.0, 20.0}) {
        SCOPED_TRACE(rate);
        const PsdPlan plan = *makePsdPlan(rate);
        const std::size_t used = 4 * plan.segmentLength;
        ASSERT_LT(used, plan.windowSamples);
        PsdScratch scratch;
        std::vector<double> powers;
        for (const double level : {0.0, 4711.0, -0.1, 1e-300}) {
            const std::vector<double> dead(plan.windowSamples, level);
            EXPECT_FALSE(windowPsd(plan, dead.data(), scratch, powers)) << level;
        }
        std::vector<double> samples = gaussianNoise(plan.windowSamples, 10, 9);
        ASSERT_TRUE(windowPsd(plan, samples.data(), scratch, powers));
        const std::vector<double> expected = powers;
        for (std::size_t k = used; k < samples.size(); ++k) {
            samples[k] = k % 2 == 0 ? std::numeric_limits<double>::quiet_NaN() : 1e300;
        }
        ASSERT_TRUE(windowPsd(plan, samples.data(), scratch, powers));
        EXPECT_EQ(powers, expected);
        samples[used - 1] = std::numeric_limits<double>::quiet_NaN();
        EXPECT_FALSE(windowPsd(plan, samples.data(), scratch, powers));
        samples[used - 1] = std::numeric_limits<double>::infinity();
        EXPECT_FALSE(windowPsd(plan, samples.data(), scratch, powers));
    }
}

// One scratch serves windows of any plan in turn, as a thread's does across channels.
TEST(WindowPsdTest, AScratchServesPlansOfEveryRate) {
    const PsdPlan slow = *makePsdPlan(1);
    const PsdPlan fast = *makePsdPlan(40);
    const std::vector<double> slowSamples = gaussianNoise(slow.windowSamples, 10, 11);
    const std::vector<double> fastSamples = gaussianNoise(fast.windowSamples, 10, 12);
    PsdScratch fresh, shared;
    std::vector<double> expected, powers;
    ASSERT_TRUE(windowPsd(slow, slowSamples.data(), fresh, expected));
    ASSERT_TRUE(windowPsd(fast, fastSamples.data(), shared, powers));
    ASSERT_TRUE(windowPsd(slow, slowSamples.data(), shared, powers));
    EXPECT_EQ(powers, expected);
}

} // namespace
