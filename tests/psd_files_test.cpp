/*
 * Writes small PSD files into a temporary folder, reads them back and checks the kind found, the
 * windows or bins, and the faults with their lines. For windowed files, readAll opens a PsdReader
 * and gathers its answers as Steps until an END or a FAULT, and the tests compare that list with
 * what the text should give. A long table and an XML document carry the same three windows, so one
 * expectation serves both. Histogram files take another path: readPsdHistogram gives all their
 * bins in one call. The line numbers expected here follow from the layout of the literals, so a
 * line added to a text moves them.
 */
#include "station/psd_files.hpp"

#include "console/line_input.hpp"
#include "tables/curve_file.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace nlnm;

namespace {

// A folder of its own for the files of one test, removed with it.
class PsdFilesTest : public testing::Test {
protected:
    // mkdtemp replaces the six X in place with a unique ending, so the pattern must be a writable
    // array and not a pointer to a literal.
    void SetUp() override {
        char pattern[] = "/tmp/nlnm-psds-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    // Runs after a failed test as well, so the folder goes with whatever files the test left in
    // it.
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

    // The stream is a temporary that is destroyed at the end of its statement, so the text is
    // flushed and the file closed before a reader opens the path. Writing to a name again replaces
    // the earlier file.
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = folder + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::string folder;
};

// A fatal ASSERT needs a function that returns void, so a text that does not parse is recorded as
// a failure and NO_TIME is handed on in its place.
UtcMicros at(const char* text) {
    const std::optional<UtcMicros> time = parseUtcTime(text);
    EXPECT_TRUE(time) << text;
    return time ? *time : NO_TIME;
}

// One answer of readPsdWindow.
struct Step {
    // Tells which other field to look at: the tests take the window from a WINDOW, the fault from
    // a FAULT, and both from a SKIPPED.
    WindowRead read;
    PsdWindow window;
    PsdFault fault;
};

// Every answer up to the end or a fault; an open that fails is a single FAULT.
std::vector<Step> readAll(const std::string& path, PsdFileKind kind, int most = 100) {
    // `most` bounds the loop, so a reader that never came to an end would fail its test rather
    // than hang it. A file with more windows than the default 100 needs a larger value from its
    // test.
    std::vector<Step> steps;
    PsdReader reader;
    if (const std::optional<PsdFault> fault = openPsdReader(path, kind, reader)) {
        steps.push_back({WindowRead::FAULT, {}, *fault});
        return steps;
    }
    for (int i = 0; i < most; ++i) {
        // A fresh Step for each answer keeps the points of one window from showing up in the next.
        Step step{WindowRead::END, {}, {}};
        step.read = readPsdWindow(reader, step.window, step.fault);
        // Pushed before the check for the end, so the END or FAULT is part of the list: a file of
        // three good windows gives four steps.
        steps.push_back(step);
        if (step.read == WindowRead::END || step.read == WindowRead::FAULT) {
            break;
        }
    }
    return steps;
}

// The three windows that both the long table and the XML document below hold: two targets,
// times with and without a "Z" and a fraction, frequencies in falling and in rising order.
struct ExpectedWindow {
    const char* target;
    const char* start;
    const char* end;
    // In the order of the file, not sorted; powers[i] belongs to frequencies[i].
    std::vector<double> frequencies;
    std::vector<double> powers;
};
// The first two windows share a target and overlap in time, and the third has the times of the
// first under another target. A reader that told windows apart by target alone, or by times alone,
// would not give these three.
const std::vector<ExpectedWindow> THREE_WINDOWS = {
    {"IU.ANMO.00.BHZ",
     "2013-01-06T00:00:00",
     "2013-01-06T01:00:00",
     {0.1, 0.10905077326652577, 0.11892071150027211},
     {-163.5, -162.25, -160.125}},
    {"IU.ANMO.00.BHZ",
     "2013-01-06T00:30:00",
     "2013-01-06T01:30:00.5",
     {4, 2.5},
     {-140.03, -150.0000001}},
    {"IU.COLA.10.BH1",
     "2013-01-06T00:00:00",
     "2013-01-06T01:00:00",
     {0.01, 1e-3, 1e-4},
     {-180, -175, -170.5}},
};

// `lines` holds the first line of each window, which differs between the formats although the
// windows are the same.
void expectThreeWindows(const std::vector<Step>& steps, const std::vector<long long>& lines) {
    // One more than the windows, for the END. This must hold before the loop indexes `steps`; a
    // fatal failure here leaves this helper, not the test that called it.
    ASSERT_EQ(steps.size(), THREE_WINDOWS.size() + 1);
    for (std::size_t i = 0; i < THREE_WINDOWS.size(); ++i) {
        SCOPED_TRACE(i);
        const ExpectedWindow& expected = THREE_WINDOWS[i];
        const PsdWindow& window = steps[i].window;
        ASSERT_EQ(steps[i].read, WindowRead::WINDOW) << steps[i].fault.why;
        EXPECT_EQ(window.target, expected.target);
        EXPECT_EQ(window.start, at(expected.start));
        EXPECT_EQ(window.end, at(expected.end));
        // Vectors of doubles are compared exactly, without a tolerance: the reader must give the
        // very doubles that the compiler makes of the same digits.
        EXPECT_EQ(window.frequencies, expected.frequencies);
        EXPECT_EQ(window.powers, expected.powers);
        EXPECT_EQ(window.firstLine, lines[i]);
    }
    EXPECT_EQ(steps.back().read, WindowRead::END);
}

// The three windows as a long table, its columns in `order` (a permutation of target, start,
// end, frequency, power, with other columns around them), parted by `separator`.
const char* const LONG_TABLE =
    "# PSDs of two channels\n"
    "Power,FREQUENCY,StartTime,network,target,EndTime\n"
    "-163.5,0.1,2013-01-06T00:00:00,IU,IU.ANMO.00.BHZ,2013-01-06T01:00:00\n"
    "-162.25,0.10905077326652577,2013-01-06T00:00:00Z,IU,IU.ANMO.00.BHZ,2013-01-06T01:00:00\n"
    "-160.125,0.11892071150027211,2013-01-06T00:00:00,IU,IU.ANMO.00.BHZ,2013-01-06T01:00:00Z\n"
    "\n"
    "-140.03,4,2013-01-06T00:30:00,IU,IU.ANMO.00.BHZ,2013-01-06T01:30:00.500\n"
    "-150.0000001,2.5,2013-01-06T00:30:00,IU,IU.ANMO.00.BHZ,2013-01-06T01:30:00.5Z\n"
    "-180,0.01,2013-01-06T00:00:00,IU,\"IU.COLA.10.BH1\",2013-01-06T01:00:00\n"
    "-175,1e-3,2013-01-06T00:00:00,IU,IU.COLA.10.BH1,2013-01-06T01:00:00\n"
    "-170.5,1e-4,2013-01-06T00:00:00,IU,IU.COLA.10.BH1,2013-01-06T01:00:00\n";

// Varies what a reader must not depend on: a start tag over two lines, the order of the
// attributes, two values on one line, a value with an end tag of its own, and an element beside
// Psds that holds a Start.
const char* const XML_DOCUMENT =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!-- PSDs of two channels -->\n"
    "<PsdRoot>\n"
    "  <RequestedDateRange><Start>2013-01-06</Start></RequestedDateRange>\n"
    "  <Psds>\n"
    "    <Psd target=\"IU.ANMO.00.BHZ\" start=\"2013-01-06T00:00:00\"\n"
    "         end=\"2013-01-06T01:00:00\">\n"
    "      <value freq=\"0.1\" power=\"-163.5\"/>\n"
    "      <value freq=\"0.10905077326652577\" power=\"-162.25\"/>\n"
    "      <value freq=\"0.11892071150027211\" power=\"-160.125\"></value>\n"
    "    </Psd>\n"
    "    <Psd target=\"IU.ANMO.00.BHZ\" start=\"2013-01-06T00:30:00Z\" "
    "end=\"2013-01-06T01:30:00.5\">\n"
    "      <value power=\"-140.03\" freq=\"4\"/><value freq=\"2.5\" power=\"-150.0000001\"/>\n"
    "    </Psd>\n"
    "    <Psd target=\"IU.COLA.10.BH1\" start=\"2013-01-06T00:00:00\" "
    "end=\"2013-01-06T01:00:00\">\n"
    "      <value freq=\"0.01\" power=\"-180\"/>\n"
    "      <value freq=\"1e-3\" power=\"-175\"/>\n"
    "      <value freq=\"1e-4\" power=\"-170.5\"/>\n"
    "    </Psd>\n"
    "  </Psds>\n"
    "</PsdRoot>\n";

// The cases put the column names in several orders, cases and separators, with a byte order mark
// or behind a comment sign. An svg element around a PsdRoot is still a CURVE, so the outermost
// element decides. CURVE is also the answer where nothing marks another kind, as for an empty
// text.
TEST_F(PsdFilesTest, EachFileIsKnownByItsContent) {
    const struct {
        const char* text;
        PsdFileKind kind;
    } cases[] = {
        {LONG_TABLE, PsdFileKind::LONG_TABLE},
        {"target\tstart\tend\tfrequency\tpower\nIU.ANMO.00.BHZ\t2013-01-06\t2013-01-06T01:00\t1\t-"
         "150\n",
         PsdFileKind::LONG_TABLE},
        {"\xEF\xBB\xBF  FREQUENCY power  END target starttime\n", PsdFileKind::LONG_TABLE},
        {"# target,starttime,endtime,frequency,power\nIU,2013-01-06,2013-01-06,1,-150\n",
         PsdFileKind::LONG_TABLE},
        {XML_DOCUMENT, PsdFileKind::XML},
        {"\n<!DOCTYPE PsdRoot [<!ENTITY a \"b\">]>\n<?pi x?><PsdRoot/>", PsdFileKind::XML},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\"><PsdRoot/></svg>", PsdFileKind::CURVE},
        {"# target: IU.ANMO.00.BHZ\n# start=2013-01-01T00:00:00\n# end=2013-02-01T00:00:00\n"
         "0.00101316, -163, 1\n",
         PsdFileKind::HISTOGRAM},
        {"#start: 2013-01-01\n\n0.1 -150 12\n", PsdFileKind::HISTOGRAM},
        {"frequency,power,hits\n0.1,-150,3\n", PsdFileKind::HISTOGRAM},
        {"# a sensor's self-noise\nfrequency_hz,acceleration_db\n0.1,-150\n1,-160\n",
         PsdFileKind::CURVE},
        {"0.1 -150\n1 -160\n", PsdFileKind::CURVE},
        {"0.1, -150, 3\n", PsdFileKind::CURVE}, // three numbers, but no PDF file's comment
        {"target,frequency,power\nX,1,-150\n", PsdFileKind::CURVE}, // no times
        {"", PsdFileKind::CURVE},
    };
    // The cases are written under one name without an extension, so the content alone can tell the
    // kinds apart.
    for (const auto& c : cases) {
        EXPECT_EQ(psdFileKind(write("sniffed", c.text)), c.kind) << c.text;
    }
    // A file that cannot be opened gets a kind as well and not an error, so finding the kind does
    // not show that a file can be read.
    EXPECT_EQ(psdFileKind(folder + "/missing.csv"), PsdFileKind::CURVE);
    EXPECT_EQ(psdFileKind(folder), PsdFileKind::CURVE); // a folder, which read(2) refuses
}

TEST_F(PsdFilesTest, TheLongTableAndTheXmlDocumentGiveTheSameWindows) {
    expectThreeWindows(readAll(write("long.csv", LONG_TABLE), PsdFileKind::LONG_TABLE), {3, 7, 9});
    // A window's line in a document is where its start tag ends, as libxml2 counts its nodes.
    expectThreeWindows(readAll(write("psds.xml", XML_DOCUMENT), PsdFileKind::XML), {7, 12, 15});
    // Blanks part the fields as well, "start" and "end" name the times, and a last line may
    // end without its line end.
    std::string blanks = "target start end frequency power\n";
    for (const ExpectedWindow& window : THREE_WINDOWS) {
        for (std::size_t i = 0; i < window.frequencies.size(); ++i) {
            char row[200];
            // 17 significant digits are enough to give back the same double, so the exact
            // comparison still holds. The two spaces and the tab check that a run of blanks parts
            // two fields once.
            std::snprintf(row, sizeof row, "%s  %s %s\t%.17g %.17g\n", window.target, window.start,
                          window.end, window.frequencies[i], window.powers[i]);
            blanks += row;
        }
    }
    // Takes off the last line end.
    blanks.pop_back();
    expectThreeWindows(readAll(write("blanks.txt", blanks), PsdFileKind::LONG_TABLE), {2, 5, 7});
}

// A window's curve is the table its points give as a curve file of their own, to the bit: the
// file's text is read by each reader from the same digits.
TEST_F(PsdFilesTest, AWindowsCurveIsItsPointsAsACurveFile) {
    // The same points are written as a long table, as XML and as a curve file; the curve file's
    // reading is the reference for the other two.
    std::string table = "target,start,end,frequency,power\n";
    std::string xml = "<PsdRoot><Psds><Psd target=\"T\" start=\"2013-01-06\" end=\"2013-01-07\">\n";
    std::string curveFile = "frequency_hz,acceleration_db\n";
    // 88 frequencies that rise by an eighth of an octave, from 0.005 Hz to 0.005 * 2^(87/8), about
    // 9.39 Hz. They rise throughout because points out of order make no curve, as the end of this
    // test shows.
    for (int k = 0; k < 88; ++k) {
        char frequency[40];
        char power[40];
        // Each number is turned into text once and the text used three times. Formatting it
        // separately for each file could give different digits, and the exact comparisons below
        // would then say nothing about the readers.
        std::snprintf(frequency, sizeof frequency, "%.17g", 0.005 * std::pow(2.0, k / 8.0));
        std::snprintf(power, sizeof power, "%.6f", -170 + 25 * std::sin(k * 0.37) + k * 1e-6);
        table += std::string("T,2013-01-06,2013-01-07,") + frequency + "," + power + "\n";
        xml += std::string("<value freq=\"") + frequency + "\" power=\"" + power + "\"/>\n";
        curveFile += std::string(frequency) + "," + power + "\n";
    }
    xml += "</Psd></Psds></PsdRoot>\n";
    const std::string curvePath = write("window.csv", curveFile);
    const int descriptor = open(curvePath.c_str(), O_RDONLY);
    ASSERT_GE(descriptor, 0);
    // The input reads from the descriptor, so the descriptor stays open until readCurve is done.
    LineInput input = descriptorInput(descriptor, nullptr, true);
    const CurveRead expected = readCurve(input, std::nullopt, "T");
    close(descriptor);
    ASSERT_EQ(expected.fault, "");
    const struct {
        const char* name;
        // References to the strings built above, which outlive this array.
        const std::string& text;
        PsdFileKind kind;
    } files[] = {{"long.csv", table, PsdFileKind::LONG_TABLE}, {"psds.xml", xml, PsdFileKind::XML}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const std::vector<Step> steps = readAll(write(file.name, file.text), file.kind);
        // The one window and the END after it.
        ASSERT_EQ(steps.size(), 2u);
        ASSERT_EQ(steps[0].read, WindowRead::WINDOW) << steps[0].fault.why;
        std::string fault;
        const ModelTable curve = windowCurve(steps[0].window, "T", fault);
        ASSERT_EQ(fault, "");
        EXPECT_EQ(curve.name, "T");
        // Fatal, because the loop below indexes both curves by the same row.
        ASSERT_EQ(curve.rowCount, expected.curve.rowCount);
        for (int row = 0; row < curve.rowCount; ++row) {
            // Exact equality, not nearness: the two curves must agree in the rows' periods,
            // levels, slopes and mean squares, with nothing allowed for rounding.
            ASSERT_EQ(curve.period[row], expected.curve.period[row]) << row;
            ASSERT_EQ(curve.startLevel[row], expected.curve.startLevel[row]) << row;
            ASSERT_EQ(curve.decades[row], expected.curve.decades[row]) << row;
            ASSERT_EQ(curve.rowMeanSquares[row].acceleration,
                      expected.curve.rowMeanSquares[row].acceleration)
                << row;
            ASSERT_EQ(curve.rowMeanSquares[row].displacement,
                      expected.curve.rowMeanSquares[row].displacement)
                << row;
        }
        EXPECT_EQ(curve.endLevel, expected.curve.endLevel);
        EXPECT_EQ(curve.shortestPeriod, expected.curve.shortestPeriod);
        EXPECT_EQ(curve.longestPeriod, expected.curve.longestPeriod);
    }
    // Points that make no curve say why, as a curve file's would.
    PsdWindow window;
    // Filled by hand, without a reader, to reach windowCurve with points that turn back: 1, 2,
    // then 1.5 Hz.
    window.frequencies = {1, 2, 1.5};
    window.powers = {-150, -151, -152};
    std::string fault;
    // A rowCount of 0 together with a text in `fault` is how windowCurve says that there is no
    // curve.
    EXPECT_EQ(windowCurve(window, "T", fault).rowCount, 0);
    // rfind from position 0 can match at the start alone, so this checks how the message begins
    // and leaves its end free.
    EXPECT_EQ(fault.rfind("at 1.5 Hz: out of order", 0), 0u) << fault;
}

// Each fault of a windowed file, with the windows read before it and its line. A window of
// fewer than two frequencies is skipped with a word, and the reading goes on.
TEST_F(PsdFilesTest, TheFaultsOfWindowedFilesNameTheirLines) {
    const std::string header = "target,starttime,endtime,frequency,power\n";
    const std::string a = "A,2013-01-06T00:00:00,2013-01-06T01:00:00,";
    const std::string b = "B,2013-01-06T00:00:00,2013-01-06T01:00:00,";
    const std::string xmlHead = "<?xml version=\"1.0\"?>\n<PsdRoot>\n<Psds>\n";
    const std::string psdA = "<Psd target=\"A\" start=\"2013-01-06T00:00:00\" "
                             "end=\"2013-01-06T01:00:00\">\n";
    const std::string psdB = "<Psd target=\"B\" start=\"2013-01-06T00:00:00\" "
                             "end=\"2013-01-06T01:00:00\">\n";
    const std::string psdC = "<Psd target=\"C\" start=\"2013-01-06T00:00:00\" "
                             "end=\"2013-01-06T01:00:00\">\n";
    const std::string xmlTail = "</Psds>\n</PsdRoot>\n";
    std::string manyValues; // lines 5 to 1004
    for (int i = 1; i <= 1000; ++i) {
        manyValues += "<value freq=\"" + std::to_string(i) + "\" power=\"-150\"/>\n";
    }
    const struct {
        const char* what;
        PsdFileKind kind;
        std::string text;
        std::vector<WindowRead> reads; // every answer, the last the END or FAULT
        long long line;                // of the last SKIPPED or FAULT
        // Looked for anywhere in the message, so the words around it may change without breaking a
        // case.
        const char* why;               // a part of its message
    } cases[] = {
        {"repeated frequency",
         PsdFileKind::LONG_TABLE,
         header + a + "1,-150\n" + a + "2,-151\n" + a + "1,-152\n",
         {WindowRead::FAULT},
         4,
         "the window of A from 2013-01-06T00:00:00Z repeats the frequency of line 2"},
        {"window back",
         PsdFileKind::LONG_TABLE,
         header + a + "1,-150\n" + a + "2,-151\n" + b + "1,-150\n" + b + "2,-150\n" + a +
             "3,-150\n" + a + "4,-150\n",
         {WindowRead::WINDOW, WindowRead::WINDOW, WindowRead::FAULT},
         6,
         "comes back after another window: it was read from line 2"},
        {"bad number",
         PsdFileKind::LONG_TABLE,
         header + a + "1,-150\n" + a + "2,-15O\n",
         {WindowRead::FAULT},
         3,
         "power is not a number"},
        {"bad frequency",
         PsdFileKind::LONG_TABLE,
         header + a + "one,-150\n",
         {WindowRead::FAULT},
         2,
         "frequency is not a number"},
        {"bad time",
         PsdFileKind::LONG_TABLE,
         header + a + "1,-150\nA,2013-01-06T00:00:00,2013-02-30T01:00:00,2,-151\n",
         {WindowRead::FAULT},
         3,
         "endtime is not a UTC time"},
        {"infinite power",
         PsdFileKind::LONG_TABLE,
         header + a + "1,-150\n" + a + "2,-inf\n",
         {WindowRead::FAULT},
         3,
         "the power is not finite"},
        {"field count",
         PsdFileKind::LONG_TABLE,
         header + a + "1,-150,7\n",
         {WindowRead::FAULT},
         2,
         "6 fields where the header has 5"},
        {"one frequency",
         PsdFileKind::LONG_TABLE,
         header + a + "1,-150\n" + b + "1,-150\n" + b + "2,-150\n",
         {WindowRead::SKIPPED, WindowRead::WINDOW, WindowRead::END},
         2,
         "the window of A from 2013-01-06T00:00:00Z has one frequency: a PSD needs two at least; "
         "skipped"},
        {"no header",
         PsdFileKind::LONG_TABLE,
         "# x\nA,2013-01-06,2013-01-06,1,-150\n",
         {WindowRead::FAULT},
         2,
         "no header"},
        {"header without times",
         PsdFileKind::LONG_TABLE,
         "target,frequency,power\n",
         {WindowRead::FAULT},
         1,
         "the header does not name every column"},
        {"XML repeated frequency",
         PsdFileKind::XML,
         xmlHead + psdA + "<value freq=\"1\" power=\"-150\"/>\n<value freq=\"2\" power=\"-1\"/>\n" +
             "<value freq=\"1.0\" power=\"-150\"/>\n</Psd>\n" + xmlTail,
         {WindowRead::FAULT},
         7,
         "repeats the frequency of line 5"},
        {"XML window back",
         PsdFileKind::XML,
         xmlHead + psdA + "<value freq=\"1\" power=\"-1\"/><value freq=\"2\" power=\"-1\"/>\n" +
             "</Psd>\n" + psdB +
             "<value freq=\"1\" power=\"-1\"/><value freq=\"2\" power=\"-1\"/>\n" + "</Psd>\n" +
             psdA + "<value freq=\"1\" power=\"-1\"/><value freq=\"2\" power=\"-1\"/>\n" +
             "</Psd>\n" + xmlTail,
         {WindowRead::WINDOW, WindowRead::WINDOW, WindowRead::FAULT},
         10,
         "comes back after another window: it was read from line 4"},
        {"XML bad number",
         PsdFileKind::XML,
         xmlHead + psdA + "<value freq=\"1\" power=\"-1\"/>\n<value freq=\"2\" power=\"\"/>\n",
         {WindowRead::FAULT},
         6,
         "the value's power is not a number"},
        {"XML negative freq",
         PsdFileKind::XML,
         xmlHead + psdA + "<value freq=\"-1\" power=\"-1\"/>\n",
         {WindowRead::FAULT},
         5,
         "a frequency must be positive and finite"},
        {"XML missing freq",
         PsdFileKind::XML,
         xmlHead + psdA + "<value power=\"-1\"/>\n",
         {WindowRead::FAULT},
         5,
         "the value's freq is missing"},
        {"XML bad time",
         PsdFileKind::XML,
         xmlHead + "<Psd target=\"A\" start=\"yesterday\" end=\"2013-01-06\">\n</Psd>\n" + xmlTail,
         {WindowRead::FAULT},
         4,
         "the Psd's start is not a UTC time"},
        {"XML one frequency",
         PsdFileKind::XML,
         xmlHead + psdA + "<value freq=\"1\" power=\"-150\"/>\n</Psd>\n" + psdB + "</Psd>\n" +
             xmlTail,
         {WindowRead::SKIPPED, WindowRead::SKIPPED, WindowRead::END},
         7,
         "the window of B from 2013-01-06T00:00:00Z has no frequencies"},
        {"XML malformed",
         PsdFileKind::XML,
         xmlHead + psdA + "<value freq=\"1\" power=\"-1\"/><value freq=\"2\" power=\"-1\"/>\n" +
             "</Psd>\n" + psdB + "<value freq=\"1\" power=\"-1\">\n</Psd>\n" + xmlTail,
         {WindowRead::FAULT},
         9,
         "not well-formed XML: Opening and ending tag mismatch"},
        // A document is read a block at a time: the windows before a fault come first where the
        // parser had not read as far as the fault when they were given, as in a long document;
        // in a short one, as above, it finds the fault first.
        {"XML malformed further on",
         PsdFileKind::XML,
         xmlHead + psdA + manyValues + "</Psd>\n" + psdB + manyValues + "</Psd>\n" + psdC +
             "<value freq=\"1\" power=\"-1\">\n</Psd>\n" + xmlTail,
         {WindowRead::WINDOW, WindowRead::WINDOW, WindowRead::FAULT},
         2010,
         "not well-formed XML: Opening and ending tag mismatch"},
        {"XML cut short",
         PsdFileKind::XML,
         xmlHead + psdA + "<value freq=\"1\" power=",
         {WindowRead::FAULT},
         5,
         "not well-formed XML"},
        {"XML another root",
         PsdFileKind::XML,
         "<Root>\n</Root>\n",
         {WindowRead::FAULT},
         1,
         "the document's element is Root, not PsdRoot"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The kind is given and not found from the content, so a broken header or a wrong root
        // element reaches the reader under test.
        const std::vector<Step> steps = readAll(write("faulty", c.text), c.kind);
        std::vector<WindowRead> reads;
        for (const Step& step : steps) {
            reads.push_back(step.read);
        }
        // The whole sequence is compared, so a window lost before a fault, or one given after it,
        // shows here.
        EXPECT_EQ(reads, c.reads);
        // Searches from the end for the answer that carries a message. In "one frequency" it
        // passes the END and the WINDOW and stops at the SKIPPED; a skipped window before that one
        // would not have its message checked.
        for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
            if (step->read == WindowRead::SKIPPED || step->read == WindowRead::FAULT) {
                EXPECT_EQ(step->fault.line, c.line);
                EXPECT_NE(step->fault.why.find(c.why), std::string::npos) << step->fault.why;
                break;
            }
        }
    }
}

// Lines far into a long document are named as near the start, beyond the 65 535 that libxml2
// keeps with each node: a window that comes back and a value's fault.
TEST_F(PsdFilesTest, FaultsFarIntoALongDocumentNameTheirLines) {
    // Windows half an hour apart, the last one's second value `lastValue`, and its time the
    // first window's where `again`.
    const auto document = [](int last, const std::string& lastValue, bool again) {
        // Three lines of head and then four for each window: the start tag, two values and the end
        // tag.
        std::string text = "<?xml version=\"1.0\"?>\n<PsdRoot>\n<Psds>\n";
        for (int k = 0; k <= last; ++k) {
            // The starts differ from window to window, so none comes back by accident; with
            // `again` the last window takes k = 0 and so repeats both times of the first.
            const UtcMicros start = parseUtcTime("2013-01-06").value() +
                                    (k == last && again ? 0 : k) * 1800 * MICROS_PER_SECOND;
            text += "  <Psd target=\"IU.ANMO.00.BHZ\" start=\"" + utcTimeText(start) + "\" end=\"" +
                    utcTimeText(start + 3600 * MICROS_PER_SECOND) + "\">\n" +
                    "    <value freq=\"0.1\" power=\"-150\"/>\n    " +
                    (k == last ? lastValue : "<value freq=\"0.2\" power=\"-151\"/>") +
                    "\n  </Psd>\n";
        }
        return text + "</Psds>\n</PsdRoot>\n";
    };
    // Window k starts on line 4 + 4 k.
    const struct {
        std::string text;
        // Window 20000 starts on 4 + 80000 = 80004. Window 19000 starts on 76004, so its second
        // value is on 76006. Window 18000 starts on 72004, so its values are on 72005 and 72006.
        long long line;
        const char* why;
    } cases[] = {
        {document(20000, "<value freq=\"0.2\" power=\"-151\"/>", true), 80004,
         "comes back after another window: it was read from line 4"},
        {document(19000, "<value freq=\"0.2\" power=\"x\"/>", false), 76006,
         "the value's power is not a number"},
        {document(18000, "<value freq=\"0.1\" power=\"-151\"/>", false), 72006,
         "repeats the frequency of line 72005"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The first case gives 20000 good windows before its fault, so the default limit of 100
        // answers would stop far too early.
        const std::vector<Step> steps = readAll(write("long.xml", c.text), PsdFileKind::XML, 30000);
        // Fatal, since back() on an empty vector is undefined.
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.back().read, WindowRead::FAULT);
        EXPECT_EQ(steps.back().fault.line, c.line);
        EXPECT_NE(steps.back().fault.why.find(c.why), std::string::npos) << steps.back().fault.why;
    }
}

// A document that names a file of this machine, by an external entity, an external DTD or a
// parameter entity, never has it read: its points and defaults do not come into the window.
TEST_F(PsdFilesTest, AnXmlDocumentReadsNoFileItNames) {
    // A second value for the window. Window A has one frequency of its own, and a window needs
    // two, so if this file were read the window would become complete and come back as a WINDOW.
    const std::string secret = write("secret.xml", "<value freq=\"2\" power=\"-140\"/>");
    // Would do two things if it were read: give a power of -140 to a value that has none, and
    // declare the entity `inner`, which leads to the other file.
    const std::string dtd = write("secret.dtd", "<!ATTLIST value power CDATA \"-140\">\n"
                                                "<!ENTITY inner SYSTEM \"file://" +
                                                    secret + "\">\n");
    // Left open after its first value, so that each document can add the reference or the
    // incomplete value that depends on an outside file.
    const std::string psd = "<PsdRoot><Psds><Psd target=\"A\" start=\"2013-01-06\" "
                            "end=\"2013-01-07\"><value freq=\"1\" power=\"-150\"/>";
    // In turn: an entity used among the values, an external DTD whose default would complete the
    // value at 3 Hz, and a parameter entity that would bring in the same DTD and with it `inner`.
    const std::string documents[] = {
        "<!DOCTYPE PsdRoot [<!ENTITY xxe SYSTEM \"file://" + secret + "\">]>\n" + psd +
            "&xxe;</Psd></Psds></PsdRoot>\n",
        "<!DOCTYPE PsdRoot SYSTEM \"" + dtd + "\">\n" + psd +
            "<value freq=\"3\"/></Psd></Psds></PsdRoot>\n",
        "<!DOCTYPE PsdRoot [<!ENTITY % ext SYSTEM \"file://" + dtd + "\"> %ext;]>\n" + psd +
            "&inner;<value freq=\"3\"/></Psd></Psds></PsdRoot>\n",
    };
    for (const std::string& document : documents) {
        SCOPED_TRACE(document);
        const std::string path = write("entities.xml", document);
        // A DOCTYPE before the root element must not keep the document from being known as XML.
        EXPECT_EQ(psdFileKind(path), PsdFileKind::XML);
        const std::vector<Step> steps = readAll(path, PsdFileKind::XML);
        ASSERT_FALSE(steps.empty());
        const Step& step = steps[0];
        // A WINDOW would mean that a second point had come from one of the files.
        EXPECT_NE(step.read, WindowRead::WINDOW);
        // Two outcomes are accepted: the window is skipped with its own frequency alone, or the
        // document is refused. In the second case the message must not show the -140 that stands
        // in the files.
        if (step.read == WindowRead::SKIPPED) {
            EXPECT_EQ(step.window.frequencies, std::vector<double>{1});
        } else {
            EXPECT_EQ(step.read, WindowRead::FAULT);
            EXPECT_EQ(step.fault.why.find("-140"), std::string::npos) << step.fault.why;
        }
    }
}

// Entities nested to a billion characters are refused, not expanded.
TEST_F(PsdFilesTest, AnXmlDocumentsEntitiesDoNotGrowWithoutBound) {
    // Each entity is ten of the one before, so after nine rounds lol9 stands for 1,000,000,000
    // copies of lol0, although the document itself stays short.
    std::string entities = "<!ENTITY lol0 \"lollollollollollollollollollol\">\n";
    for (int i = 1; i < 10; ++i) {
        entities += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) {
            entities += "&lol" + std::to_string(i - 1) + ";";
        }
        entities += "\">\n";
    }
    // The entity is used in the target of a Psd that is otherwise complete, with two good values.
    // If it were expanded or dropped, a window would come back, and the single FAULT expected
    // below would not.
    const std::string document = "<?xml version=\"1.0\"?>\n<!DOCTYPE PsdRoot [\n" + entities +
                                 "]>\n<PsdRoot><Psds><Psd target=\"&lol9;\" start=\"2013-01-06\" "
                                 "end=\"2013-01-07\"><value freq=\"1\" power=\"-1\"/>"
                                 "<value freq=\"2\" power=\"-1\"/></Psd></Psds></PsdRoot>\n";
    const std::vector<Step> steps = readAll(write("laughs.xml", document), PsdFileKind::XML);
    // The fault is the one answer: no window and no skipped window comes before it.
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].read, WindowRead::FAULT);
    // Checks the beginning alone, since the rest is the parser's own wording.
    EXPECT_EQ(steps[0].fault.why.rfind("not well-formed XML: ", 0), 0u) << steps[0].fault.why;
}

TEST_F(PsdFilesTest, APdfFileGivesItsBinsPerFrequency) {
    // The same histogram in two forms: rows without a header under comments that use ":" or "=",
    // and rows under a header that puts the hits first. The expectations below hold for both.
    const struct {
        const char* what;
        const char* text;
    } files[] = {
        {"comments", "# target: IU.ANMO.00.BHZ\n# start=2013-01-01T00:00:00\n"
                     "# end=2013-02-01T00:00:00\n"
                     "0.2, -150, 4\n0.1, -152, 7\n0.2, -162, 1\n0.1, -163, 0\n0.1, -151, 2\n"},
        {"header", "#Target: IU.ANMO.00.BHZ\n#start: 2013-01-01\n#  end : 2013-02-01T00:00:00Z\n"
                   "Hits,Frequency,Power\n4,0.2,-150\n7,0.1,-152\n1,0.2,-162\n0,0.1,-163\n"
                   "2,0.1,-151\n"},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.what);
        const std::string path = write("pdf.txt", file.text);
        EXPECT_EQ(psdFileKind(path), PsdFileKind::HISTOGRAM);
        PsdHistogram histogram;
        const std::optional<PsdFault> fault = readPsdHistogram(path, histogram);
        ASSERT_FALSE(fault) << fault->line << ": " << fault->why;
        EXPECT_EQ(histogram.target, "IU.ANMO.00.BHZ");
        // A date alone means its midnight, so it equals the form with T00:00:00, with or without a
        // "Z".
        EXPECT_EQ(histogram.start, at("2013-01-01"));
        EXPECT_EQ(histogram.end, at("2013-02-01"));
        // The rows start with 0.2 Hz, yet 0.1 comes first here: the frequencies are sorted and
        // each is listed once, however many rows name it.
        EXPECT_EQ(histogram.frequencies, (std::vector<double>{0.1, 0.2}));
        // Fatal, because the loop below indexes two lists of bins.
        ASSERT_EQ(histogram.bins.size(), 2u);
        // Copied into pairs, which the test framework can compare and print as whole lists.
        std::vector<std::pair<int, long long>> bins[2];
        for (std::size_t f = 0; f < 2; ++f) {
            for (const PsdHistogram::Bin& bin : histogram.bins[f]) {
                bins[f].emplace_back(bin.power, bin.hits);
            }
        }
        // Sorted by power within a frequency, although the rows give -152, -163 and -151. The bin
        // at -163 dB is kept with its 0 hits and not dropped.
        EXPECT_EQ(bins[0],
                  (std::vector<std::pair<int, long long>>{{-163, 0}, {-152, 7}, {-151, 2}}));
        EXPECT_EQ(bins[1], (std::vector<std::pair<int, long long>>{{-162, 1}, {-150, 4}}));
    }
    // Its faults, by line.
    const struct {
        const char* text;
        long long line;
        const char* why;
    } faults[] = {
        {"# target: X\n0.1, -150, 1\n0.2, -150, 1\n0.1, -150, 3\n", 4,
         "repeats the frequency and power of line 2"},
        {"# target: X\n0.1, -150.5, 1\n", 2, "the power is not a whole number of dB"},
        {"# target: X\n0.1, -150, -1\n", 2, "the hits are not a whole number"},
        {"# target: X\n0, -150, 1\n", 2, "the frequency is not a positive finite number"},
        {"# target: X\n0.1, -150\n", 2, "2 fields, not 3"},
        {"# target: X\n# start=2013-01-32\n0.1, -150, 1\n", 2, "the start is not a UTC time"},
        {"# target: X\n", 0, "holds no rows"},
    };
    for (const auto& c : faults) {
        SCOPED_TRACE(c.text);
        // A new histogram for each case, so nothing that was read before a fault carries over into
        // the next.
        PsdHistogram histogram;
        const std::optional<PsdFault> fault = readPsdHistogram(write("bad.txt", c.text), histogram);
        // Fatal, because the lines below look into the fault, which a reading without one does not
        // have.
        ASSERT_TRUE(fault);
        EXPECT_EQ(fault->line, c.line);
        EXPECT_NE(fault->why.find(c.why), std::string::npos) << fault->why;
    }
}

} // namespace
