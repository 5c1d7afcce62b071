// A station's windows in a run: the table's rows per window, against the same points as curve
// files of their own; the lines per window; the selections, percentiles and statistics as the
// command line asks for them; and the faults that end a run.
#include "program_run.hpp"
#include "station/window_statistics.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace nlnm;

namespace {

const std::string PSDS = NLNM_TEST_PSDS;
const std::string TABLE = PSDS + "/anmo.csv";
const std::string XML = PSDS + "/anmo.xml";
const std::string HISTOGRAM = PSDS + "/anmo_pdf.txt";

struct Window {
    std::string start;
    std::string end;
    std::vector<std::pair<double, double>> points; // Hz, dB
};

// The windows of anmo.csv, as written there.
std::vector<Window> anmoWindows() {
    std::ifstream file(TABLE);
    std::string line;
    std::getline(file, line); // the header
    std::vector<Window> windows;
    while (std::getline(file, line)) {
        const std::vector<std::string> fields = csvSplit(line);
        if (windows.empty() || windows.back().start != fields[1]) {
            windows.push_back({fields[1], fields[2], {}});
        }
        windows.back().points.emplace_back(std::stod(fields[3]), std::stod(fields[4]));
    }
    return windows;
}

class StationWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/nlnm-windows-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

    // A curve file of `points` named IU.ANMO.00.BHZ, as a window's target names its curve.
    std::string curveFile(const std::vector<std::pair<double, double>>& points,
                          const std::string& name = "IU.ANMO.00.BHZ") {
        const std::string path = folder + "/" + name + ".csv";
        std::ofstream file(path);
        file.precision(17);
        file << "frequency_hz,acceleration_db\n";
        for (const auto& [frequency, level] : points) {
            file << frequency << ',' << level << '\n';
        }
        return path;
    }

    std::string folder;
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> all;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        all.push_back(line);
    }
    return all;
}

// Every window's rows are those of the same points in a curve file of their own, to the bit,
// with the window's times after them; the models' rows come first, with empty times. The XML
// document of the same windows gives the same table.
TEST_F(StationWindowsTest, EachWindowIsACurveOfItsOwnWithItsTimes) {
    for (const std::string& psds : {TABLE, XML}) {
        const ProgramRun run = runWith({"--csv", "--model", "both", "--psd", psds, "0.1", "1"});
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors, "");
        const std::vector<std::string> rows = lines(run.output);
        ASSERT_EQ(rows.size(), 1 + 2 + 3 * 2u) << run.output;
        EXPECT_EQ(rows[0].substr(rows[0].size() - 10), ",start,end");
        EXPECT_EQ(rows[1].rfind("NLNM,0.1,1,", 0), 0u);
        EXPECT_EQ(rows[2].rfind("NHNM,0.1,1,", 0), 0u);
        EXPECT_EQ(rows[1].substr(rows[1].size() - 2), ",,");
        const std::vector<Window> windows = anmoWindows();
        for (std::size_t w = 0; w < windows.size(); ++w) {
            const ProgramRun alone = runWith(
                {"--csv", "--model", "both", "--psd", curveFile(windows[w].points), "0.1", "1"});
            const std::vector<std::string> aloneRows = lines(alone.output);
            ASSERT_EQ(aloneRows.size(), 5u) << alone.output << alone.errors;
            for (std::size_t k = 0; k < 2; ++k) {
                EXPECT_EQ(rows[3 + 2 * w + k],
                          aloneRows[3 + k] + "," + windows[w].start + "Z," + windows[w].end + "Z")
                    << psds;
            }
        }
    }
}

// Without --csv each window is answered as a curve, named by its target and start, after the
// models' answers, over every band in turn.
TEST_F(StationWindowsTest, LinesNameEachWindowByItsTargetAndStart) {
    const ProgramRun run = runWith({"--psd", TABLE, "0.1", "1"});
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::string window = "IU.ANMO.00.BHZ 2013-01-06T12:00:00Z";
    EXPECT_NE(run.output.find(window + " acceleration between 0.1 and 1 Hz is "), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(window + " against NLNM: "), std::string::npos) << run.output;
    EXPECT_LT(run.output.find("NLNM acceleration"), run.output.find("IU.ANMO.00.BHZ 2013"));
}

// The selections take a window by its start: from and to at their edges, hours that wrap past
// midnight, days of the week in local time.
TEST_F(StationWindowsTest, TheSelectionsTakeWindowsByTheirStart) {
    const struct {
        std::vector<std::string> options;
        std::vector<std::string> starts;
    } cases[] = {
        {{"--from", "2013-01-06T12:00:00"}, {"2013-01-06T12:00:00Z", "2013-01-06T23:30:00Z"}},
        {{"--to", "2013-01-06T12:00:00"}, {"2013-01-06T00:00:00Z"}},
        {{"--from", "2013-01-06T00:00:01", "--to", "2013-01-07"},
         {"2013-01-06T12:00:00Z", "2013-01-06T23:30:00Z"}},
        {{"--hours", "22-4"}, {"2013-01-06T00:00:00Z", "2013-01-06T23:30:00Z"}},
        {{"--hours", "12-13"}, {"2013-01-06T12:00:00Z"}},
        // 2013-01-06 was a Sunday; its 23:30 UTC is Monday 00:30 at +01:00.
        {{"--weekdays", "mon-fri", "--utc-offset", "+01:00"}, {"2013-01-06T23:30:00Z"}},
        {{"--weekdays", "sun"},
         {"2013-01-06T00:00:00Z", "2013-01-06T12:00:00Z", "2013-01-06T23:30:00Z"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"--csv", "--psd", TABLE};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.insert(arguments.end(), {"0.1", "1"});
        const ProgramRun run = runWith(arguments);
        ASSERT_EQ(run.status, 0) << run.errors;
        std::vector<std::string> starts;
        for (const std::string& row : lines(run.output)) {
            if (row.rfind("IU.ANMO", 0) == 0) {
                starts.push_back(csvSplit(row)[csvSplit(row).size() - 2]);
            }
        }
        EXPECT_EQ(starts, c.starts) << c.options[0] << " " << c.options[1];
    }
}

// --percentiles puts curves in place of the windows, named for their target, each the curve of
// the windows' powers at each frequency: the median of three windows is the middle one.
TEST_F(StationWindowsTest, PercentileCurvesStandInForTheWindows) {
    const ProgramRun run =
        runWith({"--csv", "--percentiles", "50,mode", "--psd", TABLE, "0.1", "1"});
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::vector<std::string> rows = lines(run.output);
    ASSERT_EQ(rows.size(), 4u) << run.output;
    EXPECT_EQ(rows[0].find(",start,end"), std::string::npos) << "no windows, no times";
    const std::vector<Window> windows = anmoWindows();
    std::vector<std::pair<double, double>> median;
    for (std::size_t k = 0; k < windows[0].points.size(); ++k) {
        std::vector<double> powers;
        for (const Window& window : windows) {
            powers.push_back(window.points[k].second);
        }
        std::sort(powers.begin(), powers.end());
        median.emplace_back(windows[0].points[k].first, powers[1]);
    }
    const ProgramRun alone =
        runWith({"--csv", "--psd", curveFile(median, "IU.ANMO.00.BHZ p50"), "0.1", "1"});
    EXPECT_EQ(rows[2], lines(alone.output)[2]);
    EXPECT_EQ(rows[3].rfind("IU.ANMO.00.BHZ mode,", 0), 0u) << rows[3];
    // A target's windows in two files (a file a month, say) give one curve, as in one file.
    std::ifstream whole(TABLE);
    std::string header;
    std::getline(whole, header);
    std::ofstream first(folder + "/first.csv");
    std::ofstream second(folder + "/second.csv");
    first << header << '\n';
    second << header << '\n';
    int row = 0;
    for (std::string line; std::getline(whole, line); ++row) {
        (row < 5 ? first : second) << line << '\n';
    }
    first.close();
    second.close();
    const ProgramRun split =
        runWith({"--csv", "--percentiles", "50,mode", "--psd", folder + "/first.csv", "--psd",
                 folder + "/second.csv", "0.1", "1"});
    ASSERT_EQ(split.status, 0) << split.errors;
    EXPECT_EQ(split.output, run.output);
    // A PDF file gives its median without being asked.
    const ProgramRun pdf = runWith({"--csv", "--psd", HISTOGRAM, "0.1", "1"});
    ASSERT_EQ(pdf.status, 0) << pdf.errors;
    EXPECT_EQ(lines(pdf.output)[2].rfind("IU.ANMO.00.BHZ p50,", 0), 0u) << pdf.output;
}

// --stats gives a row per statistic for each band and comparison; each figure column is that
// statistic of the windows' values in it, the windows counted; columns the windows share keep
// their text, the others are empty.
TEST_F(StationWindowsTest, StatisticsPerBandOverTheWindows) {
    const ProgramRun rows = runWith({"--csv", "--psd", TABLE, "0.1", "1"});
    const ProgramRun stats = runWith({"--csv", "--stats", "--psd", TABLE, "0.1", "1"});
    ASSERT_EQ(stats.status, 0) << stats.errors;
    const std::vector<std::string> table = lines(stats.output);
    const std::size_t statisticCount = std::size(BAND_STATISTICS);
    ASSERT_EQ(table.size(), 2 + statisticCount) << stats.output;
    EXPECT_EQ(table[0], lines(rows.output)[0] + ",statistic,windows");
    const std::vector<std::string> header = csvSplit(table[0]);
    const auto column = [&header](const std::string& name) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) -
                                        header.begin());
    };
    std::vector<double> accelerations;
    for (const std::string& row : lines(rows.output)) {
        if (row.rfind("IU.ANMO", 0) == 0) {
            accelerations.push_back(std::stod(csvSplit(row)[column("acceleration_m_s2")]));
        }
    }
    std::sort(accelerations.begin(), accelerations.end());
    ASSERT_EQ(accelerations.size(), 3u);
    for (std::size_t k = 0; k < statisticCount; ++k) {
        const std::vector<std::string> fields = csvSplit(table[2 + k]);
        EXPECT_EQ(fields[column("model")], "IU.ANMO.00.BHZ");
        EXPECT_EQ(fields[column("versus")], "NLNM");
        EXPECT_EQ(fields[column("start")], "");
        EXPECT_EQ(fields[column("statistic")], BAND_STATISTICS[k].name);
        EXPECT_EQ(fields[column("windows")], "3");
        EXPECT_EQ(std::stod(fields[column("acceleration_m_s2")]),
                  percentileOfSorted(accelerations.data(), 3, BAND_STATISTICS[k].percent));
    }
    EXPECT_EQ(std::stod(csvSplit(table[2])[column("acceleration_m_s2")]), accelerations[0]);
    EXPECT_EQ(std::stod(csvSplit(table[2 + statisticCount - 1])[column("acceleration_m_s2")]),
              accelerations[2]);
}

// A file whose window comes back after another, or one with a repeated frequency, ends the run
// with status 2 naming its line; the options of windows without a file of them are refused.
TEST_F(StationWindowsTest, FaultsOfTheFilesAndOfTheOptions) {
    const std::string back = folder + "/back.csv";
    {
        std::ofstream file(back);
        file << "target,start,end,frequency,power\n"
                "A,2013-01-06T00:00:00,2013-01-06T01:00:00,0.1,-150\n"
                "A,2013-01-06T00:00:00,2013-01-06T01:00:00,1,-150\n"
                "A,2013-01-06T01:00:00,2013-01-06T02:00:00,0.1,-150\n"
                "A,2013-01-06T01:00:00,2013-01-06T02:00:00,1,-150\n"
                "A,2013-01-06T00:00:00,2013-01-06T01:00:00,5,-150\n";
    }
    const ProgramRun run = runWith({"--csv", "--psd", back, "0.1", "1"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find(back + ": line 6: "), std::string::npos) << run.errors;
    // A file of no window, in either form, is wrong as a curve file of no point is.
    const std::string headerOnly = folder + "/empty.csv";
    std::ofstream(headerOnly) << "target,start,end,frequency,power\n";
    const std::string rootOnly = folder + "/empty.xml";
    std::ofstream(rootOnly) << "<?xml version=\"1.0\"?>\n<PsdRoot/>\n";
    for (const std::string& empty : {headerOnly, rootOnly}) {
        const ProgramRun none = runWith({"--csv", "--psd", empty, "0.1", "1"});
        EXPECT_EQ(none.status, 2) << empty;
        EXPECT_EQ(none.errors, "nlnm-rms: " + empty + ": holds no window of PSDs\n");
    }
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } refused[] = {
        {{"--csv", "--hours", "1-2", "0.1", "1"}, "--hours works on a station's windows"},
        {{"--csv", "--stats", "--psd", HISTOGRAM, "0.1", "1"},
         "--stats sums up a station's windows"},
        {{"--csv", "--stats", "--percentiles", "50", "--psd", TABLE, "0.1", "1"}, "not both"},
        {{"--csv", "--from", "2013-01-06", "--psd", HISTOGRAM, "0.1", "1"}, "a PDF file has none"},
        {{"--csv", "--from", "2013-01-07", "--to", "2013-01-06", "--psd", TABLE, "0.1", "1"},
         "--from must come before --to"},
    };
    for (const auto& c : refused) {
        const ProgramRun wrong = runWith(c.arguments);
        EXPECT_EQ(wrong.status, 2) << c.message;
        EXPECT_NE(wrong.errors.find(c.message), std::string::npos) << wrong.errors;
    }
}

// A long file is answered many windows at a time, on several threads: its rows come in the
// order of the windows, each window's as the same window's alone, and a window whose points make
// no curve, or of one frequency, is said with its line and skipped, the message among the rows
// where the window would have been.
TEST_F(StationWindowsTest, ManyWindowsComeInTheirOrder) {
    const int windowCount = 600;
    const auto windowLines = [](int w) {
        char start[32];
        std::snprintf(start, sizeof start, "2013-01-%02dT%02d:%02d:00", 1 + w / 48, w % 48 / 2,
                      w % 2 * 30);
        std::string lines;
        for (int k = 0; k < (w == 100 ? 1 : 4); ++k) {
            // Window 100 has one frequency alone; window 301's last power lies beyond any density a
            // curve takes.
            const double power = w == 301 && k == 3 ? 1e6 : -150 + (w * 7 + k * 3) % 11;
            lines += std::string("A,") + start + "," + start + "," +
                     std::to_string(0.05 * (k + 1) * (k + 1)) + "," + std::to_string(power) + "\n";
        }
        return lines;
    };
    const std::string header = "target,starttime,endtime,frequency,power\n";
    const std::string many = folder + "/many.csv";
    {
        std::ofstream file(many);
        file << header;
        for (int w = 0; w < windowCount; ++w) {
            file << windowLines(w);
        }
    }
    const ProgramRun run = runWith({"--csv", "--psd", many, "0.1", "1"});
    EXPECT_EQ(run.status, 0);
    // Window 301 starts on the line after window 100's one and the 300 windows of four lines.
    EXPECT_NE(run.errors.find("nlnm-rms: " + many + ": line 1203: "), std::string::npos)
        << run.errors;
    const std::vector<std::string> rows = lines(run.output);
    ASSERT_EQ(rows.size(), 2u + windowCount - 2);
    // Rows and messages in one stream, as at a terminal.
    const std::vector<std::string> arguments{"nlnm-rms", "--csv", "--psd", many, "0.1", "1"};
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    LineInput noInput = textInput("", false);
    std::ostringstream merged;
    runProgram(static_cast<int>(argv.size()), argv.data(), {noInput, merged, merged, false, false});
    const std::vector<std::string> mergedLines = lines(merged.str());
    ASSERT_EQ(mergedLines.size(), rows.size() + 2);
    EXPECT_EQ(mergedLines[2 + 100].rfind("nlnm-rms: " + many + ": line 402: ", 0), 0u)
        << mergedLines[2 + 100];
    EXPECT_EQ(mergedLines[2 + 301].rfind("nlnm-rms: " + many + ": line ", 0), 0u)
        << mergedLines[2 + 301];
    for (const int w : {0, 150, 300, 302, 599}) {
        const std::string alone = folder + "/alone.csv";
        {
            std::ofstream file(alone);
            file << header << windowLines(w);
        }
        const ProgramRun single = runWith({"--csv", "--psd", alone, "0.1", "1"});
        EXPECT_EQ(rows[2 + w - (w > 100 ? 1 : 0) - (w > 301 ? 1 : 0)], lines(single.output)[2])
            << w;
    }
}

// Without --csv the statistics are a short table per band; a band where no window has a level
// says so, with no figure.
TEST_F(StationWindowsTest, StatisticsLinesOverABandWithoutLevels) {
    const ProgramRun run = runWith({"--stats", "--psd", TABLE, "20", "30"});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.output.find("IU.ANMO.00.BHZ between 20 and 30 Hz over 0 windows\n"),
              std::string::npos)
        << run.output;
    const ProgramRun levels = runWith({"--stats", "--psd", TABLE, "0.1", "1"});
    EXPECT_NE(levels.output.find("over 3 windows\n"), std::string::npos) << levels.output;
    EXPECT_NE(levels.output.find("\nmax "), std::string::npos) << levels.output;
}

// The density pictured is one target's, and the run says so where the files hold more; its
// lines are that target's alone.
TEST_F(StationWindowsTest, ThePictureSaysWhichTargetsDensityItShows) {
    const std::string two = folder + "/two.csv";
    {
        std::ofstream file(two);
        file << "target,start,end,frequency,power\n";
        for (const char* target : {"X.A", "X.B"}) {
            for (const char* frequency : {"0.1", "1"}) {
                file << target << ",2013-01-06T00:00:00,2013-01-06T01:00:00," << frequency
                     << ",-150\n";
            }
        }
    }
    const std::string picture = folder + "/two.svg";
    const ProgramRun run = runWith({"--psd", two, "--plot", picture, "0.1", "1"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.errors.find(picture + ": the picture shows the density of the first target "
                                        "alone, X.A, of 2"),
              std::string::npos)
        << run.errors;
    std::ifstream written(picture);
    const std::string svg((std::istreambuf_iterator<char>(written)),
                          std::istreambuf_iterator<char>());
    EXPECT_NE(svg.find("X.A p50"), std::string::npos);
    EXPECT_EQ(svg.find("X.B p50"), std::string::npos);
}

// The spectrogram's rows are the first window's frequencies: a window on others is said to
// lose its powers there.
TEST_F(StationWindowsTest, TheSpectrogramSaysWhatItsRowsLeaveOut) {
    const std::string mixed = folder + "/mixed.csv";
    {
        std::ofstream file(mixed);
        file << "target,start,end,frequency,power\n"
                "A,2013-01-06T00:00:00,2013-01-06T01:00:00,0.1,-150\n"
                "A,2013-01-06T00:00:00,2013-01-06T01:00:00,1,-150\n"
                "A,2013-01-06T01:00:00,2013-01-06T02:00:00,0.1,-150\n"
                "A,2013-01-06T01:00:00,2013-01-06T02:00:00,2,-150\n";
    }
    const std::string picture = folder + "/mixed.svg";
    const ProgramRun run = runWith({"--psd", mixed, "--plot-spectrogram", picture});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.errors.find(picture + ": the spectrogram's rows are the frequencies of the "
                                        "first window: 1 window has others"),
              std::string::npos)
        << run.errors;
    const ProgramRun same = runWith({"--psd", TABLE, "--plot-spectrogram", picture});
    EXPECT_EQ(same.errors, "");
}

// The bands over time draw as many targets as twelve lines hold, and say how much is left out.
TEST_F(StationWindowsTest, ThePictureOverTimeHoldsTwelveLines) {
    const std::string many = folder + "/targets.csv";
    {
        std::ofstream file(many);
        file << "target,start,end,frequency,power\n";
        for (int target = 0; target < 13; ++target) {
            for (const char* frequency : {"0.1", "1"}) {
                file << "XX.S" << target << ",2013-01-06T00:00:00,2013-01-06T01:00:00," << frequency
                     << ",-150\n";
            }
        }
    }
    const std::string picture = folder + "/targets.svg";
    const ProgramRun run = runWith({"--psd", many, "--plot-time", picture, "0.1", "1"});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.errors.find(picture + ": the picture over time draws 12 targets of 12 lines "
                                        "at most: 1 windows of others are left out"),
              std::string::npos)
        << run.errors;
}

} // namespace

namespace {

std::string fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The three pictures drawn in one run are those each draws alone, and the rows are the same:
// whether the windows are held once read (a sound file) or read by each in turn (a file that
// says a fault at its end, which each reader must say where it comes).
TEST_F(StationWindowsTest, ThePicturesOfOneRunAreThoseOfEachAlone) {
    const std::string faulty = folder + "/faulty.csv";
    {
        std::ofstream file(faulty);
        file << fileText(TABLE) << "IU.ANMO.00.BHZ,2013-01-07T05:00:00,2013-01-07T06:00:00,x,1\n";
    }
    for (const std::string& psds : {TABLE, faulty}) {
        SCOPED_TRACE(psds);
        const std::vector<std::string> band = {"--psd", psds, "--csv", "0.1", "1"};
        const std::vector<std::pair<std::string, std::string>> pictures = {
            {"--plot", folder + "/pdf.svg"},
            {"--plot-time", folder + "/time.svg"},
            {"--plot-spectrogram", folder + "/spectrogram.svg"}};
        std::vector<std::string> all = band;
        std::vector<std::string> alone;
        std::vector<std::string> errors;
        std::string rows;
        for (const auto& [option, path] : pictures) {
            std::vector<std::string> one = band;
            one.insert(one.end(), {option, path});
            const ProgramRun run = runWith(one);
            rows = run.output;
            errors.push_back(run.errors);
            alone.push_back(fileText(path));
            all.insert(all.end(), {option, path});
        }
        const ProgramRun together = runWith(all);
        EXPECT_EQ(together.output, rows);
        EXPECT_EQ(together.status, psds == faulty ? 2 : 0);
        for (std::size_t p = 0; p < pictures.size(); ++p) {
            EXPECT_EQ(fileText(pictures[p].second), alone[p]) << pictures[p].first;
        }
    }
}

} // namespace
