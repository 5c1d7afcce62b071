#include "dialogue/band_entry.hpp"
#include "dialogue/batch.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>

namespace {

const double INF = std::numeric_limits<double>::infinity();

// The table's reading of a line: what is a band, what is skipped, and what is refused outright,
// with text never read as 0.
TEST(TableLineTest, BandsSkipsAndRefusals) {
    struct Case {
        std::string line;
        TableLine kind;
        double f1;
        double f2;
    };
    const Case cases[] = {
        {"1 10", TableLine::BAND, 1, 10},
        {"1\t10", TableLine::BAND, 1, 10},
        {"  1   10  ", TableLine::BAND, 1, 10},
        {"1,10", TableLine::BAND, 1, 10},
        {"1;10", TableLine::BAND, 1, 10},
        {"1 , 10", TableLine::BAND, 1, 10},
        {"1\t;\t10", TableLine::BAND, 1, 10},
        {"1e-3 1 # microseism band", TableLine::BAND, 0.001, 1},
        {"1 10#", TableLine::BAND, 1, 10},
        {"-1 +5", TableLine::BAND, -1, 5},
        {".5,2.5E1", TableLine::BAND, 0.5, 25},
        {"-1e400 1", TableLine::BAND, -INF, 1}, // read, and left to the band's own tests
        {"10 1", TableLine::BAND, 10, 1},
        {"", TableLine::SKIPPED, 0, 0},
        {" \t ", TableLine::SKIPPED, 0, 0},
        {"# f1 f2", TableLine::SKIPPED, 0, 0},
        {"   #1 10", TableLine::SKIPPED, 0, 0},
        {"1", TableLine::NOT_TWO_NUMBERS, 0, 0},
        {"1 10 100", TableLine::NOT_TWO_NUMBERS, 0, 0}, // a third number
        {"1 10 x", TableLine::NOT_TWO_NUMBERS, 0, 0},
        {"1x10", TableLine::NOT_TWO_NUMBERS, 0, 0}, // the dialogue's any-character separator
        {"1-10", TableLine::NOT_TWO_NUMBERS, 0, 0},
        {"1/10", TableLine::NOT_TWO_NUMBERS, 0, 0},
        {"1,,10", TableLine::NOT_TWO_NUMBERS, 0, 0},
        {"1,;10", TableLine::NOT_TWO_NUMBERS, 0, 0},
        {"1,5 10", TableLine::NOT_TWO_NUMBERS, 0, 0}, // a decimal comma gives three numbers
        {"1,", TableLine::NOT_TWO_NUMBERS, 0, 0},
        {"abc", TableLine::NOT_TWO_NUMBERS, 0, 0}, // not 0 to 0
        {"x 10", TableLine::NOT_TWO_NUMBERS, 0, 0},
        {"1 e5", TableLine::NOT_TWO_NUMBERS, 0, 0},
        {"1 10\r", TableLine::NOT_TWO_NUMBERS, 0, 0}, // a lone "\r" is no blank
        {std::string("1 10\0", 5), TableLine::NOT_TWO_NUMBERS, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        FrequencyBand band{0, 0};
        EXPECT_EQ(readTableLine(c.line, band), c.kind);
        if (c.kind == TableLine::BAND) {
            EXPECT_EQ(band.f1, c.f1);
            EXPECT_EQ(band.f2, c.f2);
        }
    }
}

// A stream buffer that keeps what it is given and counts the flushes.
struct CountingBuffer : std::stringbuf {
    int flushes = 0;
    int sync() override {
        ++flushes;
        return std::stringbuf::sync();
    }
};

struct Table {
    int status;
    std::string rows; // after the header
    std::string errors;
    int flushes;
};

Table tableOf(const std::string& input, bool flushEachRow = false,
              ModelChoice models = ModelChoice::NLNM) {
    std::istringstream in(input);
    CountingBuffer buffer;
    std::ostream out(&buffer);
    std::ostringstream err;
    const int status = writeCsvTable(in, models, out, err, flushEachRow);
    const std::string written = buffer.str();
    EXPECT_EQ(written.substr(0, CSV_HEADER.size()), CSV_HEADER);
    return {status, written.substr(CSV_HEADER.size()), err.str(), buffer.flushes};
}

// A row's start and its note: the model, the edges and, for a band outside the model, its
// figures; the note column with the comma before it.
struct ExpectedRow {
    const char* start;
    const char* note;
};

void expectRows(const std::string& written, std::initializer_list<ExpectedRow> expected) {
    std::istringstream rows(written);
    std::string row;
    for (const ExpectedRow& wanted : expected) {
        ASSERT_TRUE(std::getline(rows, row)) << "no row starting " << wanted.start;
        EXPECT_EQ(row.rfind(wanted.start, 0), 0u) << row;
        EXPECT_EQ(row.substr(row.rfind(',')), wanted.note) << row;
    }
    EXPECT_FALSE(std::getline(rows, row)) << row;
}

// Every line is counted, skipped ones too, so that a message names the line an editor shows;
// a bad line gives no row and the table goes on.
TEST(CsvTableTest, RowsSkipsAndMessagesByLineNumber) {
    const Table table = tableOf("# f1 f2\r\n"
                                "1 10\r\n"
                                "\n"
                                "1e-6, 20   # both notes\n"
                                "10 1\n"
                                "1 1e400\n"
                                "1 x\n"
                                "200;201");
    EXPECT_EQ(table.status, 1);
    EXPECT_EQ(table.errors, "nlnm-rms: line 5: f2 must be higher than f1\n"
                            "nlnm-rms: line 6: f2 is too large\n"
                            "nlnm-rms: line 7: not two numbers\n");
    expectRows(table.rows, {{"NLNM,1,10,", ","},
                            {"NLNM,1e-06,20,", ",old LNM above 10 Hz; ignored below 1e-5 Hz"},
                            {"NLNM,200,201,", ",old LNM above 10 Hz"}});
}

TEST(CsvTableTest, NoteBelowAloneAndAnInfiniteF1) {
    const Table table = tableOf("-1e400 1\n");
    EXPECT_EQ(table.status, 0);
    EXPECT_EQ(table.rows.rfind("NLNM,-inf,1,", 0), 0u) << table.rows;
    EXPECT_EQ(table.rows.substr(table.rows.rfind(',')), ",ignored below 1e-5 Hz\n");
}

// With both models each band has two rows, the NLNM's first, each with its model's notes.
TEST(CsvTableTest, BothModelsGiveTwoRowsPerBand) {
    const Table table = tableOf("1 10\n1e-6 20\n10 1\n20 30\n", false, ModelChoice::BOTH);
    EXPECT_EQ(table.status, 1);
    EXPECT_EQ(table.errors, "nlnm-rms: line 3: f2 must be higher than f1\n");
    expectRows(table.rows, {{"NLNM,1,10,", ","},
                            {"NHNM,1,10,", ","},
                            {"NLNM,1e-06,20,", ",old LNM above 10 Hz; ignored below 1e-5 Hz"},
                            {"NHNM,1e-06,20,", ",ignored above 10 Hz; ignored below 1e-5 Hz"},
                            {"NLNM,20,30,", ",old LNM above 10 Hz"},
                            {"NHNM,20,30,0,0,0,", ",ignored above 10 Hz"}});
}

// Rows go out through one buffer; only for a person at a terminal is each row flushed.
TEST(CsvTableTest, FlushedRowByRowOnlyWhenAsked) {
    const std::string bands = "1 10\n2 20\n3 30\n";
    EXPECT_EQ(tableOf(bands, false).flushes, 0);
    EXPECT_EQ(tableOf(bands, true).flushes, 3);
}

} // namespace
