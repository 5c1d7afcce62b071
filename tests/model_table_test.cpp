#include "noise/model_table.hpp"

#include "published_nlnm.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

double publishedLevel(int row, double period) {
    return PUBLISHED_NLNM[row].a + PUBLISHED_NLNM[row].b * std::log10(period);
}

class ModelTableTest : public ::testing::Test {
protected:
    void SetUp() override { loadModelTable(); }
};

TEST_F(ModelTableTest, HoldsThePublishedRowsInRisingPeriod) {
    static_assert(PUBLISHED_ROWS == NLNM_ROW_COUNT);
    const ModelTable& table = modelTable(NoiseModel::NLNM);
    for (int row = 0; row < NLNM_ROW_COUNT; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(table.period[row], PUBLISHED_NLNM[row].period);
        EXPECT_EQ(table.levelAtOneSecond[row], PUBLISHED_NLNM[row].a);
        EXPECT_EQ(table.slope[row], PUBLISHED_NLNM[row].b);
        if (row > 0) {
            EXPECT_LT(table.period[row - 1], table.period[row]);
        }
    }
}

// A period equal to a row's start takes that row, one just below it the row before. Adjacent
// rows differ there by a few thousandths of a dB, so only exact comparisons see a wrong
// tie-break; the 0.02 dB bound on the jump catches a mistyped value in either copy.
TEST_F(ModelTableTest, BreakpointsTakeTheRowThatStartsThere) {
    for (int row = 1; row < NLNM_ROW_COUNT; ++row) {
        SCOPED_TRACE(row);
        const double start = PUBLISHED_NLNM[row].period;
        const double justBelow = std::nextafter(start, 0.0);
        EXPECT_EQ(modelLevel(start), publishedLevel(row, start));
        EXPECT_EQ(modelLevel(justBelow), publishedLevel(row - 1, justBelow));
        EXPECT_NEAR(modelLevel(justBelow), modelLevel(start), 0.02);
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
        EXPECT_DOUBLE_EQ(modelLevel(c.period), c.level);
    }
}

} // namespace
