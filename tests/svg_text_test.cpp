#include "figure/svg_text.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace nlnm;

namespace {

const std::string REPLACED = "\xEF\xBF\xBD"; // U+FFFD

std::string escaped(std::string_view text) {
    std::string out = "[";
    appendEscaped(out, text);
    return out + "]";
}

TEST(EscapedTextTest, MarkupBecomesEntitiesAndBadBytesBecomeReplacementCharacters) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"NLNM", "NLNM"},
        {"", ""},
        {R"(a<b&"c')", "a&lt;b&amp;&quot;c&apos;"},
        {"&amp;", "&amp;amp;"}, // an entity in a name is text, escaped again
        {"]]>", "]]&gt;"},
        {"tab\tand\nnewline", "tab\tand\nnewline"},
        {"cr\r", "cr" + REPLACED}, // a lone CR would be read back as a newline
        {std::string("nul\0x", 5), "nul" + REPLACED + "x"},
        {"\x01\x1b[31mred\x7f", REPLACED + REPLACED + "[31mred" + REPLACED},
        {"\xC2\x85", REPLACED}, // U+0085, a C1 control: one character
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E"},
        {"\xC2\xA0", "\xC2\xA0"},                          // U+00A0, the first after the C1 block
        {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},                  // U+FFFD itself stays
        {"\xEF\xBF\xBE\xEF\xBF\xBF", REPLACED + REPLACED}, // U+FFFE, U+FFFF: not XML characters
        {"\xFF", REPLACED},
        {"\x80x", REPLACED + "x"},                                       // a lone continuation byte
        {"\xC0\xAF", REPLACED + REPLACED},                               // an overlong "/"
        {"\xE0\x80\xAF", REPLACED + REPLACED + REPLACED},                // overlong in three bytes
        {"\xED\xA0\x80", REPLACED + REPLACED + REPLACED},                // a surrogate
        {"\xF4\x90\x80\x80", REPLACED + REPLACED + REPLACED + REPLACED}, // beyond U+10FFFF
        {"\xF4\x8F\xBF\xBD", "\xF4\x8F\xBF\xBD"},    // U+10FFFD, the last one allowed
        {"\xE2\x82", REPLACED + REPLACED},           // cut short at the end
        {"\xE2\x82<", REPLACED + REPLACED + "&lt;"}, // cut short before markup
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(escaped(c.text), "[" + c.expected + "]");
    }
}

TEST(SvgNumberTest, PlainDecimalsWithoutTrailingZeros) {
    const double INF = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        int decimals;
        std::string expected;
    };
    const Case cases[] = {
        {12.5, 2, "12.5"},      {80, 2, "80"},
        {-3.25, 2, "-3.25"},    {0.125, 2, "0.12"},
        {123.456, 2, "123.46"}, {0.004, 2, "0"},
        {-0.001, 2, "0"},       {-0.0, 2, "0"},
        {149.6, 0, "150"},      {-200, 0, "-200"},
        {1e-7, 6, "0"},         {1.0 / 3, 9, "0.333333"},
        {2.7, -1, "3"},         {1234567.125, 3, "1234567.125"},
        {1e300, 2, "0"},        {INF, 2, "0"},
        {-INF, 2, "0"},         {std::numeric_limits<double>::quiet_NaN(), 2, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        std::string out = "x=";
        appendNumber(out, c.value, c.decimals);
        EXPECT_EQ(out, "x=" + c.expected);
    }
}

} // namespace
