#include "signal/real_fft.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

using namespace nlnm;

namespace {

constexpr long double PI = 3.141592653589793238462643383279502884L;

struct Spectrum {
    std::vector<double> re, im; // j = 0 .. n/2
};

Spectrum transformed(const std::vector<double>& samples) {
    const std::optional<RealFftPlan> plan = makeRealFftPlan(samples.size());
    EXPECT_TRUE(plan) << samples.size();
    Spectrum spectrum;
    spectrum.re.assign(samples.size() / 2 + 1, NAN);
    spectrum.im.assign(samples.size() / 2 + 1, NAN);
    if (plan) {
        realFft(*plan, samples.data(), spectrum.re.data(), spectrum.im.data());
    }
    return spectrum;
}

std::vector<double> gaussianNoise(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, 1);
    std::vector<double> samples(count);
    for (double& sample : samples) {
        sample = noise(random);
    }
    return samples;
}

// Double rounding gives errors that grow about as the root of log2(n) for a transform of n
// values; float twiddles (1e-8), a twiddle from a recurrence (growing as n eps) or a wrong sign
// are far outside this.
double roundingBound(std::size_t n) {
    return 2e-16 * std::log2(static_cast<double>(n));
}

// The sum that defines the DFT, term by term in long double, the exponent's product reduced
// modulo n so that the angle is exact (and each angle's cosine and sine worked out once).
TEST(RealFftTest, MatchesTheSumThatDefinesIt) {
    for (const std::size_t n :
         std::vector<std::size_t>{4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192}) {
        std::vector<double> samples = gaussianNoise(n, static_cast<unsigned>(n));
        // Structure the noise does not have: an offset, a ramp, a lone spike.
        for (std::size_t k = 0; k < n; ++k) {
            samples[k] += 3.0 + 0.01 * static_cast<double>(k);
        }
        samples[n / 3] += 40;
        const Spectrum spectrum = transformed(samples);
        std::vector<long double> cosines(n), sines(n);
        for (std::size_t t = 0; t < n; ++t) {
            const long double angle =
                -2 * PI * static_cast<long double>(t) / static_cast<long double>(n);
            cosines[t] = std::cos(angle);
            sines[t] = std::sin(angle);
        }
        long double errorSquares = 0;
        long double exactSquares = 0;
        for (std::size_t j = 0; j <= n / 2; ++j) {
            long double re = 0;
            long double im = 0;
            for (std::size_t k = 0; k < n; ++k) {
                re += samples[k] * cosines[(j * k) % n];
                im += samples[k] * sines[(j * k) % n];
            }
            errorSquares += (spectrum.re[j] - re) * (spectrum.re[j] - re) +
                            (spectrum.im[j] - im) * (spectrum.im[j] - im);
            exactSquares += re * re + im * im;
        }
        EXPECT_LT(std::sqrt(static_cast<double>(errorSquares / exactSquares)), roundingBound(n))
            << "n = " << n;
        EXPECT_EQ(spectrum.im[0], 0.0);
        EXPECT_EQ(spectrum.im[n / 2], 0.0);
    }
}

// A unit impulse at p transforms to exp(-2 pi i j p / n) exactly: every twiddle and every place
// of the bit reversal shows, up to the longest transform the PSDs take.
TEST(RealFftTest, AnImpulseBecomesAPhaseRamp) {
    const struct {
        std::size_t n;
        std::vector<std::size_t> positions;
    } cases[] = {
        {4, {0, 1, 3}},    {8, {3, 4}},
        {16, {0, 15}},     {32, {5, 31}},
        {2048, {1, 1023}}, {65536, {12345, 65535}},
        {1 << 21, {2}},    {1 << 22, {1, 4194301}},
    };
    for (const auto& c : cases) {
        const RealFftPlan plan = *makeRealFftPlan(c.n);
        std::vector<double> samples(c.n, 0.0);
        std::vector<double> re(c.n / 2 + 1), im(c.n / 2 + 1);
        for (const std::size_t position : c.positions) {
            samples.assign(c.n, 0.0);
            samples[position] = 1;
            realFft(plan, samples.data(), re.data(), im.data());
            double worst = 0;
            for (std::size_t j = 0; j <= c.n / 2; ++j) {
                const long double angle = -2 * PI * static_cast<long double>((j * position) % c.n) /
                                          static_cast<long double>(c.n);
                worst = std::fmax(worst, std::hypot(re[j] - static_cast<double>(std::cos(angle)),
                                                    im[j] - static_cast<double>(std::sin(angle))));
            }
            EXPECT_LT(worst, roundingBound(c.n)) << "n = " << c.n << ", impulse at " << position;
        }
    }
}

// Parseval: n times the samples' energy is the energy of all n bins, each bin between 0 and
// n/2 standing for itself and its conjugate.
TEST(RealFftTest, KeepsTheEnergy) {
    for (const std::size_t n : {std::size_t{4}, std::size_t{1} << 10, std::size_t{1} << 16}) {
        const std::vector<double> samples = gaussianNoise(n, 7);
        const Spectrum spectrum = transformed(samples);
        long double sampleEnergy = 0;
        for (const double sample : samples) {
            sampleEnergy += static_cast<long double>(sample) * sample;
        }
        long double binEnergy = static_cast<long double>(spectrum.re[0]) * spectrum.re[0] +
                                static_cast<long double>(spectrum.re[n / 2]) * spectrum.re[n / 2];
        for (std::size_t j = 1; j < n / 2; ++j) {
            binEnergy += 2 * (static_cast<long double>(spectrum.re[j]) * spectrum.re[j] +
                              static_cast<long double>(spectrum.im[j]) * spectrum.im[j]);
        }
        EXPECT_NEAR(static_cast<double>(binEnergy / (sampleEnergy * n)), 1.0, 1e-14) << n;
    }
}

TEST(RealFftTest, PlansPowersOfTwoFromFour) {
    for (const std::size_t n : std::vector<std::size_t>{0, 1, 2, 3, 6, 12, 1000, 4097, 3 << 20}) {
        EXPECT_FALSE(makeRealFftPlan(n)) << n;
    }
    for (const std::size_t n : std::vector<std::size_t>{4, 8, 1 << 22}) {
        const std::optional<RealFftPlan> plan = makeRealFftPlan(n);
        ASSERT_TRUE(plan) << n;
        EXPECT_EQ(plan->n, n);
    }
}

// A plan serves transform after transform: the same input gives the same bits, whatever the
// output buffers held before.
TEST(RealFftTest, APlanAndItsBuffersServeAgain) {
    const std::size_t n = 512;
    const RealFftPlan plan = *makeRealFftPlan(n);
    const std::vector<double> first = gaussianNoise(n, 1);
    const std::vector<double> second = gaussianNoise(n, 2);
    std::vector<double> re(n / 2 + 1, 1e300), im(n / 2 + 1, -1e300);
    realFft(plan, first.data(), re.data(), im.data());
    const std::vector<double> firstRe = re, firstIm = im;
    realFft(plan, second.data(), re.data(), im.data());
    realFft(plan, first.data(), re.data(), im.data());
    EXPECT_EQ(re, firstRe);
    EXPECT_EQ(im, firstIm);
}

} // namespace
