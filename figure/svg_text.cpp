/*
 * Builds SVG text by appending to the caller's string, so pieces can be written one after another
 * without temporaries. Text is decoded one UTF-8 sequence at a time and each character is then
 * copied, turned into an entity or replaced, while numbers are formatted into a stack buffer and
 * trimmed. The attribute and document-start writers rest on these two paths. The document start
 * leaves the svg element open, so the caller has to close it.
 */
#include "figure/svg_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace nlnm {

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

// How many bytes the well-formed UTF-8 sequence at the start of `text` takes, with its code
// point; 0 when the first byte does not start one.
std::size_t utf8SequenceLength(std::string_view text, std::uint32_t& codePoint) {
    const auto byte = [&text](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    std::uint32_t lowest = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1Fu;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0Fu;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07u;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0u) != 0x80u) {
            return 0;
        }
        // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 =
        // 0xE9.
        codePoint = (codePoint << 6) | (byte(k) & 0x3Fu);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    // `lowest` catches overlong forms the lead byte lets through: E0 80 80 decodes to 0, below
    // 0x800. The upper bound catches F4 90 80 80, which would be 0x110000.
    if (codePoint < lowest || surrogate || codePoint > 0x10FFFF) {
        return 0;
    }
    return length;
}

bool fitForText(std::uint32_t codePoint) {
    if (codePoint == '\t' || codePoint == '\n') {
        return true;
    }
    const bool control = codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
    return !control && codePoint != 0xFFFE && codePoint != 0xFFFF;
}

} // namespace

void appendEscaped(std::string& out, std::string_view text) {
    while (!text.empty()) {
        std::uint32_t codePoint = 0;
        const std::size_t length = utf8SequenceLength(text, codePoint);
        if (length == 0 || !fitForText(codePoint)) {
            out += REPLACEMENT;
            // After a malformed start only one byte is skipped, so that decoding picks up again at
            // the next valid character: E2 82 followed by A gives two replacements and then A. A
            // well-formed but unfit character is replaced once, as a whole.
            text.remove_prefix(length == 0 ? 1 : length);
            continue;
        }
        switch (codePoint) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out.append(text.data(), length);
        }
        text.remove_prefix(length);
    }
}

void appendNumber(std::string& out, double value, int decimals) {
    if (decimals < 0) {
        decimals = 0;
    } else if (decimals > 6) {
        decimals = 6;
    }
    if (!std::isfinite(value)) {
        value = 0;
    }
    char digits[64];
    std::to_chars_result written =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    // A value with too many digits for the buffer, such as 1e300, fails here and is written as 0.
    if (written.ec != std::errc()) {
        written = std::to_chars(digits, digits + sizeof digits, 0);
    }
    std::string_view number(digits, static_cast<std::size_t>(written.ptr - digits));
    // Zeros are dropped only where there is a point, or 80 written with no decimals would become
    // 8. The point also stops the loop: 80.00 shrinks to "80." and then to "80".
    if (number.find('.') != std::string_view::npos) {
        while (number.back() == '0') {
            number.remove_suffix(1);
        }
        if (number.back() == '.') {
            number.remove_suffix(1);
        }
    }
    // Small negatives round to this: -0.001 at two decimals is "-0.00", trimmed to "-0".
    if (number == "-0") {
        number = "0";
    }
    out += number;
}

// `name` is written as it stands, unescaped, so it must already be a valid attribute name.
void appendAttribute(std::string& out, std::string_view name, double value, int decimals) {
    out += ' ';
    out += name;
    out += "=\"";
    appendNumber(out, value, decimals);
    out += '"';
}

void appendAttribute(std::string& out, std::string_view name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    appendEscaped(out, value);
    out += '"';
}

void appendSvgStart(std::string& out, double width, double height, std::string_view title,
                    bool withXlink) {
    // XML allows the declaration only at the very start of a document, so nothing of it may stand
    // in `out` before this.
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" ";
    if (withXlink) {
        out += "xmlns:xlink=\"http://www.w3.org/1999/xlink\" ";
    }
    out += "version=\"1.1\"";
    appendAttribute(out, "width", width);
    appendAttribute(out, "height", height);
    out += " viewBox=\"0 0 ";
    appendNumber(out, width);
    out += ' ';
    appendNumber(out, height);
    out += "\" font-family=\"sans-serif\" fill=\"#000000\">\n<title>";
    appendEscaped(out, title);
    out += "</title>\n<rect width=\"100%\" height=\"100%\" fill=\"#FFFFFF\"/>\n";
}

} // namespace nlnm
