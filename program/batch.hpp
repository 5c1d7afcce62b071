// The two ways in for scripts: bands from the command line (one band or a grid), answered as
// the dialogue answers them, and a CSV table of bands for programs, of the command line's bands
// or of files of bands. Each takes its streams and gives the exit status.
#pragma once

#include "console/line_input.hpp"
#include "bands/band_entry.hpp"
#include "answer/band_report.hpp"
#include "bands/band_request.hpp"

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace nlnm {

// Exit statuses that a shell can trust.
constexpr int STATUS_ANSWERED = 0;    // every band answered
constexpr int STATUS_REFUSED = 1;     // a band refused, an input unread, or the output failed
constexpr int STATUS_USAGE_ERROR = 2; // the command line is wrong

// Each requested band's notes and three result lines of each chosen model, as the dialogue
// writes them, the bands of a grid parted by one empty line, on `output`; for a band that is
// refused, the refusal as one line on `errors`.
// Each function that answers bands adds those it answered to `answered`, when given, for the
// picture of the run.
int answerRequestedBands(const BandRequest& request, const NoiseTables& tables,
                         std::ostream& output, std::ostream& errors,
                         std::vector<FrequencyBand>* answered = nullptr);

// The CSV table's header line, RFC 4180 with "\n" line ends: units in the column names.
constexpr std::string_view CSV_HEADER =
    "model,f1_hz,f2_hz,acceleration_m_s2,velocity_m_s,displacement_m,note\n";

// The columns that the table gains with curves: the model each curve's row is put against, the
// part of the band that both cover, the curve's rms over the model's there in dB, and the
// shares of that part, in log frequency, where the curve lies below and above the model.
constexpr std::string_view CSV_CURVE_COLUMNS =
    ",versus,common_f1_hz,common_f2_hz,acceleration_ratio_db,velocity_ratio_db,"
    "displacement_ratio_db,below_percent,above_percent";

// The header line for `tables`: CSV_HEADER, with CSV_CURVE_COLUMNS where there are curves.
std::string csvHeader(const NoiseTables& tables);

// The header and a row of each chosen model for each requested band, the NLNM first; a refused
// band gives its refusal on `errors` instead.
int writeCsvRequest(const BandRequest& request, const NoiseTables& tables, std::ostream& output,
                    std::ostream& errors, std::vector<FrequencyBand>* answered = nullptr);

// Rows of each chosen model for each band of a bands file (no header line: the caller writes it
// once for all files). A line that holds no band, or a band that is refused, gives a message on
// `errors` naming the file (`fileName`, or none for standard input) and the line, and no row;
// the table goes on. A read fault ends the file with "read error: ..." on `errors`.
int writeCsvBandsFile(LineInput& input, std::string_view fileName, const NoiseTables& tables,
                      std::ostream& output, std::ostream& errors,
                      std::vector<FrequencyBand>* answered = nullptr);

// The header and the rows of one bands file read from `input`.
int writeCsvTable(LineInput& input, const NoiseTables& tables, std::ostream& output,
                  std::ostream& errors, std::vector<FrequencyBand>* answered = nullptr);

// "nlnm-rms: read error: <why>", or "nlnm-rms: NAME: read error: <why>", for errno `error`.
void writeReadError(std::ostream& errors, std::string_view fileName, int error);

// Writes `field` as RFC 4180 has it: quoted, its quotes doubled, where it holds a separator, a
// quote or a line end, or blanks at an end that a reader would trim. A curve's name may hold any.
void writeCsvField(std::ostream& output, std::string_view field);

} // namespace nlnm
