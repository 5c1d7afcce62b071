#include "console/line_input.hpp"
#include "program/csv_table.hpp"
#include "program_run.hpp"
#include "tables/bands_file.hpp"
#include "tables/text_table.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

using namespace nlnm;

namespace {

std::vector<std::string> linesOf(const std::string& text, bool fileConventions) {
    LineInput input = textInput(text, fileConventions);
    std::vector<std::string> lines;
    std::string line;
    while (readLine(input, line) == LineRead::LINE) {
        lines.push_back(line);
    }
    return lines;
}

// The same lines by readLineView, which gives a line where it lies in the input's buffer.
std::vector<std::string> viewLinesOf(const std::string& text, bool fileConventions) {
    LineInput input = textInput(text, fileConventions);
    std::vector<std::string> lines;
    std::string spill;
    std::string_view line;
    while (readLineView(input, spill, line) == LineRead::LINE) {
        lines.emplace_back(line);
    }
    return lines;
}

using Lines = std::vector<std::string>;

// Line ends as editors and spreadsheets write them, and a byte-order mark, for text files; the
// dialogue's answers keep every byte but the "\n" or "\r\n" that ends them.
TEST(LineInputTest, LineEndsAndByteOrderMark) {
    struct Case {
        std::string text;
        Lines fileLines;
        Lines answerLines;
    };
    const std::string bom = "\xEF\xBB\xBF";
    const Case cases[] = {
        {"a\nb\n", {"a", "b"}, {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}, {"a", "b"}},
        {"a\rb\r", {"a", "b"}, {"a\rb\r"}},
        {"a\r\rb", {"a", "", "b"}, {"a\r\rb"}},
        {"a\n\r\nb", {"a", "", "b"}, {"a", "", "b"}},
        {"a", {"a"}, {"a"}},
        {"", {}, {}},
        {"\n", {""}, {""}},
        {bom + "1 10\n", {"1 10"}, {bom + "1 10"}},
        {bom, {}, {bom}},
        {"\xEF\xBB", {"\xEF\xBB"}, {"\xEF\xBB"}},     // half a mark is text
        {"x" + bom + "\n", {"x" + bom}, {"x" + bom}}, // only at the very start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(linesOf(c.text, true), c.fileLines);
        EXPECT_EQ(linesOf(c.text, false), c.answerLines);
        EXPECT_EQ(viewLinesOf(c.text, true), c.fileLines);
        EXPECT_EQ(viewLinesOf(c.text, false), c.answerLines);
    }
}

// Across the ends of the input's buffer, with every kind of line end, and lone "\r" ends that
// first come long after the start: the lines given where they lie are the lines read whole.
TEST(LineInputTest, LinesGivenWhereTheyLieAreTheLinesReadWhole) {
    std::string text;
    const char* const ends[] = {"\n", "\r\n", "\r"};
    for (int i = 0; text.size() < 5 * LINE_INPUT_BUFFER_SIZE; ++i) {
        text += std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'x');
        // Only "\n" for the first two buffers, then any.
        text += text.size() < 2 * LINE_INPUT_BUFFER_SIZE ? "\n" : ends[i % 3];
    }
    for (const bool fileConventions : {true, false}) {
        const Lines whole = linesOf(text, fileConventions);
        EXPECT_GT(whole.size(), 1000u);
        EXPECT_EQ(viewLinesOf(text, fileConventions), whole);
    }
}

// A line is at most MAX_LINE_LENGTH long, its line end not counted. A longer one is said as it
// passes the limit, and a reader that goes on gets the line after it, whole.
TEST(LineInputTest, LinesUpToTheLimit) {
    const std::string longest(MAX_LINE_LENGTH, '7');
    struct Case {
        std::string text;
        std::vector<LineRead> reads; // after them, END
        std::string lastLine;        // the line of the last LINE read
    };
    const Case cases[] = {
        {longest + "\n1 10\n", {LineRead::LINE, LineRead::LINE}, "1 10"},
        {longest + "\r\n", {LineRead::LINE}, longest},
        {longest + "7\n1 10\n", {LineRead::TOO_LONG, LineRead::LINE}, "1 10"},
        {longest + "7\r\n1 10", {LineRead::TOO_LONG, LineRead::LINE}, "1 10"},
        {longest + longest + "\n\n", {LineRead::TOO_LONG, LineRead::LINE}, ""},
        {longest + "7", {LineRead::TOO_LONG}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        for (const bool fileConventions : {true, false}) {
            LineInput input = textInput(c.text, fileConventions);
            std::string line;
            std::string lastLine;
            for (const LineRead expected : c.reads) {
                EXPECT_EQ(readLine(input, line), expected);
                if (expected == LineRead::LINE) {
                    lastLine = line;
                }
            }
            EXPECT_EQ(readLine(input, line), LineRead::END);
            EXPECT_EQ(lastLine, c.lastLine);
        }
    }
}

// An endless line (/dev/zero) is said as soon as it passes the limit, with no more memory.
TEST(LineInputTest, AnEndlessLineIsSaidAtOnce) {
    const int zeros = open("/dev/zero", O_RDONLY);
    ASSERT_GE(zeros, 0);
    LineInput input = descriptorInput(zeros, nullptr, true);
    std::string line;
    EXPECT_EQ(readLine(input, line), LineRead::TOO_LONG);
    EXPECT_LE(line.capacity(), 2 * MAX_LINE_LENGTH);
    close(zeros);
}

// Lines that cross the buffer's edge, and a "\r\n" cut between two reads, come out whole.
TEST(LineInputTest, LinesAcrossTheBuffer) {
    const std::string first(LINE_INPUT_BUFFER_SIZE - 1, 'a');
    EXPECT_EQ(linesOf(first + "\r\nb\n", true), (Lines{first, "b"}));
    EXPECT_EQ(linesOf(first + "\r\nb\n", false), (Lines{first, "b"}));
    const std::string longLine(3 * LINE_INPUT_BUFFER_SIZE + 17, 'c');
    EXPECT_EQ(linesOf("x\n" + longLine + "\ny", true), (Lines{"x", longLine, "y"}));
}

struct TableRun {
    int status;
    std::string rows;
    std::string errors;
};

TableRun tableOf(const std::string& input, const std::string& models = "nlnm") {
    LineInput in = textInput(input, true);
    std::ostringstream out;
    std::ostringstream err;
    const int status = csvTableOf(in, models, out, err);
    const std::string table = out.str();
    EXPECT_EQ(table.substr(0, CSV_HEADER.size()), CSV_HEADER);
    return {status, table.substr(CSV_HEADER.size()), err.str()};
}

// The rows of the table of `bands` given as plain lines: the oracle for the same bands written
// in other forms.
std::string rowsOf(const std::string& bands) {
    const TableRun plain = tableOf(bands);
    EXPECT_EQ(plain.errors, "");
    return plain.rows;
}

// Headers as numpy, pandas and spreadsheets write them, with each separator: the same bands as
// the plain lines.
TEST(BandsFileTest, HeadersAndSeparatorsGiveTheSameBands) {
    const std::string expected = rowsOf("1 10\n0.1 1\n");
    const std::string bom = "\xEF\xBB\xBF";
    const char* const files[] = {
        "f1_hz,f2_hz\n1,10\n0.1,1\n",
        "F1_Hz;F2_Hz\r\n1;10\r\n0.1;1\r\n", // any case, CRLF
        "f1_hz\tf2_hz\r1\t10\r0.1\t1\r",    // tabs, lone CRs
        "f1_hz f2_hz\n1   10\n0.1 1\n",     // blanks
        "# f1_hz,f2_hz\n1,10\n0.1,1\n",     // numpy.savetxt's header
        "# bands of the survey\n\n#f1_hz f2_hz\n1 10\n0.1 1\n",
        ",f1_hz,f2_hz\n0,1,10\n1,0.1,1\n", // pandas' unnamed index column
        "note,f2_hz,f1_hz\n\"quiet, at night\",10,1\n\"a \"\"b\"\"; c\",1,0.1\n",
        "\"f1_hz\" , \"f2_hz\"\n 1 , 10 \n0.1,1\n",
        "f1_hz;f2_hz;note\n1;10;\"x;y\"\n0.1;1;\n",
        "f1_s,f2_s\n1,0.1\n10,1\n",              // periods, named as periods
        "f1_hz,f2_hz\n10 mHz,10 Hz\n100mHz,1\n", // units inside a field
    };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        const TableRun run = tableOf(file);
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(run.status, 0);
        if (std::string(file).find("mHz") != std::string::npos) {
            EXPECT_EQ(run.rows, rowsOf("10mHz 10\n0.1 1\n"));
        } else {
            EXPECT_EQ(run.rows, expected);
        }
    }
    EXPECT_EQ(tableOf(bom + "f1_hz,f2_hz\n1,10\n0.1,1\n").rows, expected);
}

// What the table writes reads back as its bands, one per row: twice each with both models, and
// an f1 beyond the double range as -inf.
TEST(BandsFileTest, TheTableReadsBackAsItsBands) {
    const std::string bands = "1 10\n-1e400 1\n30s 300s\n1e-6 20\n";
    const TableRun first = tableOf(bands);
    ASSERT_EQ(first.errors, "");
    ASSERT_NE(first.rows.find("NLNM,-inf,1,"), std::string::npos) << first.rows;
    const TableRun again = tableOf(std::string(CSV_HEADER) + first.rows);
    EXPECT_EQ(again.errors, "");
    EXPECT_EQ(again.rows, first.rows);
    const TableRun both = tableOf(bands, "both");
    const TableRun bothAgain = tableOf(std::string(CSV_HEADER) + both.rows, "both");
    EXPECT_EQ(bothAgain.errors, "");
    // Each band twice, once from its NLNM row and once from its NHNM row.
    std::string twice;
    std::istringstream rows(both.rows);
    for (std::string nlnm, nhnm; std::getline(rows, nlnm) && std::getline(rows, nhnm);) {
        twice += nlnm + "\n" + nhnm + "\n" + nlnm + "\n" + nhnm + "\n";
    }
    EXPECT_EQ(bothAgain.rows, twice);
}

// Lines that give no band under a header, and a first line of names that is no header of
// bands: each said by its line, and the reading goes on.
TEST(BandsFileTest, FaultsByLineUnderAndWithoutAHeader) {
    struct Case {
        std::string file;
        std::string errors;
        std::string rowsOf; // the same rows as these plain bands
    };
    const Case cases[] = {
        {"f1_hz,f2_hz\n1,10,5\n1\n2,20\n",
         "nlnm-rms: line 2: 3 fields where the header has 2\n"
         "nlnm-rms: line 3: 1 field where the header has 2\n",
         "2 20\n"},
        {"f1_hz,f2_hz\nx,10\n1,y\n2,20\n",
         "nlnm-rms: line 2: f1_hz is not a number\nnlnm-rms: line 3: f2_hz is not a number\n",
         "2 20\n"},
        {"f1_hz,f2_hz,note\n1,10,\"open\n2,20,\"a\" b\n3,30,\"\"\n",
         "nlnm-rms: line 2: a quote is not closed where the field ends\n"
         "nlnm-rms: line 3: a quote is not closed where the field ends\n",
         "3 30\n"},
        {"f1_s,f2_s\n30,300 Hz\n30,30\n", // a unit in a field says its kind
         "nlnm-rms: line 2: f1 is a period and f2 a frequency\n"
         "nlnm-rms: line 3: the periods must differ\n",
         ""},
        {"f1,f2\n1 10\n", // names, but not those of bands
         "nlnm-rms: line 1: a header names the columns f1_hz and f2_hz, or f1_s and f2_s\n",
         "1 10\n"},
        {"f1_hz,f2_hz,F1_Hz\n1,10,2\n", // which f1 is meant is not known
         "nlnm-rms: line 1: two f1_hz columns, f1_hz and F1_Hz: one only\n"
         "nlnm-rms: line 2: three numbers, not two\n",
         ""},
        {"f1_s;f2_s;f2_s\n", "nlnm-rms: line 1: two f2_s columns, f2_s and f2_s: one only\n", ""},
        {"# f1_hz f1_hz f2_hz\n1 10\n", "", "1 10\n"},    // a comment still
        {"# note\n# model\n1 10\n", "", "1 10\n"},        // comments that happen to be column names
        {"\n\nfrequency from, to\n# f1_hz f2_hz\n1 10\n", // too late to be a header
         "nlnm-rms: line 3: a header names the columns f1_hz and f2_hz, or f1_s and f2_s\n",
         "1 10\n"},
        {"1 10\nf1_hz f2_hz\n", "nlnm-rms: line 2: not two numbers\n", "1 10\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const TableRun run = tableOf(c.file);
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_EQ(run.status, c.errors.empty() ? 0 : 1);
        EXPECT_EQ(run.rows, c.rowsOf.empty() ? "" : rowsOf(c.rowsOf));
    }
}

// Lines of plain numbers, which are read straight from the input, give the bands and faults of
// the same numbers read field by field (without a header a comment after them, under one a
// quoted field, sends a line that way).
TEST(BandsFileTest, PlainRowsReadAsTheirFields) {
    struct Case {
        std::string plain;
        std::string byFields;
        std::string errors;
    };
    const Case cases[] = {
        {"1 10\n0.1 1\n-0 1\n1e-30 2\n", "1 10\n0.1 1 #\n-0 1 #\n1e-30 2 #\n", ""},
        {"1 10\n  1.\t 10.5 \r\n2.5e-3  4E2\n", "1 10\n1. 10.5 #\n2.5e-3 4E2 #\n", ""},
        {"1 10\n2 1\n-5 -5\n", "1 10\n2 1 #\n-5 -5 #\n",
         "nlnm-rms: line 2: f2 must be higher than f1\n"
         "nlnm-rms: line 3: f2 must be higher than f1\n"},
        {"1 10\n1 10 100\n", "1 10\n1 10 100 #\n", "nlnm-rms: line 2: three numbers, not two\n"},
        {"f1_s f2_s\n10 1\n300 30\n", "f1_s f2_s\n\"10\" 1\n\"300\" 30\n", ""},
        {"f1_s,f2_s\n10,10\n30,300\n", "f1_s,f2_s\n\"10\",10\n\"30\",300\n",
         "nlnm-rms: line 2: the periods must differ\n"},
        {"x;f2_hz;f1_hz\n7;10;1\n8;1;0.1\n", "x;f2_hz;f1_hz\n\"7\";10;1\n\"8\";1;0.1\n", ""},
        {"f1_hz,f2_hz\n1,10,2\n1,10\n", "f1_hz,f2_hz\n\"1\",10,2\n\"1\",10\n",
         "nlnm-rms: line 2: 3 fields where the header has 2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        const TableRun plain = tableOf(c.plain);
        const TableRun byFields = tableOf(c.byFields);
        EXPECT_EQ(plain.errors, c.errors);
        EXPECT_EQ(byFields.errors, c.errors);
        EXPECT_EQ(plain.status, byFields.status);
        EXPECT_FALSE(plain.rows.empty());
        EXPECT_EQ(plain.rows, byFields.rows);
    }
}

} // namespace
