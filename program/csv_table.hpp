// The CSV table for programs: a header line with units in the column names, and a row per band
// and model (and per band, curve and model), every figure in full. Its bands come from the
// command line (one band or a grid) or from files of bands, each line read as it comes.
#pragma once

#include "answer/band_answer.hpp"
#include "bands/band_request.hpp"
#include "console/line_input.hpp"
#include "program/run_settings.hpp"

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace nlnm {

struct PictureBands;

// The header line for `tables`, RFC 4180 with "\n" line ends:
//   model,f1_hz,f2_hz,acceleration_m_s2,velocity_m_s,displacement_m,note
// and with curves the columns of the comparison after them: the model each curve's row is put
// against, the part of the band that both cover, the curve's rms over the model's there in dB,
// and the shares of that part, in log frequency, where the curve lies below and above the model;
// then the three band levels in dB, and last `centreColumn` where it is given (a centred grid's
// "centre_hz" or "centre_s").
std::string csvHeader(const NoiseTables& tables, std::string_view centreColumn = {});

// The header's columns, with the comparison's where `withComparisons`.
std::vector<std::string> csvColumns(bool withComparisons, std::string_view centreColumn = {});

// The table of the run: the header, then the rows of the band or grid of the command line, or
// of each bands file in turn (standard input where none is named). A refused band, a line that
// holds no band, or a file that cannot be opened or read is said on `errors` and makes the
// status 1; the table goes on. Each answered band is added to `answered`, when given.
int writeCsvTable(const RunSettings& settings, ProgramStreams streams, PictureBands* answered);

// The runs that `count` items are cut into, one a thread (at most 8), each of at least `perRun`.
std::size_t runCount(std::size_t count, std::size_t perRun);

// Calls `make(run)` for each run from 0 to `runs`, on threads of their own but the first, which
// this thread makes, as it makes any run that no thread is to be had for.
void makeRuns(std::size_t runs, const std::function<void(std::size_t run)>& make);

// Writes `field` as RFC 4180 has it: quoted, its quotes doubled, where it holds a separator, a
// quote or a line end, or blanks at an end that a reader would trim. A curve's name may hold any.
void writeCsvField(std::ostream& output, std::string_view field);

} // namespace nlnm
