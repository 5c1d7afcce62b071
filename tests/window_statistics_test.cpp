#include "station/window_statistics.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace nlnm;

namespace {

// The percentile as the broken line through the points (100 k / (n - 1), k-th smallest): the
// segment that holds `percent`, and the straight line along it.
double brokenLinePercentile(std::vector<double> values, double percent) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    if (n == 1) {
        return values[0];
    }
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const double left = 100.0 * static_cast<double>(k) / static_cast<double>(n - 1);
        const double right = 100.0 * static_cast<double>(k + 1) / static_cast<double>(n - 1);
        if (percent <= right || k + 2 == n) {
            return values[k] + (values[k + 1] - values[k]) * (percent - left) / (right - left);
        }
    }
    return values.back();
}

// The mode counted bin by bin: a value is in bin b where b - 0.5 <= value < b + 0.5, and the
// bins that can hold a value are the whole numbers next to it.
double countedMode(const std::vector<double>& values) {
    std::vector<double> bins;
    for (const double value : values) {
        bins.push_back(std::floor(value));
        bins.push_back(std::ceil(value));
    }
    std::sort(bins.begin(), bins.end());
    double best = 0;
    int bestCount = -1;
    for (const double bin : bins) {
        int count = 0;
        for (const double value : values) {
            count += bin - 0.5 <= value && value < bin + 0.5 ? 1 : 0;
        }
        if (count > bestCount) {
            best = bin;
            bestCount = count;
        }
    }
    return best;
}

std::vector<PercentileEntry> entriesOf(const char* text) {
    std::vector<PercentileEntry> entries;
    EXPECT_FALSE(readPercentilesOption(text, entries)) << text;
    return entries;
}

PsdWindow windowOf(UtcMicros start, std::vector<double> frequencies, std::vector<double> powers) {
    PsdWindow window;
    window.start = start;
    window.end = start + 3600 * MICROS_PER_SECOND;
    window.frequencies = std::move(frequencies);
    window.powers = std::move(powers);
    return window;
}

// numpy.percentile([1, 2, 3, 4], [0, 25, 50, 90, 100]) and a few more worked by hand from the
// rank (n - 1) p / 100.
TEST(WindowStatisticsTest, PercentilesAsNumpyGivesThem) {
    const std::vector<double> four = {1, 2, 3, 4};
    const std::vector<double> five = {-140, -130, -125, -124, -100};
    const struct {
        const std::vector<double>* values;
        double percent;
        double expected;
    } cases[] = {
        {&four, 0, 1},         {&four, 25, 1.75},   {&four, 50, 2.5},   {&four, 90, 3.7},
        {&four, 100, 4},       {&five, 0, -140},    {&five, 10, -136},  {&five, 50, -125},
        {&five, 62.5, -124.5}, {&five, 87.5, -112}, {&five, 100, -100}, {&five, 75, -124},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(percentileOfSorted(c.values->data(), c.values->size(), c.percent), c.expected)
            << c.percent;
    }
    // numpy weighs from the upper value where the fraction is a half or more, b - (b - a)(1 - t),
    // and from the lower one below: the last bits as it gives them.
    const std::vector<double> pair = {0.1, 0.7};
    const std::vector<double> wide = {-170, -99.9};
    EXPECT_EQ(percentileOfSorted(pair.data(), 2, 55), 0.43);
    EXPECT_EQ(percentileOfSorted(pair.data(), 2, 70), 0.5199999999999999);
    EXPECT_EQ(percentileOfSorted(pair.data(), 2, 8), 0.14800000000000002);
    EXPECT_EQ(percentileOfSorted(wide.data(), 2, 99), -100.601);
    const double one = -150.25;
    for (const double percent : {0.0, 37.5, 100.0}) {
        EXPECT_EQ(percentileOfSorted(&one, 1, percent), one);
    }
}

TEST(WindowStatisticsTest, PercentilesAgainstTheBrokenLine) {
    std::mt19937 random(26);
    std::uniform_real_distribution<double> power(-190, -90);
    for (const std::size_t count : {1, 2, 3, 7, 48, 1000}) {
        std::vector<double> values(count);
        for (double& value : values) {
            value = power(random);
        }
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        for (const double percent :
             {0.0, 0.1, 2.5, 5.0, 10.0, 33.3, 50.0, 66.7, 95.0, 99.9, 100.0}) {
            EXPECT_NEAR(percentileOfSorted(sorted.data(), count, percent),
                        brokenLinePercentile(values, percent), 1e-9)
                << count << " values, p" << percent;
        }
    }
}

TEST(WindowStatisticsTest, ModesRoundHalvesUpAndTakeTheLowestOnATie) {
    const struct {
        std::vector<double> values;
        double mode;
    } cases[] = {
        {{-120.5, -120.5, -121.4, -121.6}, -120}, // -120.5 rounds up to -120
        {{-120.50000000000001, -120.6, -119.5}, -121},
        {{0.49999999999999994, 1.2, -0.3}, 0},   // just short of a half rounds down, to 0
        {{-0.5, 0.49, 1.5}, 0},                  // -0.5 rounds up to 0
        {{-130, -100, -115}, -130},              // three bins of one each: the lowest
        {{-100.2, -99.8, -130.4, -129.6}, -130}, // two bins of two each: the lowest
        {{-150, -149.9, -149.6, -150.4, -150.49}, -150},
        {{2.5, 2.5, 3.49, 1.5}, 3},
        {{-100, 5000, 5000.2}, 5000}, // bins far apart, beyond what is counted in an array
        {{-3000.4, 2000, -2999.6, 2000}, -3000},
        {{-1e15, 3, 3.2}, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(modeOf(c.values.data(), c.values.size()), c.mode) << c.values[0];
        EXPECT_EQ(countedMode(c.values), c.mode) << c.values[0];
    }
    // Powers on the whole and half dB, where ties and halves are common, against the count.
    std::mt19937 random(8);
    std::uniform_int_distribution<int> halves(-300, -260);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<double> values(1 + trial % 23);
        for (double& value : values) {
            value = halves(random) / 2.0;
        }
        EXPECT_EQ(modeOf(values.data(), values.size()), countedMode(values)) << trial;
    }
}

TEST(WindowStatisticsTest, PercentileOptionTexts) {
    const struct {
        const char* text;
        std::vector<std::string> labels;
        std::vector<double> percents; // -1 for the mode
    } accepted[] = {
        {"10,50,90,mode", {"p10", "p50", "p90", "mode"}, {10, 50, 90, -1}},
        {"2.5,97.5", {"p2.5", "p97.5"}, {2.5, 97.5}},
        {"0,100", {"p0", "p100"}, {0, 100}},
        {"MODE", {"mode"}, {-1}},
        {" 10 , 50.0 ", {"p10", "p50"}, {10, 50}},
        {"-0", {"p0"}, {0}},
    };
    for (const auto& c : accepted) {
        const std::vector<PercentileEntry> entries = entriesOf(c.text);
        ASSERT_EQ(entries.size(), c.labels.size()) << c.text;
        for (std::size_t k = 0; k < entries.size(); ++k) {
            EXPECT_EQ(entries[k].label, c.labels[k]) << c.text;
            EXPECT_EQ(entries[k].mode, c.percents[k] < 0) << c.text;
            if (c.percents[k] >= 0) {
                EXPECT_EQ(entries[k].percent, c.percents[k]) << c.text;
            }
        }
    }
    for (const char* text :
         {"", ",", "10,", ",10", "10,,50", "101", "100.5", "-1", "10,10", "10,10.0", "mode,mode",
          "median", "10%", "nan", "inf", "p10", "0x10", "10;50", "1 0"}) {
        std::vector<PercentileEntry> entries = entriesOf("50");
        const std::optional<std::string> why = readPercentilesOption(text, entries);
        ASSERT_TRUE(why) << text;
        EXPECT_NE(why->find(std::string("; not \"") + text + "\""), std::string::npos) << *why;
        ASSERT_EQ(entries.size(), 1U) << "a refused text leaves the entries as they were";
    }
}

// Windows of two targets interleaved, one with a frequency more, one with a frequency fewer, one
// with its frequencies falling: each frequency holds the powers of the windows that have it.
TEST(WindowStatisticsTest, WindowsGatheredByTargetAndFrequency) {
    WindowPowers gathered;
    const UtcMicros day = *parseUtcTime("2013-01-06");
    const UtcMicros hour = 3600 * MICROS_PER_SECOND;
    addWindowPowers(gathered, windowOf(day + 2 * hour, {0.1, 0.2, 0.4}, {-150, -140, -130}), "A");
    addWindowPowers(gathered, windowOf(day, {0.1, 0.2, 0.4}, {-151, -141, -131}), "A");
    addWindowPowers(gathered, windowOf(day, {0.1, 0.2}, {-100, -101}), "B");
    addWindowPowers(gathered, windowOf(day + hour, {0.1, 0.3, 0.2, 0.4}, {-152, -160, -142, -132}),
                    "A");
    addWindowPowers(gathered, windowOf(day + 5 * hour, {0.4, 0.1}, {-133, -153}), "A");
    addWindowPowers(gathered, windowOf(day + 9 * hour, {0.05, 0.1, 0.2}, {-99, -102, -103}), "B");

    ASSERT_EQ(gathered.targets.size(), 2U);
    const TargetPowers& a = gathered.targets[0];
    EXPECT_EQ(a.target, "A");
    EXPECT_EQ(a.windowCount, 4);
    EXPECT_EQ(a.firstStart, day);
    EXPECT_EQ(a.lastEnd, day + 6 * hour);
    EXPECT_EQ(a.frequencies, (std::vector<double>{0.1, 0.2, 0.3, 0.4}));
    EXPECT_EQ(a.powers,
              (std::vector<std::vector<double>>{
                  {-150, -151, -152, -153}, {-140, -141, -142}, {-160}, {-130, -131, -132, -133}}));
    const TargetPowers& b = gathered.targets[1];
    EXPECT_EQ(b.target, "B");
    EXPECT_EQ(b.windowCount, 2);
    EXPECT_EQ(b.firstStart, day);
    EXPECT_EQ(b.lastEnd, day + 10 * hour);
    EXPECT_EQ(b.frequencies, (std::vector<double>{0.05, 0.1, 0.2}));
    EXPECT_EQ(b.powers, (std::vector<std::vector<double>>{{-99}, {-100, -102}, {-101, -103}}));

    const std::vector<PercentileCurve> curves = percentileCurves(gathered, entriesOf("50,mode"));
    ASSERT_EQ(curves.size(), 4U);
    EXPECT_EQ(curves[0].name, "A p50");
    EXPECT_EQ(curves[1].name, "A mode");
    EXPECT_EQ(curves[2].name, "B p50");
    EXPECT_EQ(curves[3].name, "B mode");
    EXPECT_EQ(curves[0].frequencies, a.frequencies);
    EXPECT_EQ(curves[0].levels, (std::vector<double>{-151.5, -141, -160, -131.5}));
    EXPECT_EQ(curves[1].levels, (std::vector<double>{-153, -142, -160, -133}));
    EXPECT_EQ(curves[2].frequencies, b.frequencies);
    EXPECT_EQ(curves[2].levels, (std::vector<double>{-99, -101, -102}));
    EXPECT_EQ(curves[3].levels, (std::vector<double>{-99, -102, -103}));
}

// A power that is no number is left out of the order the percentiles sort, and a frequency
// left with no power has no point.
TEST(WindowStatisticsTest, APowerThatIsNoNumberIsLeftOut) {
    WindowPowers gathered;
    addWindowPowers(gathered, windowOf(0, {0.1, 0.2}, {std::nan(""), -100}), "A");
    addWindowPowers(gathered, windowOf(0, {0.2, 0.1}, {std::nan(""), std::nan("")}), "A");
    addWindowPowers(gathered, windowOf(0, {0.1, 0.2}, {std::nan(""), -102}), "A");
    ASSERT_EQ(gathered.targets.size(), 1U);
    EXPECT_EQ(gathered.targets[0].windowCount, 3);
    EXPECT_EQ(gathered.targets[0].powers, (std::vector<std::vector<double>>{{}, {-100, -102}}));
    const std::vector<PercentileCurve> curves = percentileCurves(gathered, entriesOf("50"));
    ASSERT_EQ(curves.size(), 1U);
    EXPECT_EQ(curves[0].frequencies, (std::vector<double>{0.2}));
    EXPECT_EQ(curves[0].levels, (std::vector<double>{-101}));
}

// Many windows of several targets, on the 1/8-octave frequencies with some left out at random,
// against the powers gathered in a map and the statistics worked the other way.
TEST(WindowStatisticsTest, PercentileCurvesAgainstAnIndependentGathering) {
    std::mt19937 random(2013);
    std::uniform_real_distribution<double> power(-180, -100);
    std::bernoulli_distribution missing(0.05);
    const std::vector<std::string> names = {"IU.ANMO.00.BHZ", "IU.ANMO.10.BHZ", "II.PFO.00.BHZ"};
    std::vector<double> grid;
    for (int k = 0; k < 40; ++k) {
        grid.push_back(0.1 * std::pow(2.0, k / 8.0));
    }
    WindowPowers gathered;
    std::map<std::string, std::map<double, std::vector<double>>> expected;
    for (int w = 0; w < 300; ++w) {
        const std::string& name = names[static_cast<std::size_t>(w / 7) % names.size()];
        PsdWindow window = windowOf(w * 1800 * MICROS_PER_SECOND, {}, {});
        for (const double frequency : grid) {
            if (missing(random)) {
                continue;
            }
            // Some powers on the half dB, so that the modes meet their halves.
            const double level = w % 3 == 0 ? std::round(power(random)) + 0.5 : power(random);
            window.frequencies.push_back(frequency);
            window.powers.push_back(level);
            expected[name][frequency].push_back(level);
        }
        if (w % 5 == 0) {
            std::reverse(window.frequencies.begin(), window.frequencies.end());
            std::reverse(window.powers.begin(), window.powers.end());
        }
        addWindowPowers(gathered, window, name);
    }
    const std::vector<PercentileEntry> entries = entriesOf("0,5,10,50,90,95,100,mode");
    const std::vector<PercentileCurve> curves = percentileCurves(gathered, entries);
    ASSERT_EQ(curves.size(), names.size() * entries.size());
    for (std::size_t t = 0; t < names.size(); ++t) {
        const std::map<double, std::vector<double>>& byFrequency = expected[names[t]];
        for (std::size_t e = 0; e < entries.size(); ++e) {
            const PercentileCurve& curve = curves[t * entries.size() + e];
            EXPECT_EQ(curve.name, names[t] + " " + entries[e].label);
            ASSERT_EQ(curve.frequencies.size(), byFrequency.size()) << curve.name;
            std::size_t k = 0;
            for (const auto& [frequency, values] : byFrequency) {
                EXPECT_EQ(curve.frequencies[k], frequency) << curve.name;
                const double wanted = entries[e].mode
                                          ? countedMode(values)
                                          : brokenLinePercentile(values, entries[e].percent);
                EXPECT_NEAR(curve.levels[k], wanted, 1e-9) << curve.name << " at " << frequency;
                // To the bit as the percentile of the values sorted, as --stats takes them.
                std::vector<double> sorted = values;
                std::sort(sorted.begin(), sorted.end());
                if (!entries[e].mode) {
                    EXPECT_EQ(curve.levels[k],
                              percentileOfSorted(sorted.data(), sorted.size(), entries[e].percent))
                        << curve.name << " at " << frequency;
                }
                ++k;
            }
        }
    }
}

// A small PDF worked by hand: the cumulative hits against the percentage of all at each
// frequency, the mode's tie, a bin of no hits, and a frequency that no window reached.
TEST(WindowStatisticsTest, PdfPercentilesByHand) {
    PsdHistogram histogram;
    histogram.target = "IU.ANMO.00.BHZ";
    histogram.frequencies = {0.5, 1, 2, 4};
    histogram.bins = {
        // 10 hits: cumulative 1, 4, 4, 8, 10
        {{-160, 0}, {-150, 1}, {-149, 3}, {-148, 0}, {-147, 4}, {-146, 2}},
        // 4 hits, a tie for the mode between -140 and -139
        {{-141, 0}, {-140, 2}, {-139, 2}},
        // no hits at all: no point
        {{-130, 0}},
        // one bin
        {{-120, 7}},
    };
    const struct {
        const char* entry;
        std::vector<double> levels; // at 0.5, 1 and 4 Hz
    } cases[] = {
        {"0", {-150, -140, -120}},    {"10", {-150, -140, -120}},   {"10.1", {-149, -140, -120}},
        {"40", {-149, -140, -120}},   {"40.5", {-147, -140, -120}}, {"50", {-147, -140, -120}},
        {"50.1", {-147, -139, -120}}, {"80", {-147, -139, -120}},   {"81", {-146, -139, -120}},
        {"100", {-146, -139, -120}},  {"mode", {-147, -140, -120}},
    };
    for (const auto& c : cases) {
        const std::vector<PercentileCurve> curves =
            histogramCurves(histogram, histogram.target, entriesOf(c.entry));
        ASSERT_EQ(curves.size(), 1U);
        EXPECT_EQ(curves[0].name, histogram.target + " " + entriesOf(c.entry)[0].label);
        EXPECT_EQ(curves[0].frequencies, (std::vector<double>{0.5, 1, 4})) << c.entry;
        EXPECT_EQ(curves[0].levels, c.levels) << c.entry;
    }
    const std::vector<PercentileCurve> curves =
        histogramCurves(histogram, "pdf.txt", entriesOf("10,50,90,mode"));
    ASSERT_EQ(curves.size(), 4U);
    EXPECT_EQ(curves[0].name, "pdf.txt p10");
    EXPECT_EQ(curves[2].name, "pdf.txt p90");
    EXPECT_EQ(curves[2].levels, (std::vector<double>{-146, -139, -120}));
    EXPECT_EQ(curves[3].name, "pdf.txt mode");
}

} // namespace
