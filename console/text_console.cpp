#include "console/text_console.hpp"

#include "console/line_editor.hpp"

#include <cerrno>
#include <charconv>
#include <ostream>
#include <system_error>

namespace nlnm {

ShortestText shortestText(double value) {
    ShortestText text;
    const std::to_chars_result written =
        std::to_chars(text.digits, text.digits + sizeof text.digits, value);
    text.length = static_cast<std::size_t>(written.ptr - text.digits);
    return text;
}

std::string printableText(std::string_view text) {
    std::string shown(text);
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = '?';
        }
    }
    return shown;
}

void setFont(TextConsole& console, std::string_view name, int size) {
    (void)console;
    (void)name;
    (void)size;
}

void writeText(TextConsole& console, std::string_view text) {
    console.output << text;
}

void writeLine(TextConsole& console, std::string_view text) {
    writeText(console, text);
    endLine(console);
}

void writeNumber(TextConsole& console, double value) {
    console.output << ' ' << shortestText(value).view() << ' ';
}

std::string fixedText(double value, int decimals) {
    char digits[64];
    const std::to_chars_result written =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    if (written.ec != std::errc()) {
        return "";
    }
    return std::string(digits, static_cast<std::size_t>(written.ptr - digits));
}

void writeFixedNumber(TextConsole& console, double value, int decimals) {
    const std::string digits = fixedText(value, decimals);
    if (digits.empty()) {
        // Too many digits for a line of results: the shortest form says the same.
        writeNumber(console, value);
        return;
    }
    console.output << ' ' << digits << ' ';
}

void endLine(TextConsole& console) {
    console.output << '\n';
}

namespace {

std::optional<std::string> endOfAnswers(TextConsole& console) {
    endLine(console);
    console.output.flush();
    return std::nullopt;
}

} // namespace

std::optional<std::string> readAnswer(TextConsole& console, std::string_view prompt) {
    if (console.editsLines) {
        // The editor writes the prompt itself, after all that went before it.
        console.output.flush();
        if (!console.output) {
            return endOfAnswers(console);
        }
        std::optional<std::string> answer = readEditedLine(prompt);
        return answer ? answer : endOfAnswers(console);
    }
    std::string answer;
    LineRead read = LineRead::TOO_LONG;
    while (read == LineRead::TOO_LONG) {
        console.output << prompt;
        if (!console.output) {
            return endOfAnswers(console);
        }
        read = readLine(console.input, answer);
        if (read == LineRead::TOO_LONG) {
            // Refused, and asked for again; the rest of it is skipped as the next is read.
            if (console.echoesAnswers || !console.input.lastLineEnded) {
                endLine(console);
            }
            writeLine(console, TOO_LONG_ANSWER);
        }
    }
    if (read != LineRead::LINE) {
        return endOfAnswers(console);
    }
    if (console.echoesAnswers) {
        console.output << answer;
        endLine(console);
    } else if (!console.input.lastLineEnded) {
        endLine(console);
    }
    return answer;
}

} // namespace nlnm
