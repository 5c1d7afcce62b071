#include "console/number_reader.hpp"

#include <charconv>
#include <cstring>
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

// 5^0 to 5^27, the powers of five below 2^63.
constexpr int MOST_EXACT_POWER = 27;
constexpr std::uint64_t POWERS_OF_FIVE[MOST_EXACT_POWER + 1] = {
    1ULL,
    5ULL,
    25ULL,
    125ULL,
    625ULL,
    3125ULL,
    15625ULL,
    78125ULL,
    390625ULL,
    1953125ULL,
    9765625ULL,
    48828125ULL,
    244140625ULL,
    1220703125ULL,
    6103515625ULL,
    30517578125ULL,
    152587890625ULL,
    762939453125ULL,
    3814697265625ULL,
    19073486328125ULL,
    95367431640625ULL,
    476837158203125ULL,
    2384185791015625ULL,
    11920928955078125ULL,
    59604644775390625ULL,
    298023223876953125ULL,
    1490116119384765625ULL,
    7450580596923828125ULL,
};

using Wide = unsigned __int128;

int bitLength(Wide n) {
    const auto high = static_cast<std::uint64_t>(n >> 64);
    const auto low = static_cast<std::uint64_t>(n);
    if (high != 0) {
        return 128 - __builtin_clzll(high);
    }
    return low != 0 ? 64 - __builtin_clzll(low) : 0;
}

// n * 2^exponent2, where `inexact` says that nonzero bits below n were cut off, rounded to the
// nearest double, ties to even. False where the result would not be a normal double, which
// from_chars then reads.
bool roundedDouble(Wide n, int exponent2, bool inexact, bool negative, double& value) {
    int shift = bitLength(n) - 53;
    std::uint64_t mantissa = 0;
    if (shift > 0) {
        mantissa = static_cast<std::uint64_t>(n >> shift);
        const Wide rest = n & ((Wide{1} << shift) - 1);
        const Wide half = Wide{1} << (shift - 1);
        if (rest > half || (rest == half && (inexact || (mantissa & 1) != 0))) {
            ++mantissa;
            if (mantissa == std::uint64_t{1} << 53) {
                mantissa >>= 1;
                ++shift;
            }
        }
    } else if (inexact) {
        return false;
    } else {
        mantissa = static_cast<std::uint64_t>(n) << -shift;
    }
    const int exponent = exponent2 + shift + 52; // of the leading bit
    if (exponent < -1022 || exponent > 1023) {
        return false;
    }
    const std::uint64_t bits = (static_cast<std::uint64_t>(negative) << 63) |
                               (static_cast<std::uint64_t>(exponent + 1023) << 52) |
                               (mantissa & ((std::uint64_t{1} << 52) - 1));
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

// The exact path of readDecimal: false for what it does not read, which from_chars then reads.
bool readPlainDecimal(const char* first, const char* last, double& value) {
    const char* at = first;
    const bool negative = at < last && *at == '-';
    at += negative ? 1 : 0;
    std::uint64_t digits = 0; // the significant digits, at most 19
    int count = 0;
    int exponent10 = 0;
    bool anyDigit = false;
    bool inFraction = false;
    for (; at < last; ++at) {
        if (*at == '.' && !inFraction) {
            inFraction = true;
            continue;
        }
        if (!isDigit(*at)) {
            break;
        }
        anyDigit = true;
        if (digits == 0 && *at == '0') {
            exponent10 -= inFraction ? 1 : 0; // a leading zero only moves the point
            continue;
        }
        if (count == 19) {
            return false;
        }
        digits = digits * 10 + static_cast<std::uint64_t>(*at - '0');
        ++count;
        exponent10 -= inFraction ? 1 : 0;
    }
    if (!anyDigit) {
        return false;
    }
    if (at < last && (*at == 'e' || *at == 'E')) {
        ++at;
        const bool negativeExponent = at < last && *at == '-';
        at += at < last && (*at == '-' || *at == '+') ? 1 : 0;
        int exponent = 0;
        const char* exponentStart = at;
        for (; at < last && isDigit(*at) && exponent < 10000; ++at) {
            exponent = exponent * 10 + (*at - '0');
        }
        if (at == exponentStart) {
            return false;
        }
        exponent10 += negativeExponent ? -exponent : exponent;
    }
    if (at != last) {
        return false;
    }
    if (digits == 0) {
        value = negative ? -0.0 : 0.0;
        return true;
    }
    if (exponent10 > MOST_EXACT_POWER || exponent10 < -MOST_EXACT_POWER) {
        return false;
    }
    if (exponent10 >= 0) {
        // digits * 10^e = digits * 5^e * 2^e, exact in 128 bits.
        return roundedDouble(Wide{digits} * POWERS_OF_FIVE[exponent10], exponent10, false,
                             negative, value);
    }
    // digits / 10^k = (digits * 2^s / 5^k) * 2^(-s-k), the quotient of at least 63 bits and its
    // remainder telling whether it is exact.
    const int k = -exponent10;
    const int s = 127 - bitLength(Wide{digits});
    const Wide numerator = Wide{digits} << s;
    const Wide quotient = numerator / POWERS_OF_FIVE[k];
    const bool inexact = numerator % POWERS_OF_FIVE[k] != 0;
    return roundedDouble(quotient, -k - s, inexact, negative, value);
}

} // namespace

DecimalRead readDecimal(const char* first, const char* last, double& value) {
    if (readPlainDecimal(first, last, value)) {
        return {last, std::errc()};
    }
    const std::from_chars_result read = std::from_chars(first, last, value);
    return {read.ptr, read.ec};
}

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
