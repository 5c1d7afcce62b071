// What both fuzzers need to check a transcript: aborting on a broken invariant, so that
// libFuzzer reports the input, and splitting the text into the lines that were read or written.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <vector>

inline void require(bool holds, const char* invariant) {
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", invariant);
        std::abort();
    }
}

inline bool startsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

inline bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

inline std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos;
         start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    if (start < text.size()) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

// The lines that the input holds, as the console reads them: its lines, a "\r" before a "\n" not
// included.
inline std::vector<std::string_view> answerLines(std::string_view input) {
    std::vector<std::string_view> answers = splitLines(input);
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const bool endedByNewline = i + 1 < answers.size() || endsWith(input, "\n");
        if (endedByNewline && endsWith(answers[i], "\r")) {
            answers[i].remove_suffix(1);
        }
    }
    return answers;
}

inline double readBack(std::string_view text) {
    double value = 0;
    const std::from_chars_result read = std::from_chars(text.begin(), text.end(), value);
    require(read.ec == std::errc() && read.ptr == text.end(), "a number is written in full");
    return value;
}
