#include "tables/text_table.hpp"

#include "console/number_reader.hpp"
#include "console/plain_decimal.hpp"
#include "console/plain_text.hpp"

#include <algorithm>
#include <cstring>

namespace nlnm {

namespace {

// The separator a line holds first: a comma, else a semicolon, else a tab, else blanks.
FieldSeparator separatorOf(std::string_view text) {
    if (text.find(',') != std::string_view::npos) {
        return FieldSeparator::COMMA;
    }
    if (text.find(';') != std::string_view::npos) {
        return FieldSeparator::SEMICOLON;
    }
    if (text.find('\t') != std::string_view::npos) {
        return FieldSeparator::TAB;
    }
    return FieldSeparator::BLANKS;
}

bool isSeparator(char c, FieldSeparator separator) {
    switch (separator) {
    case FieldSeparator::COMMA:
        return c == ',';
    case FieldSeparator::SEMICOLON:
        return c == ';';
    case FieldSeparator::TAB:
        return c == '\t';
    case FieldSeparator::BLANKS:
        break;
    }
    return isBlank(c);
}

// Where the field that starts at `pos` ends: at the next separator, or at the end of `text`.
std::size_t fieldEnd(std::string_view text, std::size_t pos, FieldSeparator separator) {
    std::size_t end = std::string_view::npos;
    switch (separator) {
    case FieldSeparator::COMMA:
        end = text.find(',', pos);
        break;
    case FieldSeparator::SEMICOLON:
        end = text.find(';', pos);
        break;
    case FieldSeparator::TAB:
        end = text.find('\t', pos);
        break;
    case FieldSeparator::BLANKS:
        end = text.find_first_of(" \t", pos);
        break;
    }
    return end == std::string_view::npos ? text.size() : end;
}

// Splits `text`, a view of the table's line, into the table's fields. Blanks around a field are
// not part of it; with blanks as the separator, a run of them parts two fields. With `quotes`, a
// field that starts with '"' runs to the closing '"', a doubled '"' inside standing for one;
// such a field is unquoted into `fieldText`, any other is a view of the line itself. False for
// a quote left open or followed by anything but the separator.
bool splitFields(TextTable& table, std::string_view text, FieldSeparator separator, bool quotes) {
    table.fields.clear();
    table.fieldText.clear();
    text = trimBlanks(text);
    if (text.empty()) {
        return true;
    }
    std::size_t pos = 0;
    for (;;) {
        while (pos < text.size() && isBlank(text[pos]) && !isSeparator(text[pos], separator)) {
            ++pos;
        }
        if (quotes && pos < text.size() && text[pos] == '"') {
            // Unquoted fields are never longer than the text, so the views of earlier ones stay
            // valid as the text of later ones is added.
            table.fieldText.reserve(text.size());
            const std::size_t fieldStart = table.fieldText.size();
            ++pos;
            for (;;) {
                const std::size_t quote = text.find('"', pos);
                if (quote == std::string_view::npos) {
                    return false;
                }
                table.fieldText.append(text.substr(pos, quote - pos));
                pos = quote + 1;
                if (pos < text.size() && text[pos] == '"') {
                    table.fieldText += '"';
                    ++pos;
                    continue;
                }
                break;
            }
            while (pos < text.size() && isBlank(text[pos]) && !isSeparator(text[pos], separator)) {
                ++pos;
            }
            if (pos < text.size() && !isSeparator(text[pos], separator)) {
                return false;
            }
            table.fields.emplace_back(table.fieldText.data() + fieldStart,
                                      table.fieldText.size() - fieldStart);
        } else {
            const std::size_t stop = fieldEnd(text, pos, separator);
            table.fields.push_back(trimBlanks(text.substr(pos, stop - pos)));
            pos = stop;
        }
        if (pos == text.size()) {
            return true;
        }
        // Past the separator; a run of blanks is one separator when blanks part the fields.
        ++pos;
        if (separator == FieldSeparator::BLANKS) {
            while (pos < text.size() && isBlank(text[pos])) {
                ++pos;
            }
        }
    }
}

// The character that parts fields, or '\0' for blanks, which part them in runs.
char separatorCharacter(FieldSeparator separator) {
    switch (separator) {
    case FieldSeparator::COMMA:
        return ',';
    case FieldSeparator::SEMICOLON:
        return ';';
    case FieldSeparator::TAB:
        return '\t';
    case FieldSeparator::BLANKS:
        break;
    }
    return '\0';
}

// The common line under a header: fields parted by one character, none of them quoted. False,
// with the fields unfinished, where a field starts with a quote: the line is for splitFields.
bool splitPlainFields(TextTable& table, std::string_view text, char separator) {
    table.fields.clear();
    table.fieldText.clear();
    const char* field = text.data();
    const char* const end = field + text.size();
    for (;;) {
        const void* found = std::memchr(field, separator, static_cast<std::size_t>(end - field));
        const char* stop = found != nullptr ? static_cast<const char*>(found) : end;
        const std::string_view trimmed =
            trimBlanks(std::string_view(field, static_cast<std::size_t>(stop - field)));
        if (!trimmed.empty() && trimmed[0] == '"') {
            return false;
        }
        table.fields.push_back(trimmed);
        if (stop == end) {
            return true;
        }
        field = stop + 1;
    }
}

// The `count` plain decimals that the text from `at` to `last` starts with, parted by one
// `separator` each: where they end, or null where the text does not start with them.
const char* numbersParted(const char* at, const char* last, char separator, double* values,
                          std::size_t count) {
    for (std::size_t i = 0; i + 1 < count; ++i) {
        at = plainDecimalPrefix(at, last, values[i]);
        if (at == nullptr || at == last || *at != separator) {
            return nullptr;
        }
        ++at;
    }
    return plainDecimalPrefix(at, last, values[count - 1]);
}

// The same with the numbers parted by runs of blanks, as numpy's savetxt writes them by default,
// and blanks before the first and after the last, which part nothing.
const char* numbersPartedByBlanks(const char* at, const char* last, double* values,
                                  std::size_t count) {
    const auto skipBlanks = [&at, last] {
        while (at != last && isBlank(*at)) {
            ++at;
        }
    };
    skipBlanks();
    for (std::size_t i = 0; i + 1 < count; ++i) {
        at = plainDecimalPrefix(at, last, values[i]);
        if (at == nullptr || at == last || !isBlank(*at)) {
            return nullptr;
        }
        skipBlanks();
    }
    at = plainDecimalPrefix(at, last, values[count - 1]);
    if (at != nullptr) {
        skipBlanks();
    }
    return at;
}

// A number, as far as telling a header from data goes: it starts like one, or like inf.
bool startsLikeNumber(std::string_view field) {
    if (numberPrefixLength(field) > 0) {
        return true;
    }
    const std::size_t sign = !field.empty() && (field[0] == '+' || field[0] == '-') ? 1 : 0;
    return startsWithName(field.substr(sign), "inf");
}

// Fields that name columns: no number among them, and at least one name (an index column may
// have an empty one).
bool areNames(const std::vector<std::string_view>& fields) {
    bool anyName = false;
    for (const std::string_view field : fields) {
        if (startsLikeNumber(field)) {
            return false;
        }
        anyName = anyName || !field.empty();
    }
    return anyName;
}

bool areKnownNames(const TextTable& table) {
    bool anyName = false;
    for (const std::string_view field : table.fields) {
        if (field.empty()) {
            continue;
        }
        const bool known =
            std::any_of(table.knownNames.begin(), table.knownNames.end(),
                        [field](std::string_view name) { return sameName(name, field); });
        if (!known) {
            return false;
        }
        anyName = true;
    }
    return anyName;
}

void takeHeader(TextTable& table, FieldSeparator separator, bool inComment) {
    table.hasHeader = true;
    table.headerInComment = inComment;
    table.separator = separator;
    table.columnNames.assign(table.fields.begin(), table.fields.end());
}

} // namespace

TextTable textTable(LineInput& input, std::vector<std::string_view> knownNames) {
    TextTable table;
    table.input = &input;
    table.knownNames = std::move(knownNames);
    return table;
}

bool readNumberRow(TextTable& table, double* values, std::size_t count) {
    if (count == 0) {
        return false;
    }
    // Without a header, runs of blanks part the numbers of a line that holds no comma or
    // semicolon, and a plain row holds none.
    const char separator = table.hasHeader ? separatorCharacter(table.separator) : '\0';
    const std::string_view held = heldText(*table.input);
    const char* const last = held.data() + held.size();
    const char* at = separator == '\0' ? numbersPartedByBlanks(held.data(), last, values, count)
                                       : numbersParted(held.data(), last, separator, values, count);
    // The line ends in "\n", or in "\r\n" as Windows writes files.
    if (at != nullptr && at != last && *at == '\r') {
        ++at;
    }
    if (at == nullptr || at == last || *at != '\n') {
        return false;
    }
    takeHeldLine(*table.input, at);
    ++table.lineNumber;
    table.firstLineSeen = true;
    return true;
}

int columnIndex(const TextTable& table, std::string_view name) {
    for (std::size_t i = 0; i < table.columnNames.size(); ++i) {
        if (sameName(table.columnNames[i], name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

TableLineKind readTableLine(TextTable& table) {
    for (;;) {
        std::string_view line;
        const LineRead read = readLineView(*table.input, table.spill, line);
        if (read == LineRead::END) {
            return TableLineKind::END;
        }
        if (read == LineRead::READ_ERROR) {
            return TableLineKind::READ_ERROR;
        }
        ++table.lineNumber;
        if (read == LineRead::TOO_LONG) {
            table.firstLineSeen = true;
            return TableLineKind::TOO_LONG;
        }
        const std::string_view text = trimBlanks(line);
        if (text.empty()) {
            continue;
        }
        if (text[0] == '#') {
            const std::string_view comment = text.substr(1);
            const FieldSeparator separator = separatorOf(comment);
            if (!table.firstLineSeen && splitFields(table, comment, separator, true) &&
                areKnownNames(table)) {
                takeHeader(table, separator, true);
                return TableLineKind::HEADER;
            }
            continue;
        }
        if (!table.firstLineSeen) {
            table.firstLineSeen = true;
            const FieldSeparator separator = separatorOf(text);
            if (splitFields(table, text, separator, true) && areNames(table.fields)) {
                takeHeader(table, separator, false);
                return TableLineKind::HEADER;
            }
        }
        if (table.hasHeader) {
            const char separator = separatorCharacter(table.separator);
            if (separator != '\0' && splitPlainFields(table, text, separator)) {
                return TableLineKind::DATA;
            }
            return splitFields(table, text, table.separator, true) ? TableLineKind::DATA
                                                                   : TableLineKind::BAD_QUOTES;
        }
        // Without a header a "#" ends the line's text, and no field is quoted.
        const std::string_view data = trimBlanks(text.substr(0, text.find('#')));
        // Tabs, like blanks, part the fields of such a line in runs: "1<Tab><Tab>10".
        table.separator =
            separatorOf(data) == FieldSeparator::TAB ? FieldSeparator::BLANKS : separatorOf(data);
        splitFields(table, data, table.separator, false);
        return TableLineKind::DATA;
    }
}

} // namespace nlnm
