// The PSDs computed from records: which windows a day gives, how records join, what is left out
// and why, and the levels that known signals through a known response must give.
#include "record_writing.hpp"

#include "program_run.hpp"
#include "records/record_psds.hpp"
#include "signal/window_psd.hpp"
#include "station/psd_writing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

namespace {

const UtcMicros DAY_2013_01_06 = *parseUtcTime("2013-01-06");

std::vector<std::int32_t> whiteNoise(std::size_t count, double sigma, unsigned seed) {
    std::mt19937_64 generator(seed);
    std::normal_distribution<double> normal(0, sigma);
    std::vector<std::int32_t> samples(count);
    for (std::int32_t& sample : samples) {
        sample = static_cast<std::int32_t>(std::lround(normal(generator)));
    }
    return samples;
}

SyntheticTrace noiseTrace(UtcMicros start, double rate, double seconds, unsigned seed = 1) {
    SyntheticTrace trace;
    trace.start = start;
    trace.rate = rate;
    trace.samples = whiteNoise(static_cast<std::size_t>(std::llround(rate * seconds)), 1000, seed);
    return trace;
}

// The trace's samples from `first` for `count`, as a trace of its own.
SyntheticTrace part(const SyntheticTrace& trace, std::size_t first, std::size_t count) {
    SyntheticTrace piece = trace;
    piece.start = sampleTime(trace.start, trace.rate, static_cast<std::int64_t>(first));
    piece.samples.assign(trace.samples.begin() + static_cast<std::ptrdiff_t>(first),
                         trace.samples.begin() + static_cast<std::ptrdiff_t>(first + count));
    return piece;
}

std::vector<std::string> startsOf(const RecordPsds& psds) {
    std::vector<std::string> starts;
    for (const PsdWindow& window : psds.windows) {
        starts.push_back(utcTimeText(window.start));
    }
    return starts;
}

class RecordPsdsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/nlnm-records-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

    std::string file(const std::string& name, const std::string& text) {
        const std::string path = folder + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string recordsFile(const std::string& name, const std::vector<std::string>& records) {
        const std::string path = folder + "/" + name;
        writeRecords(path, records);
        return path;
    }
    std::string flatResponse(const SyntheticTrace& trace,
                             std::vector<FlatEpoch> epochs = {{"2000-01-01T00:00:00", ""}}) {
        return file("station.xml", flatStationXml(trace, epochs));
    }
    std::optional<RecordFault> compute(const std::vector<std::string>& paths,
                                       const std::string& response, RecordPsds& psds,
                                       unsigned jobs = 2, const std::string& channel = "") {
        return computeRecordPsds({paths, response, channel, jobs}, psds);
    }

    std::string folder;
};

TEST_F(RecordPsdsTest, AGapFreeDayGivesItsWindowsEveryHalfWindowFromItsFirstSample) {
    // At 1 sample/s the windows are of 3 hours: 00:00 to 21:00, the last ending at midnight;
    // at 20 samples/s, of an hour: 47 from 00:00 to 23:00. A day that starts late starts its
    // windows there.
    struct Case {
        double rate;
        UtcMicros offset;
        std::size_t windows;
        std::string first;
        std::string last;
    };
    for (const Case& c : {Case{1, 0, 15, "2013-01-06T00:00:00Z", "2013-01-06T21:00:00Z"},
                          Case{20, 0, 47, "2013-01-06T00:00:00Z", "2013-01-06T23:00:00Z"},
                          Case{20, 500000, 46, "2013-01-06T00:00:00.5Z", "2013-01-06T22:30:00.5Z"},
                          // From 21:00:01 the last sample would be midnight's, the next day's.
                          Case{1, 1000000, 14, "2013-01-06T00:00:01Z", "2013-01-06T19:30:01Z"}}) {
        const SyntheticTrace trace = noiseTrace(DAY_2013_01_06 + c.offset, c.rate, 86400);
        RecordPsds psds;
        ASSERT_FALSE(
            compute({recordsFile("day.mseed", miniseedRecords(trace))}, flatResponse(trace), psds));
        const std::vector<std::string> starts = startsOf(psds);
        ASSERT_EQ(starts.size(), c.windows) << c.rate;
        EXPECT_EQ(starts.front(), c.first);
        EXPECT_EQ(starts.back(), c.last);
        EXPECT_EQ(psds.windows.front().end - psds.windows.front().start,
                  std::llround(psdWindowSeconds(c.rate)) * MICROS_PER_SECOND);
        EXPECT_EQ(psds.target, "XX.TEST.00.BHZ");
    }
}

TEST_F(RecordPsdsTest, RecordsInAnyOrderAndAcrossFilesGiveTheSameWindowsOnAnyThreads) {
    const SyntheticTrace trace =
        noiseTrace(DAY_2013_01_06 + 3600 * MICROS_PER_SECOND, 1, 3 * 86400);
    std::vector<std::string> records = miniseedRecords(trace);
    const std::string whole = recordsFile("whole.mseed", records);
    const std::size_t half = records.size() / 2;
    std::vector<std::string> late(records.begin() + static_cast<std::ptrdiff_t>(half),
                                  records.end());
    std::vector<std::string> early(records.begin(),
                                   records.begin() + static_cast<std::ptrdiff_t>(half));
    std::reverse(late.begin(), late.end());
    const std::string lateFile = recordsFile("late.mseed", late);
    const std::string earlyFile = recordsFile("early.mseed", early);
    const std::string response = flatResponse(trace);
    RecordPsds one;
    RecordPsds split;
    RecordPsds twice;
    ASSERT_FALSE(compute({whole}, response, one, 1));
    ASSERT_FALSE(compute({lateFile, earlyFile}, response, split, 4));
    // The same records again, as a day's file given beside the month's: taken once.
    ASSERT_FALSE(compute({whole, earlyFile}, response, twice, 3));
    // From 01:00 to 20:30 on the first day, two whole days, and no 3 hours on the last.
    ASSERT_EQ(one.windows.size(), 14u + 15u + 15u);
    for (const RecordPsds* other : {&split, &twice}) {
        ASSERT_EQ(other->windows.size(), one.windows.size());
        for (std::size_t w = 0; w < one.windows.size(); ++w) {
            EXPECT_EQ(other->windows[w].start, one.windows[w].start);
            EXPECT_EQ(other->windows[w].powers, one.windows[w].powers);
        }
    }
}

TEST_F(RecordPsdsTest, AGapOrAnOverlapEndsASegmentAndTheWindowsAcrossIt) {
    // A day at 1 sample/s missing 10 minutes from 06:00, and one whose records from 12:00 start
    // a minute early (their first minute again): the windows that would hold either are left
    // out, those beside them kept on the day's grid.
    const SyntheticTrace trace = noiseTrace(DAY_2013_01_06, 1, 86400);
    std::vector<std::string> gap = miniseedRecords(part(trace, 0, 6 * 3600));
    for (const std::string& record :
         miniseedRecords(part(trace, 6 * 3600 + 600, 18 * 3600 - 600))) {
        gap.push_back(record);
    }
    std::vector<std::string> overlap = miniseedRecords(part(trace, 0, 12 * 3600));
    for (const std::string& record : miniseedRecords(part(trace, 12 * 3600 - 60, 12 * 3600 + 60))) {
        overlap.push_back(record);
    }
    // One sample missing at 06:00 is a gap as well: the records on either side are a sample
    // apart more than their own length.
    std::vector<std::string> oneMissing = miniseedRecords(part(trace, 0, 6 * 3600));
    for (const std::string& record : miniseedRecords(part(trace, 6 * 3600 + 1, 18 * 3600 - 1))) {
        oneMissing.push_back(record);
    }
    const std::string response = flatResponse(trace);
    RecordPsds withGap;
    RecordPsds withOverlap;
    RecordPsds withOneMissing;
    ASSERT_FALSE(compute({recordsFile("gap.mseed", gap)}, response, withGap));
    ASSERT_FALSE(compute({recordsFile("overlap.mseed", overlap)}, response, withOverlap));
    ASSERT_FALSE(compute({recordsFile("missing.mseed", oneMissing)}, response, withOneMissing));
    // The window from 04:30 holds the missing sample's place and the one from 06:00 starts
    // there: both are lost, as to a gap of 10 minutes.
    EXPECT_EQ(withOneMissing.windows.size(), 13u);
    // 3-hour windows every 1.5 hours: those starting 04:30 and 06:00 hold the gap (03:00 ends at
    // 06:00 sharp and is kept); the next on the grid after it, 07:30.
    const std::vector<std::string> gapStarts = startsOf(withGap);
    EXPECT_EQ(std::count(gapStarts.begin(), gapStarts.end(), "2013-01-06T03:00:00Z"), 1);
    EXPECT_EQ(std::count(gapStarts.begin(), gapStarts.end(), "2013-01-06T04:30:00Z"), 0);
    EXPECT_EQ(std::count(gapStarts.begin(), gapStarts.end(), "2013-01-06T06:00:00Z"), 0);
    EXPECT_EQ(std::count(gapStarts.begin(), gapStarts.end(), "2013-01-06T07:30:00Z"), 1);
    EXPECT_EQ(gapStarts.size(), 13u);
    // The overlap at 11:59 ends a segment: 09:00 ends at 12:00 within the first and is kept,
    // 10:30 (to 13:30) lies across both and is lost; 12:00, on the day's grid, is the second's.
    const std::vector<std::string> overlapStarts = startsOf(withOverlap);
    EXPECT_EQ(std::count(overlapStarts.begin(), overlapStarts.end(), "2013-01-06T09:00:00Z"), 1);
    EXPECT_EQ(std::count(overlapStarts.begin(), overlapStarts.end(), "2013-01-06T10:30:00Z"), 0);
    EXPECT_EQ(std::count(overlapStarts.begin(), overlapStarts.end(), "2013-01-06T12:00:00Z"), 1);
    EXPECT_EQ(overlapStarts.size(), 14u);
}

TEST_F(RecordPsdsTest, WindowsOutsideTheResponsesEpochsAreLeftOutAndCounted) {
    // Epochs that end at 12:00 and start again at 13:00: the 3-hour windows from 10:30 and 12:00
    // lie across an epoch's end; none lies in no epoch. Before 06:00 there is no epoch at all.
    const SyntheticTrace trace = noiseTrace(DAY_2013_01_06, 1, 86400);
    const std::string response = flatResponse(
        trace, {{"2013-01-06T06:00:00", "2013-01-06T12:00:00"}, {"2013-01-06T13:00:00", ""}});
    RecordPsds psds;
    ASSERT_FALSE(compute({recordsFile("day.mseed", miniseedRecords(trace))}, response, psds));
    // Windows from 00:00, 01:30 and 03:00 (to 06:00 sharp) lie in no epoch; 04:30 reaches into
    // the first, 10:30 and 12:00 into the second, across an epoch's edge; 06:00 to 09:00 and
    // 13:30 on are kept.
    EXPECT_EQ(psds.notes.windowsOutsideEpochs, 3);
    EXPECT_EQ(psds.notes.windowsAcrossEpochs, 3);
    EXPECT_EQ(startsOf(psds).front(), "2013-01-06T06:00:00Z");
    EXPECT_EQ(psds.windows.size(), 9u);
    EXPECT_TRUE(psds.notes.sensitivityOnly);
}

} // namespace

namespace {

// The mean of 10 log10 of an average of periodograms lies below 10 log10 of the mean power: the
// average is close to a chi-square of nu degrees of freedom over nu, whose log has the mean
// psi(nu/2) - ln(nu/2). nu is Welch's for K segments overlapping at every N/4 samples, each
// shift correlating two segments' tapered values by rho(m) (Welch, 1967).
double decibelMeanBias(const PsdPlan& plan) {
    const std::size_t n = plan.segmentLength;
    const int segments = 13;
    double own = 0;
    for (const double w : plan.taper) {
        own += w * w;
    }
    double sum = 0;
    for (int m = 1; m < segments; ++m) {
        const std::size_t shift = static_cast<std::size_t>(m) * n / 4;
        double shared = 0;
        for (std::size_t k = 0; k + shift < n; ++k) {
            shared += plan.taper[k] * plan.taper[k + shift];
        }
        const double rho = shared / own;
        sum += (1 - static_cast<double>(m) / segments) * rho * rho;
    }
    const double nu = 2 * segments / (1 + 2 * sum);
    // psi(x) by its asymptotic series, after stepping x up past 6.
    double x = nu / 2;
    double psi = 0;
    for (; x < 6; x += 1) {
        psi -= 1 / x;
    }
    psi += std::log(x) - 1 / (2 * x) - 1 / (12 * x * x) + 1 / (120 * std::pow(x, 4)) -
           1 / (252 * std::pow(x, 6));
    return 10 / std::log(10.0) * (psi - std::log(nu / 2));
}

TEST_F(RecordPsdsTest, WhiteNoiseThroughAFlatResponseGivesItsLevel) {
    // sigma counts of white noise at fs samples/s is 2 sigma^2 / fs counts^2/Hz at every
    // frequency; through S counts per m/s it is that over S^2 in (m/s)^2/Hz, and (2 pi f)^2 times
    // that in acceleration. Held at the centre frequencies that average 8 bins or more, over a
    // day's windows (four days' at 1 sample/s, for as many), less the bias of averaging in dB.
    const double sigma = 1000;
    const double sensitivity = 6e8;
    for (const double rate : {1.0, 20.0}) {
        SyntheticTrace trace = noiseTrace(DAY_2013_01_06, rate, (rate < 10 ? 4 : 1) * 86400, 7);
        RecordPsds psds;
        ASSERT_FALSE(compute({recordsFile("noise.mseed", miniseedRecords(trace))},
                             flatResponse(trace, {{"2000-01-01T00:00:00", "", sensitivity}}),
                             psds));
        const PsdPlan plan = *makePsdPlan(rate);
        const double bias = decibelMeanBias(plan);
        EXPECT_LT(bias, -0.2); // the bias is real, and the test would be wrong without it
        ASSERT_EQ(psds.windows.front().frequencies, plan.centreFrequencies);
        int held = 0;
        for (std::size_t f = 0; f < plan.centreFrequencies.size(); ++f) {
            if (plan.lastBin[f] - plan.firstBin[f] + 1 < 8) {
                continue;
            }
            const double frequency = plan.centreFrequencies[f];
            const double expected = 10 * std::log10(2 * sigma * sigma / rate) -
                                    20 * std::log10(sensitivity) +
                                    20 * std::log10(2 * M_PI * frequency);
            double sum = 0;
            for (const PsdWindow& window : psds.windows) {
                sum += window.powers[f];
            }
            const double level = sum / static_cast<double>(psds.windows.size());
            EXPECT_NEAR(level - bias, expected, 0.2) << rate << " samples/s at " << frequency;
            ++held;
        }
        EXPECT_GT(held, 20) << rate;
    }
}

TEST_F(RecordPsdsTest, ASinePeaksAtACentreFrequencyWhoseOctaveHoldsIt) {
    // A sine of 0.3 Hz at 20 samples/s over white noise 80 dB below it, through a flat response
    // to acceleration. Each centre frequency is the mean in dB over the octave around it, where
    // the sine's bins and the skirt of its taper's leakage raise it: the peak is at a centre
    // frequency whose octave holds 0.3 Hz, tens of dB above the noise, and the centre
    // frequencies a factor of 3 or more above it stay on the noise's flat level (below it, the
    // few bins of each octave near 0 Hz take the leakage of the sine cut at a segment's ends).
    SyntheticTrace trace = noiseTrace(DAY_2013_01_06, 20, 6 * 3600, 3);
    for (std::size_t k = 0; k < trace.samples.size(); ++k) {
        trace.samples[k] = static_cast<std::int32_t>(
            std::lround(trace.samples[k] / 100.0 +
                        1e5 * std::sin(2 * M_PI * 0.3 * static_cast<double>(k) / 20)));
    }
    RecordPsds psds;
    ASSERT_FALSE(compute({recordsFile("sine.mseed", miniseedRecords(trace))},
                         flatResponse(trace, {{"2000-01-01T00:00:00", "", 1, "M/S**2"}}), psds));
    ASSERT_FALSE(psds.windows.empty());
    const double noise = 10 * std::log10(2 * 10.0 * 10.0 / 20); // sigma of 10 counts
    for (const PsdWindow& window : psds.windows) {
        const auto peak = std::max_element(window.powers.begin(), window.powers.end());
        const double peakFrequency =
            window.frequencies[static_cast<std::size_t>(peak - window.powers.begin())];
        EXPECT_LE(peakFrequency / std::sqrt(2.0), 0.3);
        EXPECT_GE(peakFrequency * std::sqrt(2.0), 0.3);
        EXPECT_GT(*peak, noise + 30);
        for (std::size_t f = 0; f < window.frequencies.size(); ++f) {
            const double frequency = window.frequencies[f];
            if (frequency > 0.9) {
                EXPECT_NEAR(window.powers[f], noise, 2) << frequency;
            }
        }
    }
}

} // namespace

namespace {

const std::string LIBMSEED_EXAMPLE = "/usr/share/doc/libmseed-dev/examples/test.mseed";

TEST_F(RecordPsdsTest, WrongRecordsAndResponsesAreRefusedNamingTheFileAndWhere) {
    const SyntheticTrace trace = noiseTrace(DAY_2013_01_06, 1, 4 * 3600);
    SyntheticTrace other = trace;
    other.station = "OTHER";
    std::vector<std::string> records = miniseedRecords(trace);
    const std::string good = recordsFile("good.mseed", records);
    const std::string two = recordsFile("two.mseed", miniseedRecords(other));
    std::vector<std::string> damaged = records;
    damaged[3] = std::string(damaged[3].size(), 'x');
    const std::string bad = recordsFile("bad.mseed", damaged);
    const std::string cut = file("cut.mseed", records[0] + records[1].substr(0, 100));
    const std::string text = file("notes.txt", "not a record\n");
    const std::string firstCut = file("first-cut.mseed", records[0].substr(0, 300));
    // 128 bytes of a header (2013, day 6) whose first blockette, of no known type, names itself
    // as the next: libmseed 2.19's file reader never ends describing them.
    std::string selfNaming(128, '\0');
    for (const auto& [at, byte] :
         {std::pair{20, 0x07}, {21, 0xdd}, {23, 6}, {47, 48}, {49, 1}, {51, 48}}) {
        selfNaming[static_cast<std::size_t>(at)] = static_cast<char>(byte);
    }
    const std::string selfNamingPath = file("self-naming.mseed", selfNaming);
    // A record whose blockette 1000 says INT32 and whose header says 500 samples, where its 448
    // bytes of data hold 112: libmseed 2.19 would read past the record for them.
    std::string overlong = records[0];
    overlong[52] = 3;
    overlong[30] = static_cast<char>(500 >> 8);
    overlong[31] = static_cast<char>(500 & 0xff);
    const std::string overlongPath = file("overlong.mseed", overlong);
    const std::string response = flatResponse(trace);
    const std::string pressure =
        file("pressure.xml", flatStationXml(trace, {{"2000-01-01T00:00:00", "", 1e3, "PA"}}));
    const std::string otherResponse =
        file("other.xml", flatStationXml(other, {{"2000-01-01", ""}}));
    const std::string broken = file("broken.xml", "<FDSNStationXML>\n<Network code=\"XX\">\n");
    // A day at 0.005 samples/s: 432 samples, three hours' windows of 54, too few for segments
    // of the 16 samples that the taper needs.
    const std::string slow =
        recordsFile("slow.mseed", miniseedRecords(noiseTrace(DAY_2013_01_06, 0.005, 86400)));
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string said;
    };
    const Case cases[] = {
        {{"--records", text, "--response", response}, 2, text + ": not miniSEED"},
        {{"--records", bad, "--response", response}, 2, bad + ": record 4: not miniSEED"},
        {{"--records", cut, "--response", response},
         2,
         cut + ": record 2: is cut short: the file ends within it"},
        {{"--records", firstCut, "--response", response},
         2,
         firstCut + ": record 1: is cut short: the file ends within it"},
        {{"--records", selfNamingPath, "--response", response},
         2,
         selfNamingPath + ": not miniSEED"},
        {{"--records", overlongPath, "--response", response},
         2,
         overlongPath + ": record 1: its header says 500 samples of 4 bytes, more than its 448 "
                        "bytes of data hold"},
        {{"--records", folder + "/none.mseed", "--response", response},
         2,
         folder + "/none.mseed: cannot open it: No such file or directory"},
        {{"--records", folder, "--response", response}, 2, ": is a folder, not a file of records"},
        {{"--records", good, two, "--response", response},
         2,
         two + ": holds records of several channels (XX.OTHER.00.BHZ, XX.TEST.00.BHZ): choose "
               "one with --channel"},
        {{"--records", good, two, "--response", response, "--channel", "XX.NONE.00.BHZ"},
         2,
         "these files hold no record of XX.NONE.00.BHZ (only of XX.OTHER.00.BHZ, XX.TEST.00.BHZ)"},
        {{"--records", good, "--response", otherResponse},
         2,
         otherResponse + ": holds no response for XX.TEST.00.BHZ"},
        {{"--records", good, "--response", pressure},
         2,
         pressure + ": line 7: XX.TEST.00.BHZ: units PA are not ground motion"},
        {{"--records", good, "--response", broken}, 2, broken + ": line "},
        {{"--records", slow, "--response", response},
         2,
         slow + ": record 1: records at 0.005000 samples/s are too slow for a window of PSDs"},
        {{"--records", LIBMSEED_EXAMPLE, "--response", response},
         2,
         "holds no response for IU.COLA.00.LHZ"},
        {{"--records", good, two, "--response", response, "--channel", "XX.TEST.00.BHZ",
          "--psd-out", "-"},
         0,
         "has its sensitivity alone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        std::vector<std::string> arguments = c.arguments;
        if (c.status != 0) {
            arguments.insert(arguments.end(), {"--psd-out", folder + "/out.csv"});
        }
        const ProgramRun run = runWith(arguments);
        EXPECT_EQ(run.status, c.status) << run.errors;
        EXPECT_NE(run.errors.find("nlnm-rms: "), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find(c.said), std::string::npos) << run.errors;
    }
    EXPECT_NE(access((folder + "/out.csv").c_str(), F_OK), 0); // no table of a refused run
}

TEST_F(RecordPsdsTest, RecordsOfNoWholeWindowAnswerNothing) {
    // Libmseed's example: 70 minutes at 1 sample/s, no window of 3 hours. Said, status 1.
    SyntheticTrace cola;
    cola.network = "IU";
    cola.station = "COLA";
    cola.channel = "LHZ";
    cola.rate = 1;
    const ProgramRun run =
        runWith({"--records", LIBMSEED_EXAMPLE, "--response",
                 file("cola.xml", flatStationXml(cola, {{"2000-01-01", ""}})), "--psd-out", "-"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "target,starttime,endtime,frequency,power\n");
    EXPECT_NE(run.errors.find(LIBMSEED_EXAMPLE + ": the records of IU.COLA.00.LHZ hold no whole "
                                                 "window of PSDs within a UTC day"),
              std::string::npos)
        << run.errors;
    // A second of records at 40 000 samples/s, a rate of no window's plan: too short for a
    // window whatever the rate, and so said.
    const SyntheticTrace fast = noiseTrace(DAY_2013_01_06, 40000, 1);
    const std::string fastRecords = recordsFile("fast.mseed", miniseedRecords(fast));
    const ProgramRun fastRun =
        runWith({"--records", fastRecords, "--response", flatResponse(fast), "--psd-out", "-"});
    EXPECT_EQ(fastRun.status, 1) << fastRun.errors;
    EXPECT_NE(fastRun.errors.find(fastRecords + ": the records of XX.TEST.00.BHZ hold no whole"),
              std::string::npos)
        << fastRun.errors;
}

TEST_F(RecordPsdsTest, TheTablesWrittenReadBackToTheSameAnswers) {
    // The long table read back with --psd answers each window's rows as the records do, to the
    // bit; the PDF file read back gives the percentile curves that the windows give in whole dB.
    const SyntheticTrace trace = noiseTrace(DAY_2013_01_06, 5, 86400);
    const std::string records = recordsFile("day.mseed", miniseedRecords(trace));
    const std::string response = flatResponse(trace);
    const std::string table = folder + "/psds.csv";
    const std::string pdf = folder + "/pdf.txt";
    const ProgramRun computed = runWith({"--records", records, "--response", response, "--psd-out",
                                         table, "--pdf-out", pdf, "--csv", "0.1", "1"});
    ASSERT_EQ(computed.status, 0) << computed.errors;
    const ProgramRun readBack = runWith({"--psd", table, "--csv", "0.1", "1"});
    ASSERT_EQ(readBack.status, 0) << readBack.errors;
    EXPECT_EQ(readBack.output, computed.output);
    // Windows of 2 hours at 5 samples/s, every hour from 00:00 to 22:00.
    EXPECT_EQ(std::count(computed.output.begin(), computed.output.end(), '\n'), 1 + 1 + 23);
    const ProgramRun fromPdf = runWith({"--psd", pdf, "--curve", "0.5", "--percentiles", "50"});
    ASSERT_EQ(fromPdf.status, 0) << fromPdf.errors;
    EXPECT_NE(fromPdf.output.find("XX.TEST.00.BHZ p50,"), std::string::npos) << fromPdf.output;
    std::ifstream text(pdf);
    std::string line;
    std::getline(text, line);
    EXPECT_EQ(line, "# target: XX.TEST.00.BHZ");
    std::getline(text, line);
    EXPECT_EQ(line, "# start=2013-01-06T00:00:00Z");
    long long hits = 0;
    for (std::string row; std::getline(text, row);) {
        if (row[0] != '#') {
            hits += std::stoll(row.substr(row.rfind(' ') + 1));
        }
    }
    const PsdPlan plan = *makePsdPlan(5);
    EXPECT_EQ(hits, 23 * static_cast<long long>(plan.centreFrequencies.size()));
}

TEST(PsdWritingTest, PowersFallInTheirNearestWholeDecibelHalvesUp) {
    const std::pair<double, int> cases[] = {{-150.5, -150}, {-150.49, -150}, {-150.51, -151},
                                            {-149.5, -149}, {0.5, 1},        {-0.5, 0}};
    for (const auto& [power, bin] : cases) {
        EXPECT_EQ(wholeDecibelBin(power), bin) << power;
    }
}

} // namespace

namespace {

// A run over records of more than a day shows its progress on standard error where that is a
// terminal, one line written over itself and ended; none with --quiet, none for a day alone.
TEST_F(RecordPsdsTest, AProgressLineAtATerminalForMoreThanADay) {
    const SyntheticTrace trace = noiseTrace(DAY_2013_01_06, 1, 3 * 86400);
    const std::string records = recordsFile("days.mseed", miniseedRecords(trace));
    const std::string day = recordsFile("day.mseed", miniseedRecords(part(trace, 0, 86400)));
    const std::string response = flatResponse(trace);
    const auto runAtTerminal = [&](const std::string& path, bool quiet) {
        std::vector<std::string> arguments = {
            "nlnm-rms", "--records", path, "--response", response, "--psd-out", "-", "-j", "2"};
        if (quiet) {
            arguments.push_back("--quiet");
        }
        std::vector<const char*> argv;
        for (const std::string& argument : arguments) {
            argv.push_back(argument.c_str());
        }
        LineInput in = textInput("", false);
        std::ostringstream out;
        std::ostringstream err;
        ProgramStreams streams{in, out, err, false, false};
        streams.errorsIsTerminal = true;
        EXPECT_EQ(runProgram(static_cast<int>(argv.size()), argv.data(), streams), 0);
        return err.str();
    };
    const std::string shown = runAtTerminal(records, false);
    EXPECT_NE(shown.find("\rnlnm-rms: 1 file, day 0 of 3, 0 windows"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\rnlnm-rms: 1 file, day 3 of 3, 45 windows\n"), std::string::npos)
        << shown;
    EXPECT_EQ(runAtTerminal(records, true).find('\r'), std::string::npos);
    EXPECT_EQ(runAtTerminal(day, false).find('\r'), std::string::npos);
}

} // namespace

namespace {

// A day computed alone, from any time within it to any within the next, gives the windows that
// day gives in the run of every day, to the bit.
TEST_F(RecordPsdsTest, ADayComputedAloneIsThatDayOfTheWholeRun) {
    const SyntheticTrace trace =
        noiseTrace(DAY_2013_01_06 + 3600 * MICROS_PER_SECOND, 1, 3 * 86400);
    const std::string records = recordsFile("days.mseed", miniseedRecords(trace));
    const std::string response = flatResponse(trace);
    RecordPsds whole;
    ASSERT_FALSE(compute({records}, response, whole));
    RecordPsdRequest request{{records}, response, "", 2};
    request.fromDay = DAY_2013_01_06 + MICROS_PER_DAY + 5 * 3600 * MICROS_PER_SECOND;
    request.toDay = DAY_2013_01_06 + 2 * MICROS_PER_DAY + 1;
    RecordPsds day;
    ASSERT_FALSE(computeRecordPsds(request, day));
    ASSERT_EQ(day.windows.size(), 15u);
    const auto first =
        std::find_if(whole.windows.begin(), whole.windows.end(),
                     [](const PsdWindow& w) { return w.start >= DAY_2013_01_06 + MICROS_PER_DAY; });
    for (std::size_t w = 0; w < day.windows.size(); ++w) {
        EXPECT_EQ(day.windows[w].start, first[static_cast<std::ptrdiff_t>(w)].start);
        EXPECT_EQ(day.windows[w].powers, first[static_cast<std::ptrdiff_t>(w)].powers);
    }
    request.fromDay = DAY_2013_01_06 + 10 * MICROS_PER_DAY;
    request.toDay = NO_TIME;
    ASSERT_FALSE(computeRecordPsds(request, day));
    EXPECT_TRUE(day.windows.empty());
}

} // namespace
