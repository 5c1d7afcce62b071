// The two ways in for scripts: one band from the command line, answered as the dialogue answers
// it, and a CSV table of bands for programs. Each takes its streams and gives the exit status.
#pragma once

#include "dialogue/band_entry.hpp"
#include "dialogue/band_report.hpp"

#include <iosfwd>
#include <string_view>

// Exit statuses that a shell can trust.
constexpr int STATUS_ANSWERED = 0;    // every band answered
constexpr int STATUS_REFUSED = 1;     // a band refused, or the output could not be written
constexpr int STATUS_USAGE_ERROR = 2; // the command line is wrong

// The band's notes and three result lines of each chosen model, as the dialogue writes them, on
// `output`; or, for a band that the dialogue refuses, the refusal as one line on `errors`.
int answerOneBand(FrequencyBand band, ModelChoice models, std::ostream& output,
                  std::ostream& errors);

// The CSV table's header line, RFC 4180 with "\n" line ends: units in the column names.
constexpr std::string_view CSV_HEADER =
    "model,f1_hz,f2_hz,acceleration_m_s2,velocity_m_s,displacement_m,note\n";

// The header and a row of each chosen model for `band`, the NLNM first; or the header and the
// refusal on `errors`.
int writeCsvBand(FrequencyBand band, ModelChoice models, std::ostream& output,
                 std::ostream& errors);

// The header and, for each band line of `input`, a row of each chosen model. Empty and comment
// lines are skipped; any other line that holds no band, or a band that is refused, gives a line
// naming its line number on `errors` and no row, and the table goes on. Rows are flushed one by one
// only when `flushEachRow`, for a person watching them come.
int writeCsvTable(std::istream& input, ModelChoice models, std::ostream& output,
                  std::ostream& errors, bool flushEachRow);
