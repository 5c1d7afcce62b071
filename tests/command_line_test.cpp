#include "answer/answer_figures.hpp"
#include "console/line_editor.hpp"
#include "noise/band_integration.hpp"
#include "noise/model_registry.hpp"
#include "noise/model_table.hpp"
#include "program/command_line.hpp"
#include "program/csv_table.hpp"
#include "program_run.hpp"

#include "reference/band_rms.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

using namespace nlnm;

namespace {

const std::string BAND_1_TO_10 = "NLNM acceleration between 1 and 10 Hz is 1.31 e -8 m/s^2\n"
                                 "NLNM     velocity between 1 and 10 Hz is 6.35 e -10 m/s\n"
                                 "NLNM displacement between 1 and 10 Hz is 5.94 e -11 m\n";
const std::string NHNM_1_TO_10 = "NHNM acceleration between 1 and 10 Hz is 4.89 e -5 m/s^2\n"
                                 "NHNM     velocity between 1 and 10 Hz is 1.12 e -6 m/s\n"
                                 "NHNM displacement between 1 and 10 Hz is 3.49 e -8 m\n";
const std::string BELOW = "NLNM undefined below 1e-5 Hz, that part ignored\n";
const std::string DIALOGUE_START = "Minimum ground noise (rms) between frequencies f1 and f2\n";
const std::string USAGE_START = "Usage: nlnm-rms";
const std::string VERSION_LINE =
    "nlnm-rms " NLNM_RMS_VERSION " (line editing: " + std::string(lineEditorName()) + ")\n";
const std::string HEADER(CSV_HEADER);

// Each command line with what it must write, in full or (ending in "...") its start, and its
// status. A usage error is one line on standard error that names --help, and nothing else.
TEST(CommandLineTest, ModesOutputsAndStatuses) {
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
        std::string output;
        std::string errors;
        int status;
    };
    const std::string usage = "...";
    const Case cases[] = {
        {{}, "", DIALOGUE_START + usage, "", 0},
        {{}, "10 1\n", DIALOGUE_START + usage, "", 0}, // a refusal is part of the dialogue
        {{"--help"}, "", USAGE_START + usage, "", 0},
        {{"-h"}, "", USAGE_START + usage, "", 0},
        {{"--version"}, "", VERSION_LINE, "", 0},
        {{"--version", "--help"}, "", VERSION_LINE, "", 0}, // first wins
        {{"1", "10"}, "", BAND_1_TO_10, "", 0},
        {{"-1", "10"},
         "",
         BELOW + "NLNM acceleration between -1 and 10 Hz is 3.82 e -8 m/s^2\n" + usage,
         "",
         0},
        {{"--", "-1", "10"}, "", BELOW + usage, "", 0},
        {{" 1", "1e1"}, "", BAND_1_TO_10, "", 0},
        {{"10", "1"}, "", "", "nlnm-rms: f2 must be higher than f1\n", 1},
        {{"1", "1e400"}, "", "", "nlnm-rms: f2 is too large\n", 1},
        {{"1e400", "1e401"}, "", "", "nlnm-rms: f2 is too large\n", 1},
        {{"1", "10", "--help"}, "", USAGE_START + usage, "", 0}, // help wins over a band
        {{"1", "2", "3", "--version"}, "", VERSION_LINE, "", 0},
        {{"--csv", "1", "10"}, "", HEADER + "NLNM,1,10," + usage, "", 0},
        {{"1", "--csv", "10"}, "", HEADER + "NLNM,1,10," + usage, "", 0}, // options anywhere
        {{"--csv"}, "1 10\n", HEADER + "NLNM,1,10," + usage, "", 0},
        {{"--csv"}, "", HEADER, "", 0},
        {{"--csv", "10", "1"}, "", HEADER, "nlnm-rms: f2 must be higher than f1\n", 1},
        {{"--csv"},
         "1 10\nx\n",
         HEADER + "NLNM,1,10," + usage,
         "nlnm-rms: line 2: not two numbers\n",
         1},
        // The model: the NLNM unless --model names another, in any case, the last one counting.
        {{"--model", "nhnm", "1", "10"}, "", NHNM_1_TO_10, "", 0},
        {{"1", "10", "--model=NHNM"}, "", NHNM_1_TO_10, "", 0},
        {{"--model", "Both", "1", "10"}, "", BAND_1_TO_10 + NHNM_1_TO_10, "", 0},
        {{"--model", "nhnm", "--model", "nlnm", "1", "10"}, "", BAND_1_TO_10, "", 0},
        {{"--model", "nhnm", "5", "50"},
         "",
         "NHNM undefined above 10 Hz, that part ignored\nNHNM acceleration between 5 and 50 Hz...",
         "",
         0},
        // No level over the band: no figures, and no zeros that read as a measured silence.
        {{"--model=nhnm", "20", "30"}, "", "NHNM has no level between 20 and 30 Hz\n", "", 0},
        {{"--model=nhnm", "0.02s", "0.05s"},
         "",
         "NHNM has no level between 0.02 and 0.05 s\n",
         "",
         0},
        {{"1e-7", "1e-6"}, "", "NLNM has no level between 1e-07 and 1e-06 Hz\n", "", 0},
        {{"--model", "nhnm"},
         "",
         "High ground noise (rms) between frequencies f1 and f2\n...",
         "",
         0},
        {{"--model", "both"},
         "",
         "Low and high ground noise (rms) between frequencies f1 and f2\n...",
         "",
         0},
        {{"--model", "nhnm", "10", "1"}, "", "", "nlnm-rms: f2 must be higher than f1\n", 1},
        {{"--csv", "--model", "both", "1e-6", "20"},
         "",
         HEADER + "NLNM,1e-06,20,4.021201061718841e-08,0.00014480597259611968,1.990520160241882,"
                  "...",
         "",
         0},
        {{"--csv", "--model=nhnm"}, "1 10\n5 50\n", HEADER + "NHNM,1,10,4.8...", "", 0},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& argument : c.arguments) {
            shown += argument + " ";
        }
        SCOPED_TRACE(shown);
        const ProgramRun run = runWith(c.arguments, c.input);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.errors, c.errors);
        const std::string output = heldFiguresOnly(run.output);
        const std::size_t dots = c.output.rfind(usage);
        if (dots != std::string::npos && dots + usage.size() == c.output.size()) {
            EXPECT_EQ(output.substr(0, dots), c.output.substr(0, dots));
        } else {
            EXPECT_EQ(output, c.output);
        }
    }
}

// "all" names every built-in model, in the registry's order; "both" stays Peterson's two,
// whatever else the registry holds. Either in any case.
TEST(CommandLineTest, AllNamesEveryModelAndBothPetersonsTwo) {
    const std::vector<BuiltInModel>& registry = builtInModels();
    const std::optional<NoiseTables> all = modelsNamed("All");
    ASSERT_TRUE(all);
    ASSERT_EQ(all->models.size(), registry.size());
    for (std::size_t k = 0; k < registry.size(); ++k) {
        EXPECT_EQ(all->models[k], &registry[k]) << registry[k].key;
    }
    const std::optional<NoiseTables> both = modelsNamed("BOTH");
    ASSERT_TRUE(both);
    ASSERT_EQ(both->models.size(), 2u);
    EXPECT_EQ(both->models[0], builtInModelNamed("nlnm"));
    EXPECT_EQ(both->models[1], builtInModelNamed("nhnm"));
}

TEST(CommandLineTest, UsageErrors) {
    struct Case {
        std::vector<std::string> arguments;
        std::string named; // the part of the message that names what is wrong
    };
    // The names --model takes: every model's key, in the registry's order, then both and all.
    std::string modelKeys;
    for (const BuiltInModel& model : builtInModels()) {
        modelKeys += std::string(model.key) + ", ";
    }
    modelKeys += "both or all";
    const Case cases[] = {
        {{"1x", "10"}, "\"1x\" is not a number with a unit: Hz, mHz, kHz or s"},
        {{"1k", "10"}, "\"1k\" is not a number with a unit"},
        {{"1", "10MHz"}, "\"10MHz\" is not a number with a unit"}, // mHz is not MHz
        {{"10", "mHz", "1", "Hz"}, "\"mHz\" stands alone: a unit goes with its number"},
        {{"--csv", "s"}, "\"s\" stands alone"}, // not a file: ./s is one
        {{"abc"}, "\"abc\""},
        {{"abc", "--csv", "1"}, "give a band F1 F2 or files of bands, not both"},
        {{"--csv", "1", "10", "-"}, "give a band F1 F2 or files of bands, not both"},
        {{"-e5"}, "\"-e5\""},
        {{"-"}, "\"-\""},
        {{" 1 "}, "one was given"}, // blanks around an edge are not part of it
        {{""}, "\"\""},
        {{"--frequency"}, "\"--frequency\""},
        {{"--HELP"}, "\"--HELP\""},
        {{"--help", "--frequency"}, "\"--frequency\""}, // not even --help wins over it
        {{"--frequency", "--help"}, "\"--frequency\""},
        {{"--", "--help"}, "\"--help\""}, // after -- nothing is an option
        {{"--", "--"}, "\"--\""},
        {{"1"}, "a band is two numbers, f1 and f2; one was given"},
        {{"1", "2", "3"}, "; three were given"},
        {{"--csv", "1"}, "; one was given"},
        // Grids: steps from 1 to 1000, and a band with 0 < F1 < F2 < infinity to cut.
        {{"--per-octave", "3"}, "--per-octave needs the band F1 F2 to cut"},
        {{"--csv", "--per-decade=3", "bands.txt"}, "--per-decade needs the band F1 F2"},
        {{"--per-octave"}, "--per-octave takes a whole number from 1 to 1000"},
        {{"--per-octave", "0", "1", "2"}, "from 1 to 1000, not \"0\""},
        {{"--per-octave=1001", "1", "2"}, "not \"1001\""},
        {{"--per-decade=2.5", "1", "2"}, "not \"2.5\""},
        {{"--per-decade", "-3", "1", "2"}, "not \"-3\""},
        {{"--per-octave=3", "--per-decade=3", "1", "2"}, "cannot both be given"},
        {{"--per-octave=3", "2", "1"}, "a grid needs 0 < F1 < F2 < infinity"},
        {{"--per-octave=3", "0", "1"}, "a grid needs 0 < F1 < F2 < infinity"},
        {{"--per-octave=3", "1", "inf"}, "a grid needs 0 < F1 < F2 < infinity"},
        {{"--per-octave=3", "1", "1"}, "a grid needs 0 < F1 < F2 < infinity"},
        {{"--per-octave=3", "30s", "30s"}, "two periods with 0 < T1 < T2 < infinity"},
        {{"--per-octave=3", "1", "30s"}, "both frequencies or both periods"},
        // A model that is not one of those named, or none at all.
        {{"--model"}, "--model needs a name: " + modelKeys},
        {{"1", "10", "--model"}, "--model needs a name: " + modelKeys},
        {{"--model", "lnm"}, "\"lnm\" is not a model: " + modelKeys},
        {{"--model="}, "\"\" is not a model: " + modelKeys},
        {{"--model=nlnm,nhnm"}, "\"nlnm,nhnm\" is not a model"},
        {{"--model", "--help"}, "\"--help\" is not a model"}, // the name is the next argument
        {{"--psd-columns", "period_s,acceleration_db", "--psd-columns=frequency_hz,velocity_db"},
         "--psd-columns is given once"},
        {{"--models=nhnm"}, "\"--models=nhnm\" is neither an option nor a number"},
        {{"--", "--model", "nhnm"}, "\"--model\" is neither an option nor a number"},
        // Control characters are shown escaped, so that the message stays one line and sends
        // nothing for the terminal to obey: C0, DEL and C1 (U+009B is a terminal's CSI).
        {{"a\rb"}, "\"a\\x0db\""},
        {{"a\x1b"
          "b"},
         "\"a\\x1bb\""},
        {{"a\nb"}, "\"a\\x0ab\""},
        {{"a\x7f"
          "b"},
         "\"a\\x7fb\""},
        {{"a\xc2\x9b"
          "b"},
         "\"a\\xc2\\x9bb\""},
        {{"caf\xc3\xa9"}, "\"caf\xc3\xa9\""}, // other UTF-8 as it is
        // Records: their response is needed, and their options need them; their tables are
        // written to a file or to standard output, not both there nor beside the answers. The
        // files of --records end at the next option, and a short option takes its value too.
        {{"--records", "day.mseed"}, "--records needs --response XML"},
        {{"--records"}, "--records needs the miniSEED files to read"},
        {{"--records", "--response", "r.xml"}, "--records needs the miniSEED files to read"},
        {{"--response", "r.xml"}, "--response works on the records of --records: none given"},
        {{"--psd-out", "-"}, "--psd-out works on the records of --records"},
        {{"-j", "4"}, "--jobs works on the records of --records"},
        {{"--quiet", "1", "2"}, "--quiet works on the records of --records"},
        {{"--records", "a", "--response", "r", "--response", "s"}, "--response is given once"},
        {{"--records", "a", "--response", "r", "--psd-out", "-", "--pdf-out", "-"},
         "cannot both write to standard output"},
        {{"--records", "a", "--response", "r", "--psd-out", "-", "1", "2"},
         "--psd-out - writes to standard output, where the answers go"},
        {{"--records", "a", "--response", "r", "--csv", "--pdf-out", "-"},
         "--pdf-out - writes to standard output"},
        {{"--records", "a", "--response", "r", "--channel", "IU.ANMO.BHZ"},
         "--channel takes NET.STA.LOC.CHA, such as IU.ANMO.00.BHZ or TA.O18A..BHZ; not "
         "\"IU.ANMO.BHZ\""},
        {{"--records", "a", "--response", "r", "--channel", "IU..00.BHZ"}, "--channel takes"},
        {{"--records", "a", "--response", "r", "--channel", "IU.ANMO.00.BH Z"}, "--channel takes"},
        {{"--records", "a", "--response", "r", "-j", "0"},
         "--jobs takes a whole number of threads from 1 to 1000, not \"0\""},
        {{"--records", "a", "--response", "r", "-j"}, "--jobs takes a whole number"},
        {{"--records", "a", "--response", "r", "--jobs=x"}, "not \"x\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        const ProgramRun run = runWith(c.arguments, "1 10\n");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors.rfind("nlnm-rms: ", 0), 0u) << run.errors;
        EXPECT_NE(run.errors.find(c.named), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find("see nlnm-rms --help"), std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
    }
}

// Bands in periods are named by their periods as typed, shorter first, in seconds; their
// figures are those of the same band in Hz. Refused bands have status 1, as in the table.
TEST(CommandLineTest, PeriodsAndUnitsOnTheCommandLine) {
    const std::string hz = heldFiguresOnly(runWith({"0.01", "1"}).output);
    const std::string periods = "NLNM acceleration between 1 and 100 s is 3.41 e -8 m/s^2\n"
                                "NLNM     velocity between 1 and 100 s is 2.17 e -8 m/s\n"
                                "NLNM displacement between 1 and 100 s is 1.84 e -8 m\n";
    // The same figures as the band in Hz, line by line.
    std::istringstream hzLines(hz);
    std::istringstream periodLines(periods);
    for (std::string a, b; std::getline(hzLines, a) && std::getline(periodLines, b);) {
        ASSERT_EQ(a.substr(a.find(" is ")), b.substr(b.find(" is ")));
    }
    struct Case {
        std::vector<std::string> arguments;
        std::string output;
        std::string errors;
        int status;
    };
    const Case cases[] = {
        {{"1s", "100s"}, periods, "", 0},
        {{"100 s", "1 s"}, periods, "", 0},
        {{"100s", "--", "1s"}, periods, "", 0},
        {{"10mHz", "1Hz"}, hz, "", 0},
        {{"10 mHz", "1000 mHz"}, hz, "", 0},
        {{"1s", "1Hz"}, "", "nlnm-rms: f1 is a period and f2 a frequency\n", 1},
        {{"1", "1s"}, "", "nlnm-rms: f1 is a frequency and f2 a period\n", 1},
        {{"30s", "30s"}, "", "nlnm-rms: the periods must differ\n", 1},
        {{"--", "-30s", "30s"}, "", "nlnm-rms: a period must be positive and finite\n", 1},
        {{"--csv", "30s", "30s"}, HEADER, "nlnm-rms: the periods must differ\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const ProgramRun run = runWith(c.arguments);
        EXPECT_EQ(heldFiguresOnly(run.output), c.output);
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_EQ(run.status, c.status);
    }
    // 15.6 s as typed, not 1/(1/15.6); the CSV keeps frequencies.
    const ProgramRun typed = runWith({"15.6s", "21.9s"});
    EXPECT_NE(typed.output.find("between 15.6 and 21.9 s is"), std::string::npos) << typed.output;
    const ProgramRun csv = runWith({"--csv", "300s", "30s"});
    EXPECT_EQ(csv.output.rfind(HEADER + "NLNM,0.0033333333333333335,0.03333333333333333,", 0), 0u)
        << csv.output;
}

// A grid answers each band as if given alone, in order: parted by an empty line in the
// one-band mode, a row each in the table.
TEST(CommandLineTest, GridsAnswerEachBandInTurn) {
    const ProgramRun grid = runWith({"--per-octave", "2", "1", "2"});
    const std::string middle = "1.4142135623730951";
    EXPECT_EQ(grid.output,
              runWith({"1", middle.c_str()}).output + "\n" + runWith({middle.c_str(), "2"}).output);
    EXPECT_EQ(grid.status, 0);
    const ProgramRun table = runWith({"--csv", "--per-decade=3", "1e-3", "10"});
    EXPECT_EQ(std::count(table.output.begin(), table.output.end(), '\n'), 1 + 12);
    const ProgramRun both = runWith({"--csv", "--model=both", "--per-octave=3", "1mHz", "10"});
    EXPECT_EQ(std::count(both.output.begin(), both.output.end(), '\n'), 1 + 2 * 40);
    EXPECT_NE(both.output.find("NHNM,8.192,10.321273240738805,"), std::string::npos);
    const ProgramRun periods = runWith({"--per-decade", "1", "1000s", "10s"});
    EXPECT_NE(periods.output.find("between 10 and 100 s is"), std::string::npos);
    EXPECT_NE(periods.output.find("between 100 and 1000 s is"), std::string::npos);
    EXPECT_LT(periods.output.find("between 10 and 100 s"), periods.output.find("between 100 and"));
}

// A stream buffer that takes nothing: every write fails, as on a full disk.
struct RefusingBuffer : std::streambuf {
    int overflow(int) override { return traits_type::eof(); }
};

// In every mode a failed write is an error, with a message and status 1, never success.
TEST(CommandLineTest, AFailedWriteIsAnError) {
    const std::vector<std::vector<const char*>> commandLines = {
        {}, {"--help"}, {"--version"}, {"1", "10"}, {"--csv"}, {"--csv", "1", "10"}};
    for (const auto& commandLine : commandLines) {
        std::vector<const char*> arguments = commandLine;
        arguments.insert(arguments.begin(), "nlnm-rms");
        SCOPED_TRACE(arguments.size() > 1 ? arguments[1] : "dialogue");
        RefusingBuffer refusing;
        std::ostream out(&refusing);
        LineInput in = textInput("1 10\n", false);
        std::ostringstream err;
        EXPECT_EQ(runProgram(static_cast<int>(arguments.size()), arguments.data(),
                             {in, out, err, false, false}),
                  1);
        EXPECT_EQ(err.str().rfind("nlnm-rms: write error: ", 0), 0u) << err.str();
    }
}

double readBack(const std::string& text) {
    double value = 0;
    const std::from_chars_result read =
        std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_EQ(read.ptr, text.data() + text.size()) << text;
    return value;
}

// One computation behind every way in: the row's figures are the very doubles of the sum.
TEST(CommandLineTest, CsvRowsHoldTheFiguresInFull) {
    const ProgramRun run = runWith({"--csv", "0.1", "10.5"});
    const BandRms result = nlnmRms(0.1, 10.5);
    ASSERT_EQ(run.output.rfind(HEADER, 0), 0u) << run.output;
    const std::string row = run.output.substr(HEADER.size());
    ASSERT_EQ(row.find('\n'), row.size() - 1) << run.output; // one row, ended
    std::map<std::string, std::string> fields = csvFields(HEADER, row);
    ASSERT_FALSE(fields.empty()) << "a field for each column: " << run.output;
    EXPECT_EQ(fields["model"], "NLNM");
    EXPECT_EQ(readBack(fields["f1_hz"]), 0.1);
    EXPECT_EQ(readBack(fields["f2_hz"]), 10.5);
    EXPECT_EQ(readBack(fields["acceleration_m_s2"]), result.acceleration);
    EXPECT_EQ(readBack(fields["velocity_m_s"]), result.velocity);
    EXPECT_EQ(readBack(fields["displacement_m"]), result.displacement);
    EXPECT_EQ(fields["note"], "old LNM above 10 Hz");
    // The band levels: the flat density of the same mean square over the band, in dB.
    const double width = 10.5 - 0.1;
    const std::pair<const char*, double> levels[] = {
        {"acceleration_level_db", result.acceleration},
        {"velocity_level_db", result.velocity},
        {"displacement_level_db", result.displacement}};
    for (const auto& [column, rms] : levels) {
        EXPECT_NEAR(readBack(fields[column]), 10 * std::log10(rms * rms / width), 1e-9) << column;
    }
}

// The picture's axes and title as chosen; a bad value, or a choice without --plot, is a usage
// error and nothing is answered.
TEST(CommandLineTest, PictureChoices) {
    char folder[] = "/tmp/nlnm-choices-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/p.svg";
    const ProgramRun run =
        runWith({"--plot", path, "--plot-periods", "100,0.1", "--plot-levels", "-200,-100",
                 "--plot-axis=frequency", "--plot-title", "Site <A>", "1", "10"});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.output, runWith({"1", "10"}).output);
    std::ifstream file(path);
    const std::string svg((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(svg.find("<title>Site &lt;A&gt;</title>"), std::string::npos);
    EXPECT_NE(svg.find("y=\"392\" font-size=\"12\" text-anchor=\"middle\">Frequency (Hz)<"),
              std::string::npos);
    EXPECT_NE(svg.find(">-200</text>"), std::string::npos);
    EXPECT_EQ(svg.find(">-210</text>"), std::string::npos);
    const std::vector<std::vector<std::string>> wrong = {
        {"--plot", path, "--plot-periods", "0,10", "1", "10"},
        {"--plot", path, "--plot-periods", "10", "1", "10"},
        {"--plot", path, "--plot-periods", "10,10", "1", "10"},
        {"--plot", path, "--plot-periods", "1,1e9", "1", "10"},
        {"--plot", path, "--plot-levels", "abc", "1", "10"},
        {"--plot", path, "--plot-levels", "-200,-100x", "1", "10"},
        {"--plot", path, "--plot-levels", "-400,-100", "1", "10"},
        {"--plot", path, "--plot-axis", "up", "1", "10"},
        {"--plot", path, "--plot-title"},
        {"--plot-title", "x", "1", "10"},
        {"--plot-levels", "-200,-100", "1", "10"},
    };
    for (const std::vector<std::string>& arguments : wrong) {
        const ProgramRun bad = runWith(arguments);
        EXPECT_EQ(bad.status, 2) << arguments[2] << " " << bad.errors;
        EXPECT_EQ(bad.output, "");
    }
    std::system(("rm -rf '" + std::string(folder) + "'").c_str());
}

// A centred grid's rows end with their centre, in Hz, or in s for periods; --centered is the
// same option; without a grid, or with no centre in the band, it is a usage error.
TEST(CommandLineTest, CentredGridsEndTheirRowsWithTheCentre) {
    const ProgramRun hz = runWith({"--csv", "--per-decade", "10", "--centred", "0.9", "11"});
    EXPECT_EQ(hz.status, 0);
    EXPECT_EQ(hz.output.rfind(HEADER.substr(0, HEADER.size() - 1) + ",centre_hz\n", 0), 0u)
        << hz.output;
    EXPECT_EQ(std::count(hz.output.begin(), hz.output.end(), '\n'), 12);
    EXPECT_NE(hz.output.find(",1\nNLNM,1.1220184543019633,"), std::string::npos) << hz.output;
    EXPECT_EQ(hz.output.substr(hz.output.size() - 4), ",10\n");
    const ProgramRun periods = runWith({"--csv", "--per-decade", "1", "--centered", "1s", "100s"});
    EXPECT_NE(periods.output.find(",centre_s\n"), std::string::npos) << periods.output;
    EXPECT_EQ(periods.output.substr(periods.output.size() - 5), ",100\n");
    const ProgramRun lines = runWith({"--per-octave", "3", "--centred", "1", "2"});
    EXPECT_EQ(lines.output, runWith({"--per-octave", "3", "--centered", "1", "2"}).output);
    // Four bands, each a line for each figure, with a blank line between two.
    const auto rmsFigures =
        std::count_if(std::begin(ANSWER_FIGURES), std::end(ANSWER_FIGURES),
                      [](const AnswerFigure& f) { return shows(f, SHOWN_AS_RMS); });
    EXPECT_EQ(std::count(lines.output.begin(), lines.output.end(), '\n'), 4 * rmsFigures + 3);
    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{"--centred", "1", "2"},
          std::vector<std::string>{"--per-octave", "1", "--centred", "1.1", "1.9"}}) {
        const ProgramRun run = runWith(wrong);
        EXPECT_EQ(run.status, 2) << run.errors;
        EXPECT_EQ(run.output, "");
    }
}

// Band levels over the part of the band where each table has one: the NLNM's acceleration over
// 20 to 40 Hz is the old LNM's flat -168 dB; a curve flat at -150 dB over 1 to 10 s, within
// 0.5 to 2 Hz, is -150 dB over 0.5 to 1 Hz only; the NHNM, with none above 10 Hz, has none; and
// --levels writes them as lines.
TEST(CommandLineTest, BandLevelsOverThePartWithALevel) {
    char folder[] = "/tmp/nlnm-levels-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/flat.csv";
    std::ofstream(path) << "period_s,acceleration_db\n1,-150\n10,-150\n";
    const ProgramRun csv = runWith({"--csv", "--model", "both", "--psd", path, "20", "40"});
    std::map<std::string, std::string> nlnm = csvRowStarting(csv.output, "NLNM,20,40,");
    EXPECT_EQ(nlnm["note"], "old LNM above 10 Hz") << csv.output;
    EXPECT_EQ(nlnm["acceleration_level_db"], "-168") << csv.output;
    // A table without a level over the band has no figure at all, nor a curve against it.
    for (const char* start : {"NHNM,20,40,", "flat,20,40,"}) {
        std::map<std::string, std::string> none = csvRowStarting(csv.output, start);
        ASSERT_FALSE(none.empty()) << start << csv.output;
        EXPECT_EQ(none["note"], "no level over the band");
        for (const auto& [column, value] : none) {
            if (column != "model" && column != "f1_hz" && column != "f2_hz" && column != "note" &&
                column != "versus") {
                EXPECT_EQ(value, "") << start << column;
            }
        }
        EXPECT_EQ(none["versus"], start[0] == 'f' ? "NLNM" : "");
    }
    const ProgramRun part = runWith({"--csv", "--psd", path, "0.5", "2"});
    std::map<std::string, std::string> flat = csvRowStarting(part.output, "flat,");
    ASSERT_FALSE(flat.empty()) << part.output;
    EXPECT_EQ(flat["note"], "ignored above 1 Hz");
    EXPECT_NEAR(readBack(flat["acceleration_level_db"]), -150, 1e-12) << part.output; // exact
    const ProgramRun lines = runWith({"--levels", "--model", "both", "--psd", path, "20", "40"});
    EXPECT_NE(
        lines.output.find("NLNM level between 20 and 40 Hz: -168.0 dB in acceleration, -213.0 "
                          "dB in velocity, -257.3 dB in displacement\n"),
        std::string::npos)
        << lines.output;
    EXPECT_NE(lines.output.find("NHNM has no level between 20 and 40 Hz\nNHNM level between 20 and "
                                "40 Hz: n/a in acceleration, n/a in velocity, n/a in "
                                "displacement\n"),
              std::string::npos)
        << lines.output;
    EXPECT_NE(lines.output.find("flat has no level between 20 and 40 Hz\n"), std::string::npos);
    std::system(("rm -rf '" + std::string(folder) + "'").c_str());
}

} // namespace
