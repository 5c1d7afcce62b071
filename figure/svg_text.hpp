// The two kinds of text that go into an SVG file: a person's text, escaped for XML, and numbers,
// written without the locale. Every text of the figure goes through here.
#pragma once

#include <string>
#include <string_view>

namespace nlnm {

// Appends `text` to `out` as XML character data that is also safe inside an attribute value:
// < > & " ' become entity references; tab and newline stay; every other control character
// (U+0000 to U+001F, U+007F to U+009F), every byte that is not part of well-formed UTF-8
// (overlong forms, surrogates and code points beyond U+10FFFF included) and the non-characters
// U+FFFE and U+FFFF become U+FFFD, one for each byte. Any bytes give well-formed XML.
void appendEscaped(std::string& out, std::string_view text);

// Appends `value` to `out` in plain decimal notation with at most `decimals` digits after the
// point (0 to 6), trailing zeros and a bare point dropped, "-0" written as "0": 12.5, 80, -3.25.
// A value too large for plain notation, or not finite, is written as 0: callers keep their
// coordinates within the picture.
void appendNumber(std::string& out, double value, int decimals = 2);

// Appends ` name="value"`: a number as appendNumber writes it, or a text escaped.
void appendAttribute(std::string& out, std::string_view name, double value, int decimals = 2);
void appendAttribute(std::string& out, std::string_view name, std::string_view value);

// Appends the start of every picture's document: the XML declaration, the svg element of
// `width` by `height` user units with its viewBox, sans-serif text in black (and the xlink
// namespace where `withXlink`, for an embedded image), the `title` and a white background.
void appendSvgStart(std::string& out, double width, double height, std::string_view title,
                    bool withXlink = false);

} // namespace nlnm
