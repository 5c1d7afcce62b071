// Files of bands: one band to a line, as a person types them (two numbers, "1 10", "30s 300s")
// or as a table names them (columns f1_hz and f2_hz, or f1_s and f2_s for periods), such as the
// CSV table this program writes, which reads back as its bands.
#pragma once

#include "bands/band_entry.hpp"
#include "tables/text_table.hpp"

#include <string>
#include <string_view>

namespace nlnm {

// The column names of a bands file, and those of the CSV table the program writes, all of which
// may name a header in a comment line.
extern const std::vector<std::string_view> BAND_COLUMN_NAMES;

struct BandsFile {
    TextTable table;
    int f1Column = -1; // under a header, the columns of the edges
    int f2Column = -1;
    EdgeKind unitless = EdgeKind::FREQUENCY; // the edges' kind where a field has no unit
};

BandsFile bandsFile(LineInput& input);

enum class BandLine {
    BAND,       // the next band, which can be answered
    FAULT,      // a line that gives no band: the message says why, the line number where
    TOO_LONG,   // a line longer than MAX_LINE_LENGTH, which ends the file: `why` says so
    END,        // no more lines
    READ_ERROR, // reading failed (errno in the input's `error`)
};

// Reads on to the next band or the next line that holds none. For a fault, `why` is the
// message ("not two numbers", "three numbers, not two", "f2 must be higher than f1", ...),
// and the file's table.lineNumber names its line; the reading goes on after it.
BandLine readBandLine(BandsFile& file, FrequencyBand& band, std::string& why);

} // namespace nlnm
