#include "console/line_input.hpp"
#include "program/command_line.hpp"
#include "program/curve_listing.hpp"

#include "program_run.hpp"
#include "reference/published_nhnm.hpp"
#include "reference/published_nlnm.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace nlnm;

namespace {

constexpr double PI = 3.141592653589793;

struct Row {
    std::string model;
    std::string periodText;
    std::string frequencyText;
    double period;
    double frequency;
    double acceleration;
    double velocity;
    double displacement;
};

double number(const std::string& text) {
    double value = 0;
    const std::from_chars_result read =
        std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_EQ(read.ptr, text.data() + text.size()) << text;
    return value;
}

struct Listing {
    int status;
    std::vector<Row> rows;
    std::string errors;
};

Listing listingOf(std::vector<const char*> arguments) {
    const ProgramRun run = runWith(std::vector<std::string>(arguments.begin(), arguments.end()));
    const int status = run.status;
    Listing listing{status, {}, run.errors};
    std::istringstream lines(run.output);
    std::string line;
    if (status == 0) {
        EXPECT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line, "model,period_s,frequency_hz,acceleration_db,velocity_db,displacement_db");
    }
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream row(line);
        for (std::string field; std::getline(row, field, ',');) {
            fields.push_back(field);
        }
        EXPECT_EQ(fields.size(), 6u) << line;
        if (fields.size() == 6) {
            listing.rows.push_back({fields[0], fields[1], fields[2], number(fields[1]),
                                    number(fields[2]), number(fields[3]), number(fields[4]),
                                    number(fields[5])});
        }
    }
    return listing;
}

// Velocity and displacement dB from the acceleration's: the densities over omega^2 and omega^4.
void expectVelocityAndDisplacement(const Row& row) {
    const double omegaDb = 20 * std::log10(2 * PI / row.period);
    EXPECT_NEAR(row.velocity, row.acceleration - omegaDb, 1e-9) << row.periodText;
    EXPECT_NEAR(row.displacement, row.acceleration - 2 * omegaDb, 1e-9) << row.periodText;
    EXPECT_NEAR(row.period * row.frequency, 1, 1e-15) << row.periodText;
}

// Without points: both ends of every segment, in rising period, over each model's own periods;
// a jump between rows shows as two rows at one period.
TEST(CurveListingTest, SegmentEndsRedrawTheModelsExactly) {
    const Listing listing = listingOf({"--curve", "--model=both"});
    ASSERT_EQ(listing.status, 0) << listing.errors;
    ASSERT_EQ(listing.rows.size(), 2u * (PUBLISHED_ROWS + PUBLISHED_NHNM_ROWS));
    struct Model {
        const char* name;
        const PublishedRow* rows;
        int count;
        std::size_t first;
    };
    for (const Model& model : {Model{"NLNM", PUBLISHED_NLNM, PUBLISHED_ROWS, 0},
                               Model{"NHNM", PUBLISHED_NHNM, PUBLISHED_NHNM_ROWS,
                                     2 * static_cast<std::size_t>(PUBLISHED_ROWS)}}) {
        for (int k = 0; k < model.count; ++k) {
            const PublishedRow& row = model.rows[k];
            const double end =
                k + 1 < model.count ? model.rows[k + 1].period : PUBLISHED_LAST_PERIOD;
            const Row& start = listing.rows[model.first + 2 * static_cast<std::size_t>(k)];
            const Row& finish = listing.rows[model.first + 2 * static_cast<std::size_t>(k) + 1];
            EXPECT_EQ(start.model, model.name);
            EXPECT_EQ(start.period, row.period);
            EXPECT_EQ(finish.period, end);
            EXPECT_NEAR(start.acceleration, row.a + row.b * std::log10(row.period), 1e-9);
            EXPECT_NEAR(finish.acceleration, row.a + row.b * std::log10(end), 1e-9);
            expectVelocityAndDisplacement(start);
            expectVelocityAndDisplacement(finish);
        }
    }
    // The NLNM at 0.17 s: row 0's end just above -166.7, then row 1's start, exactly -166.7.
    EXPECT_EQ(listing.rows[1].period, 0.17);
    EXPECT_NEAR(listing.rows[1].acceleration, -166.70026808, 1e-8);
    EXPECT_EQ(listing.rows[2].acceleration, -166.7);
    // At 100 000 s the last row ends: -346.88 + 48.75 * 5 dB.
    EXPECT_NEAR(listing.rows[2 * PUBLISHED_ROWS - 1].acceleration, -103.13, 1e-9);
}

// With points, units as for band edges and kinds mixed: a row per model where it has a level,
// the period or frequency as typed and the other from it.
TEST(CurveListingTest, PointsAsTypedWhereEachModelHasALevel) {
    const Listing listing =
        listingOf({"--curve", "--model", "both", "0.17s", "15.6 s", "20", "10mHz", "1e5s"});
    ASSERT_EQ(listing.status, 0) << listing.errors;
    struct Expected {
        const char* model;
        const char* periodText;
        const char* frequencyText;
        double acceleration;
    };
    const Expected expected[] = {
        {"NLNM", "0.17", "5.88235294117647", -166.7},
        {"NLNM", "15.6", "0.06410256410256411", -37.65 - 104.33 * std::log10(15.6)},
        {"NLNM", "0.05", "20", -168},                // the old LNM above 10 Hz
        {"NLNM", "100", "0.01", -216.47 + 15.7 * 2}, // 101 s starts the next row
        {"NLNM", "1e+05", "1e-05", -346.88 + 48.75 * 5},
        {"NHNM", "0.17", "5.88235294117647", -108.73 - 17.23 * std::log10(0.17)},
        {"NHNM", "15.6", "0.06410256410256411", 73.54 - 162.98 * std::log10(15.6)},
        // none at 20 Hz: the NHNM has no level above 10 Hz
        {"NHNM", "100", "0.01", -151.52 + 10.01 * 2},
        {"NHNM", "1e+05", "1e-05", -206.66 + 31.63 * 5},
    };
    ASSERT_EQ(listing.rows.size(), std::size(expected));
    for (std::size_t k = 0; k < listing.rows.size(); ++k) {
        const Row& row = listing.rows[k];
        SCOPED_TRACE(row.model + " at " + row.periodText);
        EXPECT_EQ(row.model, expected[k].model);
        EXPECT_EQ(row.periodText, expected[k].periodText);
        EXPECT_EQ(row.frequencyText, expected[k].frequencyText);
        EXPECT_NEAR(row.acceleration, expected[k].acceleration, 1e-9);
        expectVelocityAndDisplacement(row);
    }
    EXPECT_EQ(listing.rows[0].acceleration, -166.7); // the row that starts at 0.17 s, exactly
}

// A curve's rows are its points, and none outside them.
TEST(CurveListingTest, ACurveHasLevelsOnlyOverItsPoints) {
    char path[] = "/tmp/nlnm-curve-XXXXXX";
    const int descriptor = mkstemp(path);
    ASSERT_GE(descriptor, 0);
    std::ofstream(path) << "frequency_hz,velocity_db\n0.1,-120\n1,-140\n";
    const Listing ends = listingOf({"--curve", "--psd", path, "--model=nhnm"});
    const Listing points =
        listingOf({"--curve", "--psd", path, "--model=nhnm", "0.05", "0.5", "2"});
    std::remove(path);
    ASSERT_EQ(ends.status, 0) << ends.errors;
    ASSERT_EQ(ends.rows.size(), 2u * PUBLISHED_NHNM_ROWS + 2);
    const Row& first = ends.rows[2 * PUBLISHED_NHNM_ROWS];
    EXPECT_EQ(first.period, 1);
    EXPECT_NEAR(first.velocity, -140, 1e-9);
    EXPECT_NEAR(ends.rows.back().velocity, -120, 1e-9);
    ASSERT_EQ(points.rows.size(), 3u + 1u); // the NHNM at all three, the curve at 0.5 Hz alone
    EXPECT_EQ(points.rows.back().frequencyText, "0.5");
    // Straight in dB over log period, as the acceleration is: 0.5 Hz lies log10(5) up from 0.1.
    EXPECT_NEAR(points.rows.back().velocity, -120 - 20 * std::log10(5.0), 1e-9);
}

// Points a few doubles apart keep their levels: the listing gives every point's level as the
// file has it, the steep stretch between the two near ones included.
TEST(CurveListingTest, NearPointsKeepTheirLevels) {
    char path[] = "/tmp/nlnm-curve-XXXXXX";
    const int descriptor = mkstemp(path);
    ASSERT_GE(descriptor, 0);
    std::ofstream(path) << "period_s,acceleration_db\n1,-150\n1e5,-170\n"
                           "100000.00000000012,-60\n1e6,-150\n";
    const Listing ends = listingOf({"--curve", "--psd", path});
    std::remove(path);
    ASSERT_EQ(ends.status, 0) << ends.errors;
    ASSERT_EQ(ends.rows.size(), 2u * PUBLISHED_ROWS + 6);
    const std::vector<std::pair<std::string, double>> expected = {{"1", -150},
                                                                  {"1e+05", -170},
                                                                  {"1e+05", -170},
                                                                  {"100000.00000000012", -60},
                                                                  {"100000.00000000012", -60},
                                                                  {"1e+06", -150}};
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const Row& row = ends.rows[2 * PUBLISHED_ROWS + k];
        EXPECT_EQ(row.periodText, expected[k].first) << k;
        EXPECT_EQ(row.acceleration, expected[k].second) << k;
    }
}

TEST(CurveListingTest, WrongCommandLines) {
    struct Case {
        std::vector<const char*> arguments;
        const char* message;
    };
    const Case cases[] = {
        {{"--curve", "--csv"}, "--curve writes its own table: not with --csv"},
        {{"--curve", "--per-octave=3", "1", "2"}, "not with --per-octave"},
        {{"--curve", "0"}, "a point of --curve is a positive finite frequency or period"},
        {{"--curve", "--", "-1s"}, "a point of --curve is a positive finite"},
        {{"--curve", "inf"}, "a point of --curve is a positive finite"},
        {{"--curve", "bands.txt"}, "\"bands.txt\" is neither an option nor a number"},
        {{"--curve", "1k"}, "\"1k\" is not a number with a unit"},
        {{"--plot"}, "--plot needs the file to write the picture to"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const Listing listing = listingOf(c.arguments);
        EXPECT_EQ(listing.status, 2);
        EXPECT_NE(listing.errors.find(c.message), std::string::npos) << listing.errors;
    }
}

} // namespace
