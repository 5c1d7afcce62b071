/*
 * Turns PSD windows into text. The long-table path keeps nothing between calls and only appends
 * rows. The histogram path gathers windows in a PsdHits that the caller holds: addWindowHits
 * widens its time span and counts, then histogramText prints the totals.
 */
#include "station/psd_writing.hpp"

#include "console/text_console.hpp"

#include <algorithm>
#include <cmath>

namespace nlnm {

void appendLongTableRows(const PsdWindow& window, std::string& text) {
    // The row's first three fields are the same for each frequency of the window.
    const std::string lead =
        window.target + "," + utcTimeText(window.start) + "," + utcTimeText(window.end) + ",";
    for (std::size_t f = 0; f < window.frequencies.size(); ++f) {
        text += lead;
        text += shortestText(window.frequencies[f]).view();
        text += ',';
        text += shortestText(window.powers[f]).view();
        text += '\n';
    }
}

int wholeDecibelBin(double power) {
    // Flooring keeps every bin one dB wide with halves going up: -150.6 gives floor(-150.1), so
    // -151, where a plain cast would give -150.
    return static_cast<int>(std::floor(power + 0.5));
}

void addWindowHits(const PsdWindow& window, PsdHits& hits) {
    if (hits.target.empty()) {
        hits.target = window.target;
    }
    // NO_TIME is the lowest value, so std::min without this test would never let a real start in.
    hits.start = hits.start == NO_TIME ? window.start : std::min(hits.start, window.start);
    hits.end = hits.end == NO_TIME ? window.end : std::max(hits.end, window.end);
    for (std::size_t f = 0; f < window.frequencies.size(); ++f) {
        // Frequencies are matched as exact doubles; a new bin starts at zero.
        ++hits.hits[window.frequencies[f]][wholeDecibelBin(window.powers[f])];
    }
}

std::string histogramText(const PsdHits& hits) {
    std::string text = "# target: " + hits.target + "\n";
    if (hits.start != NO_TIME) {
        text += "# start=" + utcTimeText(hits.start) + "\n# end=" + utcTimeText(hits.end) + "\n";
    }
    for (const auto& [frequency, bins] : hits.hits) {
        const std::string lead = std::string(shortestText(frequency).view()) + ", ";
        for (const auto& [power, count] : bins) {
            text += lead + std::to_string(power) + ", " + std::to_string(count) + "\n";
        }
    }
    return text;
}

} // namespace nlnm
