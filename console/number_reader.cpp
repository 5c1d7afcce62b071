/*
 * Scans the text by hand to find where its leading number ends, then gives just the unsigned part
 * of that span to std::from_chars, so value and length come from one pass. The three public prefix
 * functions share that reader and differ only in what they return. When from_chars reports a
 * result out of range, the decimal order of the digits plus the exponent decides between infinity
 * and 0.
 */
#include "console/number_reader.hpp"

#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

namespace nlnm {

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
    std::size_t pos = 0;
    while (pos < number.size() && number[pos] == '0') {
        ++pos;
    }
    // Power of ten of the first nonzero digit, before the exponent: 2 for "123.4", -3 for "0.001".
    // With "e400" after it, "0.001" totals 397 and counts as too large.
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
    return order + exponentPart(number) > 0;
}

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
        // A point needs a digit on at least one side: "5." and ".5" are taken whole, while a lone
        // "." leaves the digit count at 0 and is rejected below.
        if (integerDigits + fractionDigits > 0) {
            pos += 1 + fractionDigits;
        }
    }
    // Length 0 also drops any blanks and sign already passed, so "  -x" consumes nothing. Words
    // such as "inf", which from_chars would accept, stop here too.
    if (integerDigits + fractionDigits == 0) {
        return {0.0, 0};
    }
    // An e belongs to the number only when at least one digit follows it.
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        // Looks ahead without moving pos, so "12e+" still ends after "12".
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
    // Starts after the sign because from_chars rejects a leading "+".
    const std::string_view magnitudeText = text.substr(magnitudeStart, pos - magnitudeStart);
    double magnitude = 0.0;
    const std::from_chars_result parsed = std::from_chars(
        magnitudeText.data(), magnitudeText.data() + magnitudeText.size(), magnitude);
    if (parsed.ec == std::errc::result_out_of_range) {
        magnitude =
            isBeyondLargestDouble(magnitudeText) ? std::numeric_limits<double>::infinity() : 0.0;
    }
    // Negating afterwards keeps the sign of zero: "-0" gives -0.0.
    return {negative ? -magnitude : magnitude, pos};
}

} // namespace

std::int64_t exponentPart(std::string_view number) {
    const std::size_t mark = number.find_first_of("eE");
    if (mark == std::string_view::npos) {
        return 0;
    }
    std::size_t digit = mark + 1;
    const bool negative = digit < number.size() && number[digit] == '-';
    if (digit < number.size() && (number[digit] == '-' || number[digit] == '+')) {
        ++digit;
    }
    std::int64_t exponent = 0;
    // The limit is tested before each step, so the value stays below ten times EXPONENT_LIMIT,
    // which fits in 64 bits; further digits are ignored.
    for (; digit < number.size() && isDigit(number[digit]) && exponent < EXPONENT_LIMIT; ++digit) {
        exponent = exponent * 10 + (number[digit] - '0');
    }
    return negative ? -exponent : exponent;
}

double numberPrefixValue(std::string_view text) {
    return readNumberPrefix(text).value;
}

std::size_t numberPrefixLength(std::string_view text) {
    return readNumberPrefix(text).length;
}

NumberPrefix numberPrefix(std::string_view text) {
    return readNumberPrefix(text);
}

} // namespace nlnm
