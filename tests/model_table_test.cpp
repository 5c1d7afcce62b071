#include "noise/band_integration.hpp"
#include "noise/model_registry.hpp"
#include "noise/model_table.hpp"

#include "reference/published_nhnm.hpp"
#include "reference/published_nlnm.hpp"

#include "reference/band_rms.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace nlnm;

namespace {

// Each model with its published copy.
struct PublishedModel {
    const char* key;
    const char* name;
    const PublishedRow* rows;
    int rowCount;
};
const PublishedModel PUBLISHED_MODELS[] = {
    {"nlnm", "NLNM", PUBLISHED_NLNM, PUBLISHED_ROWS},
    {"nhnm", "NHNM", PUBLISHED_NHNM, PUBLISHED_NHNM_ROWS},
};

double publishedLevel(const PublishedModel& published, int row, double period) {
    return published.rows[row].a + published.rows[row].b * std::log10(period);
}

class ModelTableTest : public ::testing::Test {
protected:
};

TEST_F(ModelTableTest, HoldsThePublishedRowsInRisingPeriod) {
    for (const PublishedModel& published : PUBLISHED_MODELS) {
        SCOPED_TRACE(published.name);
        const ModelTable& table = builtInModelNamed(published.key)->table;
        EXPECT_EQ(table.name, published.name);
        ASSERT_EQ(table.rowCount, published.rowCount);
        for (int row = 0; row < published.rowCount; ++row) {
            SCOPED_TRACE(row);
            EXPECT_EQ(table.period[row], published.rows[row].period);
            EXPECT_EQ(table.levelAtOneSecond[row], published.rows[row].a);
            EXPECT_EQ(table.slope[row], published.rows[row].b);
            if (row > 0) {
                EXPECT_LT(table.period[row - 1], table.period[row]);
            }
        }
    }
}

// A period equal to a row's start takes that row, one just below it the row before. Adjacent
// rows differ there by a few thousandths of a dB, so only exact comparisons see a wrong
// tie-break; the 0.02 dB bound on the jump catches a mistyped value in either copy.
TEST_F(ModelTableTest, BreakpointsTakeTheRowThatStartsThere) {
    for (const PublishedModel& published : PUBLISHED_MODELS) {
        const ModelTable& table = builtInModelNamed(published.key)->table;
        for (int row = 1; row < published.rowCount; ++row) {
            SCOPED_TRACE(std::string(published.name) + " row " + std::to_string(row));
            const double start = published.rows[row].period;
            const double justBelow = std::nextafter(start, 0.0);
            EXPECT_EQ(modelLevel(table, start), publishedLevel(published, row, start));
            EXPECT_EQ(modelLevel(table, justBelow), publishedLevel(published, row - 1, justBelow));
            EXPECT_NEAR(modelLevel(table, justBelow), modelLevel(table, start), 0.02);
        }
    }
}

// The range and the level beyond its short end are each table's own: the lookup and the band
// integrations read them from there. The registry is the entries themselves, so that a caller
// may hold the chosen models as pointers into it; Peterson's two come first, the NLNM first.
TEST_F(ModelTableTest, EachTableCarriesItsOwnRange) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* key;
        double shortPeriodLevel;
        const char* shortPeriodSource;
        double highestFrequency;
        ReportedShare reportedShare;
    };
    const Case cases[] = {
        // the old LNM above 10 Hz, without end
        {"nlnm", OLD_MODEL_LEVEL, "old LNM", inf, ReportedShare::BELOW},
        {"nhnm", -inf, "", 10.0, ReportedShare::ABOVE}, // nothing above 10 Hz
    };
    const std::vector<BuiltInModel>& models = builtInModels();
    ASSERT_GE(models.size(), std::size(cases));
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        const ModelTable& table = models[k].table;
        SCOPED_TRACE(std::string(table.name));
        EXPECT_EQ(models[k].key, c.key);
        EXPECT_EQ(builtInModelNamed(c.key), &models[k]);
        EXPECT_EQ(table.shortPeriodSource, c.shortPeriodSource);
        EXPECT_EQ(models[k].reportedShare, c.reportedShare);
        EXPECT_EQ(table.shortestPeriod, 0.1);
        EXPECT_EQ(table.longestPeriod, 100000.0);
        EXPECT_EQ(table.shortPeriodLevel, c.shortPeriodLevel);
        EXPECT_EQ(lowestFrequency(table), 1e-5);
        EXPECT_EQ(highestFrequency(table), c.highestFrequency);
    }
}

// Each test runs in a process of its own: here the very first use of a model, before the
// dialogue's start-up step, must answer as after it.
TEST(ModelRegistryTest, ReadyFromFirstUse) {
    const BandRms first = nlnmRms(1, 10);
    const double firstLevel = nlnmLevel(0.17);
    loadModelTable();
    const BandRms after = nlnmRms(1, 10);
    EXPECT_EQ(first.acceleration, after.acceleration);
    EXPECT_EQ(first.displacement, after.displacement);
    EXPECT_EQ(firstLevel, -166.7);
    EXPECT_NEAR(first.acceleration, 1.31e-8, 0.005e-8);
}

// The NLNM's own lookup is the lookup of its table, bit for bit.
TEST_F(ModelTableTest, TheNlnmLookupIsItsTables) {
    for (const double period : {0.05, 0.1, 0.3, 1.0, 15.6, 1000.0, 100000.0, 1e6}) {
        EXPECT_EQ(nlnmLevel(period), modelLevel(builtInModelNamed("nlnm")->table, period));
    }
}

TEST_F(ModelTableTest, LevelsAtTheEdgesAndOutsideTheModel) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double period;
        double level;
    };
    const Case cases[] = {
        {0.0999999, OLD_MODEL_LEVEL},          // shorter than the NLNM: the old LNM
        {1e-300, OLD_MODEL_LEVEL},             // any short period, up to absurd frequencies
        {0.0, OLD_MODEL_LEVEL},                // infinite frequency
        {0.1, -162.36 + 5.64 * -1},            // row 0 itself: -168, continuous with the LNM
        {0.17, -166.7},                        // flat row 1, not row 0
        {1.0, -166.4},                         // row 3 at 1 s is its A: log10, not ln
        {50.0, -187.5},                        // flat row 14
        {10000.0, -346.88 + 48.75 * 4},        // row 20 starts
        {100000.0, -346.88 + 48.75 * 5},       // still row 20: the closing period included
        {std::nextafter(100000.0, inf), -inf}, // beyond the model: no density at all
        {1e300, -inf},
        {inf, -inf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        EXPECT_DOUBLE_EQ(nlnmLevel(c.period), c.level);
    }
}

// The NHNM has no older level to fall back on: below 0.1 s, as above 100 000 s, it gives none.
TEST_F(ModelTableTest, NhnmLevelsAtTheEdgesAndOutsideTheModel) {
    const double inf = std::numeric_limits<double>::infinity();
    const ModelTable& nhnm = builtInModelNamed("nhnm")->table;
    struct Case {
        double period;
        double level;
    };
    const Case cases[] = {
        {std::nextafter(0.1, 0.0), -inf}, // just shorter than the NHNM: nothing
        {1e-300, -inf},
        {0.0, -inf},
        {0.1, -108.73 + -17.23 * -1},               // row 0 itself
        {0.22, -150.34 + -80.5 * std::log10(0.22)}, // row 1 starts, not row 0
        {1.0, -116.85},                             // row 3 at 1 s is its A
        {354.8, -206.66 + 31.63 * std::log10(354.8)},
        {100000.0, -206.66 + 31.63 * 5},       // still the last row: the closing period included
        {std::nextafter(100000.0, inf), -inf}, // beyond the model
        {inf, -inf},
        {std::numeric_limits<double>::quiet_NaN(), -inf},
    };
    EXPECT_FALSE(coversShortPeriods(nhnm));
    EXPECT_TRUE(coversShortPeriods(builtInModelNamed("nlnm")->table));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        EXPECT_DOUBLE_EQ(modelLevel(nhnm, c.period), c.level);
    }
}

} // namespace
