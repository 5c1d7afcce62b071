#include "console/line_input.hpp"
#include "noise/exact_integral.hpp"
#include "noise/model_registry.hpp"
#include "noise/model_table.hpp"
#include "noise/noise_curve.hpp"
#include "program/command_line.hpp"
#include "tables/curve_file.hpp"

#include "program_run.hpp"
#include "reference/published_nlnm.hpp"

#include "reference/band_rms.hpp"
#include "reference/curve_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace nlnm;

namespace {

// " acceleration between", padded as the answer's lines pad it to line up with every figure.
const std::string ACCELERATION_LABEL = lineLabel(ANSWER_FIGURES[ACCELERATION_FIGURE]);

constexpr double PI = 3.141592653589793;

// A folder of its own for the curve files of one test, removed with it.
class CurveFileTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/nlnm-curves-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

    std::string write(const std::string& name, const std::string& text) {
        const std::string path = folder + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::string folder;
};

// The published NLNM's acceleration level at each row's start and at 100 000 s, as the test
// types it in: A + B log10(T) of the row that starts there (the last row's at its end).
std::vector<CurvePoint> publishedNlnmPoints() {
    std::vector<CurvePoint> points;
    for (int row = 0; row < PUBLISHED_ROWS; ++row) {
        const PublishedRow& r = PUBLISHED_NLNM[row];
        points.push_back({r.period, r.a + r.b * std::log10(r.period)});
    }
    const PublishedRow& last = PUBLISHED_NLNM[PUBLISHED_ROWS - 1];
    points.push_back({PUBLISHED_LAST_PERIOD, last.a + last.b * std::log10(PUBLISHED_LAST_PERIOD)});
    return points;
}

// A level in one of the nine forms, from the acceleration dB at `period`, by the definitions:
// velocity is acceleration over omega, displacement over omega^2; dB of power, amplitudes the
// square roots.
double inForm(const std::string& form, double accelerationDb, double period) {
    const double omega = 2 * PI / period;
    const int divisions = form.rfind("velocity", 0) == 0       ? 1
                          : form.rfind("displacement", 0) == 0 ? 2
                                                               : 0;
    const double db = accelerationDb - 20 * divisions * std::log10(omega);
    if (form.find("_db") != std::string::npos) {
        return db;
    }
    return form.find("_psd") != std::string::npos ? std::pow(10, db / 10) : std::pow(10, db / 20);
}

std::string text(double value) {
    std::ostringstream out;
    out.precision(17);
    out << value;
    return out.str();
}

// The NLNM written as a curve file, in every level form and on both axes, in both orders of the
// points: read back, it gives the NLNM's exact figures within 0.2 % and 0.0 dB. A set of points
// cannot be the table exactly: adjacent rows differ by up to 0.013 dB where they meet.
TEST_F(CurveFileTest, TheNlnmInEveryFormReadsBackAsTheNlnm) {
    const ModelTable& nlnm = builtInModelNamed("nlnm")->table;
    const BandRms model = rmsOf(bandMeanSquares(nlnm, 0.01, 10));
    const char* const forms[] = {"acceleration_db",  "velocity_db",  "displacement_db",
                                 "acceleration_psd", "velocity_psd", "displacement_psd",
                                 "acceleration_asd", "velocity_asd", "displacement_asd"};
    for (const char* form : forms) {
        for (const bool periodAxis : {true, false}) {
            std::vector<CurvePoint> risingEnds;
            BandRms risingFigures{};
            for (const bool rising : {true, false}) {
                std::string file =
                    std::string(periodAxis ? "period_s" : "frequency_hz") + "," + form + "\n";
                std::vector<CurvePoint> points = publishedNlnmPoints();
                if (!rising) {
                    std::reverse(points.begin(), points.end());
                }
                for (const CurvePoint& point : points) {
                    const double axis = periodAxis ? point.period : 1 / point.period;
                    file += text(axis) + "," + text(inForm(form, point.level, point.period)) + "\n";
                }
                SCOPED_TRACE(std::string(form) + (periodAxis ? " by period" : " by frequency") +
                             (rising ? ", rising" : ", falling"));
                LineInput input = textInput(file, true);
                const CurveRead read = readCurve(input, std::nullopt, "x");
                ASSERT_EQ(read.fault, "");
                const BandRms curve = rmsOf(bandMeanSquares(read.curve, 0.01, 10));
                // Read in either order, a file gives the table of its points in rising period,
                // to the bit.
                const std::vector<CurvePoint> ends = segmentEnds(read.curve);
                if (rising) {
                    risingEnds = ends;
                    risingFigures = curve;
                } else {
                    ASSERT_EQ(ends.size(), risingEnds.size());
                    for (std::size_t i = 0; i < ends.size(); ++i) {
                        EXPECT_EQ(ends[i].period, risingEnds[i].period);
                        EXPECT_EQ(ends[i].level, risingEnds[i].level);
                    }
                    EXPECT_EQ(curve.acceleration, risingFigures.acceleration);
                    EXPECT_EQ(curve.velocity, risingFigures.velocity);
                    EXPECT_EQ(curve.displacement, risingFigures.displacement);
                }
                EXPECT_NEAR(curve.acceleration / model.acceleration, 1, 0.002);
                EXPECT_NEAR(curve.velocity / model.velocity, 1, 0.002);
                EXPECT_NEAR(curve.displacement / model.displacement, 1, 0.002);
                const std::string path = write("nlnm_copy.csv", file);
                const ProgramRun run = runWith({"--psd", path, "0.01", "10"});
                EXPECT_NE(run.output.find("nlnm_copy against NLNM: " +
                                          everyComparedFigureAt("0.0") + "; below it"),
                          std::string::npos)
                    << run.output;
            }
        }
    }
}

// A curve of many points, longer than the input's buffer, read from a file in either order,
// its fields parted by commas or, as numpy's savetxt writes them, by blanks under a "# " header,
// and with lines of other kinds among its plain rows (blanks around a field, a comment, a blank
// line, "\r\n", a lone "\r", a quoted field), or without a header, its columns named by the
// caller: the table of its points, to the bit, as built from the same doubles.
TEST_F(CurveFileTest, ALongFileGivesTheTableOfItsPoints) {
    std::vector<CurvePoint> points;
    for (int i = 0; i < 20000; ++i) {
        const double position = i / 19999.0;
        const double frequency = std::pow(10.0, -4 + 7 * position);
        points.push_back({1 / frequency, -165 + 12 * std::sin(300 * position), frequency});
    }
    const ModelTable expected = curveTable("long", points);
    struct Parting {
        const char* header;
        const char* separator;
        const char* wideSeparator; // the separator with blanks around it
    };
    const Parting partings[] = {
        {"frequency_hz,acceleration_db\n", ",", " , "},
        {"# frequency_hz acceleration_db\n", " ", " \t  "},
        {"", " ", "  "}, // no header: the columns named by the caller, and no field quoted
    };
    for (const Parting& parting : partings) {
        for (const bool rising : {true, false}) {
            std::string file = parting.header;
            for (int i = 0; i < 20000; ++i) {
                const CurvePoint& point = points[static_cast<std::size_t>(rising ? i : 19999 - i)];
                const std::string axis = text(point.frequency);
                const std::string level = text(point.level);
                const std::string row = axis + parting.separator + level;
                switch (i % 50) {
                case 7:
                    file += " " + axis + parting.wideSeparator + level + "\t\n";
                    break;
                case 13:
                    file += "# a comment\n\n" + row + "\n";
                    break;
                case 21:
                    file += row + "\r\n";
                    break;
                case 33:
                    file += *parting.header == '\0'
                                ? row + "\n"
                                : "\"" + axis + "\"" + parting.separator + level + "\n";
                    break;
                case 41:
                    file += row + "\r"; // an old spreadsheet's line end
                    break;
                default:
                    file += row + "\n";
                }
            }
            SCOPED_TRACE(std::string(parting.header) +
                         (rising ? "rising frequency" : "falling frequency"));
            const std::string path = write("long.csv", file);
            const int descriptor = open(path.c_str(), O_RDONLY);
            ASSERT_GE(descriptor, 0);
            LineInput input = descriptorInput(descriptor, nullptr, true);
            const CurveRead read =
                readCurve(input, curveColumnsNamed("frequency_hz,acceleration_db"), "long");
            close(descriptor);
            ASSERT_EQ(read.fault, "");
            ASSERT_EQ(read.curve.rowCount, expected.rowCount);
            for (int row = 0; row < expected.rowCount; ++row) {
                ASSERT_EQ(read.curve.period[row], expected.period[row]) << row;
                ASSERT_EQ(read.curve.startLevel[row], expected.startLevel[row]) << row;
                ASSERT_EQ(read.curve.decades[row], expected.decades[row]) << row;
                ASSERT_EQ(read.curve.rowMeanSquares[row].displacement,
                          expected.rowMeanSquares[row].displacement)
                    << row;
            }
            EXPECT_EQ(read.curve.longestPeriod, expected.longestPeriod);
            EXPECT_EQ(read.curve.endLevel, expected.endLevel);
        }
    }
}

// The last line without its line end, held where the buffer was refilled from its start: the
// bytes after it are left from the fill before, here a "\n" right after its last digit, which is
// not the line's end.
TEST_F(CurveFileTest, ALastLineWithoutItsEndIsReadAsIt) {
    const std::string header = "frequency_hz,acceleration_db\n";
    for (int lines = 4000;; ++lines) {
        std::string file = header;
        for (int i = 1; i <= lines; ++i) {
            file += std::to_string(i) + ".5,-170.25\n";
        }
        file += std::to_string(lines + 1) + ".5,-160.75"; // no line end
        const std::size_t held = file.size() % LINE_INPUT_BUFFER_SIZE;
        if (file.size() < LINE_INPUT_BUFFER_SIZE || file[held] != '\n') {
            continue;
        }
        LineInput input = textInput(file, true);
        const CurveRead read = readCurve(input, std::nullopt, "unended");
        ASSERT_EQ(read.fault, "");
        ASSERT_EQ(read.curve.rowCount, lines);
        // The last point read, the first in rising period: its level whole.
        EXPECT_EQ(read.curve.period[0], 1 / (lines + 1.5));
        EXPECT_EQ(read.curve.startLevel[0], -160.75);
        break;
    }
}

// A curve 6 dB under the NLNM everywhere, in a sensor's datasheet form: every figure 6.0 dB down
// and wholly below; the notes and the common part at the curve's ends.
TEST_F(CurveFileTest, ComparisonLinesNotesAndTheCommonPart) {
    std::string file = "# self-noise of a sensor\nperiod_s;acceleration_db\n";
    for (const CurvePoint& point : publishedNlnmPoints()) {
        file += text(point.period) + ";" + text(point.level - 6) + "\n";
    }
    const std::string path = write("quiet.txt", file);
    const ProgramRun under = runWith({"--psd", path, "0.01", "10"});
    EXPECT_EQ(under.status, 0);
    const std::string expectedUnder = "quiet" + ACCELERATION_LABEL + " 0.01 and 10 Hz is ";
    EXPECT_NE(under.output.find(expectedUnder), std::string::npos) << under.output;
    EXPECT_NE(under.output.find("quiet against NLNM: " + everyComparedFigureAt("-6.0") +
                                "; below it over 100.0 % of the band\n"),
              std::string::npos)
        << under.output;

    const std::string sensor = write("sensor.csv", "frequency_hz,acceleration_db\n"
                                                   "0,-100\n"
                                                   "0.01,-180\n"
                                                   "10,-170\n"
                                                   "50,-160\n");
    const ProgramRun wide = runWith({"--model", "both", "--psd", sensor, "1e-3", "100"});
    EXPECT_EQ(wide.status, 0);
    EXPECT_EQ(wide.errors, "nlnm-rms: " + sensor + ": line 2: 0 Hz skipped\n");
    const std::string curveLines = "sensor undefined above 50 Hz, that part ignored\n"
                                   "sensor undefined below 0.01 Hz, that part ignored\n";
    EXPECT_NE(
        wide.output.find(curveLines + "sensor" + ACCELERATION_LABEL + " 0.001 and 100 Hz is "),
        std::string::npos)
        << wide.output;
    EXPECT_NE(
        wide.output.find("in " + lastComparedFigure() + "; over 0.01 to 50 Hz; below it over "),
        std::string::npos)
        << wide.output;
    EXPECT_NE(wide.output.find("in " + lastComparedFigure() +
                               "; over 0.01 to 10 Hz; above it over 0.0 % of"),
              std::string::npos)
        << wide.output;
    const ProgramRun beyond = runWith({"--model=both", "--psd=" + sensor, "60", "70"});
    EXPECT_NE(beyond.output.find("sensor has no level between 60 and 70 Hz\n"), std::string::npos)
        << beyond.output;
    EXPECT_NE(beyond.output.find("sensor against NLNM: nothing in common over this band\n"
                                 "sensor against NHNM: nothing in common over this band\n"),
              std::string::npos)
        << beyond.output;
}

// A band given in periods is answered in periods, its notes and common parts too, the table's
// own periods named as they are; the CSV keeps to Hz.
TEST_F(CurveFileTest, ABandInPeriodsIsAnsweredInPeriods) {
    const std::string sensor = write("sensor.csv", "period_s,acceleration_db\n2.10224,-150\n"
                                                   "987.011,-140\n");
    const ProgramRun run = runWith({"--model=both", "--psd", sensor, "0.05s", "2000s"});
    EXPECT_EQ(run.status, 0);
    for (const char* line : {
             "NLNM undefined below 0.1 s, using old LNM\n",
             "NHNM undefined below 0.1 s, that part ignored\n",
             "sensor undefined below 2.10224 s, that part ignored\n",
             "sensor undefined above 987.011 s, that part ignored\n",
             "@ 0.05 and 2000 s is ",
             "; over 2.10224 to 987.011 s; below it over ",
             "; over 2.10224 to 987.011 s; above it over ",
         }) {
        // The sensor's acceleration line starts "@", the comparison's ends ";".
        const std::string wanted = line[0] == ';'   ? "in " + lastComparedFigure() + line
                                   : line[0] == '@' ? "sensor" + ACCELERATION_LABEL + (line + 1)
                                                    : line;
        EXPECT_NE(run.output.find(wanted), std::string::npos) << wanted << "\n" << run.output;
    }
    const ProgramRun csv = runWith({"--csv", "--psd", sensor, "0.05s", "2000s"});
    EXPECT_NE(csv.output.find(",ignored above 0.47568"), std::string::npos) << csv.output;
}

// With a curve the table's header gains the comparison's columns, and every row has as many
// fields as the header: for the command line's band and for bands read from standard input.
TEST_F(CurveFileTest, TheTableHeaderFitsItsRows) {
    const std::string sensor = write("sensor.csv", "frequency_hz,acceleration_db\n0.01,-180\n"
                                                   "10,-170\n");
    // The rms columns and the note, the comparison's columns and crossings, then the levels.
    std::string expectedHeader = CSV_HEADER.substr(0, CSV_HEADER.find(",note,") + 5);
    expectedHeader += ",versus,common_f1_hz,common_f2_hz";
    for (const AnswerFigure& figure : ANSWER_FIGURES) {
        expectedHeader += shows(figure, SHOWN_IN_COMPARISONS) ? "," + ratioColumn(figure) : "";
    }
    expectedHeader += ",below_percent,above_percent,crossings_hz" +
                      CSV_HEADER.substr(CSV_HEADER.find(",note,") + 5,
                                        CSV_HEADER.size() - CSV_HEADER.find(",note,") - 6);
    const auto fieldCount = [](const std::string& line) {
        return std::count(line.begin(), line.end(), ',') + 1;
    };
    for (const ProgramRun& run :
         {runWith({"--csv", "--model=both", "--psd", sensor, "1", "10"}),
          runWith({"--csv", "--model=both", "--psd", sensor}, "1 10\n"),
          runWith({"--csv", "--model=both", "--psd", sensor, "-"}, "1 10\n")}) {
        std::istringstream lines(run.output);
        std::string header;
        ASSERT_TRUE(std::getline(lines, header));
        EXPECT_EQ(header, expectedHeader);
        int rows = 0;
        for (std::string row; std::getline(lines, row); ++rows) {
            EXPECT_EQ(fieldCount(row), fieldCount(header)) << row;
        }
        EXPECT_EQ(rows, 4); // two models, then the curve against each
    }
}

// Every way a curve file can be wrong gives one line naming the file and, where it is one line,
// that line; nothing on standard output, status 2, and no dialogue.
// The columns a curve file's header may name, as the messages list them.
const std::string KNOWN_COLUMNS =
    "the axis, frequency_hz or period_s, and the level, one of acceleration_db, velocity_db, "
    "displacement_db, acceleration_psd, velocity_psd, displacement_psd, acceleration_asd, "
    "velocity_asd, displacement_asd";

TEST_F(CurveFileTest, BadFilesAreRefusedByFileAndLine) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> options;
        std::string why; // after "nlnm-rms: PATH: "
    };
    const std::string header = "frequency_hz,acceleration_db\n";
    const Case cases[] = {
        {"empty.csv", "", {}, "holds no points"},
        {"header.csv", header, {}, "holds no points"},
        {"zeros.csv", header + "0,-100\n", {}, "holds no points"},
        {"one.csv", header + "1,-170\n", {}, "holds one point: a curve needs two at least"},
        {"names.csv",
         "f,db\n1,-170\n2,-171\n",
         {},
         "line 1: no axis column: a header names " + KNOWN_COLUMNS},
        {"nolevel.csv",
         "frequency_hz,level\n1,-170\n",
         {},
         "line 1: no level column: a header names " + KNOWN_COLUMNS},
        // A second header never wins in silence, in a comment before the first or among the
        // points.
        {"second.csv",
         "# period_s,acceleration_db\nfrequency_hz,velocity_db\n1,-150\n2,-160\n",
         {},
         "line 2: a second header: the columns are named on line 1"},
        {"middle.csv",
         header + "1,-150\n\nperiod_s,velocity_db\n2,-160\n",
         {},
         "line 4: a second header: the columns are named on line 1"},
        // Numbers below the normal range have too few digits for a level: said as they are.
        {"subnormal.csv",
         header + "1e-310,-170\n1,-170\n",
         {},
         "line 2: frequency_hz is below the smallest normal double, 2.2e-308"},
        {"underflow.csv",
         header + "1e-400,-170\n1,-170\n",
         {},
         "line 2: frequency_hz is below the smallest normal double, 2.2e-308"},
        {"denormal.csv",
         "frequency_hz,acceleration_psd\n0.1,4.9e-324\n1,1e-15\n",
         {},
         "line 2: acceleration_psd is below the smallest normal double, 2.2e-308"},
        {"axes.csv",
         "frequency_hz,Period_s,acceleration_db\n",
         {},
         "line 1: two axis columns, frequency_hz and Period_s: one only"},
        {"levels.csv",
         "frequency_hz,velocity_db,velocity_asd\n",
         {},
         "line 1: two level columns, velocity_db and velocity_asd: one only"},
        {"text.csv", header + "1,-170\n2,loud\n", {}, "line 3: acceleration_db is not a number"},
        {"axis.csv", header + "1 Hz,-170\n", {}, "line 2: frequency_hz is not a number"},
        {"negative.csv",
         header + "-1,-170\n",
         {},
         "line 2: a frequency must be positive and finite"},
        {"infinite.csv",
         header + "1,-170\ninf,-170\n",
         {},
         "line 3: a frequency must be positive and finite"},
        {"period.csv",
         "period_s,acceleration_db\n0,-170\n",
         {},
         "line 2: a period must be positive and finite"},
        {"nan.csv", header + "1,nan\n", {}, "line 2: the level is not finite"},
        {"psd.csv",
         "frequency_hz,acceleration_psd\n1,1e-17\n2,0\n",
         {},
         "line 3: a density must be positive"},
        {"tiny.csv",
         "frequency_hz,acceleration_psd\n1,1e-305\n",
         {},
         "line 2: the level is beyond 3000 dB either way, a density outside 1e-300 to 1e300"},
        {"fields.csv", header + "1,-170,x\n", {}, "line 2: 3 fields where the header has 2"},
        {"repeat.csv",
         header + "1,-170\n1,-171\n",
         {},
         "line 3: the point repeats the frequency_hz of the point before"},
        {"order.csv",
         header + "1,-170\n2,-171\n1.5,-172\n",
         {},
         "line 4: out of order: frequency_hz must rise throughout or fall throughout"},
        {"quote.csv",
         "frequency_hz,acceleration_db,note\n1,-170,\"open\n",
         {},
         "line 2: a quote is not closed where the field ends"},
        {"bare.txt",
         "1 -170\n2 -171\n",
         {},
         "no header names its columns: name them with --psd-columns AXIS,LEVEL, such as "
         "period_s,acceleration_db"},
        {"three.txt",
         "1 -170 5\n",
         {"--psd-columns", "period_s,acceleration_db"},
         "line 1: 3 fields, not two"},
        {"NLNM.csv", header + "1,-170\n2,-171\n", {}, "NLNM is a model's name"},
        {"nhnm.txt", header + "1,-170\n2,-171\n", {}, "nhnm is a model's name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(c.name, c.text);
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"--psd", path});
        for (const std::vector<std::string>& mode :
             {std::vector<std::string>{}, {"1", "10"}, {"--csv"}}) {
            std::vector<std::string> withMode = arguments;
            withMode.insert(withMode.end(), mode.begin(), mode.end());
            const ProgramRun run = runWith(withMode, "1 10\n");
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.output, "");
            const std::string zeroNotice = std::string(c.name) == "zeros.csv"
                                               ? "nlnm-rms: " + path + ": line 2: 0 Hz skipped\n"
                                               : "";
            EXPECT_EQ(run.errors, zeroNotice + "nlnm-rms: " + path + ": " + c.why + "\n");
        }
    }
    // A file that is not there, and two curves of one name from two folders.
    const ProgramRun missing = runWith({"--psd", folder + "/none.csv", "1", "10"});
    EXPECT_EQ(missing.errors, "nlnm-rms: " + folder + "/none.csv: No such file or directory\n");
    EXPECT_EQ(missing.status, 2);
    const std::string good = header + "1,-170\n2,-171\n";
    const std::string first = write("a.csv", good);
    ASSERT_EQ(system(("mkdir " + folder + "/b").c_str()), 0);
    const std::string second = write("b/a.txt", good);
    const ProgramRun twice = runWith({"--psd", first, "--psd", second, "1", "10"});
    EXPECT_EQ(twice.errors, "nlnm-rms: " + second + ": two curves are named a\n");
    EXPECT_EQ(twice.status, 2);
    EXPECT_EQ(twice.output, "");
}

// A file name with control characters is shown, never obeyed: escaped in the messages, the
// answer's lines, the CSV, the listing and the picture, and no control byte reaches any of them.
TEST_F(CurveFileTest, ANameWithControlCharactersIsShownEscaped) {
    const std::string name = "vault\x1b[2J\x9b";
    const std::string path =
        write(name + ".csv", "frequency_hz,acceleration_db\n0.1,-150\n1,-160\n");
    const std::string shown = "vault\\x1b[2J\\x9b";
    const std::string picture = folder + "/picture.svg";
    const std::vector<std::vector<std::string>> runs = {
        {"--psd", path, "--plot", picture, "0.1", "1"},
        {"--csv", "--psd", path, "0.1", "1"},
        {"--curve", "--psd", path},
        {"--psd", folder + "/missing\x1b.csv", "1", "10"},
    };
    for (const std::vector<std::string>& arguments : runs) {
        SCOPED_TRACE(arguments.front());
        const ProgramRun run = runWith(arguments);
        EXPECT_EQ(run.output.find('\x1b'), std::string::npos);
        EXPECT_EQ(run.errors.find('\x1b'), std::string::npos);
        EXPECT_NE((run.output + run.errors).find(arguments.size() == 4 ? "missing\\x1b" : shown),
                  std::string::npos)
            << run.output << run.errors;
    }
    std::ifstream file(picture);
    const std::string svg((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(svg.find('\x1b'), std::string::npos);
    EXPECT_NE(svg.find(shown), std::string::npos);
}

TEST(CurveNameTest, TheFileNameWithoutFolderAndLastExtension) {
    EXPECT_EQ(curveName("sensors/sts2.csv"), "sts2");
    EXPECT_EQ(curveName("/data/station.mode.txt"), "station.mode");
    EXPECT_EQ(curveName("noise"), "noise");
    EXPECT_EQ(curveName("./.hidden"), ".hidden");
}

TEST(CurveColumnsTest, AxisThenLevelInAnyCase) {
    const std::optional<CurveColumns> columns = curveColumnsNamed("Period_S,velocity_ASD");
    ASSERT_TRUE(columns);
    EXPECT_TRUE(columns->periodAxis);
    EXPECT_EQ(columns->form, LevelForm::VELOCITY_ASD);
    for (const char* wrong : {"", "period_s", "acceleration_db,period_s", "period_s,db",
                              "hz,acceleration_db", "period_s,acceleration_db,x"}) {
        EXPECT_FALSE(curveColumnsNamed(wrong)) << wrong;
    }
}

} // namespace
