/*
 * Matches ASCII names in any case by folding both sides byte by byte.
 */
#include "console/plain_text.hpp"

#include <algorithm>

namespace nlnm {

char lowered(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The size test comes first: std::equal would run past a shorter `text`.
bool startsWithName(std::string_view text, std::string_view word) {
    return text.size() >= word.size() &&
           std::equal(word.begin(), word.end(), text.begin(),
                      [](char w, char t) { return lowered(w) == lowered(t); });
}

// At equal sizes, a matching prefix is the whole name.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && startsWithName(a, b);
}

} // namespace nlnm
