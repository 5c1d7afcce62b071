#include "console/plain_decimal.hpp"

#include <cstdint>
#include <cstring>

namespace nlnm {

namespace {

// 5^0 to 5^27, the powers of five below 2^63, with their lengths in bits; 10^0 to 10^22, the
// powers of ten that are doubles exactly.
constexpr int MOST_FIVE_POWER = 27;
constexpr int MOST_TEN_POWER = 22;
constexpr std::uint64_t FIVE_TO_THE[MOST_FIVE_POWER + 1] = {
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
constexpr double TEN_TO_THE[MOST_TEN_POWER + 1] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};

__extension__ typedef unsigned __int128 Wide;

int bitLength(std::uint64_t n) {
    return n != 0 ? 64 - __builtin_clzll(n) : 0;
}

int bitLength(Wide n) {
    const auto high = static_cast<std::uint64_t>(n >> 64);
    return high != 0 ? 64 + bitLength(high) : bitLength(static_cast<std::uint64_t>(n));
}

// n * 2^exponent2 for n of more than 53 bits, `inexact` where nonzero bits below n were cut
// off, rounded to the nearest double, ties to even. The caller keeps it within the normal range.
template <typename Bits> // std::uint64_t or Wide
double roundedDouble(Bits n, int exponent2, bool inexact, bool negative) {
    int shift = bitLength(n) - 53;
    std::uint64_t mantissa = static_cast<std::uint64_t>(n >> shift);
    const Bits rest = n & ((Bits{1} << shift) - 1);
    const Bits half = Bits{1} << (shift - 1);
    if (rest > half || (rest == half && (inexact || (mantissa & 1) != 0))) {
        ++mantissa;
        if (mantissa == std::uint64_t{1} << 53) {
            mantissa >>= 1;
            ++shift;
        }
    }
    const int exponent = exponent2 + shift + 52; // of the leading bit
    const std::uint64_t bits = (static_cast<std::uint64_t>(negative) << 63) |
                               (static_cast<std::uint64_t>(exponent + 1023) << 52) |
                               (mantissa & ((std::uint64_t{1} << 52) - 1));
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The quotient and remainder of (high * 2^64 + low) by `divisor`, for high < divisor, so that
// the quotient fits in 64 bits: one instruction where the machine has it.
std::uint64_t dividedWide(std::uint64_t high, std::uint64_t low, std::uint64_t divisor,
                          std::uint64_t& remainder) {
#if defined(__x86_64__)
    std::uint64_t quotient = 0;
    asm("divq %4" : "=a"(quotient), "=d"(remainder) : "a"(low), "d"(high), "rm"(divisor));
    return quotient;
#else
    const Wide numerator = (Wide{high} << 64) | low;
    remainder = static_cast<std::uint64_t>(numerator % divisor);
    return static_cast<std::uint64_t>(numerator / divisor);
#endif
}

// Where the machine keeps words little-endian, eight digits are read at once: `chunk` holds
// eight bytes in memory order, the first the most significant digit.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool EIGHT_AT_ONCE = true;
#else
constexpr bool EIGHT_AT_ONCE = false;
#endif

constexpr std::uint64_t ZERO_DIGITS = 0x3030303030303030; // "00000000"

// How many digits `chunk` starts with, 0 to 8. Each byte is made 0 to 9 where it is a digit;
// adding 0x76 then sets the top bit of any other byte (a carry out of a byte reaches only the
// bytes after the first that is no digit, which do not count).
int leadingDigitCount(std::uint64_t chunk) {
    const std::uint64_t offsets = chunk ^ ZERO_DIGITS;
    const std::uint64_t notDigits = ((offsets + 0x7676767676767676) | offsets) & 0x8080808080808080;
    return notDigits == 0 ? 8 : __builtin_ctzll(notDigits) / 8;
}

// Their value: pairs of digits, then fours, then all eight, by multiplications that add
// neighbours.
std::uint64_t eightDigitsValue(std::uint64_t chunk) {
    chunk -= ZERO_DIGITS;
    chunk = chunk * 10 + (chunk >> 8);
    chunk = (((chunk & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
             (((chunk >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
            32;
    return chunk & 0xFFFFFFFF;
}

// The value of the first `count` digits of `chunk` (0 to 7 of them): moved to the end of the
// word, with zero digits before them.
std::uint64_t leadingDigitsValue(std::uint64_t chunk, int count) {
    if (count == 0) {
        return 0;
    }
    const int shift = 8 * (8 - count);
    return eightDigitsValue((chunk << shift) | (ZERO_DIGITS >> (64 - shift)));
}

constexpr std::uint64_t TEN_TO_THE_WHOLE[9] = {1,      10,      100,      1000,     10000,
                                               100000, 1000000, 10000000, 100000000};

// The digit that `c` is, or a value above 9 where it is none.
unsigned digitValue(char c) {
    return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0';
}

bool isDigit(char c) {
    return digitValue(c) <= 9;
}

} // namespace

bool plainDecimalValue(std::string_view text, double& value) {
    const char* const last = text.data() + text.size();
    double read = 0;
    if (plainDecimalPrefix(text.data(), last, read) != last) {
        return false;
    }
    value = read;
    return true;
}

const char* plainDecimalPrefix(const char* first, const char* last, double& value) {
    const char* at = first;
    const bool negative = at != last && *at == '-';
    at += negative ? 1 : 0;
    // The digits before and after the point, leading zeros among them (which add nothing to the
    // whole number, and are told from significant digits only where there are many digits).
    std::uint64_t digits = 0; // wrapped where there are more than 19 significant digits
    const char* const integerStart = at;
    unsigned digit = 0;
    for (; at != last && (digit = digitValue(*at)) <= 9; ++at) {
        digits = digits * 10 + digit;
    }
    const char* const integerEnd = at;
    const char* fractionStart = at;
    if (at != last && *at == '.') {
        fractionStart = ++at;
        // Eight bytes at a time while eight are there: all digits, or the digits that they start
        // with, which end the run. Near the end of the text, one byte at a time.
        bool runEnded = false;
        if constexpr (EIGHT_AT_ONCE) {
            while (!runEnded && last - at >= 8) {
                std::uint64_t chunk = 0;
                std::memcpy(&chunk, at, sizeof chunk);
                const int count = leadingDigitCount(chunk);
                if (count == 8) {
                    digits = digits * 100000000 + eightDigitsValue(chunk);
                } else {
                    digits = digits * TEN_TO_THE_WHOLE[count] + leadingDigitsValue(chunk, count);
                    runEnded = true;
                }
                at += count;
            }
        }
        for (; !runEnded && at != last && (digit = digitValue(*at)) <= 9; ++at) {
            digits = digits * 10 + digit;
        }
    }
    const auto fractionDigits = static_cast<int>(at - fractionStart);
    const int digitCount = static_cast<int>(integerEnd - integerStart) + fractionDigits;
    if (digitCount == 0) {
        return nullptr;
    }
    if (digitCount > 19) {
        int leadingZeros = 0;
        for (const char* zero = integerStart; zero != at && (*zero == '0' || *zero == '.');
             ++zero) {
            leadingZeros += *zero == '0' ? 1 : 0;
        }
        if (digitCount - leadingZeros > 19) {
            return nullptr;
        }
    }
    int exponent10 = -fractionDigits;
    if (at != last && (*at == 'e' || *at == 'E')) {
        ++at;
        const bool negativeExponent = at != last && *at == '-';
        at += at != last && (*at == '-' || *at == '+') ? 1 : 0;
        const char* const exponentStart = at;
        int exponent = 0;
        for (; at != last && at - exponentStart < 4 && (digit = digitValue(*at)) <= 9; ++at) {
            exponent = exponent * 10 + static_cast<int>(digit);
        }
        if (at == exponentStart) {
            return nullptr;
        }
        exponent10 += negativeExponent ? -exponent : exponent;
    }
    if (at != last && isDigit(*at)) {
        return nullptr; // an exponent of more than four digits
    }
    if (digits == 0) {
        value = negative ? -0.0 : 0.0;
        return at;
    }
    if (exponent10 > MOST_FIVE_POWER || exponent10 < -MOST_FIVE_POWER) {
        return nullptr;
    }
    if (digits <= std::uint64_t{1} << 53 && exponent10 >= -MOST_TEN_POWER &&
        exponent10 <= MOST_TEN_POWER) {
        // Both factors are doubles exactly: one rounding, that of the product or quotient.
        const double magnitude = exponent10 < 0
                                     ? static_cast<double>(digits) / TEN_TO_THE[-exponent10]
                                     : static_cast<double>(digits) * TEN_TO_THE[exponent10];
        value = negative ? -magnitude : magnitude;
        return at;
    }
    if (exponent10 >= 0) {
        // digits * 10^e = digits * 5^e * 2^e, exact in 128 bits.
        value = roundedDouble(Wide{digits} * FIVE_TO_THE[exponent10], exponent10, false, negative);
        return at;
    }
    // digits / 10^k = (digits * 2^s / 5^k) * 2^(-s-k), with s such that the quotient has 62 to
    // 64 bits, and the remainder telling whether it is exact.
    const int k = -exponent10;
    const std::uint64_t divisor = FIVE_TO_THE[k];
    const int s = bitLength(divisor) + 63 - bitLength(digits);
    const Wide numerator = Wide{digits} << s;
    std::uint64_t remainder = 0;
    const std::uint64_t quotient =
        dividedWide(static_cast<std::uint64_t>(numerator >> 64),
                    static_cast<std::uint64_t>(numerator), divisor, remainder);
    value = roundedDouble(quotient, -k - s, remainder != 0, negative);
    return at;
}

} // namespace nlnm
