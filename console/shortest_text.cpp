// The shortest decimal text that reads back as the same double, as std::to_chars writes it, made
// quick for the common value: a table of a million bands writes eight million numbers, and
// to_chars took about as long over them as the bands' integrals. The digits come from the
// double's significand times a 64-bit power of ten, in exact 128-bit arithmetic; the power's
// rounding is the only error, below 0.006 of a unit of the 17th digit, and far inside the margin
// kept. A value that falls within the margin (a rounding that is nearly a tie, a decimal nearly at
// the edge of the values that read back as the double), or that lies out of the common range, is
// left to to_chars. So the text is to_chars' own, byte for byte.
#include "console/text_console.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace nlnm {

namespace {

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 Wide;

// The decimal exponents of the values taken here; the others go to to_chars.
constexpr int LOWEST_EXPONENT = -290;
constexpr int HIGHEST_EXPONENT = 290;
// The powers of ten that scale them to 17 digits before the point, one more either way.
constexpr int LOWEST_POWER = 16 - HIGHEST_EXPONENT - 1;
constexpr int HIGHEST_POWER = 16 - LOWEST_EXPONENT + 1;

// 10^p as significand * 2^binaryExponent, the significand of 64 bits, correctly rounded.
struct PowerOfTen {
    std::uint64_t significand;
    int binaryExponent;
};
struct PowersOfTen {
    PowerOfTen power[HIGHEST_POWER - LOWEST_POWER + 1];
};

// strtold reads "1e-275" correctly rounded to the 64 bits of an extended double, and a text
// without a radix character reads the same in every locale. Where long double is narrower,
// none is made and every value goes to to_chars.
constexpr bool EXTENDED_POWERS = std::numeric_limits<long double>::digits >= 64;
const PowersOfTen& powersOfTen() {
    static const PowersOfTen powers = [] {
        PowersOfTen made{};
        for (int power = LOWEST_POWER; power <= HIGHEST_POWER; ++power) {
            char text[16] = "1e";
            *std::to_chars(text + 2, text + sizeof text - 1, power).ptr = '\0';
            int exponent = 0;
            const long double fraction = std::frexp(std::strtold(text, nullptr), &exponent);
            made.power[power - LOWEST_POWER] = {
                static_cast<std::uint64_t>(std::ldexp(fraction, 64)), exponent - 64};
        }
        return made;
    }();
    return powers;
}

// A decimal: `digits`, of 17 places (from 10^16 to below 10^17), with the first at
// 10^exponent, and `count` of them to the last that is not 0.
struct Decimal {
    std::uint64_t digits;
    int exponent;
    int count;
};

// A value times a power of ten, 17 digits before the point, in units of 1/128 of the 17th
// digit, rounded; and the gap between the double and either neighbour in the same units. Both
// are within 1.2 of their exact values (the power's rounding, below 0.7 of these units, and
// their own), so that nearer than MARGIN to a tie or an edge is unsure.
struct Scaled {
    std::uint64_t value; // below 2^64: 10^17 * 128 is 1.28e19
    std::uint64_t gap;
};
constexpr std::uint64_t FRACTION_BITS = 7;
constexpr std::uint64_t ONE = std::uint64_t{1} << FRACTION_BITS;
constexpr std::uint64_t MARGIN = 2;

enum class Nearest { READS_BACK, TOO_FAR, UNSURE };

// The decimal nearest the value in multiples of UNIT (100, 10 or 1) of its 17th digit, as
// `rounded`, in units of that digit; whether it reads back as the value, lying within half the
// gap of it.
template <std::uint64_t UNIT>
Nearest nearestDecimal(Scaled scaled, std::uint64_t& rounded) {
    // What lies below the multiple's last digit, against half of it.
    const std::uint64_t part = scaled.value % (UNIT * ONE);
    constexpr std::uint64_t HALF = UNIT * ONE / 2;
    if (part + MARGIN > HALF && part < HALF + MARGIN) {
        return Nearest::UNSURE;
    }
    rounded = (scaled.value / (UNIT * ONE) + (part > HALF ? 1 : 0)) * UNIT;
    const std::uint64_t candidate = rounded * ONE;
    const std::uint64_t distance =
        candidate > scaled.value ? candidate - scaled.value : scaled.value - candidate;
    if (2 * distance + 2 * MARGIN < scaled.gap) {
        return Nearest::READS_BACK;
    }
    return 2 * distance < scaled.gap + 2 * MARGIN ? Nearest::UNSURE : Nearest::TOO_FAR;
}

// The shortest decimal that reads back as `value`, positive and normal, and of all such the
// nearest: false where it is not sure.
bool shortestDecimal(double value, Decimal& decimal) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const auto biased = static_cast<int>(bits >> 52);
    const std::uint64_t fractionBits = bits & ((std::uint64_t{1} << 52) - 1);
    // At a power of two the gap below is half the gap above; such values, and those beyond
    // the normal range, are rare enough to leave.
    if (!EXTENDED_POWERS || biased == 0 || biased >= 0x7ff || fractionBits == 0) {
        return false;
    }
    const std::uint64_t significand = fractionBits | (std::uint64_t{1} << 52);
    // value = significand * 2^binaryExponent; its decimal exponent is `exponent` or one more.
    const int binaryExponent = biased - 1075;
    const int scaledLog = (binaryExponent + 52) * 78913; // log10(2) as 78913 / 2^18
    int exponent = scaledLog >= 0 ? scaledLog / 262144 : -((-scaledLog + 262143) / 262144);
    if (exponent < LOWEST_EXPONENT || exponent > HIGHEST_EXPONENT) {
        return false;
    }
    // The value times 10^(16 - exponent) is product / 2^point: 17 digits before the point, or
    // 18 where the exponent is one more.
    const PowersOfTen& powers = powersOfTen();
    PowerOfTen power = powers.power[16 - exponent - LOWEST_POWER];
    Wide product = Wide{significand} * power.significand;
    int point = -(binaryExponent + power.binaryExponent);
    if ((product >> point) >= 100000000000000000) {
        ++exponent;
        power = powers.power[16 - exponent - LOWEST_POWER];
        product = Wide{significand} * power.significand;
        point = -(binaryExponent + power.binaryExponent);
    }
    const int shift = point - static_cast<int>(FRACTION_BITS);
    const Scaled scaled{static_cast<std::uint64_t>((product + (Wide{1} << (shift - 1))) >> shift),
                        power.significand >> shift};
    // 17 digits before the point, and no rounding to carry into an 18th.
    if (scaled.value < 10000000000000000 * ONE || scaled.value >= (100000000000000000 - 1) * ONE) {
        return false;
    }
    // The nearest decimal of 15 digits, then 16, then 17: the first that reads back is the
    // shortest (at most one of 15 digits can, and where one of 16 or 17 can, so can the
    // nearest, the gaps being equal either side).
    std::uint64_t rounded = 0;
    Nearest nearest = nearestDecimal<100>(scaled, rounded);
    if (nearest == Nearest::TOO_FAR) {
        nearest = nearestDecimal<10>(scaled, rounded);
    }
    if (nearest == Nearest::TOO_FAR) {
        nearest = nearestDecimal<1>(scaled, rounded);
    }
    if (nearest != Nearest::READS_BACK) {
        return false; // unsure; the nearest of 17 digits always reads back
    }
    // Rounding that carried into an 18th place gives 10^17: a first digit one place higher.
    const bool carried = rounded >= 100000000000000000;
    decimal.digits = carried ? rounded / 10 : rounded;
    decimal.exponent = exponent + (carried ? 1 : 0);
    decimal.count = 17;
    for (std::uint64_t rest = decimal.digits; rest % 10 == 0; rest /= 10) {
        --decimal.count;
    }
    return true;
}

// "00" to "99", to write two digits at a time.
struct DigitPairs {
    char text[200];
};
constexpr DigitPairs digitPairs() {
    DigitPairs pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs.text[2 * i] = static_cast<char>('0' + i / 10);
        pairs.text[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}
constexpr DigitPairs DIGIT_PAIRS = digitPairs();

void writeTwoDigits(char* at, std::uint32_t value) {
    std::memcpy(at, DIGIT_PAIRS.text + 2 * value, 2);
}

// The 17 places of a decimal: the first, and the other 16 as eight pairs.
struct Places {
    std::uint32_t first;
    std::uint32_t pairs[8];
};

Places placesOf(std::uint64_t digits) {
    Places places{};
    places.first = static_cast<std::uint32_t>(digits / 10000000000000000);
    const auto high = static_cast<std::uint32_t>(digits / 100000000 % 100000000);
    const auto low = static_cast<std::uint32_t>(digits % 100000000);
    for (int half = 0; half < 2; ++half) {
        const std::uint32_t eight = half == 0 ? high : low;
        std::uint32_t* const pairs = places.pairs + 4 * half;
        pairs[0] = eight / 1000000;
        pairs[1] = eight / 10000 % 100;
        pairs[2] = eight / 100 % 100;
        pairs[3] = eight % 100;
    }
    return places;
}

// `decimal` as to_chars writes it, the shorter of the fixed and the scientific form (fixed
// where they are as long), at `text`, which has room for 31 bytes; where it ends, or null for a
// fixed form of a whole number of 16 digits or more, which to_chars writes from the double's
// exact value. Every byte is stored where it belongs, a digit or a pair at a time, and none is
// read back: a wide read of bytes just stored narrow waits until they reach the cache, which
// took as long as the digits' arithmetic.
char* writeDecimal(const Decimal& decimal, char* text) {
    const int count = decimal.count;
    const int exponent = decimal.exponent;
    const int absExponent = exponent < 0 ? -exponent : exponent;
    const int scientificLength = count + (count > 1 ? 1 : 0) + 2 + (absExponent >= 100 ? 3 : 2);
    // "0." and the zeros after the point; or the digits, with a point among them or zeros after.
    const int fixedLength = exponent < 0           ? count + 1 - exponent
                            : count > exponent + 1 ? count + 1
                                                   : exponent + 1;
    const Places places = placesOf(decimal.digits);
    if (fixedLength > scientificLength) {
        // The first digit, the point, the other 16 places (the length leaves out the zeros
        // that end them), and the exponent over what follows the last digit.
        text[0] = static_cast<char>('0' + places.first);
        text[1] = '.';
        for (int k = 0; k < 8; ++k) {
            writeTwoDigits(text + 2 + 2 * k, places.pairs[k]);
        }
        char* at = text + (count > 1 ? count + 1 : 1);
        *at++ = 'e';
        *at++ = exponent < 0 ? '-' : '+';
        if (absExponent >= 100) {
            *at++ = static_cast<char>('0' + absExponent / 100);
        }
        writeTwoDigits(at, static_cast<std::uint32_t>(absExponent % 100));
        return at + 2;
    }
    if (exponent >= 15) {
        return nullptr;
    }
    if (exponent < 0) {
        // At most four zeros after the point: a fifth makes the scientific form shorter.
        std::memcpy(text, "0.0000", 6);
        char* const digits = text + 1 - exponent;
        digits[0] = static_cast<char>('0' + places.first);
        for (int k = 0; k < 8; ++k) {
            writeTwoDigits(digits + 1 + 2 * k, places.pairs[k]);
        }
        return text + fixedLength;
    }
    // The `before` digits before the point, then the point and the rest; a whole number has no
    // point, and the zeros after its digits are the places' own.
    const int before = exponent + 1;
    const bool point = count > before;
    text[0] = static_cast<char>('0' + places.first);
    for (int k = 0; k < 8; ++k) {
        const int place = 1 + 2 * k;
        writeTwoDigits(text + place + (point && place >= before ? 1 : 0), places.pairs[k]);
    }
    if (point) {
        // A pair that the point parts: its second digit goes after the point.
        if (before % 2 == 0) {
            text[before + 1] = static_cast<char>('0' + places.pairs[before / 2 - 1] % 10);
        }
        text[before] = '.';
    }
    return text + fixedLength;
}

#endif

} // namespace

char* writeShortestText(char* at, double value) {
#if defined(__SIZEOF_INT128__)
    const bool negative = value < 0;
    Decimal decimal{};
    if (shortestDecimal(negative ? -value : value, decimal)) {
        *at = '-';
        if (char* const end = writeDecimal(decimal, at + (negative ? 1 : 0))) {
            return end;
        }
    }
#endif
    return std::to_chars(at, at + SHORTEST_TEXT_ROOM, value).ptr;
}

ShortestText shortestText(double value) {
    ShortestText text;
    text.length = static_cast<std::size_t>(writeShortestText(text.digits, value) - text.digits);
    return text;
}

} // namespace nlnm
