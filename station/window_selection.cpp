/*
 * Reads the options that choose windows by time and tests windows against them. Each reader
 * returns nothing on success or a message saying what the option takes, and changes its target
 * only once the whole text has proved good. windowTaken then joins the conditions, looking only at
 * a window's start: the date span is compared in UTC, weekdays and hours in local time. The offset
 * is applied only there, so the options can be read in any order.
 */
#include "station/window_selection.hpp"

#include "console/plain_text.hpp"
#include "console/text_console.hpp"

#include <cstddef>

namespace nlnm {

namespace {

constexpr UtcMicros MICROS_PER_HOUR = 3600 * MICROS_PER_SECOND;
// One bit for each day, bit 0 for Monday to bit 6 for Sunday, matching weekdayOf and weekdayNamed.
constexpr unsigned EVERY_WEEKDAY = 0x7f;
constexpr int LONGEST_OFFSET_MINUTES = 14 * 60;

std::string quoted(std::string_view text) {
    return "\"" + printableText(text) + "\"";
}

// One or two decimal digits, all of `text`.
bool readSmallNumber(std::string_view text, int& value) {
    // Two digits at most also keep the value far from overflow.
    if (text.empty() || text.size() > 2) {
        return false;
    }
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    return true;
}

// Exactly two decimal digits, all of `text`.
bool readTwoDigits(std::string_view text, int& value) {
    return text.size() == 2 && readSmallNumber(text, value);
}

// 0 for Monday to 6 for Sunday, by the first three letters or the whole name in any case; -1
// for any other text.
int weekdayNamed(std::string_view text) {
    constexpr std::string_view NAMES[] = {"monday", "tuesday",  "wednesday", "thursday",
                                          "friday", "saturday", "sunday"};
    for (int day = 0; day < 7; ++day) {
        // Nothing between the two lengths is taken: "mon" and "monday" match, "mond" does not.
        if (sameName(text, NAMES[day].substr(0, 3)) || sameName(text, NAMES[day])) {
            return day;
        }
    }
    return -1;
}

} // namespace

// The UTC offset does not count here: by itself it leaves no window out.
bool selectsWindows(const WindowSelection& selection) {
    return selection.from || selection.to || selection.firstHour || selection.lastHour ||
           (selection.weekdays & EVERY_WEEKDAY) != EVERY_WEEKDAY;
}

bool windowTaken(const WindowSelection& selection, UtcMicros start) {
    if (start == NO_TIME) {
        // A curve that is no window has no time to lie in any span.
        return !selectsWindows(selection);
    }
    // The span includes its first instant and excludes its last, so adjoining spans never take the
    // same window twice.
    if ((selection.from && start < *selection.from) || (selection.to && start >= *selection.to)) {
        return false;
    }
    // The weekday is that of the window's own start, also for hours that run past midnight: with
    // fri and 22-4, a window at 02:00 on Saturday is left out, and one at 02:00 on Friday is
    // taken.
    if (((selection.weekdays >> weekdayOf(start, selection.utcOffsetMinutes)) & 1U) == 0) {
        return false;
    }
    // The hours work only as a pair, and readHoursOption sets both together.
    if (selection.firstHour && selection.lastHour) {
        const UtcMicros ofDay = timeOfDay(start, selection.utcOffsetMinutes);
        const UtcMicros first = *selection.firstHour * MICROS_PER_HOUR;
        const UtcMicros last = *selection.lastHour * MICROS_PER_HOUR;
        // 22-4 is the night from 22:00 to 04:00: the hours after 22:00 and those before 04:00.
        const bool inHours =
            first < last ? ofDay >= first && ofDay < last : ofDay >= first || ofDay < last;
        if (!inHours) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> readTimeOption(std::string_view text, std::optional<UtcMicros>& time) {
    const std::optional<UtcMicros> read = parseUtcTime(text);
    if (!read) {
        return "takes a date or time in UTC, such as 2013-01-06 or 2013-01-06T12:00:00; not " +
               quoted(text);
    }
    time = read;
    return std::nullopt;
}

std::optional<std::string> readHoursOption(std::string_view text, WindowSelection& selection) {
    const std::string usage = "takes H1-H2: whole hours of the day from 0 to 24, the first "
                              "before 24 and not the last, such as 22-4; not " +
                              quoted(text);
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos) {
        return usage;
    }
    int first = 0;
    int last = 0;
    // Equal hours are refused because 5-5 could mean no hours or all of them; the whole day is
    // 0-24, whose last hour is midnight at the day's end.
    if (!readSmallNumber(text.substr(0, dash), first) ||
        !readSmallNumber(text.substr(dash + 1), last) || first > 23 || last > 24 || first == last) {
        return usage;
    }
    selection.firstHour = first;
    selection.lastHour = last;
    return std::nullopt;
}

std::optional<std::string> readWeekdaysOption(std::string_view text, WindowSelection& selection) {
    const std::string usage = "takes days of the week by their first three letters, and spans "
                              "of them, parted by commas, such as mon-fri or sat,sun; not " +
                              quoted(text);
    unsigned days = 0;
    std::size_t at = 0;
    while (true) {
        const std::size_t comma = text.find(',', at);
        // A missing comma makes this the last item. An empty item, as after the comma in "mon,",
        // names no weekday and so refuses the whole text.
        const std::string_view item =
            trimBlanks(text.substr(at, comma == std::string_view::npos ? text.npos : comma - at));
        const std::size_t dash = item.find('-');
        // Without a dash, substr(0, npos) gives the whole item, and the single day is then both
        // first and last.
        const int first = weekdayNamed(trimBlanks(item.substr(0, dash)));
        const int last = dash == std::string_view::npos
                             ? first
                             : weekdayNamed(trimBlanks(item.substr(dash + 1)));
        if (first < 0 || last < 0) {
            return usage;
        }
        // fri-mon runs on past Sunday: Friday, Saturday, Sunday and Monday.
        for (int day = first;; day = (day + 1) % 7) {
            // Days named twice set the same bit again, which does no harm. For fri-mon the bits 4,
            // 5, 6 and 0 give 0x71.
            days |= 1U << day;
            if (day == last) {
                break;
            }
        }
        if (comma == std::string_view::npos) {
            break;
        }
        at = comma + 1;
    }
    // Each item sets at least one bit, so a mask stored here is never empty.
    selection.weekdays = days;
    return std::nullopt;
}

std::optional<std::string> readUtcOffsetOption(std::string_view text, WindowSelection& selection) {
    const std::string usage = "takes +HH:MM or -HH:MM, local time east or west of UTC within "
                              "14 hours, such as +01:00 or -05:00; not " +
                              quoted(text);
    if (text.empty() || (text[0] != '+' && text[0] != '-')) {
        return usage;
    }
    // The sign is kept apart from the hours, as a zero hour could not carry it: "-00:30" gives -1
    // * 30 minutes.
    const int sign = text[0] == '-' ? -1 : 1;
    const std::string_view rest = text.substr(1);
    int hours = 0;
    int minutes = 0;
    bool read = false;
    // Three forms are read: "+01", "+0100" and "+01:00". Any other length leaves the read flag
    // false.
    if (rest.size() == 2) {
        read = readTwoDigits(rest, hours);
    } else if (rest.size() == 4) {
        read = readTwoDigits(rest.substr(0, 2), hours) && readTwoDigits(rest.substr(2), minutes);
    } else if (rest.size() == 5 && rest[2] == ':') {
        read = readTwoDigits(rest.substr(0, 2), hours) && readTwoDigits(rest.substr(3), minutes);
    }
    const int offset = hours * 60 + minutes;
    // The limit applies to hours and minutes together: 14:00 makes 840 and passes, 14:01 makes 841
    // and is refused.
    if (!read || minutes > 59 || offset > LONGEST_OFFSET_MINUTES) {
        return usage;
    }
    selection.utcOffsetMinutes = sign * offset;
    // Tells an offset given as +00:00 from none given, which the number alone cannot show.
    selection.offsetGiven = true;
    return std::nullopt;
}

} // namespace nlnm
