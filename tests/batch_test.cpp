#include "bands/band_entry.hpp"
#include "program/csv_table.hpp"
#include "program_run.hpp"
#include "tables/bands_file.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <chrono>
#include <mutex>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <unistd.h>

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

// A long file is answered many bands at a time, on several threads: its table, messages in
// their places, is byte for byte each line's table alone, one after the other. Faults fall
// inside and at the ends of the batches, two in a row among them.
TEST(CsvTableTest, ALongFileIsTheTablesOfItsLinesInTurn) {
    std::vector<std::string> lines;
    for (int k = 0; k < 20000; ++k) {
        const double f1 = std::pow(10.0, -4 + 7.0 * ((k * 7919) % 10007) / 10007);
        std::ostringstream line;
        line.precision(17);
        if (k % 1777 == 0 || k == 8191 || k == 8192 || k == 19999) {
            line << 2 * f1 << ' ' << f1; // refused: f2 below f1
        } else {
            line << f1 << ' ' << f1 * (k % 3 == 0 ? 1.26 : 10.0);
        }
        lines.push_back(line.str() + "\n");
    }
    std::string whole;
    std::string expected;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        whole += lines[k];
        // One line alone, its message naming line 1: renamed to the line's place in the file.
        std::ostringstream alone;
        LineInput in = textInput(lines[k], true);
        csvTableOf(in, "both", alone, alone);
        std::string text = alone.str().substr(CSV_HEADER.size());
        const std::string lineOne = "line 1:";
        if (const std::size_t at = text.find(lineOne); at != std::string::npos) {
            text.replace(at, lineOne.size(), "line " + std::to_string(k + 1) + ":");
        }
        expected += text;
    }
    std::ostringstream merged; // rows and messages in one stream, to see their order
    LineInput in = textInput(whole, true);
    EXPECT_EQ(csvTableOf(in, "both", merged, merged), 1);
    const std::string table = merged.str().substr(CSV_HEADER.size());
    ASSERT_EQ(table.size(), expected.size());
    EXPECT_TRUE(table == expected); // the first difference in a million bytes helps no one
}

// What is written to it, readable by another thread.
struct SharedBuffer : std::streambuf {
    std::mutex lock;
    std::string text;
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) {
            const std::lock_guard<std::mutex> hold(lock);
            text += traits_type::to_char_type(c);
        }
        return c;
    }
    std::streamsize xsputn(const char* bytes, std::streamsize count) override {
        const std::lock_guard<std::mutex> hold(lock);
        text.append(bytes, static_cast<std::size_t>(count));
        return count;
    }
    bool holds(const std::string& wanted) {
        const std::lock_guard<std::mutex> hold(lock);
        return text.find(wanted) != std::string::npos;
    }
};

// Bands piped one at a time, by a program that waits for each answer before it sends the next
// band, get each answer before the table waits for more.
TEST(CsvTableTest, EachPipedBandIsAnsweredBeforeTheTableWaits) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    SharedBuffer buffer;
    std::ostream output(&buffer);
    std::atomic<bool> firstAnswered{false};
    std::thread sender([&] {
        const std::string first = "1 10\n";
        EXPECT_EQ(write(pipeEnds[1], first.data(), first.size()), 5);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!buffer.holds("NLNM,1,10,") && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        firstAnswered = buffer.holds("NLNM,1,10,");
        const std::string second = "2 20\n";
        EXPECT_EQ(write(pipeEnds[1], second.data(), second.size()), 5);
        close(pipeEnds[1]);
    });
    LineInput in = descriptorInput(pipeEnds[0], &output, true);
    std::ostringstream errors;
    EXPECT_EQ(csvTableOf(in, "nlnm", output, errors), 0);
    sender.join();
    close(pipeEnds[0]);
    EXPECT_TRUE(firstAnswered);
    EXPECT_TRUE(buffer.holds("NLNM,2,20,"));
    EXPECT_EQ(errors.str(), "");
}

} // namespace
