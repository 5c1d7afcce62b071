// A figure of levels over time as SVG text, drawn from data alone: each line a band's level in
// dB window by window against the windows' start times, the models' levels as horizontal lines,
// a legend naming each line. Lines of a channel-year (17 000 windows) are thinned as they come
// to a few points a pixel column, keeping each column's lowest and highest, so that every spike
// of noise stays and the picture stays small.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace nlnm {

// A time as microseconds since 1970-01-01T00:00:00 UTC, as the station's files give them.
using TimeMicros = std::int64_t;
constexpr TimeMicros NO_TIME_MICROS = INT64_MIN;
constexpr TimeMicros MICROS_A_SECOND = 1000000;
constexpr TimeMicros MICROS_AN_HOUR = 3600 * MICROS_A_SECOND;
constexpr TimeMicros MICROS_A_DAY = 24 * MICROS_AN_HOUR;

// How the time axis is labelled: every `step` hours, days or months, each label as the unit
// suits ("06:00", "01-06", "2013-02"), so that a day reads in hours, weeks in days, a year in
// months.
enum class TimeUnit { HOUR, DAY, MONTH };
struct TimeTicks {
    TimeUnit unit;
    int step;
};

// The ticks for an axis from `from` to `to`: hours up to three days, days up to four months,
// months beyond; the step the smallest of the unit's steps (1, 2, 3, 6, 12 hours; 1, 2, 7, 14
// days; 1, 2, 3, 6, 12 months) that leaves at most ten ticks.
TimeTicks timeTicks(TimeMicros from, TimeMicros to);

// The tick times of `ticks` from `from` to `to`, both included where they fall on a tick: whole
// hours and days of UTC, first days of months.
std::vector<TimeMicros> tickTimes(const TimeTicks& ticks, TimeMicros from, TimeMicros to);

// A tick's label: "HH:MM" for hours, "MM-DD" for days, "YYYY-MM" for months.
std::string tickLabel(const TimeTicks& ticks, TimeMicros time);

struct TimePoint {
    TimeMicros time;
    double level; // dB; NaN breaks the line
};

// A line thinned as its points come, whatever their span: buckets of time, each keeping its
// first, lowest, highest and last point; when there come to be more than MOST_TIME_BUCKETS, two
// neighbours merge into one of twice the width. So a line of any length keeps at most
// 4 * MOST_TIME_BUCKETS points, its buckets never wider than 2 / MOST_TIME_BUCKETS of its span.
constexpr std::size_t MOST_TIME_BUCKETS = 1024;
struct TimeBucket {
    TimePoint first, lowest, highest, last;
};
struct ThinnedTimeLine {
    bool started = false;
    TimeMicros origin = 0;
    TimeMicros width = MICROS_A_SECOND; // of a bucket
    std::map<std::int64_t, TimeBucket> buckets;
};
void addTimePoint(ThinnedTimeLine& line, TimePoint point);
// The points kept, in rising time.
std::vector<TimePoint> thinnedTimePoints(const ThinnedTimeLine& line);

// Where windows are missing: the starts of the windows either side of each step longer than
// twice the usual one (the median step between consecutive starts). The starts are kept, eight
// bytes a window (a channel-year's in 140 kB), so that the usual step is known exactly whatever
// order the files come in.
struct WindowSteps {
    std::vector<TimeMicros> starts;
};
void addWindowStart(WindowSteps& steps, TimeMicros start);
// The usual step (µs), 0 where there is none; and the gaps, rising.
TimeMicros usualStep(const WindowSteps& steps);
std::vector<std::pair<TimeMicros, TimeMicros>> windowGaps(const WindowSteps& steps);

struct TimeLine {
    std::string name;
    std::string colour; // "#RRGGBB"
    std::string dashes; // stroke-dasharray, empty for solid
    std::vector<TimePoint> points;
    // Where its windows are missing, rising: the line breaks across each, and only there, for
    // another target's windows may be missing elsewhere.
    std::vector<std::pair<TimeMicros, TimeMicros>> gaps;
    bool horizontal = false; // a model's level: `level` across the whole plot
    double level = 0;        // dB, for a horizontal line
    bool inLegend = true;
};

struct TimeFigure {
    std::string title;
    std::string levelTitle; // the level axis's title
    std::vector<TimeLine> lines;
    TimeMicros from = 0;
    TimeMicros to = 0;
    double lowerLevel = 0; // chosen levels; fitted where equal
    double upperLevel = 0;
};

struct TimeLayout {
    TimeMicros from, to;
    double lowestLevel, highestLevel, levelStep;
    double height;
    int legendRows;
};
TimeLayout timeLayout(const TimeFigure& figure);
double timeX(const TimeLayout& layout, TimeMicros time);
double timeLevelY(const TimeLayout& layout, double level);

// Appends the whole figure as a self-contained SVG 1.1 document.
void writeTimeFigureSvg(const TimeFigure& figure, std::string& out);

} // namespace nlnm
