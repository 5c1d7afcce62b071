/*
 * Converts between ISO 8601 text and microseconds since 1970, and finds the local weekday and time
 * of day of an instant. Both directions of the text conversion go through a count of days: parsing
 * checks the fields, turns the date into days and adds the time, while printing splits the days
 * off and turns them back into a date. Splits into days round down, so that instants before 1970
 * fall on the right day.
 */
#include "station/utc_time.hpp"

#include <cstdio>

namespace nlnm {

namespace {

// Days from 1970-01-01 to the civil date (proleptic Gregorian), after Howard Hinnant's
// days_from_civil: exact for every date of years 1 to 9999.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // Years are counted from March, so that a leap day comes last and shifts no later month;
    // January and February belong to the year before.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // March counts as month 0, and (153 * m + 2) / 5 is the number of days before month m. For 6
    // January, m is 10: 1532 / 5 = 306, plus 6 - 1, is day 311.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 Gregorian years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// The inverse of daysFromCivil, undoing its steps in reverse: era, year of the era, day of the
// March-based year, then month and day.
CivilDate civilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    // The corrections take out the leap days before dividing by 365, so the last day of a leap
    // year does not spill into the next year.
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    return {static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

bool leapYear(std::int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned daysInMonth(std::int64_t year, unsigned month) {
    constexpr unsigned DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leapYear(year) ? 29 : DAYS[month - 1];
}

// Reads exactly `count` digits at `at`, moving past them.
bool readDigits(std::string_view text, std::size_t& at, std::size_t count, unsigned& value) {
    if (at + count > text.size()) {
        return false;
    }
    value = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const char c = text[at + k];
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    // The position moves only on success; on failure it stays at the start of the digits.
    at += count;
    return true;
}

// Division rounding towards minus infinity, where C++ rounds towards zero: -1 divided by a day
// gives -1, not 0.
std::int64_t floorDivide(std::int64_t a, std::int64_t b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

} // namespace

std::optional<UtcMicros> parseUtcTime(std::string_view text) {
    std::size_t at = 0;
    unsigned year = 0;
    unsigned month = 0;
    unsigned day = 0;
    // The order within the condition matters: each step moves the position for the next, and the
    // bounds test comes before each separator is read.
    if (!readDigits(text, at, 4, year) || at >= text.size() || text[at++] != '-' ||
        !readDigits(text, at, 2, month) || at >= text.size() || text[at++] != '-' ||
        !readDigits(text, at, 2, day)) {
        return std::nullopt;
    }
    // The month is checked before daysInMonth, which uses it as an array index.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) {
        return std::nullopt;
    }
    UtcMicros time = daysFromCivil(year, month, day) * MICROS_PER_DAY;
    if (at == text.size()) {
        return time;
    }
    unsigned hour = 0;
    unsigned minute = 0;
    unsigned second = 0;
    // The text goes on past the date here, so reading text[at] is within bounds. Hours and minutes
    // are both required once a time is begun.
    if ((text[at] != 'T' && text[at] != ' ') || !readDigits(text, ++at, 2, hour) ||
        at >= text.size() || text[at++] != ':' || !readDigits(text, at, 2, minute)) {
        return std::nullopt;
    }
    // Seconds may be left out: "2013-01-06T12:30" reads as 12:30:00.
    if (at < text.size() && text[at] == ':') {
        if (!readDigits(text, ++at, 2, second)) {
            return std::nullopt;
        }
    }
    if (hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    UtcMicros fraction = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        std::size_t digits = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            if (++digits > 6) {
                return std::nullopt;
            }
            fraction = fraction * 10 + (text[at++] - '0');
        }
        if (digits == 0) {
            return std::nullopt;
        }
        // Scales the digits read to microseconds: ".25" is read as 25 with two digits, and four
        // multiplications by ten make it 250000.
        for (; digits < 6; ++digits) {
            fraction *= 10;
        }
    }
    // Whatever is left must be a UTC mark or nothing, so other offsets and trailing text are
    // refused.
    const std::string_view zone = text.substr(at);
    if (!zone.empty() && zone != "Z" && zone != "+00:00" && zone != "+0000") {
        return std::nullopt;
    }
    time += ((hour * 60 + minute) * 60 + second) * MICROS_PER_SECOND + fraction;
    return time;
}

std::string utcTimeText(UtcMicros time) {
    const std::int64_t days = floorDivide(time, MICROS_PER_DAY);
    // Within 0 to one day less a microsecond, even before 1970: time -1 gives day -1 and
    // 86399999999, which prints as 1969-12-31T23:59:59.999999Z.
    const UtcMicros ofDay = time - days * MICROS_PER_DAY;
    const CivilDate date = civilFromDays(days);
    const auto seconds = static_cast<unsigned>(ofDay / MICROS_PER_SECOND);
    auto fraction = static_cast<unsigned>(ofDay % MICROS_PER_SECOND);
    char text[48];
    int length = std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02u:%02u:%02u",
                               static_cast<long long>(date.year), date.month, date.day,
                               seconds / 3600, seconds / 60 % 60, seconds % 60);
    if (fraction != 0) {
        int digits = 6;
        // Drops trailing zeros while keeping count of the width, so that leading zeros survive:
        // 50000 becomes 5 with two digits, printed as ".05".
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length),
                                ".%0*u", digits, fraction);
    }
    return std::string(text, static_cast<std::size_t>(length)) + "Z";
}

// The remainder of a negative day count can be negative, so 7 is added before the last remainder:
// day -1 gives (-1 + 7 + 3) % 7 = 2, a Wednesday.
int weekdayOf(UtcMicros time, int offsetMinutes) {
    const std::int64_t days =
        floorDivide(time + offsetMinutes * 60 * MICROS_PER_SECOND, MICROS_PER_DAY);
    // 1970-01-01 was a Thursday: 3 counting from Monday.
    return static_cast<int>(((days % 7) + 7 + 3) % 7);
}

UtcMicros timeOfDay(UtcMicros time, int offsetMinutes) {
    const UtcMicros local = time + offsetMinutes * 60 * MICROS_PER_SECOND;
    return local - floorDivide(local, MICROS_PER_DAY) * MICROS_PER_DAY;
}

} // namespace nlnm
