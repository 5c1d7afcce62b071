#include "console/number_reader.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

using namespace nlnm;

namespace {

const double INF = std::numeric_limits<double>::infinity();

TEST(NumberPrefixTest, ValueAndLengthAgree) {
    struct Case {
        std::string text;
        double value;
        std::size_t length;
    };
    const Case cases[] = {
        {"1,10", 1, 1},
        {"10", 10, 2},
        {"15.6 20", 15.6, 4},
        {"1.10", 1.1, 4},  // one number, not 1 and 10
        {"5.", 5, 2},      // a point with no digits after it still belongs
        {"  .5x", 0.5, 4}, // blanks skipped and counted
        {"\t 7", 7, 3},
        {"-5", -5, 2},
        {"+5", 5, 2},
        {"-.5", -0.5, 3},
        {"1-10", 1, 1}, // a minus after the digits ends the number
        {"1e-3 1", 0.001, 4},
        {"1E10", 1e10, 4},
        {"1e+5", 1e5, 4},
        {"5.e3", 5000, 4},
        {"1e", 1, 1}, // an e without digits is not part of the number
        {"1e 10", 1, 1},
        {"1e+", 1, 1},
        {"1e-x", 1, 1},
        {"0x10", 0, 1},    // no hex
        {"1e999", INF, 5}, // beyond the double range
        {"1E999", INF, 5},
        {"-1e999", -INF, 6},
        {"1e-999", 0, 6},          // below it
        {"4.9e-324", 4.9e-324, 8}, // the smallest subnormal still reads
        {"1" + std::string(400, '0'), INF, 401},
        {"0." + std::string(400, '0') + "1", 0, 403},
        // Huge digit strings whose exponent brings them back into range.
        {"1" + std::string(1000, '0') + "e-990", 1e10, 1006},
        {"0." + std::string(1000, '0') + "1e1000", 0.1, 1008},
        {"1" + std::string(500, '0') + "e-100", INF, 506},
        {"0." + std::string(500, '0') + "1e100", 0, 507},
        {"1e99999999999999999999999", INF, 25},
        {"0.1e-99999999999999999999999", 0, 28},
        {"abc", 0, 0}, // no number: nothing read, not even the blanks
        {"   x", 0, 0},
        {"-", 0, 0},
        {".", 0, 0},
        {"-.e5", 0, 0},
        {"inf", 0, 0},
        {"nan", 0, 0},
        {"", 0, 0},
        {std::string("\0"
                     "5",
                     2),
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(numberPrefixValue(c.text), c.value);
        EXPECT_EQ(numberPrefixLength(c.text), c.length);
    }
}

// The exponent part of a number as it is written, which a unit shifts: its sign kept, none read
// as 0, and saturated far beyond any double so that no count of digits overflows.
TEST(NumberReaderTest, ExponentPart) {
    struct Case {
        std::string number;
        std::int64_t exponent;
    };
    const Case cases[] = {
        {"1", 0}, {"2.5e3", 3}, {"2.5E+3", 3}, {"7e-12", -12}, {"1e007", 7}, {".5e-0", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(exponentPart(c.number), c.exponent) << c.number;
    }
    EXPECT_GE(exponentPart("1e" + std::string(40, '9')), EXPONENT_LIMIT);
    EXPECT_LE(exponentPart("1e-" + std::string(40, '9')), -EXPONENT_LIMIT);
}

} // namespace
