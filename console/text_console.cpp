#include "console/text_console.hpp"

#include "console/line_editor.hpp"

#include <cerrno>
#include <charconv>
#include <ostream>
#include <system_error>

namespace nlnm {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`: 1 to 4, or 0 where its
// first byte does not start one (a stray continuation, an overlong form, a surrogate, a code
// point beyond U+10FFFF, or a sequence cut short).
std::size_t utf8SequenceLength(std::string_view text) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80; // the range of the second byte, narrower after some leads
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    }
    if (length == 0 || text.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xbf) {
            return 0;
        }
    }
    return length;
}

constexpr char HEX_DIGITS[] = "0123456789abcdef";

} // namespace

std::string printableText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    const auto escape = [&shown](std::string_view bytes) {
        for (const char c : bytes) {
            const auto byte = static_cast<unsigned char>(c);
            shown += "\\x";
            shown += HEX_DIGITS[byte >> 4];
            shown += HEX_DIGITS[byte & 0xf];
        }
    };
    while (!text.empty()) {
        const std::size_t length = utf8SequenceLength(text);
        const auto lead = static_cast<unsigned char>(text[0]);
        const bool control =
            (length == 1 && (lead < 0x20 || lead == 0x7f)) ||
            (length == 2 && lead == 0xc2 && static_cast<unsigned char>(text[1]) <= 0x9f); // C1
        if (length == 0) {
            escape(text.substr(0, 1));
            text.remove_prefix(1);
            continue;
        }
        if (control) {
            escape(text.substr(0, length));
        } else {
            shown += text.substr(0, length);
        }
        text.remove_prefix(length);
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
        std::optional<std::string> answer = readEditedLine(prompt, console.input.error);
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
        // Shown as a file's name is: a control byte in piped answers is never obeyed here.
        console.output << printableText(answer);
        endLine(console);
    } else if (!console.input.lastLineEnded) {
        endLine(console);
    }
    return answer;
}

} // namespace nlnm
