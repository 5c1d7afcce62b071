// Small tests on plain ASCII text, the same wherever a name or a field is read: blanks, and
// letters in any case. Knows nothing of the locale.
#pragma once

#include <cstddef>
#include <string_view>

namespace nlnm {

// A blank or a tab: what parts the words of a line. Inline, as both are asked of every byte
// at the ends of every field of a file of millions of lines.
inline bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// `text` without the blanks and tabs at either end.
inline std::string_view trimBlanks(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && isBlank(text[start])) {
        ++start;
    }
    std::size_t end = text.size();
    while (end > start && isBlank(text[end - 1])) {
        --end;
    }
    return text.substr(start, end - start);
}

// `c` with an ASCII capital made small; any other byte as it is.
char lowered(char c);

// Whether `a` and `b` are the same name in any case (ASCII letters).
bool sameName(std::string_view a, std::string_view b);

// Whether `text` starts with `word` in any case.
bool startsWithName(std::string_view text, std::string_view word);

} // namespace nlnm
