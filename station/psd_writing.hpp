// Writing a station's PSDs in the forms this program reads back: the long table, a row per
// window and frequency, each number in the shortest digits that read back to the same double;
// and the PDF file, the hits of the windows per frequency and whole-dB bin.
#pragma once

#include "station/psd_files.hpp"

#include <map>
#include <string>

namespace nlnm {

// The long table's first line, ending in its newline.
constexpr std::string_view LONG_TABLE_HEADER = "target,starttime,endtime,frequency,power\n";

// The rows of `window`, each ending in a newline, appended to `text`.
void appendLongTableRows(const PsdWindow& window, std::string& text);

// The PDF of windows gathered as they come: hits per frequency and whole dB.
struct PsdHits {
    std::string target;
    UtcMicros start = NO_TIME;
    UtcMicros end = NO_TIME;
    std::map<double, std::map<int, long long>> hits; // by frequency, then by power
};

// The bin of `power`: its nearest whole dB, halves up (-150.5 is -150).
int wholeDecibelBin(double power);

// Adds the window's powers to `hits`, each in its bin.
void addWindowHits(const PsdWindow& window, PsdHits& hits);

// The PDF file of `hits`: its target and times as comments, then a row "frequency, power, hits"
// for each bin hit, in rising frequency and power.
std::string histogramText(const PsdHits& hits);

} // namespace nlnm
