#include "tables/bands_file.hpp"

#include <optional>

namespace nlnm {

namespace {

struct EdgeColumns {
    std::string_view f1;
    std::string_view f2;
    EdgeKind kind;
};
constexpr EdgeColumns EDGE_COLUMNS[] = {
    {"f1_hz", "f2_hz", EdgeKind::FREQUENCY},
    {"f1_s", "f2_s", EdgeKind::PERIOD},
};

constexpr std::string_view NO_EDGE_COLUMNS =
    "a header names the columns f1_hz and f2_hz, or f1_s and f2_s";

std::string countWord(std::size_t count) {
    constexpr const char* WORDS[] = {"no",  "one",   "two",   "three", "four", "five",
                                     "six", "seven", "eight", "nine",  "ten"};
    return count < std::size(WORDS) ? WORDS[count] : std::to_string(count);
}

// Takes a header's edge columns; false when it names no pair of them.
bool takeEdgeColumns(BandsFile& file) {
    for (const EdgeColumns& columns : EDGE_COLUMNS) {
        const int f1 = columnIndex(file.table, columns.f1);
        const int f2 = columnIndex(file.table, columns.f2);
        if (f1 >= 0 && f2 >= 0) {
            file.f1Column = f1;
            file.f2Column = f2;
            file.unitless = columns.kind;
            return true;
        }
    }
    return false;
}

// Why a header that names an edge column twice names no band: which of the two holds the edge
// is not known. Worded as a curve file's header with two axis columns is.
std::optional<std::string> repeatedEdgeColumn(const TextTable& table) {
    const std::vector<std::string>& names = table.columnNames;
    for (const EdgeColumns& columns : EDGE_COLUMNS) {
        for (const std::string_view edge : {columns.f1, columns.f2}) {
            const int index = columnIndex(table, edge);
            if (index < 0) {
                continue;
            }
            const auto first = static_cast<std::size_t>(index);
            for (std::size_t i = first + 1; i < names.size(); ++i) {
                if (sameName(names[i], edge)) {
                    return "two " + std::string(edge) + " columns, " + names[first] + " and " +
                           names[i] + ": one only";
                }
            }
        }
    }
    return std::nullopt;
}

// Without a header, fields parted by blanks may hold a unit apart from its number ("10 mHz"):
// it goes with the number before it. The texts of the first three edges are views of the
// fields, or of `joined` where a unit was put back to its number; gives how many edges.
std::size_t edgeTexts(const TextTable& table, std::string_view (&texts)[3],
                      std::string (&joined)[3]) {
    std::size_t count = 0;
    for (const std::string_view field : table.fields) {
        BandEdge unused{};
        if (count > 0 && count <= 3 && table.separator == FieldSeparator::BLANKS &&
            isUnitName(field) && readBandEdge(texts[count - 1], unused) == EdgeReading::EDGE) {
            joined[count - 1].assign(texts[count - 1]).append(field);
            texts[count - 1] = joined[count - 1];
            continue;
        }
        if (count < 3) {
            texts[count] = field;
        }
        ++count;
    }
    return count;
}

// The band of a line without a header: two edges, and nothing else.
std::optional<std::string> bandOfLine(const BandsFile& file, FrequencyBand& band) {
    std::string_view texts[3];
    std::string joined[3];
    const std::size_t count = edgeTexts(file.table, texts, joined);
    bool allEdges = true;
    BandEdge edges[3]{};
    for (std::size_t i = 0; i < std::min<std::size_t>(count, 3); ++i) {
        allEdges = allEdges && readBandEdge(texts[i], edges[i]) == EdgeReading::EDGE;
    }
    if (!allEdges) {
        return std::string("not two numbers");
    }
    if (count != 2) {
        return countWord(count) + (count == 1 ? " number, not two" : " numbers, not two");
    }
    if (const std::optional<std::string_view> refusal = bandOfEdges(edges[0], edges[1], band)) {
        return std::string(*refusal);
    }
    return std::nullopt;
}

// The band of a line under a header: its edge columns, every field present.
std::optional<std::string> bandOfRow(const BandsFile& file, FrequencyBand& band) {
    const TextTable& table = file.table;
    if (table.fields.size() != table.columnNames.size()) {
        return std::to_string(table.fields.size()) +
               (table.fields.size() == 1 ? " field" : " fields") + " where the header has " +
               std::to_string(table.columnNames.size());
    }
    BandEdge edges[2]{};
    const int columns[2] = {file.f1Column, file.f2Column};
    for (int i = 0; i < 2; ++i) {
        const std::string_view field = table.fields[static_cast<std::size_t>(columns[i])];
        if (readBandEdge(field, edges[i], file.unitless) != EdgeReading::EDGE) {
            return table.columnNames[static_cast<std::size_t>(columns[i])] + " is not a number";
        }
    }
    if (const std::optional<std::string_view> refusal = bandOfEdges(edges[0], edges[1], band)) {
        return std::string(*refusal);
    }
    return std::nullopt;
}

// Where the next line is a plain row of numbers (text_table.hpp), as a program writes a long
// file of bands, its band straight from the input: the two numbers of a line without a header,
// or the edge columns of a row under one. The same band or fault as the line read field by
// field gives; none where the line is not such a row.
std::optional<BandLine> readPlainBandRow(BandsFile& file, FrequencyBand& band, std::string& why) {
    constexpr std::size_t MOST_ROW_NUMBERS = 8;
    const std::size_t count = file.table.hasHeader ? file.table.columnNames.size() : 2;
    double row[MOST_ROW_NUMBERS];
    if (count > MOST_ROW_NUMBERS || !readNumberRow(file.table, row, count)) {
        return std::nullopt;
    }
    BandEdge f1{row[0], EdgeKind::FREQUENCY};
    BandEdge f2{row[1], EdgeKind::FREQUENCY};
    if (file.table.hasHeader) {
        f1 = {row[static_cast<std::size_t>(file.f1Column)], file.unitless};
        f2 = {row[static_cast<std::size_t>(file.f2Column)], file.unitless};
    }
    if (const std::optional<std::string_view> refusal = bandOfEdges(f1, f2, band)) {
        why = *refusal;
        return BandLine::FAULT;
    }
    return BandLine::BAND;
}

} // namespace

const std::vector<std::string_view> BAND_COLUMN_NAMES = {
    "f1_hz",
    "f2_hz",
    "f1_s",
    "f2_s",
    "model",
    "acceleration_m_s2",
    "velocity_m_s",
    "displacement_m",
    "note",
    "versus",
    "common_f1_hz",
    "common_f2_hz",
    "acceleration_ratio_db",
    "velocity_ratio_db",
    "displacement_ratio_db",
    "below_percent",
    "above_percent",
};

BandsFile bandsFile(LineInput& input) {
    return {textTable(input, BAND_COLUMN_NAMES)};
}

BandLine readBandLine(BandsFile& file, FrequencyBand& band, std::string& why) {
    if (const std::optional<BandLine> plain = readPlainBandRow(file, band, why)) {
        return *plain;
    }
    for (;;) {
        switch (readTableLine(file.table)) {
        case TableLineKind::END:
            return BandLine::END;
        case TableLineKind::READ_ERROR:
            return BandLine::READ_ERROR;
        case TableLineKind::TOO_LONG:
            why = LINE_TOO_LONG;
            return BandLine::TOO_LONG;
        case TableLineKind::BAD_QUOTES:
            why = "a quote is not closed where the field ends";
            return BandLine::FAULT;
        case TableLineKind::HEADER: {
            const std::optional<std::string> repeated = repeatedEdgeColumn(file.table);
            if (!repeated && takeEdgeColumns(file)) {
                continue;
            }
            // Not a header of bands after all. A comment that happens to be made of column
            // names stays a comment; a line of names is said to be wrong, once, and the lines
            // after it are read as bands without a header.
            file.table.hasHeader = false;
            if (file.table.headerInComment) {
                continue;
            }
            why = repeated ? *repeated : std::string(NO_EDGE_COLUMNS);
            return BandLine::FAULT;
        }
        case TableLineKind::DATA:
            break;
        }
        const std::optional<std::string> fault =
            file.table.hasHeader ? bandOfRow(file, band) : bandOfLine(file, band);
        if (!fault) {
            return BandLine::BAND;
        }
        why = *fault;
        return BandLine::FAULT;
    }
}

} // namespace nlnm
