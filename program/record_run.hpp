// A run's PSDs computed from a station's records (--records, --response, --channel): their notes
// said, their tables written (--psd-out, --pdf-out), and their windows made a station file of
// the run, answered, summed up and drawn as a file of PSDs is.
#pragma once

#include "program/run_settings.hpp"
#include "records/record_psds.hpp"

#include <string>
#include <utility>
#include <vector>

namespace nlnm {

// Computes the PSDs of the records of `settings`, says what was left out on the errors, writes
// the tables asked for, and adds the windows to `settings.computedFiles`. STATUS_USAGE_ERROR
// where a records file or the StationXML is wrong (said with its file, and its record or line),
// STATUS_REFUSED where a table cannot be written or no window could be computed;
// STATUS_ANSWERED otherwise.
int loadRecordPsds(RunSettings& settings, const ProgramStreams& streams);

// A fault of the records or the StationXML as its message says it, after the file's name:
// "record 12: ..." where it names a record (a line is said by the message itself).
std::string recordFaultText(const RecordFault& fault);

// What the computation left out, each a message and the file it is said of: the StationXML for
// what its response lacks, the (first) records file for what the records lack.
std::vector<std::pair<std::string, std::string>> recordNotes(const RecordPsds& psds,
                                                             const std::string& responsePath,
                                                             const std::string& recordsPath);

// How far a run has come, for its progress line: "31 files, day 12 of 31, 564 windows".
std::string progressText(const RecordPsdProgress& progress);

// The message where the records give no window at all.
std::string noWindowText(const RecordPsds& psds);

} // namespace nlnm
