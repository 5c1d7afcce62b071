#include "console/number_reader.hpp"
#include "console/text_console.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace nlnm;

namespace {

const double INF = std::numeric_limits<double>::infinity();

std::string written(double value) {
    std::ostringstream output;
    LineInput input = textInput({}, false);
    TextConsole console{input, output, false};
    writeNumber(console, value);
    return output.str();
}

// Shortest text that reads back as the same double, between blanks, whatever the locale.
TEST(WriteNumberTest, ShortestRoundTripTextBetweenBlanks) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0.1, " 0.1 "},
        {1e-5, " 1e-05 "},
        {10, " 10 "},
        {-8, " -8 "},
        {1.31, " 1.31 "},
        {3.4, " 3.4 "},
        {1e16, " 1e+16 "},
        {0, " 0 "},
        {INF, " inf "},
        {-INF, " -inf "},
        {std::numeric_limits<double>::quiet_NaN(), " nan "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(written(c.value), c.text);
    }
    for (const double value : {1.0 / 3, 6.02214076e23, 4.9e-324, DBL_MAX, -DBL_MIN}) {
        EXPECT_EQ(numberPrefixValue(written(value)), value);
    }
}

// The shortest text is to_chars' own, byte for byte, for every kind of double: any bits at all,
// decimals of few digits, whole numbers about 2^53 and 10^15, and the neighbours of powers of
// ten and of two, where the digits carry and the gaps change.
TEST(ShortestTextTest, TheTextOfToChars) {
    std::vector<double> values;
    std::mt19937_64 random(20261225);
    for (int i = 0; i < 1000000; ++i) {
        const std::uint64_t bits = random();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        values.push_back(value);
    }
    for (int i = 0; i < 200000; ++i) {
        const auto digits = static_cast<double>(random() % 100000000000000000);
        values.push_back(digits * std::pow(10.0, static_cast<int>(random() % 80) - 40));
        values.push_back(static_cast<double>(random() % 100000) / 1000);
        values.push_back(static_cast<double>(random() >> (random() % 64)));
    }
    for (int exponent = -323; exponent <= 308; ++exponent) {
        const double power = std::strtod(("1e" + std::to_string(exponent)).c_str(), nullptr);
        for (double below = power, above = power, k = 0; k < 40; ++k) {
            values.insert(values.end(), {below, above, -above});
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, INF);
        }
    }
    for (int exponent = -1074; exponent <= 1023; ++exponent) {
        const double power = std::ldexp(1.0, exponent);
        values.insert(values.end(),
                      {power, std::nextafter(power, 0.0), std::nextafter(power, INF)});
    }
    values.insert(values.end(),
                  {0.0, -0.0, INF, -INF, DBL_MAX, DBL_MIN, 4.9e-324, 9007199254740993.0,
                   123456789012345.0, 1e15 + 0.5, 0.0001, 0.001, 1e21, 1e22});
    std::size_t different = 0;
    for (const double value : values) {
        char expected[64];
        const std::to_chars_result end = std::to_chars(expected, expected + sizeof expected, value);
        const ShortestText written = shortestText(value);
        const std::string_view text = written.view();
        if (text != std::string_view(expected, static_cast<std::size_t>(end.ptr - expected)) &&
            ++different <= 10) {
            ADD_FAILURE() << std::string(expected, end.ptr) << " written as " << text;
        }
    }
    EXPECT_EQ(different, 0u) << "of " << values.size();
}

std::string writtenFixed(double value, int decimals) {
    std::ostringstream output;
    LineInput input = textInput({}, false);
    TextConsole console{input, output, false};
    writeFixedNumber(console, value, decimals);
    return output.str();
}

// Exactly the decimals asked for, trailing zeros included, rounded from the binary value.
TEST(WriteNumberTest, FixedDecimals) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {3.4, 2, " 3.40 "},     {4, 2, " 4.00 "},     {10, 2, " 10.00 "},
        {1.31, 2, " 1.31 "},    {2.675, 2, " 2.67 "}, // 2.675 is 2.67499... in binary
        {-2.5, 1, " -2.5 "},    {7.5, 0, " 8 "},      {0, 2, " 0.00 "},
        {1e300, 2, " 1e+300 "}, // 300 digits do not fit a line: shortest form
        {INF, 2, " inf "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(writtenFixed(c.value, c.decimals), c.text);
    }
}

struct Session {
    std::vector<std::optional<std::string>> answers;
    std::string output;
};

// Reads answers from `input` until the end, with the prompt "? ".
Session readAll(const std::string& input, bool echoes) {
    LineInput in = textInput(input, false);
    std::ostringstream out;
    TextConsole console{in, out, echoes};
    Session session;
    do {
        session.answers.push_back(readAnswer(console, "? "));
    } while (session.answers.back());
    session.output = out.str();
    return session;
}

// Text shown at a terminal: controls and bytes outside well-formed UTF-8 escaped, the rest kept.
TEST(PrintableTextTest, ControlsAndBrokenUtf8Escaped) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"plain name", "plain name"},
        {"a\tb\x1b[2J", "a\\x09b\\x1b[2J"},
        {std::string("\0", 1), "\\x00"},
        {"\x7f", "\\x7f"},
        {"\xc2\x9b"
         "1m",
         "\\xc2\\x9b"
         "1m"}, // C1 CSI in UTF-8
        {"\xc2\xa0\xc3\xa9\xe2\x82\xac\xf0\x9f\x8c\x8d",
         "\xc2\xa0\xc3\xa9\xe2\x82\xac\xf0\x9f\x8c\x8d"},
        {"\x9b", "\\x9b"},                            // a stray continuation byte
        {"\xc0\xaf", "\\xc0\\xaf"},                   // an overlong form
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},          // a surrogate
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"}, // beyond U+10FFFF
        {"\xe2\x82", "\\xe2\\x82"},                   // cut short
    };
    for (const Case& c : cases) {
        EXPECT_EQ(printableText(c.text), c.shown) << c.shown;
    }
}

TEST(ReadAnswerTest, LinesWithoutTheirLineEnds) {
    using Answers = std::vector<std::optional<std::string>>;
    struct Case {
        std::string input;
        Answers answers;
    };
    const Case cases[] = {
        {"1 10\n\n", {"1 10", "", std::nullopt}},
        {"1 10\r\n\r\n", {"1 10", "", std::nullopt}}, // a DOS line end is not in the answer
        {"5", {"5", std::nullopt}},                   // the last line needs no line end
        {"5\r", {"5\r", std::nullopt}},               // a lone "\r" does not end a line
        {"a\rb\n", {"a\rb", std::nullopt}},
        {"", {std::nullopt}},
        {std::string("1\0"
                     "2\n",
                     4),
         {std::string("1\0"
                      "2",
                      3),
          std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(readAll(c.input, false).answers, c.answers);
    }
    // The longest answer is read whole; a longer one is refused, and the prompt comes again.
    const std::string longest(MAX_LINE_LENGTH, '7');
    EXPECT_TRUE(readAll(longest + "\n", false).answers == (Answers{longest, std::nullopt}));
    const Session refused = readAll(longest + "7\n1 10\n", false);
    EXPECT_TRUE(refused.answers == (Answers{"1 10", std::nullopt}));
    EXPECT_EQ(refused.output, "? " + std::string(TOO_LONG_ANSWER) + "\n? ? \n");
    EXPECT_EQ(readAll(longest + "7\n1 10\n", true).output,
              "? \n" + std::string(TOO_LONG_ANSWER) + "\n? 1 10\n? \n");
}

// At a terminal the terminal echoes; from a pipe the console writes each answer back so the
// transcript reads the same. At the end of the input the prompt's line is ended either way.
TEST(ReadAnswerTest, EchoAndEndOfInput) {
    EXPECT_EQ(readAll("1 10\r\n5", true).output, "? 1 10\n? 5\n? \n");
    // At a terminal its own echo ends each line, but not a line that Ctrl-D cut short.
    EXPECT_EQ(readAll("1 10\r\n5", false).output, "? ? \n? \n");
    EXPECT_EQ(readAll("1 10\n5\n", false).output, "? ? ? \n");
    // A piped answer is written back as a file's name is shown: its control bytes escaped, so
    // that an escape sequence in the input is never obeyed by the terminal showing the session.
    EXPECT_EQ(readAll("1\x1b[2J 10\a\n", true).output, "? 1\\x1b[2J 10\\x07\n? \n");
}

} // namespace
