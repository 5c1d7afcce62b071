// A station's records as its data logger wrote them: miniSEED 2, read with libmseed. The records
// are first indexed (where each lies, its channel, time and count of samples, nothing decoded),
// so that records in any order and across files join into the same continuous segments, and a
// day's samples are decoded only when that day is computed: a channel-month takes the memory of
// its index and of one day's samples.
#pragma once

#include "station/utc_time.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nlnm {

// Where one record lies and what it holds, read from its header.
struct RecordPlace {
    std::size_t file = 0;     // its file's place in the list indexed
    std::int64_t offset = 0;  // bytes from the start of the file
    int length = 0;           // bytes
    long long number = 0;     // its place in its file, from 1, for messages
    UtcMicros start = 0;      // its first sample
    std::int64_t samples = 0; // count of samples
    double rate = 0;          // samples per second
};

// The records of several files, by channel ("IU.ANMO.00.BHZ"; "TA.O18A..BHZ" where the
// location is blank), each channel's in the order read.
struct RecordIndex {
    std::vector<std::string> paths;
    std::map<std::string, std::vector<RecordPlace>> channels;
};

// What is wrong where: a file, the record (0 for the file as a whole) or, in a text file such as
// the StationXML, the line, and why.
struct RecordFault {
    std::string path;
    long long record = 0;
    std::string why;
    long long line = 0;
};

// Indexes every record of `paths`. A file that cannot be opened, is not miniSEED, or holds a
// record that cannot be read (a header out of range, an encoding libmseed lacks) is a fault;
// records of no samples (a log or a blank record) are left out.
std::optional<RecordFault> indexRecords(const std::vector<std::string>& paths, RecordIndex& index);

// A run of records, each starting where the one before ended (within half a sample) at the same
// rate: its samples are evenly spaced throughout.
struct RecordSegment {
    UtcMicros start = 0;
    double rate = 0;
    std::int64_t samples = 0;
    std::vector<RecordPlace> records; // in time order
};

// The time of sample `index` of a run that starts at `start` at `rate` samples per second.
UtcMicros sampleTime(UtcMicros start, double rate, std::int64_t index);

// The records of one channel in time order, joined into segments: a gap, an overlap or a change
// of rate ends a segment. A record found twice (the same start, count and rate) is taken once.
std::vector<RecordSegment> joinRecords(std::vector<RecordPlace> records);

// The samples of `count` records from `first` (continuous, as a segment's are), decoded and
// appended to `samples` as counts. A record that cannot be decoded, or that holds another count
// of samples than its header says, is a fault.
std::optional<RecordFault> decodeRecords(const RecordIndex& index, const RecordPlace* first,
                                         std::size_t count, std::vector<double>& samples);

} // namespace nlnm
