// The times of a station's windows: instants in UTC, in whole microseconds since
// 1970-01-01T00:00:00Z, as the PSD services write them in ISO 8601. Leap seconds are not
// counted, as neither the services nor POSIX count them.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace nlnm {

using UtcMicros = std::int64_t;

// A window with no time of its own (a curve that is no window).
constexpr UtcMicros NO_TIME = std::numeric_limits<UtcMicros>::min();

constexpr UtcMicros MICROS_PER_SECOND = 1000000;
constexpr UtcMicros MICROS_PER_DAY = 86400 * MICROS_PER_SECOND;

// "2013-01-06T00:00:00", with or without a trailing "Z" (or "+00:00"), with or without a
// fraction of a second (up to six digits are kept, more are refused), and "2013-01-06" alone for
// midnight; years 1 to 9999. None for any other text, or a date or time that does not exist.
std::optional<UtcMicros> parseUtcTime(std::string_view text);

// "2013-01-06T01:30:00Z", with a fraction only where the time has one, as few digits as it
// needs ("…:00.25Z").
std::string utcTimeText(UtcMicros time);

// The day of the week of `time` shifted by `offsetMinutes` (local time east of UTC): 0 for
// Monday to 6 for Sunday; and the microseconds since that local day began.
int weekdayOf(UtcMicros time, int offsetMinutes);
UtcMicros timeOfDay(UtcMicros time, int offsetMinutes);

} // namespace nlnm
