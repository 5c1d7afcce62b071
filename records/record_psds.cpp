#include "records/record_psds.hpp"

#include "records/station_response.hpp"
#include "signal/window_psd.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <thread>

namespace nlnm {

namespace {

// A day's continuous samples: a stretch of one segment, decoded.
struct DayPiece {
    UtcMicros start = 0;
    double rate = 0;
    std::vector<double> samples;
};

// What is computed for one rate: the method's plan, and each epoch's gain at its centre
// frequencies (the response removed at the centre frequency alone).
struct RatePlan {
    PsdPlan plan;
    std::vector<std::vector<double>> epochGainsDb; // by epoch
};

// Where a window of a day lies: its piece, its first sample there, its times and its epoch.
struct WindowPlace {
    std::size_t piece;
    std::int64_t index;
    UtcMicros start;
    UtcMicros end;
    std::size_t epoch;
};

// A day at work: its samples decoded, its windows placed, then computed, each on any thread.
struct DayWork {
    UtcMicros start = 0;
    std::vector<DayPiece> pieces;
    std::vector<WindowPlace> places;
    std::vector<PsdWindow> windows; // one for each place; empty powers for a dead window
    RecordPsdNotes notes;
    std::optional<RecordFault> fault;
};

struct Run {
    const RecordIndex& index;
    const std::vector<RecordSegment>& segments;
    const ChannelResponse& response;
    const std::map<double, RatePlan>& plans;
    const std::string& target;
    const std::string& responsePath;
};

// The place of the epoch that holds the whole window; -1 where none does, with `notes` counting
// whether it lies in no epoch or across the end of one.
int epochOfWindow(const ChannelResponse& response, UtcMicros start, UtcMicros end,
                  RecordPsdNotes& notes) {
    bool touched = false;
    for (std::size_t e = 0; e < response.epochs.size(); ++e) {
        const ResponseEpoch& epoch = response.epochs[e];
        const bool startsIn = epoch.start == NO_TIME || epoch.start <= start;
        const bool endsIn = epoch.end == NO_TIME || end <= epoch.end;
        if (startsIn && endsIn) {
            return static_cast<int>(e);
        }
        const bool overlaps = (epoch.start == NO_TIME || epoch.start < end) &&
                              (epoch.end == NO_TIME || start < epoch.end);
        touched = touched || overlaps;
    }
    ++(touched ? notes.windowsAcrossEpochs : notes.windowsOutsideEpochs);
    return -1;
}

// Decodes the records of `segments` that hold samples of the day from `dayStart`.
std::optional<RecordFault> decodeDay(const Run& run, UtcMicros dayStart,
                                     std::vector<DayPiece>& pieces) {
    const UtcMicros dayEnd = dayStart + MICROS_PER_DAY;
    pieces.clear();
    for (const RecordSegment& segment : run.segments) {
        const UtcMicros segmentEnd = sampleTime(segment.start, segment.rate, segment.samples);
        if (segmentEnd <= dayStart || segment.start >= dayEnd) {
            continue;
        }
        // A segment's records follow one another: the day's are those from the first that ends
        // after its start to the last that starts before its end, found by halving.
        const auto& records = segment.records;
        const auto ends = [](const RecordPlace& record) {
            return sampleTime(record.start, record.rate, record.samples);
        };
        const std::size_t first =
            static_cast<std::size_t>(std::partition_point(records.begin(), records.end(),
                                                          [&](const RecordPlace& record) {
                                                              return ends(record) <= dayStart;
                                                          }) -
                                     records.begin());
        const std::size_t last = static_cast<std::size_t>(
            std::partition_point(records.begin(), records.end(),
                                 [&](const RecordPlace& record) { return record.start < dayEnd; }) -
            records.begin());
        if (first >= last) {
            continue;
        }
        DayPiece piece;
        piece.start = segment.records[first].start;
        piece.rate = segment.rate;
        std::int64_t samples = 0;
        for (std::size_t r = first; r < last; ++r) {
            samples += segment.records[r].samples;
        }
        piece.samples.reserve(static_cast<std::size_t>(samples)); // the day's, and no more
        if (std::optional<RecordFault> fault = decodeRecords(
                run.index, segment.records.data() + first, last - first, piece.samples)) {
            return fault;
        }
        pieces.push_back(std::move(piece));
    }
    return std::nullopt;
}

// The first sample of `piece` at or after `time`.
std::int64_t firstSampleFrom(const DayPiece& piece, UtcMicros time) {
    std::int64_t index =
        std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor(
                                      static_cast<double>(time - piece.start) * piece.rate / 1e6)));
    while (sampleTime(piece.start, piece.rate, index) < time) {
        ++index;
    }
    while (index > 0 && sampleTime(piece.start, piece.rate, index - 1) >= time) {
        --index;
    }
    return index;
}

// Decodes the day's samples and places its windows: from the day's first sample, every half
// window, each whole within the day and within one piece, and within one epoch of the response.
void placeDay(const Run& run, DayWork& day) {
    if ((day.fault = decodeDay(run, day.start, day.pieces))) {
        return;
    }
    const UtcMicros dayEnd = day.start + MICROS_PER_DAY;
    UtcMicros first = NO_TIME;
    for (const DayPiece& piece : day.pieces) {
        const std::int64_t index = firstSampleFrom(piece, day.start);
        if (index < static_cast<std::int64_t>(piece.samples.size())) {
            first = sampleTime(piece.start, piece.rate, index);
            break;
        }
    }
    if (first == NO_TIME) {
        return;
    }
    for (std::size_t p = 0; p < day.pieces.size(); ++p) {
        const DayPiece& piece = day.pieces[p];
        const auto ratePlan = run.plans.find(piece.rate);
        if (ratePlan == run.plans.end()) {
            continue; // of a segment shorter than a window
        }
        const std::int64_t windowSamples =
            static_cast<std::int64_t>(ratePlan->second.plan.windowSamples);
        const UtcMicros step = std::llround(psdWindowSeconds(piece.rate) * 1e6 / 2);
        const double halfSample = 0.5e6 / piece.rate;
        const std::int64_t count = static_cast<std::int64_t>(piece.samples.size());
        // The window starts of the day's grid that fall in this piece.
        const UtcMicros pieceEnd = sampleTime(piece.start, piece.rate, count);
        for (std::int64_t k = piece.start > first ? (piece.start - first) / step : 0;; ++k) {
            const UtcMicros nominal = first + k * step;
            if (nominal >= pieceEnd || nominal >= dayEnd) {
                break;
            }
            const std::int64_t index =
                std::llround(static_cast<double>(nominal - piece.start) * piece.rate / 1e6);
            if (index < 0 || index + windowSamples > count) {
                continue;
            }
            const UtcMicros start = sampleTime(piece.start, piece.rate, index);
            if (std::fabs(static_cast<double>(start - nominal)) > halfSample ||
                sampleTime(piece.start, piece.rate, index + windowSamples - 1) >= dayEnd) {
                continue;
            }
            const UtcMicros end = sampleTime(piece.start, piece.rate, index + windowSamples);
            const int epoch = epochOfWindow(run.response, start, end, day.notes);
            if (epoch < 0) {
                continue;
            }
            const ResponseEpoch& response = run.response.epochs[static_cast<std::size_t>(epoch)];
            if (!response.unusable.empty()) {
                day.fault = RecordFault{run.responsePath, 0, run.target + ": " + response.unusable,
                                        response.line};
                return;
            }
            day.notes.sensitivityOnly = day.notes.sensitivityOnly || response.sensitivityOnly;
            day.places.push_back({p, index, start, end, static_cast<std::size_t>(epoch)});
        }
    }
    // Pieces that overlap may give their windows out of turn.
    std::stable_sort(day.places.begin(), day.places.end(),
                     [](const WindowPlace& a, const WindowPlace& b) { return a.start < b.start; });
    day.windows.resize(day.places.size());
}

// The PSD of the window at `place` of `day`, its response removed; its powers left empty where
// the window is dead.
void computeWindow(const Run& run, DayWork& day, std::size_t place, PsdScratch& scratch,
                   std::vector<double>& powers) {
    const WindowPlace& at = day.places[place];
    const DayPiece& piece = day.pieces[at.piece];
    const RatePlan& ratePlan = run.plans.at(piece.rate);
    PsdWindow& window = day.windows[place];
    if (!windowPsd(ratePlan.plan, piece.samples.data() + at.index, scratch, powers)) {
        return;
    }
    window.target = run.target;
    window.start = at.start;
    window.end = at.end;
    window.frequencies = ratePlan.plan.centreFrequencies;
    window.powers.resize(powers.size());
    const std::vector<double>& gains = ratePlan.epochGainsDb[at.epoch];
    for (std::size_t f = 0; f < powers.size(); ++f) {
        window.powers[f] = powers[f] - gains[f];
    }
}

// Calls `task` for each of `count` tasks, on `threads` threads (this one among them), each
// taking the next task not yet taken.
void onThreads(std::size_t count, std::size_t threads,
               const std::function<void(std::size_t task, PsdScratch& scratch)>& task) {
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        PsdScratch scratch;
        for (std::size_t t = next++; t < count; t = next++) {
            task(t, scratch);
        }
    };
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < std::min(threads, count); ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break; // no more threads to be had: the tasks left are done by those there are
        }
    }
    work();
    for (std::thread& helper : helpers) {
        helper.join();
    }
}

// The channel asked for, or the only one the records hold.
std::optional<RecordFault> chooseChannel(const RecordIndex& index, const std::string& asked,
                                         std::string& channel) {
    if (index.channels.empty()) {
        return RecordFault{index.paths.empty() ? std::string() : index.paths.front(), 0,
                           "holds no record of samples"};
    }
    std::string names;
    for (const auto& [name, records] : index.channels) {
        names += (names.empty() ? "" : ", ") + name;
    }
    if (!asked.empty()) {
        if (index.channels.count(asked) == 0) {
            return RecordFault{index.paths.front(), 0,
                               (index.paths.size() > 1 ? "these files hold no record of "
                                                       : "holds no record of ") +
                                   asked + " (only of " + names + ")"};
        }
        channel = asked;
        return std::nullopt;
    }
    if (index.channels.size() > 1) {
        // Named by the file where a second channel first shows.
        std::vector<std::pair<std::size_t, long long>> firsts;
        for (const auto& [name, records] : index.channels) {
            firsts.emplace_back(records.front().file, records.front().number);
        }
        std::sort(firsts.begin(), firsts.end());
        return RecordFault{index.paths[firsts[1].first], 0,
                           "holds records of several channels (" + names +
                               "): choose one with --channel"};
    }
    channel = index.channels.begin()->first;
    return std::nullopt;
}

// The plan of each rate the segments have, with each epoch's gains at its centre frequencies.
std::optional<RecordFault> makeRatePlans(const std::vector<RecordSegment>& segments,
                                         const ChannelResponse& response, const RecordIndex& index,
                                         std::map<double, RatePlan>& plans) {
    for (const RecordSegment& segment : segments) {
        // A segment shorter than a window holds none and needs no plan: one record whose header
        // says 20 000 samples/s would otherwise cost a 2^24-point FFT's plan, 0.6 GB, for nothing.
        const double windowSamples = std::round(segment.rate * psdWindowSeconds(segment.rate));
        if (static_cast<double>(segment.samples) < windowSamples ||
            plans.count(segment.rate) != 0) {
            continue;
        }
        std::optional<PsdPlan> plan = makePsdPlan(segment.rate);
        if (!plan) {
            const RecordPlace& record = segment.records.front();
            return RecordFault{index.paths[record.file], record.number,
                               "records at " + std::to_string(segment.rate) + " samples/s are " +
                                   (segment.rate < 1 ? "too slow" : "too fast") +
                                   " for a window of PSDs"};
        }
        RatePlan ratePlan{std::move(*plan), {}};
        for (const ResponseEpoch& epoch : response.epochs) {
            std::vector<double> gains;
            for (const double frequency : ratePlan.plan.centreFrequencies) {
                gains.push_back(epoch.unusable.empty() ? accelerationGainDb(epoch, frequency) : 0);
            }
            ratePlan.epochGainsDb.push_back(std::move(gains));
        }
        plans.emplace(segment.rate, std::move(ratePlan));
    }
    return std::nullopt;
}

// The start of the UTC day that holds `time`, before 1970 too.
UtcMicros dayHolding(UtcMicros time) {
    return time >= 0 ? time / MICROS_PER_DAY * MICROS_PER_DAY
                     : -((-time + MICROS_PER_DAY - 1) / MICROS_PER_DAY) * MICROS_PER_DAY;
}

// Every UTC day that the segments touch, in turn.
std::vector<UtcMicros> daysOf(const std::vector<RecordSegment>& segments) {
    std::vector<UtcMicros> days;
    for (const RecordSegment& segment : segments) {
        const UtcMicros end = sampleTime(segment.start, segment.rate, segment.samples) - 1;
        for (UtcMicros day = dayHolding(segment.start); day <= end; day += MICROS_PER_DAY) {
            days.push_back(day);
        }
    }
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return days;
}

} // namespace

std::optional<RecordFault>
computeRecordPsds(const RecordPsdRequest& request, RecordPsds& result,
                  const std::function<void(const RecordPsdProgress&)>& progress) {
    result = RecordPsds{};
    RecordIndex index;
    if (std::optional<RecordFault> fault = indexRecords(request.recordPaths, index)) {
        return fault;
    }
    if (std::optional<RecordFault> fault = chooseChannel(index, request.channel, result.target)) {
        return fault;
    }
    std::vector<ChannelResponse> channels;
    if (std::optional<ResponseFault> fault = readStationXml(request.responsePath, channels)) {
        return RecordFault{request.responsePath, 0, fault->why, fault->line};
    }
    const auto response =
        std::find_if(channels.begin(), channels.end(),
                     [&](const ChannelResponse& c) { return c.id == result.target; });
    if (response == channels.end() || response->epochs.empty()) {
        return RecordFault{request.responsePath, 0, "holds no response for " + result.target};
    }
    // The channel's records move into its segments: the index keeps only the files' names.
    const std::vector<RecordSegment> segments =
        joinRecords(std::move(index.channels.at(result.target)));
    std::map<double, RatePlan> plans;
    if (std::optional<RecordFault> fault = makeRatePlans(segments, *response, index, plans)) {
        return fault;
    }
    std::vector<UtcMicros> days = daysOf(segments);
    const UtcMicros firstDay = request.fromDay == NO_TIME ? NO_TIME : dayHolding(request.fromDay);
    const UtcMicros endDay = request.toDay == NO_TIME ? NO_TIME : dayHolding(request.toDay);
    days.erase(std::remove_if(days.begin(), days.end(),
                              [&](UtcMicros day) {
                                  return (firstDay != NO_TIME && day < firstDay) ||
                                         (endDay != NO_TIME && day >= endDay);
                              }),
               days.end());
    const Run run{index, segments, *response, plans, result.target, request.responsePath};

    // The days a batch at a time, as many as there are threads: their samples decoded, a day on
    // each thread; then their windows computed, any window on any thread, so that a single day
    // takes every core too. Each batch's days then join the result in their order.
    const std::size_t threads = std::max(1u, request.jobs);
    long long windows = 0;
    for (std::size_t first = 0; first < days.size(); first += threads) {
        if (progress) {
            progress({index.paths.size(), first, days.size(), windows});
        }
        std::vector<DayWork> batch(std::min(threads, days.size() - first));
        for (std::size_t d = 0; d < batch.size(); ++d) {
            batch[d].start = days[first + d];
        }
        onThreads(batch.size(), threads,
                  [&](std::size_t d, PsdScratch&) { placeDay(run, batch[d]); });
        std::vector<std::pair<std::size_t, std::size_t>> places;
        for (std::size_t d = 0; d < batch.size(); ++d) {
            for (std::size_t w = 0; !batch[d].fault && w < batch[d].places.size(); ++w) {
                places.emplace_back(d, w);
            }
        }
        onThreads(places.size(), threads, [&](std::size_t p, PsdScratch& scratch) {
            thread_local std::vector<double> powers;
            computeWindow(run, batch[places[p].first], places[p].second, scratch, powers);
        });
        for (DayWork& day : batch) {
            if (day.fault) {
                return day.fault;
            }
            result.notes.windowsOutsideEpochs += day.notes.windowsOutsideEpochs;
            result.notes.windowsAcrossEpochs += day.notes.windowsAcrossEpochs;
            result.notes.sensitivityOnly =
                result.notes.sensitivityOnly || day.notes.sensitivityOnly;
            for (PsdWindow& window : day.windows) {
                if (window.powers.empty()) {
                    ++result.notes.deadWindows;
                    continue;
                }
                result.windows.push_back(std::move(window));
                ++windows;
            }
        }
    }
    if (progress) {
        progress({index.paths.size(), days.size(), days.size(), windows});
    }
    return std::nullopt;
}

} // namespace nlnm
