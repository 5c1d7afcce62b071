// Small tests on plain ASCII text, the same wherever a name or a field is read: blanks, and
// letters in any case. Knows nothing of the locale.
#pragma once

#include <cstddef>
#include <string_view>

namespace nlnm {

// A blank or a tab: what parts the words of a line.
bool isBlank(char c);

// `text` without the blanks and tabs at either end.
std::string_view trimBlanks(std::string_view text);

// `c` with an ASCII capital made small; any other byte as it is.
char lowered(char c);

// Whether `a` and `b` are the same name in any case (ASCII letters).
bool sameName(std::string_view a, std::string_view b);

// Whether `text` starts with `word` in any case.
bool startsWithName(std::string_view text, std::string_view word);

} // namespace nlnm
