// A channel's PSDs computed from its records and its response, window by window, each UTC day
// on a thread of its own: the same windows a file of PSDs gives, in the field's own method
// (McNamara and Buland, 2004).
#pragma once

#include "records/miniseed_records.hpp"
#include "station/psd_files.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nlnm {

struct RecordPsdRequest {
    std::vector<std::string> recordPaths; // miniSEED files, in any order
    std::string responsePath;             // the station's StationXML
    std::string channel;                  // "NET.STA.LOC.CHA"; empty where the records hold one
    unsigned jobs = 1;                    // threads, at least 1
    // The UTC days computed, from the day that holds `fromDay` to before the one that holds
    // `toDay`; NO_TIME for no bound. A day's windows are the same however many days are computed.
    UtcMicros fromDay = NO_TIME;
    UtcMicros toDay = NO_TIME;
};

// What a run left out, for its notes: none of these is a fault.
struct RecordPsdNotes {
    long long windowsOutsideEpochs = 0; // in no epoch of the response
    long long windowsAcrossEpochs = 0;  // across the end of one epoch
    long long deadWindows = 0;          // a segment of no power: the channel was dead
    bool sensitivityOnly = false;       // the response is the channel's sensitivity alone
};

// How far a run has come, for a progress line.
struct RecordPsdProgress {
    std::size_t files = 0;
    std::size_t daysDone = 0;
    std::size_t days = 0;
    long long windows = 0;
};

struct RecordPsds {
    std::string target;             // the channel's name
    std::vector<PsdWindow> windows; // in time order
    RecordPsdNotes notes;
};

// Computes the PSDs of the request's channel. A fault names its file (a records file, or the
// StationXML with its line in `record`) and says why: records that are not miniSEED, several
// channels and none chosen, a channel with no records or no response, units that are not motion.
// `progress`, where given, is called now and then from the calling thread.
std::optional<RecordFault>
computeRecordPsds(const RecordPsdRequest& request, RecordPsds& result,
                  const std::function<void(const RecordPsdProgress&)>& progress = nullptr);

} // namespace nlnm
