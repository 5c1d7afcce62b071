#include "console/plain_decimal.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>

using namespace nlnm;

namespace {

// The reader against from_chars, the reference: every text that it reads is the same double, to
// the bit and the sign, and a text that it leaves leaves `value` as it was.
void expectAsFromChars(const std::string& text, bool read) {
    double value = 12345;
    const bool handled = plainDecimalValue(text, value);
    EXPECT_EQ(handled, read) << text;
    if (!handled) {
        EXPECT_EQ(value, 12345) << text;
        return;
    }
    double expected = 0;
    const std::from_chars_result reference =
        std::from_chars(text.data(), text.data() + text.size(), expected);
    ASSERT_EQ(reference.ec, std::errc()) << text;
    ASSERT_EQ(reference.ptr, text.data() + text.size()) << text;
    EXPECT_EQ(std::signbit(value), std::signbit(expected)) << text;
    EXPECT_EQ(value, expected) << text;
}

TEST(PlainDecimalTest, ReadsWhatItMayAndLeavesTheRest) {
    struct Case {
        std::string text;
        bool read;
    };
    const Case cases[] = {
        {"1", true},
        {"-169.98999999166665", true},
        {"1.0000207235012897e-05", true},
        {"0.0012345678901234567", true},   // leading zeros are no significant digits
        {"000000000000000000001.5", true}, // nor before the point
        {"1234567890123456789", true},     // 19 digits
        {"12345678901234567890", false},   // 20
        {"1.2345678901234567890", false},
        {"-0", true},
        {"-0.0e0", true},
        {"0e999", true},
        {".5", true},
        {"5.", true},
        {"-.5E+3", true},
        {"9007199254740993", true},       // 2^53 + 1, halfway: to the even 2^53
        {"9007199254740995", true},       // halfway: to the even 2^53 + 4
        {"9007199254740993000e-3", true}, // the same halfway, by a division that is exact
        {"18014398509481986", true},      // 2^54 + 2, halfway
        {"123456789012345678e5", true},   // a product of 128 bits
        {"1e-27", true},
        {"1e-28", false}, // beyond the powers of five below 2^63
        {"9999999999999999999e27", true},
        {"1e28", false},
        {"1e00005", false}, // five exponent digits
        {"", false},
        {"-", false},
        {".", false},
        {"-.", false},
        {"1e", false},
        {"1e+", false},
        {"+1", false},
        {"--1", false},
        {"1..5", false},
        {"1,5", false},
        {"1 ", false},
        {" 1", false},
        {"inf", false},
        {"nan", false},
        {"0x10", false},
        {"12345678.12345678", true}, // eight digits read at once
        {"0.1234567a", false},
        {"1.12345678x", false},
        {"1.1234567:", false}, // the byte after '9', which a test of digits by nibbles may miss
        {"1.1234567/", false}, // and the one before '0'
    };
    for (const Case& c : cases) {
        expectAsFromChars(c.text, c.read);
    }
}

// Random decimals of 1 to 19 digits, the point anywhere, with and without exponents near those
// it takes, and the shortest and 17-digit forms of random doubles from 1e-30 to 1e30: the same
// doubles as from_chars, and most of them read (the rest have exponents beyond its powers).
TEST(PlainDecimalTest, EveryNumberItReadsIsFromCharsDouble) {
    std::mt19937_64 random(20261225);
    int handled = 0;
    int total = 0;
    const auto check = [&](const std::string& text) {
        double value = 0;
        const bool read = plainDecimalValue(text, value);
        ++total;
        handled += read ? 1 : 0;
        if (read) {
            expectAsFromChars(text, true);
        }
    };
    for (int i = 0; i < 200000; ++i) {
        const int length = 1 + static_cast<int>(random() % 19);
        std::string digits;
        for (int d = 0; d < length; ++d) {
            digits += static_cast<char>('0' + random() % 10);
        }
        const std::size_t point = random() % (digits.size() + 1);
        std::string text =
            (random() % 2 != 0 ? "-" : "") + digits.substr(0, point) + "." + digits.substr(point);
        if (random() % 2 != 0) {
            text += "e" + std::to_string(static_cast<int>(random() % 61) - 30);
        }
        check(text);
    }
    for (int i = 0; i < 100000; ++i) {
        const double value = std::ldexp(std::uniform_real_distribution<double>(1, 2)(random),
                                        static_cast<int>(random() % 200) - 100);
        char text[64];
        const std::to_chars_result shortest = std::to_chars(text, text + sizeof text, value);
        check(std::string(text, shortest.ptr));
        std::snprintf(text, sizeof text, "%.17g", value);
        check(text);
        std::snprintf(text, sizeof text, "%.16e", value);
        check(text);
    }
    EXPECT_GT(handled, total * 7 / 10);
}

} // namespace
