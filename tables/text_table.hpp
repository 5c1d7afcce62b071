// Text tables as people and programs write them: numpy's savetxt, pandas' to_csv, spreadsheets,
// or a text editor. Read line by line from a LineInput; knows nothing of what the columns mean.
//
// - Lines end at "\n", "\r\n" or a lone "\r"; a UTF-8 byte-order mark at the start is skipped
//   (the input's file conventions). Blank lines, and lines whose first non-blank character is
//   "#", are skipped, but counted, so that a line number names the line an editor shows.
// - Fields are parted by one comma or one semicolon (blanks around it allowed), by tabs or by
//   blanks, whichever a line holds first in that order.
// - A header line names the columns: the first line that is neither blank nor a comment, when
//   none of its fields is a number; or, before it, a comment line whose text after the "#" is
//   only known column names, as numpy writes "# f1_hz,f2_hz". Under a header, every line is
//   parted as the header is, RFC 4180 quotes are honoured ("a ""b""; c" is one field), and
//   columns are picked by name in any case. Without one, a "#" ends the line's text.
#pragma once

#include "console/line_input.hpp"
#include "console/plain_text.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace nlnm {

enum class FieldSeparator { COMMA, SEMICOLON, TAB, BLANKS };

struct TextTable {
    LineInput* input;
    // The names that make a comment line a header; any others leave it a comment.
    std::vector<std::string_view> knownNames;

    long long lineNumber = 0;     // of the line last read, counting every line
    bool firstLineSeen = false;   // the first line that is neither blank nor a comment
    bool hasHeader = false;       // the columns are named: by `columnNames`, parted by `separator`
    bool headerInComment = false; // the header was a comment line of known names
    // Under a header, the header's separator; without one, that of the line last read.
    FieldSeparator separator = FieldSeparator::BLANKS;
    std::vector<std::string> columnNames;

    // The fields of the line last read, without blanks around them and unquoted; they point
    // into the line (in the input's buffer, or in `spill`) or, for quoted ones, into
    // `fieldText`, and hold until the next line is read.
    std::vector<std::string_view> fields;
    std::string spill;
    std::string fieldText;
};

TextTable textTable(LineInput& input, std::vector<std::string_view> knownNames);

// Why a line longer than MAX_LINE_LENGTH is refused.
constexpr std::string_view LINE_TOO_LONG = "a line is longer than 1 MiB";

enum class TableLineKind {
    DATA,       // a line of fields
    HEADER,     // a header line: columnNames and separator are set, and hasHeader
    END,        // no more lines
    TOO_LONG,   // the line is longer than MAX_LINE_LENGTH; what comes after it is not read
    BAD_QUOTES, // under a header, a quote that is not closed or is followed by more text
    READ_ERROR, // reading failed: errno in the input's `error`; no more lines
};

// Reads on to the next line that is neither blank nor a comment (nor a header in a comment
// line, which it returns as HEADER).
TableLineKind readTableLine(TextTable& table);

// Reads the next line as `count` numbers where it is a plain row of them, as files of many
// points or bands are: a line that the input holds whole, of `count` plain decimals
// (console/plain_decimal.hpp) parted by the header's separator (one comma, semicolon or tab; or
// runs of blanks, which may also start and end the line), or without a header by runs of
// blanks, ended by "\n" or "\r\n", with nothing else in it. True with `values` set and the line
// counted (`fields` are then not set); false, with nothing read and `values` unspecified, for
// any other line, which readTableLine then reads as every line is read. Either way, a line
// gives the same numbers.
bool readNumberRow(TextTable& table, double* values, std::size_t count);

// The index of the column named `name`, in any case, under the header; -1 when none is.
int columnIndex(const TextTable& table, std::string_view name);

} // namespace nlnm
