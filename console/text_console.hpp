// The terminal as the dialogue sees it: lines of text and numbers written out, answer lines
// read back after a prompt. Knows nothing of seismology and nothing of the locale.
#pragma once

#include "console/line_input.hpp"

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace nlnm {

struct TextConsole {
    LineInput& input;
    std::ostream& output;
    // Write each answer back after reading it, as a terminal's own echo would; for input that
    // is not a terminal, so that a piped session reads like a typed one. Written as
    // printableText shows it: a control byte (ESC, BEL, a tab) as "\xHH".
    bool echoesAnswers;
    // Read answers through the line editor: for a person at a terminal, both ways, in a build
    // that has one.
    bool editsLines = false;
};

// Room for a shortest text: its sign, 17 digits, point and "e-308" at most, and room to spare.
constexpr std::size_t SHORTEST_TEXT_ROOM = 32;

// The shortest decimal text that reads back as the same double, independent of the locale:
// 0.1 as "0.1", 1e-5 as "1e-05", infinity as "inf".
struct ShortestText {
    char digits[SHORTEST_TEXT_ROOM];
    std::size_t length;
    std::string_view view() const { return {digits, length}; }
};
ShortestText shortestText(double value);

// The same text written at `at`, which has room for SHORTEST_TEXT_ROOM bytes, any of which it
// may fill; where the text ends. For a table of many numbers, which makes each in its place.
char* writeShortestText(char* at, double value);

// `value` with exactly `decimals` digits after the point (0 or more), rounded from its exact
// binary value, independent of the locale: 3.4 with 2 decimals as "3.40". Empty for a value
// that needs more than 60 characters so.
std::string fixedText(double value, int decimals);

// `text` as it can be shown at a terminal and never obeyed there: each control character (C0,
// DEL and C1, which terminals may take for the start of an escape sequence) and each byte that
// is not part of well-formed UTF-8 as "\xHH", its bytes in hexadecimal: "a\x1bb" for a, ESC,
// b. The rest of the text, UTF-8 beyond the controls, as it is.
std::string printableText(std::string_view text);

// A terminal's font is the user's own: accepted and left as it is.
void setFont(TextConsole& console, std::string_view name, int size);

// Writes `text` on the current line.
void writeText(TextConsole& console, std::string_view text);

// Writes `text` and ends the line.
void writeLine(TextConsole& console, std::string_view text);

// Writes one blank, the shortest decimal text that reads back as the same double, and one
// blank: 0.1 as " 0.1 ", 1e-5 as " 1e-05 ", -8 as " -8 ", infinity as " inf ".
void writeNumber(TextConsole& console, double value);

// Writes one blank, `value` with exactly `decimals` digits after the point (0 or more), rounded
// from its exact binary value, and one blank: 3.4 with 2 decimals as " 3.40 ". A value that
// needs more than 60 characters so, or one not finite, is written as writeNumber writes it.
void writeFixedNumber(TextConsole& console, double value, int decimals);

// Ends the current line; on a line that holds nothing yet, writes an empty line.
void endLine(TextConsole& console);

// The line that refuses an answer longer than MAX_LINE_LENGTH.
constexpr std::string_view TOO_LONG_ANSWER = "an answer is at most 1 MiB long";

// Writes `prompt` on the current line and reads one line of the input (which flushes the output
// before it waits for a person), or reads it through the line editor. At the end of the input,
// ends the prompt's line and returns no answer; so too when the output can no longer be written,
// since nobody would see the answer, and at a read fault, which stays in the input's `error`.
// An answer longer than MAX_LINE_LENGTH is refused with TOO_LONG_ANSWER and the prompt comes
// again.
// An answer that the end of the input cut short at a terminal (Ctrl-D after some characters)
// has its line ended too, since the terminal's own echo did not end it.
std::optional<std::string> readAnswer(TextConsole& console, std::string_view prompt);

} // namespace nlnm
