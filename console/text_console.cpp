#include "console/text_console.hpp"

#include <charconv>
#include <cstdint>
#include <istream>
#include <limits>
#include <ostream>
#include <system_error>

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t countDigits(std::string_view text, std::size_t from) {
    std::size_t end = from;
    while (end < text.size() && isDigit(text[end])) {
        ++end;
    }
    return end - from;
}

// Whether a nonzero number written as digits[.digits][e[sign]digits] that no double can hold
// is too large rather than too small: its decimal order of magnitude is above 0. Counted with
// saturation, so that thousands of digits or a huge exponent cannot overflow.
bool isBeyondLargestDouble(std::string_view number) {
    constexpr std::int64_t LIMIT = 1000000000000000; // far beyond any order a double has
    std::size_t pos = 0;
    while (pos < number.size() && number[pos] == '0') {
        ++pos;
    }
    std::int64_t order = 0;
    const std::size_t integerDigits = countDigits(number, pos);
    if (integerDigits > 0) {
        order = static_cast<std::int64_t>(integerDigits) - 1;
        pos += integerDigits;
    } else if (pos < number.size() && number[pos] == '.') {
        std::size_t zeros = 0;
        while (pos + 1 + zeros < number.size() && number[pos + 1 + zeros] == '0') {
            ++zeros;
        }
        order = -static_cast<std::int64_t>(zeros) - 1;
    }
    const std::size_t exponentMark = number.find_first_of("eE");
    if (exponentMark == std::string_view::npos) {
        return order > 0;
    }
    std::size_t digit = exponentMark + 1;
    const bool negativeExponent = number[digit] == '-';
    if (number[digit] == '-' || number[digit] == '+') {
        ++digit;
    }
    std::int64_t exponent = 0;
    for (; digit < number.size() && exponent < LIMIT; ++digit) {
        exponent = exponent * 10 + (number[digit] - '0');
    }
    return order + (negativeExponent ? -exponent : exponent) > 0;
}

struct NumberPrefix {
    double value;
    std::size_t length;
};

NumberPrefix readNumberPrefix(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const std::size_t magnitudeStart = pos;
    const std::size_t integerDigits = countDigits(text, pos);
    pos += integerDigits;
    std::size_t fractionDigits = 0;
    if (pos < text.size() && text[pos] == '.') {
        fractionDigits = countDigits(text, pos + 1);
        if (integerDigits + fractionDigits > 0) {
            pos += 1 + fractionDigits;
        }
    }
    if (integerDigits + fractionDigits == 0) {
        return {0.0, 0};
    }
    // An e belongs to the number only when at least one digit follows it.
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        std::size_t exponentDigits = pos + 1;
        if (exponentDigits < text.size() &&
            (text[exponentDigits] == '+' || text[exponentDigits] == '-')) {
            ++exponentDigits;
        }
        const std::size_t count = countDigits(text, exponentDigits);
        if (count > 0) {
            pos = exponentDigits + count;
        }
    }
    const std::string_view magnitudeText = text.substr(magnitudeStart, pos - magnitudeStart);
    double magnitude = 0.0;
    const std::from_chars_result parsed = std::from_chars(
        magnitudeText.data(), magnitudeText.data() + magnitudeText.size(), magnitude);
    if (parsed.ec == std::errc::result_out_of_range) {
        magnitude =
            isBeyondLargestDouble(magnitudeText) ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return {negative ? -magnitude : magnitude, pos};
}

} // namespace

bool readLine(std::istream& input, std::string& line) {
    if (!std::getline(input, line)) {
        line.clear();
        return false;
    }
    // getline stops at "\n"; a line that ended there may still carry the "\r" of "\r\n".
    const bool endedAtNewline = !input.eof();
    if (endedAtNewline && !line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return true;
}

ShortestText shortestText(double value) {
    ShortestText text;
    const std::to_chars_result written =
        std::to_chars(text.digits, text.digits + sizeof text.digits, value);
    text.length = static_cast<std::size_t>(written.ptr - text.digits);
    return text;
}

void setFont(TextConsole& console, std::string_view name, int size) {
    (void)console;
    (void)name;
    (void)size;
}

void writeText(TextConsole& console, std::string_view text) {
    console.output << text;
}

void writeLine(TextConsole& console, std::string_view text) {
    writeText(console, text);
    endLine(console);
}

void writeNumber(TextConsole& console, double value) {
    console.output << ' ' << shortestText(value).view() << ' ';
}

void writeFixedNumber(TextConsole& console, double value, int decimals) {
    char digits[64];
    const std::to_chars_result written =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    if (written.ec != std::errc()) {
        // Too many digits for a line of results: the shortest form says the same.
        writeNumber(console, value);
        return;
    }
    console.output << ' '
                   << std::string_view(digits, static_cast<std::size_t>(written.ptr - digits))
                   << ' ';
}

void endLine(TextConsole& console) {
    console.output << '\n';
}

std::optional<std::string> readAnswer(TextConsole& console, std::string_view prompt) {
    console.output << prompt << std::flush;
    std::string answer;
    if (!console.output || !readLine(console.input, answer)) {
        endLine(console);
        console.output.flush();
        return std::nullopt;
    }
    if (console.echoesAnswers) {
        console.output << answer;
        endLine(console);
    }
    return answer;
}

double numberPrefixValue(std::string_view text) {
    return readNumberPrefix(text).value;
}

std::size_t numberPrefixLength(std::string_view text) {
    return readNumberPrefix(text).length;
}
