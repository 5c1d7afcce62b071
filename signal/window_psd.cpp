#include "signal/window_psd.hpp"

#include <cmath>

namespace nlnm {

namespace {

constexpr double PI = 3.141592653589793238462643383280;

// A bin this close to an edge, in bins, is on it (see makePsdPlan). The edges are computed to
// a few ulps, under 1e-9 bins at the longest segment; an edge that misses a bin by less than
// this in exact arithmetic comes about once in five million edges.
constexpr double ON_EDGE_BINS = 1e-7;

// 0.1 * 2^(steps/8) Hz: the power of two apart exactly, so that steps a multiple of 8 give 0.1
// times a power of two, bit for bit.
double octaveStepFrequency(int steps) {
    const int octaves = steps >= 0
                            ? steps / CENTRE_STEPS_PER_OCTAVE
                            : -((-steps + CENTRE_STEPS_PER_OCTAVE - 1) / CENTRE_STEPS_PER_OCTAVE);
    const int rest = steps - octaves * CENTRE_STEPS_PER_OCTAVE; // 0 .. 7
    const double within =
        rest == 0 ? 1.0 : std::pow(2.0, static_cast<double>(rest) / CENTRE_STEPS_PER_OCTAVE);
    return CENTRE_FREQUENCY_BASE * std::ldexp(within, octaves);
}

std::size_t largestPowerOfTwoAtMost(std::size_t n) {
    std::size_t power = 1;
    while (power <= n / 2) {
        power *= 2;
    }
    return power;
}

} // namespace

double psdWindowSeconds(double rate) {
    if (rate <= 1) {
        return 10800;
    }
    return rate < 10 ? 7200 : 3600;
}

double lowestCentreFrequency(double rate) {
    if (rate <= 1) {
        return 0.001;
    }
    return rate < 10 ? 0.0025 : 0.005;
}

std::optional<PsdPlan> makePsdPlan(double rate) {
    if (!std::isfinite(rate) || rate <= 0) {
        return std::nullopt;
    }
    const double samples = rate * psdWindowSeconds(rate);
    if (!(samples < static_cast<double>(8 * LONGEST_SEGMENT))) {
        return std::nullopt;
    }
    PsdPlan plan;
    plan.rate = rate;
    plan.windowSamples = static_cast<std::size_t>(std::llround(samples));
    if (plan.windowSamples / 4 < SHORTEST_SEGMENT) {
        return std::nullopt;
    }
    const std::size_t n = largestPowerOfTwoAtMost(plan.windowSamples / 4);
    plan.segmentLength = n;

    // A cosine ramp over the first and the last tenth, flat between.
    const std::size_t ramp = n / 10; // floor(0.1 N): N is never a multiple of 10
    plan.taper.assign(n, 1.0);
    for (std::size_t k = 0; k < ramp; ++k) {
        const double w =
            0.5 * (1 - std::cos(PI * static_cast<double>(k) / static_cast<double>(ramp)));
        plan.taper[k] = w;
        plan.taper[n - 1 - k] = w;
    }
    plan.taperedIndex.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        plan.taperedIndex[k] =
            (static_cast<double>(k) - 0.5 * static_cast<double>(n - 1)) * plan.taper[k];
    }
    double sumSquares = 0;
    for (const double w : plan.taper) {
        sumSquares += w * w;
    }
    plan.taperMeanSquare = sumSquares / static_cast<double>(n);

    // Edges and centres in bins, j * rate / N Hz being bin j.
    const double binsPerHz = static_cast<double>(n) / rate;
    const double nyquistBin = static_cast<double>(n / 2);
    const double lowest = lowestCentreFrequency(rate);
    int step = static_cast<int>(
        std::ceil(CENTRE_STEPS_PER_OCTAVE * std::log2(lowest / CENTRE_FREQUENCY_BASE)));
    while (octaveStepFrequency(step - 1) >= lowest) {
        --step;
    }
    while (octaveStepFrequency(step) < lowest) {
        ++step;
    }
    const int halfOctave = CENTRE_STEPS_PER_OCTAVE / 2;
    for (;; ++step) {
        const double centre = octaveStepFrequency(step);
        if (!(centre * binsPerHz < nyquistBin - ON_EDGE_BINS)) {
            break;
        }
        const double low = octaveStepFrequency(step - halfOctave) * binsPerHz;
        const double high = octaveStepFrequency(step + halfOctave) * binsPerHz;
        const double first = std::fmax(1.0, std::ceil(low - ON_EDGE_BINS));
        const double last = std::fmin(nyquistBin, std::floor(high + ON_EDGE_BINS));
        if (first > last) {
            continue;
        }
        plan.centreFrequencies.push_back(centre);
        plan.firstBin.push_back(static_cast<std::size_t>(first));
        plan.lastBin.push_back(static_cast<std::size_t>(last));
    }
    if (plan.centreFrequencies.empty()) {
        return std::nullopt;
    }
    std::optional<RealFftPlan> fft = makeRealFftPlan(n);
    if (!fft) {
        return std::nullopt;
    }
    plan.fft = std::move(*fft);
    return plan;
}

namespace {

// The two sums of a line's fit over a run, of d_k = x_k - reference: sum d_k and
// sum (k - middle) d_k, the index centred on the run's middle.
struct RunSums {
    double sum = 0;
    double moment = 0;
};

// Over blocks of 1024 samples, each in four partial sums, the blocks' sums then added: chains
// of rounding of a few hundred additions rather than of n, and independent additions. The
// centred index counts up by whole steps from -middle, exactly.
RunSums runSums(const double* samples, std::size_t count, double reference) {
    constexpr std::size_t BLOCK = 1024;
    RunSums sums;
    double index = -0.5 * static_cast<double>(count - 1);
    for (std::size_t start = 0; start < count; start += BLOCK) {
        const std::size_t end = count - start < BLOCK ? count : start + BLOCK;
        double parts[4] = {0, 0, 0, 0};
        double moments[4] = {0, 0, 0, 0};
        std::size_t k = start;
        for (; k + 4 <= end; k += 4, index += 4) {
            for (std::size_t lane = 0; lane < 4; ++lane) {
                const double d = samples[k + lane] - reference;
                parts[lane] += d;
                moments[lane] += (index + static_cast<double>(lane)) * d;
            }
        }
        for (; k < end; ++k, index += 1) {
            const double d = samples[k] - reference;
            parts[0] += d;
            moments[0] += index * d;
        }
        sums.sum += (parts[0] + parts[1]) + (parts[2] + parts[3]);
        sums.moment += (moments[0] + moments[1]) + (moments[2] + moments[3]);
    }
    return sums;
}

TrendLine lineFromSums(std::size_t count, double reference, RunSums sums) {
    const double n = static_cast<double>(count);
    // The sum of (k - middle)^2 over the run: n (n^2 - 1) / 12.
    const double spread = n * (n - 1) * (n + 1) / 12;
    TrendLine line;
    line.centre = reference + sums.sum / n;
    line.slope = spread > 0 ? sums.moment / spread : 0;
    return line;
}

} // namespace

TrendLine leastSquaresLine(const double* samples, std::size_t count) {
    if (count == 0) {
        return TrendLine{};
    }
    return lineFromSums(count, samples[0], runSums(samples, count, samples[0]));
}

void averagedPeriodogram(const PsdPlan& plan, const double* samples, PsdScratch& scratch) {
    const std::size_t n = plan.segmentLength;
    const std::size_t half = n / 2;
    scratch.segment.resize(n);
    scratch.re.resize(half + 1);
    scratch.im.resize(half + 1);
    scratch.binPowers.assign(half + 1, 0.0);
    double* segment = scratch.segment.data();
    const double* re = scratch.re.data();
    const double* im = scratch.im.data();
    double* powers = scratch.binPowers.data();
    const double* taper = plan.taper.data();
    const double* taperedIndex = plan.taperedIndex.data();
    // Each segment is four of the window's first 16 quarters: their sums, about the window's
    // first sample (a constant window is fitted exactly), each made once, and each segment's
    // from its quarters', their middles 1.5 and 0.5 quarters either side of the segment's.
    const std::size_t quarter = n / 4;
    const double reference = samples[0];
    RunSums quarters[PSD_SEGMENTS + 3];
    for (std::size_t q = 0; q < PSD_SEGMENTS + 3; ++q) {
        quarters[q] = runSums(samples + q * quarter, quarter, reference);
    }
    for (std::size_t s = 0; s < PSD_SEGMENTS; ++s) {
        const double* x = samples + s * quarter;
        RunSums sums;
        for (std::size_t q = 0; q < 4; ++q) {
            const double offset = (static_cast<double>(q) - 1.5) * static_cast<double>(quarter);
            sums.sum += quarters[s + q].sum;
            sums.moment += quarters[s + q].moment + offset * quarters[s + q].sum;
        }
        const TrendLine line = lineFromSums(n, reference, sums);
        for (std::size_t k = 0; k < n; ++k) {
            segment[k] = (x[k] - line.centre) * taper[k] - line.slope * taperedIndex[k];
        }
        realFft(plan.fft, segment, scratch.re.data(), scratch.im.data());
        for (std::size_t j = 1; j <= half; ++j) {
            powers[j] += re[j] * re[j] + im[j] * im[j];
        }
    }
    // One-sided: the power of -f folded onto f, except at the Nyquist frequency, its own image.
    const double scale = 2.0 / (plan.rate * static_cast<double>(n) * plan.taperMeanSquare *
                                static_cast<double>(PSD_SEGMENTS));
    for (std::size_t j = 1; j < half; ++j) {
        powers[j] *= scale;
    }
    powers[half] *= 0.5 * scale;
}

bool windowPsd(const PsdPlan& plan, const double* samples, PsdScratch& scratch,
               std::vector<double>& powersDb) {
    averagedPeriodogram(plan, samples, scratch);
    const std::size_t bins = plan.centreFrequencies.size();
    const std::size_t firstUsed = plan.firstBin.front();
    const std::size_t lastUsed = plan.lastBin.back();
    scratch.binDb.resize(plan.segmentLength / 2 + 1);
    double* binDb = scratch.binDb.data();
    const double* powers = scratch.binPowers.data();
    for (std::size_t j = firstUsed; j <= lastUsed; ++j) {
        binDb[j] = 10 * std::log10(powers[j]);
    }
    powersDb.resize(bins);
    bool finite = true;
    for (std::size_t i = 0; i < bins; ++i) {
        double sum = 0;
        for (std::size_t j = plan.firstBin[i]; j <= plan.lastBin[i]; ++j) {
            sum += binDb[j];
        }
        const double mean = sum / static_cast<double>(plan.lastBin[i] - plan.firstBin[i] + 1);
        powersDb[i] = mean;
        finite = finite && std::isfinite(mean);
    }
    return finite;
}

} // namespace nlnm
