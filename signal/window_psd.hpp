// One time window's power spectral density, in dB re 1 count^2/Hz at centre frequencies of
// 1/8 octave, as McNamara and Buland (2004) compute a station's PSDs: 13 overlapping segments,
// each detrended and tapered, their periodograms averaged in power, and the averaged power's dB
// values averaged over a full octave about each centre frequency. The instrument's response is
// not removed here.
#pragma once

#include "signal/real_fft.hpp"

#include <cstddef>
#include <optional>
#include <vector>

namespace nlnm {

// The window's length in seconds for records at `rate` samples per second: 3 hours at 1 sample
// per second or less, 2 hours below 10 and 1 hour at 10 and above.
double psdWindowSeconds(double rate);

// The lowest centre frequency, in Hz, likewise: 0.001, 0.0025 and 0.005.
double lowestCentreFrequency(double rate);

// The centre frequencies are 0.1 * 2^(k/8) Hz.
inline constexpr double CENTRE_FREQUENCY_BASE = 0.1;
inline constexpr int CENTRE_STEPS_PER_OCTAVE = 8;

// The segments average 13 periodograms, one every quarter of a segment.
inline constexpr std::size_t PSD_SEGMENTS = 13;

// The shortest segment planned. The taper's ramps are floor(0.1 N) samples long and need at
// least one sample each, so N >= 10; the power of two above that is 16, which a window of 64
// samples gives (three hours at 0.006 samples per second).
inline constexpr std::size_t SHORTEST_SEGMENT = 16;
// The longest segment planned, 2^24 samples (a window below 2^27 samples: one hour below about
// 37 000 samples per second).
inline constexpr std::size_t LONGEST_SEGMENT = std::size_t{1} << 24;

// Everything that depends on the rate alone, worked out once for all of a channel's windows.
struct PsdPlan {
    double rate = 0;                  // samples per second
    std::size_t windowSamples = 0;    // llround(rate * psdWindowSeconds(rate))
    std::size_t segmentLength = 0;    // N: the largest power of two <= windowSamples / 4
    std::vector<double> taper;        // w_k, k < N
    double taperMeanSquare = 0;       // mean of w_k^2
    std::vector<double> taperedIndex; // (k - (N - 1)/2) w_k: the trend's shape, tapered
    // Centre frequencies, rising: from the lowest (lowestCentreFrequency) to the last below
    // the Nyquist frequency, each with at least one bin. Bin j (1 <= j <= N/2, at j * rate / N
    // Hz) belongs to centre frequency fc where fc / sqrt(2) <= j * rate / N <= fc * sqrt(2):
    // fc's range is [firstBin, lastBin], inclusive, in the same order.
    std::vector<double> centreFrequencies;
    std::vector<std::size_t> firstBin;
    std::vector<std::size_t> lastBin;
    RealFftPlan fft; // of N values
};

// The plan for `rate` samples per second; none for a rate that is not finite and > 0, or whose
// window gives a segment shorter than SHORTEST_SEGMENT or longer than LONGEST_SEGMENT.
//
// A range's edges fc / sqrt(2) and fc * sqrt(2) are 0.1 * 2^((k -+ 4)/8); for k - 4 or k + 4 a
// multiple of 8 the edge is 0.1 times a power of two, which a bin meets exactly where the rate
// is 0.1 times a power of two (at 0.1 samples per second, bins 2, 4, .. 128 of 256; 0.05 Hz is
// both bin N/2 and an edge). Each edge is computed in bins as 0.1 * 2^((k -+ 4)/8) * N / rate,
// the whole octaves exact, to a few ulps; a bin within 1e-7 of a bin's width from an edge is
// taken as on it, and so in the range (both ranges that meet there hold it). The decision is
// that of exact arithmetic on the rate as written (0.1, not the double nearest it), whatever
// the last bits of the computation, and not that of fc * sqrt(2) rounded. A centre frequency
// within the same margin of the Nyquist frequency is taken as at it, and left out.
std::optional<PsdPlan> makePsdPlan(double rate);

// The line a + b (k - (n - 1) / 2) closest to x_0 .. x_(n-1) in least squares: `centre` is a,
// the line's value at the middle of the span, `slope` is b, per sample. With the index centred
// the two unknowns part and each is one sum, well conditioned for any n; the sums are of
// x_k - x_0, so that a constant run is fitted exactly.
struct TrendLine {
    double centre = 0;
    double slope = 0;
};
TrendLine leastSquaresLine(const double* samples, std::size_t count);

// Buffers that one thread reuses from window to window; sized on first use.
struct PsdScratch {
    std::vector<double> segment;   // a segment detrended and tapered, N values
    std::vector<double> re, im;    // its transform, N/2 + 1 values each
    std::vector<double> binPowers; // P_j, j = 0 .. N/2 (j = 0 not computed, left 0)
    std::vector<double> binDb;     // 10 log10(P_j) over the bins that the ranges take
};

// The segments' periodograms averaged in power, into scratch.binPowers[1 .. N/2], in
// count^2/Hz, from samples[0 .. 4N): segment s (s < 13) is samples [sN/4, sN/4 + N), its mean
// and least-squares trend removed (the line of leastSquaresLine, its sums made once for each of
// the window's 16 quarters of a segment) and the taper applied; then
// P_j = 2 |X_j|^2 / (rate N mean(w^2)), the Nyquist bin j = N/2 not doubled.
void averagedPeriodogram(const PsdPlan& plan, const double* samples, PsdScratch& scratch);

// The window's PSD from samples[0 .. plan.windowSamples) (only the first 4N are used): for each
// centre frequency the mean of 10 log10(P_j) over its bins (averagedPeriodogram), into
// `powersDb`, one value per plan.centreFrequencies, in dB re 1 count^2/Hz. False where a value
// is not finite, so that the window is skipped: a bin of zero power in all 13 segments (a dead
// channel: a constant, whatever its digits, or a straight line of exact binary values; a line
// of other values leaves round-off some 280 dB below its samples' level) or samples among the
// first 4N that are not finite. Allocates nothing once `scratch` and `powersDb` have served a
// plan of this segment length or a longer one.
bool windowPsd(const PsdPlan& plan, const double* samples, PsdScratch& scratch,
               std::vector<double>& powersDb);

} // namespace nlnm
