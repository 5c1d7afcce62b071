// Which of a station's windows a run takes: a span of dates (--from, --to), hours of the day
// (--hours 22-4 wraps past midnight) and days of the week (--weekdays mon-fri), the hours and
// days in local time with --utc-offset. A window is taken by its start.
#pragma once

#include "station/utc_time.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace nlnm {

struct WindowSelection {
    std::optional<UtcMicros> from; // taken when start >= from
    std::optional<UtcMicros> to;   // taken when start < to
    // Taken when the start's local hour of day lies in [firstHour:00, lastHour:00); where
    // firstHour > lastHour the span wraps past midnight. None for every hour.
    std::optional<int> firstHour;
    std::optional<int> lastHour;
    unsigned weekdays = 0x7f; // bit 0 Monday to bit 6 Sunday
    int utcOffsetMinutes = 0; // local time east of UTC
    bool offsetGiven = false;
};

// Whether any option narrows the windows (an offset alone does not).
bool selectsWindows(const WindowSelection& selection);

// A window with no start (NO_TIME, a curve that is no window) is taken only where nothing is
// selected.
bool windowTaken(const WindowSelection& selection, UtcMicros start);

// The options' texts read into `selection`; each gives why a text is refused, or none, and
// leaves `selection` as it was where it refuses. The reason is the words that follow the
// option's name in its message ("--hours " + why: "--hours takes H1-H2: ...; not \"25-4\""),
// as readTimeOption serves both --from and --to.
//   --from, --to: an ISO 8601 date or time, UTC (parseUtcTime)
//   --hours: "H1-H2", whole hours 0 to 24, H1 != H2
//   --weekdays: days and spans of days by their first three letters, any case, parted by
//     commas: "mon-fri", "sat,sun", "fri-mon" (wraps)
//   --utc-offset: "+HH:MM" or "-HH:MM" (also "+HH", "+HHMM"), within 14 hours
std::optional<std::string> readTimeOption(std::string_view text, std::optional<UtcMicros>& time);
std::optional<std::string> readHoursOption(std::string_view text, WindowSelection& selection);
std::optional<std::string> readWeekdaysOption(std::string_view text, WindowSelection& selection);
std::optional<std::string> readUtcOffsetOption(std::string_view text, WindowSelection& selection);

} // namespace nlnm
