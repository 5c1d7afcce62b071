/*
 * Draws levels over time as an SVG chart, and prepares long series for it. The writer first fixes
 * a layout (time span, level range, height), then picks ticks from the span, and places everything
 * through the same two mappings from time and level to coordinates. Two accumulators stand apart
 * from the drawing: one thins a stream of points into a bounded number of time buckets that keep
 * their extremes, the other collects window starts and derives the usual step and the gaps. Gaps
 * come out as sorted pairs, the form the line drawing searches to decide where to lift the pen.
 */
#include "figure/time_figure.hpp"

#include "figure/figure_look.hpp"
#include "figure/noise_figure.hpp"
#include "figure/svg_text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace nlnm {

namespace {

constexpr int MOST_TICKS = 10;
constexpr double MODEL_WIDTH = 2;
constexpr double TIME_LABEL_BASELINE = PLOT_BOTTOM + MAJOR_TICK + 12;
constexpr double TIME_TITLE_BASELINE = PLOT_BOTTOM + 36;
constexpr double LEVEL_MARGIN_DB = 5;

// The civil date of a day counted from 1970-01-01, and back (Howard Hinnant's algorithms, exact
// for the proleptic Gregorian calendar).
struct Civil {
    std::int64_t year;
    int month;
    int day;
};
Civil civilOfDay(std::int64_t days) {
    // Days are moved to count from 0000-03-01, so that the leap day ends the year, and split into
    // eras of 400 years, 146097 days each. Day 0 becomes 719468: era 4, year 369 of it, day 306 of
    // a year that starts in March, which is month 10, day 1. That is January, so the year is 1600
    // + 369 + 1 = 1970.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shifted = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
    const int month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}
std::int64_t dayOfCivil(std::int64_t year, int month, int day) {
    // January and February belong to the year that began the March before, matching civilOfDay.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    // (153 * m + 2) / 5 is the number of days before month m counted from March: 31 for April,
    // where m is 1.
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

std::int64_t floorDivide(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    // C++ division rounds towards zero, so a negative quotient with a remainder is lowered by one:
    // -5 by 3 gives -2, not -1. Times before 1970 rely on this to fall in the right day. `b` must
    // not be 0.
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

void appendText(std::string& out, double x, double y, double size, const char* anchor,
                const std::string& text) {
    out += "<text";
    appendAttribute(out, "x", x);
    appendAttribute(out, "y", y);
    appendAttribute(out, "font-size", size);
    out += " text-anchor=\"";
    out += anchor;
    out += "\">";
    appendEscaped(out, text);
    out += "</text>\n";
}

void appendStroke(std::string& out, const std::string& colour, double width,
                  const std::string& dashes) {
    // The svg element sets a black fill that shapes inherit, so without fill none an open line
    // would be painted as a solid area. The caller has the tag open and closes it.
    out += " fill=\"none\" stroke=\"";
    appendEscaped(out, colour);
    out += '"';
    appendAttribute(out, "stroke-width", width);
    if (!dashes.empty()) {
        out += " stroke-dasharray=\"";
        appendEscaped(out, dashes);
        out += '"';
    }
}

// Whether a gap lies between two consecutive starts of a line.
bool gapBetween(const std::vector<std::pair<TimeMicros, TimeMicros>>& gaps, TimeMicros a,
                TimeMicros b) {
    // The search needs `gaps` in rising order. The two times need not be the gap's own ends: a gap
    // from 20 to 50 also parts points at 10 and 60, as happens when points between have been
    // thinned out. As the gaps do not overlap, the first one found ends earliest, so the others
    // need no look.
    const auto at = std::lower_bound(gaps.begin(), gaps.end(), std::make_pair(a, NO_TIME_MICROS));
    return at != gaps.end() && at->second <= b;
}

void appendLine(std::string& out, const TimeLayout& layout, const TimeLine& line) {
    if (line.horizontal) {
        if (!std::isfinite(line.level)) {
            return;
        }
        const double y = timeLevelY(layout, line.level);
        // A horizontal line outside the level range is left out, not held to the edge like the
        // points below, since at the edge it would show a false level.
        if (y < PLOT_TOP || y > PLOT_BOTTOM) {
            return;
        }
        out += "<path d=\"M";
        appendNumber(out, PLOT_LEFT);
        out += ' ';
        appendNumber(out, y);
        out += 'H';
        appendNumber(out, PLOT_RIGHT);
        out += '"';
        appendStroke(out, line.colour, MODEL_WIDTH, line.dashes);
        out += "/>\n";
        return;
    }
    std::string d;
    bool open = false;
    bool lastWasMove = false; // the last point began a stretch of its own
    TimeMicros previous = NO_TIME_MICROS;
    for (const TimePoint& point : line.points) {
        if (!std::isfinite(point.level)) {
            // A level that is not finite breaks the line: the next finite point starts a new
            // stretch.
            open = false;
            continue;
        }
        if (open && gapBetween(line.gaps, previous, point.time)) {
            open = false;
        }
        // Levels are held to the plot's edges, so that nothing is drawn outside the frame.
        const double y = std::clamp(timeLevelY(layout, point.level), PLOT_TOP, PLOT_BOTTOM);
        const bool move = !open;
        // A move directly after a move means that the earlier point was never joined to anything.
        // For a point A, a gap, then B and C, the path is M A h0 M B L C.
        if (move && lastWasMove) {
            d += "h0"; // the point before stood alone: a dot of it
        }
        d += move ? 'M' : 'L';
        appendNumber(d, timeX(layout, point.time));
        d += ' ';
        appendNumber(d, y);
        lastWasMove = move;
        open = true;
        previous = point.time;
    }
    if (d.empty()) {
        return;
    }
    // The loop closes a lone point only when another follows, so the last one is dealt with here.
    if (lastWasMove) {
        d += "h0";
    }
    out += "<path d=\"" + d + '"';
    appendStroke(out, line.colour, LINE_WIDTH, line.dashes);
    // Round ends, so that a window alone between gaps, a zero-length stretch, shows as a dot.
    out += " stroke-linejoin=\"round\" stroke-linecap=\"round\"/>\n";
}

std::string levelLabel(double level) {
    std::string text;
    appendNumber(text, level, 0);
    return text;
}

// "2013-01-06T00:00", to the minute.
std::string minuteText(TimeMicros time) {
    // The floor keeps the time of day from 0 up even before 1970: one minute before the epoch is
    // day -1 at 23:59. Seconds are cut off, not rounded.
    const std::int64_t days = floorDivide(time, MICROS_A_DAY);
    const Civil date = civilOfDay(days);
    const std::int64_t minutes = (time - days * MICROS_A_DAY) / (60 * MICROS_A_SECOND);
    char text[48];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02lld:%02lld",
                  static_cast<long long>(date.year), date.month, date.day,
                  static_cast<long long>(minutes / 60), static_cast<long long>(minutes % 60));
    return text;
}

} // namespace

TimeTicks timeTicks(TimeMicros from, TimeMicros to) {
    const double span = static_cast<double>(std::max<TimeMicros>(to - from, 1));
    // This bounds the steps in the span, not the ticks: ten hours from midnight at a step of 1 has
    // ten steps but eleven ticks.
    const auto fits = [&](double unit, int step) { return span / (unit * step) <= MOST_TICKS; };
    if (span <= 3.0 * MICROS_A_DAY) {
        // Steps are tried from the finest up, and the first that fits wins. A span of one day has
        // 24 steps of 1 hour and 12 of 2, both too many, so it gets 3 hours with 8 steps.
        for (const int step : {1, 2, 3, 6, 12}) {
            if (fits(MICROS_AN_HOUR, step)) {
                return {TimeUnit::HOUR, step};
            }
        }
        return {TimeUnit::HOUR, 12};
    }
    if (span <= 122.0 * MICROS_A_DAY) {
        // Thirty days are too many for steps of 1 and 2 days, so they get weekly ticks.
        for (const int step : {1, 2, 7, 14}) {
            if (fits(MICROS_A_DAY, step)) {
                return {TimeUnit::DAY, step};
            }
        }
        return {TimeUnit::DAY, 14};
    }
    // A mean month is good enough to choose a step; tickTimes places the ticks on true calendar
    // months. A year of 365 days is 11.99 of these, so it gets every second month. Beyond about a
    // century the step stays at 120 months, and the ticks may number more than MOST_TICKS.
    const double month = 30.44 * MICROS_A_DAY;
    for (const int step : {1, 2, 3, 6, 12, 24, 60, 120}) {
        if (fits(month, step)) {
            return {TimeUnit::MONTH, step};
        }
    }
    return {TimeUnit::MONTH, 120};
}

// Returns the ticks in rising order, both ends of the span included. `ticks.step` must be above 0,
// or the loops would not move on.
std::vector<TimeMicros> tickTimes(const TimeTicks& ticks, TimeMicros from, TimeMicros to) {
    std::vector<TimeMicros> times;
    if (ticks.unit != TimeUnit::MONTH) {
        const TimeMicros unit = ticks.unit == TimeUnit::HOUR ? MICROS_AN_HOUR : MICROS_A_DAY;
        const TimeMicros step = unit * ticks.step;
        // Hours counted from midnight; days from 1970-01-01, weeks from its Monday 1970-01-05.
        const bool weeks = ticks.unit == TimeUnit::DAY && ticks.step % 7 == 0;
        const TimeMicros base = ticks.unit == TimeUnit::HOUR
                                    ? floorDivide(from, MICROS_A_DAY) * MICROS_A_DAY
                                    : (weeks ? 4 * MICROS_A_DAY : 0);
        // The last step at or before `from`, which the loop skips if it lies before. For weeks
        // from day 7 (1970-01-08), the base is day 4, this gives day 4, and the first tick kept is
        // day 11, a Monday.
        const TimeMicros day = base + floorDivide(from - base, step) * step;
        for (TimeMicros t = day; t <= to; t += step) {
            if (t >= from) {
                times.push_back(t);
            }
        }
        return times;
    }
    // Months counted from January, so that a year's ticks fall on Januaries.
    const Civil start = civilOfDay(floorDivide(from, MICROS_A_DAY));
    // Counting starts in January of the first year, so steps above a year are aligned to that
    // year: a span from June 2013 at 24 months has its first tick in January 2015.
    std::int64_t year = start.year;
    int month = 1;
    for (;;) {
        const TimeMicros t = dayOfCivil(year, month, 1) * MICROS_A_DAY;
        if (t > to) {
            break;
        }
        if (t >= from) {
            times.push_back(t);
        }
        month += ticks.step;
        // Months are carried into years counting from 0: January plus 24 is 25, which adds 24 / 12
        // = 2 years and leaves month 1.
        year += (month - 1) / 12;
        month = (month - 1) % 12 + 1;
    }
    return times;
}

std::string tickLabel(const TimeTicks& ticks, TimeMicros time) {
    // The labels are cut out by position, so they depend on minuteText's layout with a year of
    // four digits: "00:00" for hours, "01-06" for days, "2013-01" for months.
    const std::string text = minuteText(time); // 2013-01-06T00:00
    switch (ticks.unit) {
    case TimeUnit::HOUR:
        return text.substr(11, 5);
    case TimeUnit::DAY:
        return text.substr(5, 5);
    case TimeUnit::MONTH:
        break;
    }
    return text.substr(0, 7);
}

void addTimePoint(ThinnedTimeLine& line, TimePoint point) {
    if (!line.started) {
        line.started = true;
        // The first point to arrive fixes the origin for good. Points may come in any order;
        // earlier ones get negative indices.
        line.origin = point.time;
    }
    const std::int64_t index = floorDivide(point.time - line.origin, line.width);
    // A new bucket takes the point as all four of its members. Later points replace a member only
    // by beating it, except that an equal time replaces `last`.
    const auto [at, added] =
        line.buckets.try_emplace(index, TimeBucket{point, point, point, point});
    if (!added) {
        TimeBucket& bucket = at->second;
        if (point.time < bucket.first.time) {
            bucket.first = point;
        }
        if (point.time >= bucket.last.time) {
            bucket.last = point;
        }
        if (point.level < bucket.lowest.level) {
            bucket.lowest = point;
        }
        if (point.level > bucket.highest.level) {
            bucket.highest = point;
        }
    }
    // Neighbouring buckets are joined in pairs and the width doubled, so each index equals what
    // the wider width would have given: 0 and 1 become 0, -2 and -1 become -1. It is a loop
    // because one pass may join nothing, as with indices 0, 2 and 4.
    while (line.buckets.size() > MOST_TIME_BUCKETS) {
        std::map<std::int64_t, TimeBucket> merged;
        for (const auto& [key, bucket] : line.buckets) {
            const auto [into, fresh] = merged.try_emplace(floorDivide(key, 2), bucket);
            if (fresh) {
                continue;
            }
            TimeBucket& kept = into->second;
            if (bucket.first.time < kept.first.time) {
                kept.first = bucket.first;
            }
            if (bucket.last.time >= kept.last.time) {
                kept.last = bucket.last;
            }
            if (bucket.lowest.level < kept.lowest.level) {
                kept.lowest = bucket.lowest;
            }
            if (bucket.highest.level > kept.highest.level) {
                kept.highest = bucket.highest;
            }
        }
        line.buckets = std::move(merged);
        line.width *= 2;
    }
}

std::vector<TimePoint> thinnedTimePoints(const ThinnedTimeLine& line) {
    std::vector<TimePoint> points;
    for (const auto& [key, bucket] : line.buckets) {
        // Within a bucket the extremes are put in time order, so the line never runs backwards;
        // across buckets the map's key order does the same. One point often fills several places,
        // and the check below drops such repeats.
        TimePoint four[] = {bucket.first, bucket.lowest, bucket.highest, bucket.last};
        std::stable_sort(std::begin(four), std::end(four),
                         [](const TimePoint& a, const TimePoint& b) { return a.time < b.time; });
        for (const TimePoint& point : four) {
            if (points.empty() || points.back().time != point.time ||
                points.back().level != point.level) {
                points.push_back(point);
            }
        }
    }
    return points;
}

void addWindowStart(WindowSteps& steps, TimeMicros start) {
    // Starts are kept as they come, repeated or out of order, because sortedStarts puts that right
    // later.
    if (start != NO_TIME_MICROS) {
        steps.starts.push_back(start);
    }
}

namespace {

// The steps between the distinct starts, in rising time.
std::vector<TimeMicros> sortedStarts(const WindowSteps& steps) {
    std::vector<TimeMicros> starts = steps.starts;
    std::sort(starts.begin(), starts.end());
    // Only equal neighbours are removed, which is why the sort comes first. Repeats left in would
    // count as steps of 0 and pull the median down.
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    return starts;
}

TimeMicros medianStep(const std::vector<TimeMicros>& starts) {
    if (starts.size() < 2) {
        return 0;
    }
    std::vector<TimeMicros> gaps(starts.size() - 1);
    for (std::size_t k = 1; k < starts.size(); ++k) {
        gaps[k - 1] = starts[k] - starts[k - 1];
    }
    // With an even number of steps this is the upper of the two middle ones: 10, 10, 20, 30 gives
    // 20. It is thus a step that really occurs, never an average.
    const auto middle = gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2);
    std::nth_element(gaps.begin(), middle, gaps.end());
    return *middle;
}

} // namespace

TimeMicros usualStep(const WindowSteps& steps) {
    return medianStep(sortedStarts(steps));
}

std::vector<std::pair<TimeMicros, TimeMicros>> windowGaps(const WindowSteps& steps) {
    const std::vector<TimeMicros> starts = sortedStarts(steps);
    const TimeMicros usual = medianStep(starts);
    std::vector<std::pair<TimeMicros, TimeMicros>> gaps;
    for (std::size_t k = 1; k < starts.size(); ++k) {
        // Only a step of more than twice the usual is a gap. At a usual step of 30 minutes, one
        // missing window leaves a step of 60 and the line runs on; two leave 90 and break it.
        if (starts[k] - starts[k - 1] > 2 * usual) {
            gaps.emplace_back(starts[k - 1], starts[k]);
        }
    }
    return gaps;
}

TimeLayout timeLayout(const TimeFigure& figure) {
    TimeLayout layout{};
    layout.from = figure.from;
    // An empty or reversed span becomes one hour, so that timeX does not divide by zero.
    layout.to = figure.to > figure.from ? figure.to : figure.from + MICROS_AN_HOUR;
    // Two different bounds are taken as given, in either order; equal ones ask for a range fitted
    // to the lines.
    if (figure.lowerLevel != figure.upperLevel) {
        layout.lowestLevel = std::min(figure.lowerLevel, figure.upperLevel);
        layout.highestLevel = std::max(figure.lowerLevel, figure.upperLevel);
    } else {
        double low = INFINITY;
        double high = -INFINITY;
        for (const TimeLine& line : figure.lines) {
            if (line.horizontal && std::isfinite(line.level)) {
                low = std::min(low, line.level);
                high = std::max(high, line.level);
            }
            for (const TimePoint& point : line.points) {
                if (std::isfinite(point.level)) {
                    low = std::min(low, point.level);
                    high = std::max(high, point.level);
                }
            }
        }
        // With no finite level, `low` is still above `high`.
        if (!(low <= high)) {
            low = DEFAULT_LOWEST_LEVEL;
            high = DEFAULT_HIGHEST_LEVEL;
        }
        // The margin is added first, then the range is widened to whole tens: levels from -143 to
        // -98 become -148 to -93 and then -150 to -90.
        layout.lowestLevel =
            std::max(LOWEST_LEVEL_LIMIT, 10 * std::floor((low - LEVEL_MARGIN_DB) / 10));
        layout.highestLevel =
            std::min(HIGHEST_LEVEL_LIMIT, 10 * std::ceil((high + LEVEL_MARGIN_DB) / 10));
        // Levels wholly beyond a limit can leave the bounds equal or crossed. A range of 10 dB is
        // then forced, as timeLevelY divides by it.
        if (!(layout.lowestLevel < layout.highestLevel)) {
            layout.lowestLevel = layout.highestLevel - 10;
        }
    }
    const double range = layout.highestLevel - layout.lowestLevel;
    layout.levelStep = range > WIDEST_RANGE_BY_TENS ? 20 : range > 30 ? 10 : 5;
    layout.legendRows =
        static_cast<int>(std::count_if(figure.lines.begin(), figure.lines.end(),
                                       [](const TimeLine& line) { return line.inLegend; }));
    // Only the height grows with the legend; the plot area keeps its constants.
    layout.height = std::max(FIGURE_MIN_HEIGHT, LEGEND_TOP + layout.legendRows * LEGEND_ROW_HEIGHT +
                                                    LEGEND_BOTTOM_MARGIN);
    return layout;
}

double timeX(const TimeLayout& layout, TimeMicros time) {
    return PLOT_LEFT + (PLOT_RIGHT - PLOT_LEFT) * static_cast<double>(time - layout.from) /
                           static_cast<double>(layout.to - layout.from);
}

double timeLevelY(const TimeLayout& layout, double level) {
    // SVG's y runs downwards, so higher levels are subtracted from the bottom: -150 in a range of
    // -200 to -100 lies halfway. Nothing is clamped here; appendLine does that.
    return PLOT_BOTTOM - (PLOT_BOTTOM - PLOT_TOP) * (level - layout.lowestLevel) /
                             (layout.highestLevel - layout.lowestLevel);
}

void writeTimeFigureSvg(const TimeFigure& figure, std::string& out) {
    const TimeLayout layout = timeLayout(figure);
    // SVG paints in document order, so the order of the calls from here on decides what covers
    // what. The document is added to whatever `out` already holds.
    appendSvgStart(out, FIGURE_WIDTH, layout.height, figure.title);

    // The grid and the level labels.
    const TimeTicks ticks = timeTicks(layout.from, layout.to);
    const std::vector<TimeMicros> times = tickTimes(ticks, layout.from, layout.to);
    std::string grid;
    // The first grid line is the lowest multiple of the step within the range: -140 for a range
    // from -147 by tens.
    for (double level = std::ceil(layout.lowestLevel / layout.levelStep) * layout.levelStep;
         level <= layout.highestLevel; level += layout.levelStep) {
        const double y = timeLevelY(layout, level);
        grid += 'M';
        appendNumber(grid, PLOT_LEFT);
        grid += ' ';
        appendNumber(grid, y);
        grid += 'H';
        appendNumber(grid, PLOT_RIGHT);
        // Labels go straight to `out` while the grid lines gather in `grid` to be written as one
        // path. The 4 added to y lowers the baseline, so that the text is centred on its line.
        appendText(out, PLOT_LEFT - MAJOR_TICK - 3, y + 4, LABEL_SIZE, "end", levelLabel(level));
    }
    for (const TimeMicros t : times) {
        const double x = timeX(layout, t);
        grid += 'M';
        appendNumber(grid, x);
        grid += ' ';
        appendNumber(grid, PLOT_TOP);
        grid += 'V';
        appendNumber(grid, PLOT_BOTTOM);
        appendText(out, x, TIME_LABEL_BASELINE, LABEL_SIZE, "middle", tickLabel(ticks, t));
    }
    if (!grid.empty()) {
        out += "<path d=\"" + grid + '"';
        appendStroke(out, GRID_COLOUR, GRID_WIDTH, "");
        out += "/>\n";
    }
    // The models under the bands' lines.
    for (const TimeLine& line : figure.lines) {
        if (line.horizontal) {
            appendLine(out, layout, line);
        }
    }
    for (const TimeLine& line : figure.lines) {
        if (!line.horizontal) {
            appendLine(out, layout, line);
        }
    }
    out += "<rect";
    appendAttribute(out, "x", PLOT_LEFT);
    appendAttribute(out, "y", PLOT_TOP);
    appendAttribute(out, "width", PLOT_RIGHT - PLOT_LEFT);
    appendAttribute(out, "height", PLOT_BOTTOM - PLOT_TOP);
    appendStroke(out, LABEL_COLOUR, FRAME_WIDTH, "");
    out += "/>\n";
    // Indexed by the value of TimeUnit, so the order here must follow that of the enumeration.
    const char* units[] = {"hours", "days", "months"};
    const std::string from = minuteText(layout.from);
    const std::string to = minuteText(layout.to);
    appendText(out, (PLOT_LEFT + PLOT_RIGHT) / 2, TIME_TITLE_BASELINE, AXIS_TITLE_SIZE, "middle",
               std::string("start of window (UTC, ") + units[static_cast<int>(ticks.unit)] + "), " +
                   from + " to " + to);
    out += "<text";
    // The text sits at the origin and is placed by the translation, so that the rotation turns it
    // about its own middle and it reads upwards.
    appendAttribute(out, "x", 0);
    appendAttribute(out, "y", 0);
    appendAttribute(out, "font-size", AXIS_TITLE_SIZE);
    out += " text-anchor=\"middle\" transform=\"translate(18 ";
    appendNumber(out, (PLOT_TOP + PLOT_BOTTOM) / 2);
    out += ") rotate(-90)\">";
    appendEscaped(out, figure.levelTitle);
    out += "</text>\n";
    appendText(out, FIGURE_WIDTH / 2, TITLE_BASELINE, TITLE_SIZE, "middle", figure.title);
    // The legend: a stretch of each line's stroke and its name.
    int row = 0;
    for (const TimeLine& line : figure.lines) {
        if (!line.inLegend) {
            continue;
        }
        // Rows count only the lines shown in the legend, the same ones timeLayout counted for the
        // height.
        const double y = LEGEND_TOP + row * LEGEND_ROW_HEIGHT;
        out += "<path d=\"M";
        appendNumber(out, LEGEND_SWATCH_LEFT);
        out += ' ';
        // `y` is the name's baseline, and the stroke is raised to run level with the middle of the
        // letters.
        appendNumber(out, y - 4);
        out += 'h';
        appendNumber(out, LEGEND_SWATCH_LENGTH);
        out += '"';
        appendStroke(out, line.colour, line.horizontal ? MODEL_WIDTH : LINE_WIDTH, line.dashes);
        out += "/>\n";
        appendText(out, LEGEND_TEXT_LEFT, y, LABEL_SIZE, "start", line.name);
        ++row;
    }
    out += "</svg>\n";
}

} // namespace nlnm
