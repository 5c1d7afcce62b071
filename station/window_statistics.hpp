// Statistics over a station's windows: percentile curves and the mode at each frequency, and
// the statistics of a band's figures over windows.
#pragma once

#include "station/psd_files.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nlnm {

// The percentile `percent` (0 to 100) of `count` values sorted rising (count > 0), by linear
// interpolation between closest ranks, as numpy's default: at rank (count - 1) * percent / 100.
double percentileOfSorted(const double* sorted, std::size_t count, double percent);

// The 1-dB bin with the most values, each value rounded to the nearest whole dB (halves up);
// the lowest such bin on a tie. `count` > 0, in any order.
double modeOf(const double* values, std::size_t count);

// An entry of --percentiles: a percentile or the mode, and its label in a curve's name.
struct PercentileEntry {
    bool mode = false;
    double percent = 0;
    std::string label; // "p10", "p2.5", "mode"
};

// "10,50,90,mode": numbers from 0 to 100 and the word mode (any case), parted by commas (blanks
// around an item allowed), none twice (10 and 10.0 are the same). Why the text is refused, or
// none, `entries` then as they were; the reason follows the option's name in its message
// ("--percentiles " + why), as for the options of window_selection.hpp.
std::optional<std::string> readPercentilesOption(std::string_view text,
                                                 std::vector<PercentileEntry>& entries);

// The powers of each target's windows at each frequency, gathered as the windows come.
struct TargetPowers {
    std::string target;
    UtcMicros firstStart = NO_TIME; // the earliest start and the latest end of its windows
    UtcMicros lastEnd = NO_TIME;
    long long windowCount = 0;
    std::vector<double> frequencies;         // rising
    std::vector<std::vector<double>> powers; // at each frequency, of the windows that have it
};
struct WindowPowers {
    std::vector<TargetPowers> targets; // in the order of their first window
};

// Adds `window`'s powers under `target` (its name as its curve has it).
void addWindowPowers(WindowPowers& gathered, const PsdWindow& window, std::string_view target);

// A percentile curve: "TARGET p10" and its points, frequencies rising, levels in dB.
struct PercentileCurve {
    std::string name;
    std::vector<double> frequencies;
    std::vector<double> levels;
};

// For each target in turn, a curve per entry: at each frequency the entry's statistic of the
// powers of the windows that have that frequency.
std::vector<PercentileCurve> percentileCurves(const WindowPowers& gathered,
                                              const std::vector<PercentileEntry>& entries);

// A PDF file's curves: at each frequency the percentile is the lowest power bin at which the
// cumulative hits reach the percentage of that frequency's hits, the mode the bin with most hits
// (the lowest on a tie). Bins of no hits are no power seen (p0 is the lowest bin with hits); a
// frequency of no hits at all has no point. For each entry in turn, named "TARGET p50".
std::vector<PercentileCurve> histogramCurves(const PsdHistogram& histogram, std::string_view target,
                                             const std::vector<PercentileEntry>& entries);

// The statistics of --stats, each a percentile of a band's values over windows.
struct BandStatistic {
    std::string_view name;
    double percent;
};
inline constexpr BandStatistic BAND_STATISTICS[] = {
    {"min", 0},  {"p5", 5},   {"p10", 10}, {"p25", 25},  {"p50", 50},
    {"p75", 75}, {"p90", 90}, {"p95", 95}, {"max", 100},
};

} // namespace nlnm

namespace nlnm {

// The probability density of a target's windows as they come: at each frequency the hits of
// each whole-dB power bin (each power rounded to the nearest dB, halves up, as modeOf does), in
// room that grows with the frequencies and the dB they span, never with the windows.
struct TargetDensity {
    PsdHistogram histogram;    // target, first start, last end, frequencies rising, bins rising
    long long windowCount = 0; // the windows that went into it
};

// Adds `window`'s powers under `target` to `targets` (its name as its curve has it), a target
// not seen yet at the end; a power that is no finite number is left out.
void addWindowDensity(std::vector<TargetDensity>& targets, const PsdWindow& window,
                      std::string_view target);

} // namespace nlnm
