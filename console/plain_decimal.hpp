// Plain decimals read exactly and cheaply: the numbers of a file of many lines, as programs
// write them ("1.0000207235012897e-05", "-169.98999999166665"). A curve of a million points is
// two million of them, and from_chars, which reads any number, spends most of the time of
// reading it; this reader takes the common form in exact integer arithmetic and leaves the rest
// to from_chars. Knows nothing of the locale; allocates nothing.
#pragma once

#include <string_view>

namespace nlnm {

// The nearest double to `text`, ties to even (the same double as from_chars gives), where
// `text` is all of a plain decimal: an optional "-", digits with an optional point (at least one
// digit in all), an optional exponent (e or E, an optional sign, one to four digits); of at most
// 19 significant digits; and 0 or of a value whose decimal exponent, as written with its digits
// as a whole number, lies within 27 either way (1e-27 to about 1e46). True when it is one, with
// `value` set; false for any other text, `value` unchanged.
bool plainDecimalValue(std::string_view text, double& value);

// The same for the plain decimal that the text from `first` to `last` starts with, which ends
// at the first byte that cannot go on with it: where that is, with `value` set; null, `value`
// unchanged, where the text does not start with one that the reader takes (a digit or an
// exponent that stops short, too many digits, too large an exponent, or none at all).
const char* plainDecimalPrefix(const char* first, const char* last, double& value);

} // namespace nlnm
