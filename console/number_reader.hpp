// Reading the number that a text starts with, as the dialogue and the table read band edges:
// a prefix reader whose value and length always agree. Knows nothing of the locale; allocates
// nothing; never fails, since text that holds no number reads as 0 of length 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nlnm {

// The number at the start of `text`: blanks and tabs, an optional sign, digits with an optional
// point and further digits (or a point and digits), and an optional exponent (e or E, optional
// sign, at least one digit). The value is the nearest double; beyond the double range it is
// plus or minus infinity, below it 0. Text that does not start with a number gives 0.
double numberPrefixValue(std::string_view text);

// How many characters of `text` the number that numberPrefixValue reads takes, the blanks
// before it included; 0 when the text does not start with a number.
std::size_t numberPrefixLength(std::string_view text);

// Both at once, for a caller that needs the value and the length: one reading of the text.
struct NumberPrefix {
    double value;
    std::size_t length;
};
NumberPrefix numberPrefix(std::string_view text);

// Far beyond the decimal exponent of any double, so that an exponent saturated here is still
// beyond the double range on the same side.
constexpr std::int64_t EXPONENT_LIMIT = 1000000000000000;

// The value of the exponent part (after "e" or "E", with its sign) of `number`, a number as
// numberPrefix reads it; 0 without one. It saturates near EXPONENT_LIMIT, so that no count of
// digits overflows.
std::int64_t exponentPart(std::string_view number);

} // namespace nlnm
