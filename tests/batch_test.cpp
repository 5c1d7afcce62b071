#include "bands/band_entry.hpp"
#include "program/csv_table.hpp"
#include "program_run.hpp"
#include "tables/bands_file.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>

using namespace nlnm;

namespace {

const double INF = std::numeric_limits<double>::infinity();

// A bands file's reading of a line without a header: what is a band, what is skipped, and what
// is refused outright, with text never read as 0. Each line is read as a file of its own.
TEST(BandsLineTest, BandsSkipsAndRefusals) {
    struct Case {
        std::string line;
        const char* fault; // nullptr: a band, or nothing at all for a skipped line
        double f1;
        double f2;
    };
    const char* const NOT_TWO = "not two numbers";
    const Case cases[] = {
        {"1 10", nullptr, 1, 10},
        {"1\t10", nullptr, 1, 10},
        {"  1   10  ", nullptr, 1, 10},
        {"1\t\t10", nullptr, 1, 10},
        {"1,10", nullptr, 1, 10},
        {"1;10", nullptr, 1, 10},
        {"1 , 10", nullptr, 1, 10},
        {"1\t;\t10", nullptr, 1, 10},
        {"1e-3 1 # microseism band", nullptr, 0.001, 1},
        {"1 10#", nullptr, 1, 10},
        {"-1 +5", nullptr, -1, 5},
        {".5,2.5E1", nullptr, 0.5, 25},
        {"-1e400 1", nullptr, -INF, 1},
        {"-inf 1", nullptr, -INF, 1}, // as the table writes an f1 beyond the double range
        {"10 mHz 1 Hz", nullptr, 1e-2, 1},
        {"10mHz;1kHz", nullptr, 1e-2, 1e3},
        {"1 10\r", nullptr, 1, 10}, // a lone "\r" ends a line, as old spreadsheets write
        {"", nullptr, 0, 0},
        {" \t ", nullptr, 0, 0},
        {"# f1 f2", nullptr, 0, 0},
        {"   #1 10", nullptr, 0, 0},
        {"10 1", "f2 must be higher than f1", 0, 0},
        {"1 1e400", "f2 is too large", 0, 0},
        {"30s 1", "f1 is a period and f2 a frequency", 0, 0},
        {"1 30 s", "f1 is a frequency and f2 a period", 0, 0},
        {"30s 30s", "the periods must differ", 0, 0},
        {"0s 30s", "a period must be positive and finite", 0, 0},
        {"1", "one number, not two", 0, 0},
        {"1 10 100", "three numbers, not two", 0, 0},
        {"1 10 x", NOT_TWO, 0, 0},
        {"1x10", NOT_TWO, 0, 0}, // the dialogue's any-character separator
        {"1-10", NOT_TWO, 0, 0},
        {"1/10", NOT_TWO, 0, 0},
        {"1,,10", NOT_TWO, 0, 0},
        {"1,;10", NOT_TWO, 0, 0},
        {"1,5 10", NOT_TWO, 0, 0}, // a decimal comma parts the fields
        {"1,", NOT_TWO, 0, 0},
        {"abc 1", NOT_TWO, 0, 0}, // not 0 to 1
        {"x 10", NOT_TWO, 0, 0},
        {"1 e5", NOT_TWO, 0, 0},
        {"1k 10", NOT_TWO, 0, 0},    // no such unit
        {"1 10MHz", NOT_TWO, 0, 0},  // mHz is not MHz
        {"mHz 1 10", NOT_TWO, 0, 0}, // a unit before any number
        {std::string("1 10\0", 5), NOT_TWO, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        LineInput input = textInput(c.line, true);
        BandsFile file = bandsFile(input);
        FrequencyBand band{0, 0};
        std::string why;
        const BandLine read = readBandLine(file, band, why);
        if (c.fault != nullptr) {
            EXPECT_EQ(read, BandLine::FAULT);
            EXPECT_EQ(why, c.fault);
        } else if (c.f1 == 0 && c.f2 == 0) {
            EXPECT_EQ(read, BandLine::END);
        } else {
            ASSERT_EQ(read, BandLine::BAND) << why;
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

Table tableOf(const std::string& input, const std::string& models = "nlnm") {
    LineInput in = textInput(input, true);
    CountingBuffer buffer;
    std::ostream out(&buffer);
    std::ostringstream err;
    const int status = csvTableOf(in, models, out, err);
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

// The note of a row without quotes.
std::string noteField(const std::string& row) {
    std::istringstream fields(row);
    std::string field;
    for (int i = 0; i <= csvColumn("note") && std::getline(fields, field, ','); ++i) {
    }
    return field;
}

void expectRows(const std::string& written, std::initializer_list<ExpectedRow> expected) {
    std::istringstream rows(written);
    std::string row;
    for (const ExpectedRow& wanted : expected) {
        ASSERT_TRUE(std::getline(rows, row)) << "no row starting " << wanted.start;
        EXPECT_EQ(row.rfind(wanted.start, 0), 0u) << row;
        EXPECT_EQ("," + noteField(row), wanted.note) << row;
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
    EXPECT_EQ(noteField(table.rows), "ignored below 1e-5 Hz");
}

// With both models each band has two rows, the NLNM's first, each with its model's notes.
TEST(CsvTableTest, BothModelsGiveTwoRowsPerBand) {
    const Table table = tableOf("1 10\n1e-6 20\n10 1\n20 30\n", "both");
    EXPECT_EQ(table.status, 1);
    EXPECT_EQ(table.errors, "nlnm-rms: line 3: f2 must be higher than f1\n");
    expectRows(table.rows, {{"NLNM,1,10,", ","},
                            {"NHNM,1,10,", ","},
                            {"NLNM,1e-06,20,", ",old LNM above 10 Hz; ignored below 1e-5 Hz"},
                            {"NHNM,1e-06,20,", ",ignored above 10 Hz; ignored below 1e-5 Hz"},
                            {"NLNM,20,30,", ",old LNM above 10 Hz"},
                            {"NHNM,20,30,,,,", ",no level over the band"}});
}

} // namespace
