#include "records/record_psds.hpp"

#include "records/station_response.hpp"
#include "signal/window_psd.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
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

struct DayResult {
    std::vector<PsdWindow> windows;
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
        std::size_t first = segment.records.size();
        std::size_t last = 0;
        for (std::size_t r = 0; r < segment.records.size(); ++r) {
            const RecordPlace& record = segment.records[r];
            const UtcMicros recordEnd = sampleTime(record.start, record.rate, record.samples);
            if (recordEnd > dayStart && record.start < dayEnd) {
                first = std::min(first, r);
                last = r + 1;
            }
        }
        if (first >= last) {
            continue;
        }
        DayPiece piece;
        piece.start = segment.records[first].start;
        piece.rate = segment.rate;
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

// The windows of one day: from the day's first sample, every half window, each whole within
// the day and within one piece.
void computeDay(const Run& run, UtcMicros dayStart, std::vector<DayPiece>& pieces,
                PsdScratch& scratch, DayResult& result) {
    if ((result.fault = decodeDay(run, dayStart, pieces))) {
        return;
    }
    const UtcMicros dayEnd = dayStart + MICROS_PER_DAY;
    UtcMicros first = NO_TIME;
    for (const DayPiece& piece : pieces) {
        const std::int64_t index = firstSampleFrom(piece, dayStart);
        if (index < static_cast<std::int64_t>(piece.samples.size())) {
            first = sampleTime(piece.start, piece.rate, index);
            break;
        }
    }
    if (first == NO_TIME) {
        return;
    }
    std::vector<double> powers;
    for (const DayPiece& piece : pieces) {
        const RatePlan& ratePlan = run.plans.at(piece.rate);
        const PsdPlan& plan = ratePlan.plan;
        const std::int64_t windowSamples = static_cast<std::int64_t>(plan.windowSamples);
        const UtcMicros step = std::llround(psdWindowSeconds(piece.rate) * 1e6 / 2);
        const double halfSample = 0.5e6 / piece.rate;
        const std::int64_t count = static_cast<std::int64_t>(piece.samples.size());
        // The window starts of the day's grid that fall in this piece.
        const UtcMicros pieceEnd = sampleTime(piece.start, piece.rate, count);
        std::int64_t k = piece.start > first ? (piece.start - first) / step : 0;
        for (;; ++k) {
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
            const int epoch = epochOfWindow(run.response, start, end, result.notes);
            if (epoch < 0) {
                continue;
            }
            const ResponseEpoch& response = run.response.epochs[static_cast<std::size_t>(epoch)];
            if (!response.unusable.empty()) {
                result.fault = RecordFault{run.responsePath, 0,
                                           run.target + ": " + response.unusable, response.line};
                return;
            }
            result.notes.sensitivityOnly = result.notes.sensitivityOnly || response.sensitivityOnly;
            if (!windowPsd(plan, piece.samples.data() + index, scratch, powers)) {
                ++result.notes.deadWindows;
                continue;
            }
            PsdWindow window;
            window.target = run.target;
            window.start = start;
            window.end = end;
            window.frequencies = plan.centreFrequencies;
            window.powers.resize(powers.size());
            const std::vector<double>& gains =
                ratePlan.epochGainsDb[static_cast<std::size_t>(epoch)];
            for (std::size_t f = 0; f < powers.size(); ++f) {
                window.powers[f] = powers[f] - gains[f];
            }
            result.windows.push_back(std::move(window));
        }
    }
    // Pieces that overlap may give their windows out of turn.
    std::stable_sort(result.windows.begin(), result.windows.end(),
                     [](const PsdWindow& a, const PsdWindow& b) { return a.start < b.start; });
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
        if (plans.count(segment.rate) != 0) {
            continue;
        }
        std::optional<PsdPlan> plan = makePsdPlan(segment.rate);
        if (!plan) {
            const RecordPlace& record = segment.records.front();
            return RecordFault{index.paths[record.file], record.number,
                               "records at " + std::to_string(segment.rate) +
                                   " samples/s are too slow for a window of PSDs"};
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

// The first day of the segments and the count of days they touch.
std::vector<UtcMicros> daysOf(const std::vector<RecordSegment>& segments) {
    std::vector<UtcMicros> days;
    for (const RecordSegment& segment : segments) {
        const UtcMicros end = sampleTime(segment.start, segment.rate, segment.samples) - 1;
        auto dayOf = [](UtcMicros t) {
            return t >= 0 ? t / MICROS_PER_DAY * MICROS_PER_DAY
                          : -((-t + MICROS_PER_DAY - 1) / MICROS_PER_DAY) * MICROS_PER_DAY;
        };
        for (UtcMicros day = dayOf(segment.start); day <= end; day += MICROS_PER_DAY) {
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
    const std::vector<RecordSegment> segments = joinRecords(index.channels.at(result.target));
    std::map<double, RatePlan> plans;
    if (std::optional<RecordFault> fault = makeRatePlans(segments, *response, index, plans)) {
        return fault;
    }
    const std::vector<UtcMicros> days = daysOf(segments);
    const Run run{index, segments, *response, plans, result.target, request.responsePath};

    std::vector<DayResult> dayResults(days.size());
    std::atomic<std::size_t> nextDay{0};
    std::atomic<std::size_t> daysDone{0};
    std::atomic<long long> windowsDone{0};
    std::mutex mutex;
    std::condition_variable finished;
    auto work = [&] {
        std::vector<DayPiece> pieces;
        PsdScratch scratch;
        for (std::size_t day = nextDay++; day < days.size(); day = nextDay++) {
            computeDay(run, days[day], pieces, scratch, dayResults[day]);
            windowsDone += static_cast<long long>(dayResults[day].windows.size());
            std::lock_guard<std::mutex> lock(mutex);
            ++daysDone;
            finished.notify_one();
        }
    };
    // The calling thread reports how far the others have come.
    const std::size_t threadCount =
        std::max<std::size_t>(1, std::min<std::size_t>(request.jobs, days.size()));
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < threadCount; ++t) {
        threads.emplace_back(work);
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (daysDone < days.size()) {
            if (progress) {
                progress({index.paths.size(), daysDone, days.size(), windowsDone});
            }
            finished.wait_for(lock, std::chrono::milliseconds(250));
        }
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    if (progress) {
        progress({index.paths.size(), days.size(), days.size(), windowsDone});
    }
    for (DayResult& day : dayResults) {
        if (day.fault) {
            return day.fault;
        }
        result.notes.windowsOutsideEpochs += day.notes.windowsOutsideEpochs;
        result.notes.windowsAcrossEpochs += day.notes.windowsAcrossEpochs;
        result.notes.deadWindows += day.notes.deadWindows;
        result.notes.sensitivityOnly = result.notes.sensitivityOnly || day.notes.sensitivityOnly;
        std::move(day.windows.begin(), day.windows.end(), std::back_inserter(result.windows));
    }
    return std::nullopt;
}

} // namespace nlnm
