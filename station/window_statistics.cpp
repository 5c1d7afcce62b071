#include "station/window_statistics.hpp"

#include "console/plain_decimal.hpp"
#include "console/plain_text.hpp"
#include "console/text_console.hpp"

#include <algorithm>
#include <cmath>

namespace nlnm {

namespace {

// The whole-dB bin of a power: rounded to the nearest whole dB, halves up (-120.5 to -120).
// The fraction above the whole dB below is exact, where power + 0.5 would round up a power just
// short of a half (0.49999999999999994 + 0.5 is 1).
// Powers beyond 1e15 dB either way, which no instrument gives, share the bins at those ends,
// so that the bin is always a whole number of its type.
long long wholeDbBin(double power) {
    constexpr double FARTHEST = 1e15;
    const double below = std::floor(std::clamp(power, -FARTHEST, FARTHEST));
    return static_cast<long long>(below) + (power - below >= 0.5 ? 1 : 0);
}

// The mode of `sorted`, `count` values rising: rounding keeps the order, so that the values of
// a bin lie together and the first run of the longest is the lowest bin.
double modeOfSorted(const double* sorted, std::size_t count) {
    long long best = wholeDbBin(sorted[0]);
    std::size_t bestCount = 0;
    std::size_t at = 0;
    while (at < count) {
        const long long bin = wholeDbBin(sorted[at]);
        std::size_t end = at + 1;
        while (end < count && wholeDbBin(sorted[end]) == bin) {
            ++end;
        }
        if (end - at > bestCount) {
            best = bin;
            bestCount = end - at;
        }
        at = end;
    }
    return static_cast<double>(best);
}

// Where the rank (count - 1) * (percent / 100) falls, as numpy computes it: the values below
// and above it in the order, and the fraction of the way between.
struct Rank {
    std::size_t lower;
    std::size_t upper;
    double fraction;
};

Rank rankOf(std::size_t count, double percent) {
    const double rank = static_cast<double>(count - 1) * (percent / 100);
    const double below = std::floor(rank);
    const std::size_t lower = std::min(static_cast<std::size_t>(below), count - 1);
    return {lower, std::min(lower + 1, count - 1), rank - below};
}

// As numpy weighs the two values: from the nearer end, so that a fraction near 1 gives the
// upper value to its last bit.
double interpolated(double a, double b, double fraction) {
    const double difference = b - a;
    return fraction >= 0.5 ? b - difference * (1 - fraction) : a + difference * fraction;
}

// The widest span of whole-dB bins counted in an array; wider spans (a power far off the rest)
// are sorted instead.
constexpr long long COUNTED_BINS = 4096;

// The mode of `values` in any order, the bins counted in `counts`.
double countedModeOf(const double* values, std::size_t count, std::vector<std::size_t>& counts) {
    long long lowest = wholeDbBin(values[0]);
    long long highest = lowest;
    for (std::size_t k = 1; k < count; ++k) {
        const long long bin = wholeDbBin(values[k]);
        lowest = std::min(lowest, bin);
        highest = std::max(highest, bin);
    }
    if (highest - lowest >= COUNTED_BINS) {
        std::vector<double> sorted(values, values + count);
        std::sort(sorted.begin(), sorted.end());
        return modeOfSorted(sorted.data(), count);
    }
    counts.assign(static_cast<std::size_t>(highest - lowest + 1), 0);
    for (std::size_t k = 0; k < count; ++k) {
        ++counts[static_cast<std::size_t>(wholeDbBin(values[k]) - lowest)];
    }
    // The first of the largest counts: the lowest bin on a tie.
    const auto most = std::max_element(counts.begin(), counts.end());
    return static_cast<double>(lowest + (most - counts.begin()));
}

// The percentile of `values` in any order, which it reorders: only the two values around the
// rank are put in their places, not the whole order.
double percentileOfValues(std::vector<double>& values, double percent) {
    const Rank rank = rankOf(values.size(), percent);
    const auto lower = values.begin() + static_cast<std::ptrdiff_t>(rank.lower);
    std::nth_element(values.begin(), lower, values.end());
    const double a = *lower;
    const double b = rank.upper == rank.lower ? a : *std::min_element(lower + 1, values.end());
    return interpolated(a, b, rank.fraction);
}

// Where `window`'s powers go among `target`'s frequencies, one index per point, the frequencies
// it brings that the target did not have merged in their places first: in time that grows with
// the frequencies and their logarithm, however many a window brings.
void placeFrequencies(TargetPowers& target, const double* frequencies, std::size_t count,
                      std::vector<std::size_t>& places) {
    std::vector<double>& known = target.frequencies;
    std::vector<double> added;
    for (std::size_t k = 0; k < count; ++k) {
        if (!std::binary_search(known.begin(), known.end(), frequencies[k])) {
            added.push_back(frequencies[k]);
        }
    }
    if (!added.empty()) {
        std::sort(added.begin(), added.end());
        added.erase(std::unique(added.begin(), added.end()), added.end());
        std::vector<double> merged;
        std::vector<std::vector<double>> powers;
        merged.reserve(known.size() + added.size());
        powers.reserve(known.size() + added.size());
        std::size_t old = 0;
        for (const double frequency : added) {
            for (; old < known.size() && known[old] < frequency; ++old) {
                merged.push_back(known[old]);
                powers.push_back(std::move(target.powers[old]));
            }
            merged.push_back(frequency);
            powers.emplace_back();
        }
        for (; old < known.size(); ++old) {
            merged.push_back(known[old]);
            powers.push_back(std::move(target.powers[old]));
        }
        known = std::move(merged);
        target.powers = std::move(powers);
    }
    places.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
        places[k] = static_cast<std::size_t>(
            std::lower_bound(known.begin(), known.end(), frequencies[k]) - known.begin());
    }
}

} // namespace

double percentileOfSorted(const double* sorted, std::size_t count, double percent) {
    const Rank rank = rankOf(count, percent);
    return interpolated(sorted[rank.lower], sorted[rank.upper], rank.fraction);
}

double modeOf(const double* values, std::size_t count) {
    std::vector<std::size_t> counts;
    return countedModeOf(values, count, counts);
}

std::optional<std::string> readPercentilesOption(std::string_view text,
                                                 std::vector<PercentileEntry>& entries) {
    const std::string usage = "takes numbers from 0 to 100 and the word mode, parted by commas "
                              "and none twice, such as 10,50,90,mode; not " +
                              ("\"" + printableText(text) + "\"");
    std::vector<PercentileEntry> read;
    std::size_t at = 0;
    while (true) {
        const std::size_t comma = text.find(',', at);
        const std::string_view item =
            trimBlanks(text.substr(at, comma == std::string_view::npos ? text.npos : comma - at));
        PercentileEntry entry;
        double percent = 0;
        if (sameName(item, "mode")) {
            entry.mode = true;
            entry.label = "mode";
        } else if (plainDecimalValue(item, percent) && percent >= 0 && percent <= 100) {
            entry.percent = percent + 0.0; // -0 as 0, so that its label is p0
            entry.label = "p" + std::string(shortestText(entry.percent).view());
        } else {
            return usage;
        }
        for (const PercentileEntry& earlier : read) {
            if (earlier.mode == entry.mode && earlier.percent == entry.percent) {
                return usage;
            }
        }
        read.push_back(std::move(entry));
        if (comma == std::string_view::npos) {
            break;
        }
        at = comma + 1;
    }
    entries = std::move(read);
    return std::nullopt;
}

void addWindowPowers(WindowPowers& gathered, const PsdWindow& window, std::string_view target) {
    // Windows come target by target as a rule: the last target is looked at first.
    TargetPowers* powers = nullptr;
    for (auto it = gathered.targets.rbegin(); it != gathered.targets.rend(); ++it) {
        if (it->target == target) {
            powers = &*it;
            break;
        }
    }
    if (powers == nullptr) {
        gathered.targets.emplace_back();
        powers = &gathered.targets.back();
        powers->target = std::string(target);
    }
    if (window.start != NO_TIME &&
        (powers->firstStart == NO_TIME || window.start < powers->firstStart)) {
        powers->firstStart = window.start;
    }
    powers->lastEnd = std::max(powers->lastEnd, window.end);
    ++powers->windowCount;

    // The readers refuse a power that is no number; were one to come, it is left out, as it
    // has no place in the order that the percentiles sort the powers into.
    const std::vector<double>& frequencies = window.frequencies;
    const std::size_t count = std::min(frequencies.size(), window.powers.size());
    // A service gives every window of a channel the same frequencies: one pass that finds them
    // equal, and each power goes to its place.
    if (count == powers->frequencies.size() &&
        std::equal(frequencies.begin(), frequencies.begin() + static_cast<std::ptrdiff_t>(count),
                   powers->frequencies.begin())) {
        for (std::size_t k = 0; k < count; ++k) {
            if (!std::isnan(window.powers[k])) {
                powers->powers[k].push_back(window.powers[k]);
            }
        }
        return;
    }
    // Otherwise each frequency is looked for, and one not yet known added in its place.
    std::vector<std::size_t> places;
    placeFrequencies(*powers, frequencies.data(), count, places);
    for (std::size_t k = 0; k < count; ++k) {
        if (!std::isnan(window.powers[k])) {
            powers->powers[places[k]].push_back(window.powers[k]);
        }
    }
}

std::vector<PercentileCurve> percentileCurves(const WindowPowers& gathered,
                                              const std::vector<PercentileEntry>& entries) {
    std::vector<PercentileCurve> curves;
    std::vector<double> scratch;
    std::vector<std::size_t> counts;
    for (const TargetPowers& target : gathered.targets) {
        const std::size_t first = curves.size();
        for (const PercentileEntry& entry : entries) {
            PercentileCurve curve;
            curve.name = target.target + " " + entry.label;
            curves.push_back(std::move(curve));
        }
        for (std::size_t k = 0; k < target.frequencies.size(); ++k) {
            const std::vector<double>& powers = target.powers[k];
            if (powers.empty()) {
                continue;
            }
            // A channel-year has 17 000 powers at each frequency: each percentile takes the two
            // values around its rank, and the mode counts bins, neither sorting them all.
            scratch.assign(powers.begin(), powers.end());
            for (std::size_t e = 0; e < entries.size(); ++e) {
                PercentileCurve& curve = curves[first + e];
                curve.frequencies.push_back(target.frequencies[k]);
                curve.levels.push_back(entries[e].mode
                                           ? countedModeOf(powers.data(), powers.size(), counts)
                                           : percentileOfValues(scratch, entries[e].percent));
            }
        }
    }
    return curves;
}

std::vector<PercentileCurve> histogramCurves(const PsdHistogram& histogram, std::string_view target,
                                             const std::vector<PercentileEntry>& entries) {
    std::vector<PercentileCurve> curves;
    for (const PercentileEntry& entry : entries) {
        PercentileCurve curve;
        curve.name = std::string(target) + " " + entry.label;
        for (std::size_t k = 0; k < histogram.frequencies.size() && k < histogram.bins.size();
             ++k) {
            const std::vector<PsdHistogram::Bin>& bins = histogram.bins[k];
            long long total = 0;
            for (const PsdHistogram::Bin& bin : bins) {
                total += std::max(bin.hits, 0LL);
            }
            if (total == 0) {
                continue; // no window reached this frequency
            }
            int level = 0;
            if (entry.mode) {
                long long most = 0;
                for (const PsdHistogram::Bin& bin : bins) {
                    if (bin.hits > most) {
                        most = bin.hits;
                        level = bin.power;
                    }
                }
            } else {
                // The first bin where the hits so far reach percent% of all: compared as
                // cumulative * 100 >= percent * total, exact for whole percentages.
                const double needed = entry.percent * static_cast<double>(total);
                long long cumulative = 0;
                for (const PsdHistogram::Bin& bin : bins) {
                    if (bin.hits <= 0) {
                        continue;
                    }
                    cumulative += bin.hits;
                    level = bin.power;
                    if (static_cast<double>(cumulative) * 100 >= needed) {
                        break;
                    }
                }
            }
            curve.frequencies.push_back(histogram.frequencies[k]);
            curve.levels.push_back(level);
        }
        curves.push_back(std::move(curve));
    }
    return curves;
}

void addWindowDensity(std::vector<TargetDensity>& targets, const PsdWindow& window,
                      std::string_view target) {
    TargetDensity* density = nullptr;
    for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
        if (it->histogram.target == target) {
            density = &*it;
            break;
        }
    }
    if (density == nullptr) {
        targets.emplace_back();
        density = &targets.back();
        density->histogram.target = std::string(target);
    }
    PsdHistogram& histogram = density->histogram;
    if (window.start != NO_TIME && (histogram.start == NO_TIME || window.start < histogram.start)) {
        histogram.start = window.start;
    }
    histogram.end = std::max(histogram.end, window.end);
    ++density->windowCount;
    const std::size_t count = std::min(window.frequencies.size(), window.powers.size());
    for (std::size_t k = 0; k < count; ++k) {
        const double power = window.powers[k];
        const double frequency = window.frequencies[k];
        if (!std::isfinite(power) || std::fabs(power) > 1e6 || !(frequency > 0)) {
            continue;
        }
        // The frequency's place, found by halving: a channel's frequencies are few and the same
        // in every window, so that after the first window none is inserted.
        std::vector<double>& frequencies = histogram.frequencies;
        const auto at = std::lower_bound(frequencies.begin(), frequencies.end(), frequency);
        const auto place = static_cast<std::size_t>(at - frequencies.begin());
        if (at == frequencies.end() || *at != frequency) {
            frequencies.insert(at, frequency);
            histogram.bins.insert(histogram.bins.begin() + static_cast<std::ptrdiff_t>(place),
                                  std::vector<PsdHistogram::Bin>{});
        }
        const int bin = static_cast<int>(std::floor(power + 0.5));
        std::vector<PsdHistogram::Bin>& bins = histogram.bins[place];
        const auto found = std::lower_bound(
            bins.begin(), bins.end(), bin,
            [](const PsdHistogram::Bin& a, int wanted) { return a.power < wanted; });
        if (found != bins.end() && found->power == bin) {
            ++found->hits;
        } else {
            bins.insert(found, PsdHistogram::Bin{bin, 1});
        }
    }
}

} // namespace nlnm
