#include "station/utc_time.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

using namespace nlnm;

namespace {

// Times as the services write them, with their instants worked out by hand from the epoch.
TEST(UtcTimeTest, TheServicesTimesAndTheirInstants) {
    const struct {
        const char* text;
        UtcMicros micros;
    } cases[] = {
        {"1970-01-01T00:00:00", 0},
        {"2013-01-06T00:00:00", 1357430400 * MICROS_PER_SECOND},
        {"2013-01-06T00:00:00Z", 1357430400 * MICROS_PER_SECOND},
        {"2013-01-06T01:30:00.5Z", (1357430400 + 5400) * MICROS_PER_SECOND + 500000},
        {"2013-01-06T01:30:00.000001+00:00", (1357430400 + 5400) * MICROS_PER_SECOND + 1},
        {"2013-01-06", 1357430400 * MICROS_PER_SECOND},
        {"2013-01-06T01:30", (1357430400 + 5400) * MICROS_PER_SECOND},
        {"2000-02-29T23:59:59", 951868799 * MICROS_PER_SECOND},
        {"1969-12-31T23:59:59.999999Z", -1},
    };
    for (const auto& c : cases) {
        const std::optional<UtcMicros> time = parseUtcTime(c.text);
        ASSERT_TRUE(time) << c.text;
        EXPECT_EQ(*time, c.micros) << c.text;
    }
}

TEST(UtcTimeTest, TextsThatAreNoTime) {
    for (const char* text :
         {"", "2013", "2013-1-6", "2013-13-01", "2013-02-29", "1900-02-29", "2013-01-06T24:00:00",
          "2013-01-06T12:60", "2013-01-06T12:00:61", "2013-01-06T12:00:00.",
          "2013-01-06T12:00:00+01:00", "2013-01-06T12:00:00.1234567", "2013-01-06x", "0000-01-01",
          "2013-01-06T12:00:00ZZ"}) {
        EXPECT_FALSE(parseUtcTime(text)) << text;
    }
}

// Written back as the services write them, and read back to the microsecond, over centuries on
// both sides of the epoch; the day of the week as the C library has it.
TEST(UtcTimeTest, WrittenAndReadBackWithTheirWeekdays) {
    EXPECT_EQ(utcTimeText(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(utcTimeText(1357436400 * MICROS_PER_SECOND + 250000), "2013-01-06T01:40:00.25Z");
    for (UtcMicros time = -62135596800LL * MICROS_PER_SECOND;
         time < 253402300799LL * MICROS_PER_SECOND; time += 7777777777777LL + 123457) {
        const std::string text = utcTimeText(time);
        EXPECT_EQ(parseUtcTime(text), time) << text;
        const std::time_t seconds = static_cast<std::time_t>(
            time / MICROS_PER_SECOND - (time % MICROS_PER_SECOND < 0 ? 1 : 0));
        std::tm parts{};
        gmtime_r(&seconds, &parts);
        EXPECT_EQ(weekdayOf(time, 0), (parts.tm_wday + 6) % 7) << text;
    }
    // 2013-01-06 was a Sunday; 23:30 UTC is already Monday at +01:00, 00:30 local.
    const UtcMicros lateSunday = *parseUtcTime("2013-01-06T23:30:00");
    EXPECT_EQ(weekdayOf(lateSunday, 0), 6);
    EXPECT_EQ(weekdayOf(lateSunday, 60), 0);
    EXPECT_EQ(timeOfDay(lateSunday, 60), 30 * 60 * MICROS_PER_SECOND);
    EXPECT_EQ(weekdayOf(*parseUtcTime("2013-01-07T00:30:00"), -60), 6);
}

} // namespace
