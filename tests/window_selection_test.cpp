/*
 * Checks how option texts for times, hours, weekdays and a UTC offset become a WindowSelection,
 * and which window starts that selection then takes. A reader returns an empty optional when it
 * accepts a text and a message when it refuses one, so EXPECT_FALSE on a reader means success.
 * Accepted texts fill one shared selection, which windowTaken tests against a start in UTC
 * microseconds, while selectsWindows tells whether the selection narrows anything. The cases run
 * from hand-picked edges, through a sweep of hour spans, to the stored fields and the refused
 * texts.
 */
#include "station/window_selection.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace nlnm;

namespace {

// A text that does not parse is recorded as a failure, but the test goes on with instant 0. The
// ASSERT macros return without a value, so they cannot be used in a function that returns one.
UtcMicros at(const char* text) {
    const std::optional<UtcMicros> time = parseUtcTime(text);
    EXPECT_TRUE(time) << text;
    return time.value_or(0);
}

// Builds a selection the way a set of options would; a null pointer stands for an option not given
// and leaves its part of the selection at the default. A refused text is recorded as a failure
// with the text itself, and the remaining options are still read.
WindowSelection selectionOf(const char* from, const char* to, const char* hours,
                            const char* weekdays, const char* offset) {
    WindowSelection selection;
    if (from != nullptr) {
        EXPECT_FALSE(readTimeOption(from, selection.from)) << from;
    }
    if (to != nullptr) {
        EXPECT_FALSE(readTimeOption(to, selection.to)) << to;
    }
    if (hours != nullptr) {
        EXPECT_FALSE(readHoursOption(hours, selection)) << hours;
    }
    if (weekdays != nullptr) {
        EXPECT_FALSE(readWeekdaysOption(weekdays, selection)) << weekdays;
    }
    // The offset is read after the hours and weekdays, so the cases with an offset hold only if it
    // also shifts spans that were read before it.
    if (offset != nullptr) {
        EXPECT_FALSE(readUtcOffsetOption(offset, selection)) << offset;
    }
    return selection;
}

// Windows at the edges of each span, read from the options' texts as a user gives them. 2013-01-06
// was a Sunday, 2013-01-07 a Monday.
TEST(WindowSelectionTest, WindowsAtTheEdgesOfTheSpans) {
    // `start` is the window's start in UTC and `taken` the expected answer. With hours 22-4,
    // weekday mon and +01:00, a start of Sunday 23:30 UTC is Monday 00:30 local, so hour and day
    // both fit. An hour earlier it is Sunday 23:30 local: the hour still fits, but the day does
    // not.
    const struct {
        const char* from;
        const char* to;
        const char* hours;
        const char* weekdays;
        const char* offset;
        const char* start;
        bool taken;
    } cases[] = {
        // [from, to): the first instant in, the last out.
        {"2013-01-06", "2013-01-07", nullptr, nullptr, nullptr, "2013-01-06T00:00:00", true},
        {"2013-01-06", "2013-01-07", nullptr, nullptr, nullptr, "2013-01-05T23:59:59.999999",
         false},
        {"2013-01-06", "2013-01-07", nullptr, nullptr, nullptr, "2013-01-06T23:59:59.999999", true},
        {"2013-01-06", "2013-01-07", nullptr, nullptr, nullptr, "2013-01-07T00:00:00", false},
        {"2013-01-06T12:30:00Z", nullptr, nullptr, nullptr, nullptr, "2013-01-06T12:29:59", false},
        {nullptr, "2013-01-06T12:30", nullptr, nullptr, nullptr, "2013-01-06T12:29:59", true},
        // Hours of the day: [H1:00, H2:00), midnight starting the day.
        {nullptr, nullptr, "4-14", nullptr, nullptr, "2013-01-06T04:00:00", true},
        {nullptr, nullptr, "4-14", nullptr, nullptr, "2013-01-06T03:59:59.999999", false},
        {nullptr, nullptr, "4-14", nullptr, nullptr, "2013-01-06T13:59:59", true},
        {nullptr, nullptr, "4-14", nullptr, nullptr, "2013-01-06T14:00:00", false},
        {nullptr, nullptr, "0-6", nullptr, nullptr, "2013-01-06T00:00:00", true},
        {nullptr, nullptr, "18-24", nullptr, nullptr, "2013-01-06T23:59:59", true},
        {nullptr, nullptr, "18-24", nullptr, nullptr, "2013-01-07T00:00:00", false},
        {nullptr, nullptr, "0-24", nullptr, nullptr, "2013-01-07T00:00:00", true},
        // 22-4 wraps past midnight.
        {nullptr, nullptr, "22-4", nullptr, nullptr, "2013-01-06T22:00:00", true},
        {nullptr, nullptr, "22-4", nullptr, nullptr, "2013-01-06T21:59:59", false},
        {nullptr, nullptr, "22-4", nullptr, nullptr, "2013-01-07T00:00:00", true},
        {nullptr, nullptr, "22-4", nullptr, nullptr, "2013-01-07T03:59:59", true},
        {nullptr, nullptr, "22-4", nullptr, nullptr, "2013-01-07T04:00:00", false},
        {nullptr, nullptr, "22-4", nullptr, nullptr, "2013-01-07T12:00:00", false},
        // Hours in local time: 21:30 UTC is 22:30 at +01:00, 16:30 at -05:00.
        {nullptr, nullptr, "22-4", nullptr, "+01:00", "2013-01-06T21:30:00", true},
        {nullptr, nullptr, "22-4", nullptr, "-05:00", "2013-01-06T21:30:00", false},
        {nullptr, nullptr, "22-4", nullptr, "-05:00", "2013-01-07T03:30:00", true},
        {nullptr, nullptr, "8-17", nullptr, "+0530", "2013-01-06T02:30:00", true},
        {nullptr, nullptr, "8-17", nullptr, "+0530", "2013-01-06T02:29:59", false},
        // Weekdays, and weekdays across a UTC offset: Sunday 23:30 UTC is Monday at +01:00.
        {nullptr, nullptr, nullptr, "mon-fri", nullptr, "2013-01-06T23:30:00", false},
        {nullptr, nullptr, nullptr, "mon-fri", "+01:00", "2013-01-06T23:30:00", true},
        {nullptr, nullptr, nullptr, "mon-fri", "+01", "2013-01-06T22:59:59", false},
        {nullptr, nullptr, nullptr, "sat,sun", "-01:00", "2013-01-07T00:30:00", true},
        {nullptr, nullptr, nullptr, "sat,sun", nullptr, "2013-01-07T00:30:00", false},
        {nullptr, nullptr, nullptr, "fri-mon", nullptr, "2013-01-07T12:00:00", true},
        {nullptr, nullptr, nullptr, "fri-mon", nullptr, "2013-01-08T12:00:00", false},
        {nullptr, nullptr, nullptr, "fri-mon", nullptr, "2013-01-04T00:00:00", true},
        {nullptr, nullptr, nullptr, "fri-mon", nullptr, "2013-01-03T23:59:59", false},
        {nullptr, nullptr, nullptr, "Wed", nullptr, "2013-01-09T06:00:00", true},
        // Night hours of weekdays: the window's day is its start's local day.
        {nullptr, nullptr, "22-4", "mon", "+01:00", "2013-01-06T23:30:00", true},
        {nullptr, nullptr, "22-4", "mon", "+01:00", "2013-01-06T22:30:00", false},
        // The span of dates stays in UTC whatever the offset.
        {"2013-01-07", nullptr, nullptr, nullptr, "+01:00", "2013-01-06T23:30:00", false},
    };
    for (const auto& c : cases) {
        const WindowSelection selection = selectionOf(c.from, c.to, c.hours, c.weekdays, c.offset);
        // Each case gives at least one of from, to, hours or weekdays, so the selection must count
        // as narrowing, even for 0-24, which covers the whole day.
        EXPECT_TRUE(selectsWindows(selection));
        EXPECT_EQ(windowTaken(selection, at(c.start)), c.taken)
            << c.start << " from " << (c.from ? c.from : "-") << " to " << (c.to ? c.to : "-")
            << " hours " << (c.hours ? c.hours : "-") << " weekdays "
            << (c.weekdays ? c.weekdays : "-") << " offset " << (c.offset ? c.offset : "-");
    }
}

// Every hour H1-H2 against the hours counted one by one round the clock from H1.
TEST(WindowSelectionTest, EveryHourSpanAgainstTheClockCounted) {
    const UtcMicros monday = at("2013-01-07");
    for (int first = 0; first < 24; ++first) {
        // 24 is tried only as an end, because a span starting at 24 is refused. An end of 0 and an
        // end of 24 both mean midnight: 22-0 and 22-24 each cover hours 22 and 23.
        for (int last = 0; last <= 24; ++last) {
            // Equal hours are refused by the reader, so they have no span to compare.
            if (first == last) {
                continue;
            }
            WindowSelection selection;
            const std::string text = std::to_string(first) + "-" + std::to_string(last);
            ASSERT_FALSE(readHoursOption(text, selection)) << text;
            // The hours from H1 on, round the clock, until H2; 0-24 is the whole day.
            int steps = ((last - first) % 24 + 24) % 24;
            // With equal hours skipped, a remainder of 0 arises only for 0-24. For 22-4 the
            // remainder is (-18 + 24) % 24 = 6, which marks hours 22, 23, 0, 1, 2 and 3.
            steps = steps == 0 ? 24 : steps;
            bool in[24] = {};
            for (int step = 0; step < steps; ++step) {
                in[(first + step) % 24] = true;
            }
            for (int hour = 0; hour < 24; ++hour) {
                // The first and the last microsecond of the hour, so a boundary off by one
                // microsecond shows. UtcMicros{0} gives both list elements the same type, which
                // the braced list needs.
                for (const UtcMicros within : {UtcMicros{0}, 3600 * MICROS_PER_SECOND - 1}) {
                    const UtcMicros start = monday + hour * 3600 * MICROS_PER_SECOND + within;
                    EXPECT_EQ(windowTaken(selection, start), in[hour]) << text << " at " << hour;
                }
            }
        }
    }
}

TEST(WindowSelectionTest, WhatIsReadAndWhatSelectsNothing) {
    // One selection is carried through the whole test, so the later checks depend on what the
    // earlier readings left in it.
    WindowSelection selection;
    EXPECT_FALSE(selectsWindows(selection));
    EXPECT_TRUE(windowTaken(selection, at("2013-01-06T12:00:00")));
    // While nothing is selected, even a window without a time is taken; the last check shows the
    // opposite once a span is set.
    EXPECT_TRUE(windowTaken(selection, NO_TIME));

    ASSERT_FALSE(readUtcOffsetOption("-14:00", selection));
    // The offset is kept as signed minutes: -14:00 gives -(14 * 60) = -840, and +0945 gives 9 * 60
    // + 45 = 585, replacing the earlier value.
    EXPECT_EQ(selection.utcOffsetMinutes, -840);
    EXPECT_TRUE(selection.offsetGiven);
    EXPECT_FALSE(selectsWindows(selection)) << "an offset alone narrows nothing";
    ASSERT_FALSE(readUtcOffsetOption("+0945", selection));
    EXPECT_EQ(selection.utcOffsetMinutes, 585);

    const struct {
        const char* text;
        // One bit per day, from Monday in bit 0 to Sunday in bit 6. fri-mon wraps round the week:
        // bits 4, 5, 6 and 0 make 0x71.
        unsigned weekdays;
    } days[] = {
        {"mon-fri", 0x1f}, {"sat,sun", 0x60}, {"fri-mon", 0x71},
        {"SUN", 0x40},     {"Tue,thu", 0x0a}, {"mon-sun", 0x7f},
        {"sun-sat", 0x7f}, {"wed-wed", 0x04}, {"monday, fri", 0x11},
    };
    for (const auto& c : days) {
        // The same selection is read into again, so a reading must replace the earlier days; days
        // added to mon-fri would give 0x7f for sat,sun instead of 0x60.
        ASSERT_FALSE(readWeekdaysOption(c.text, selection)) << c.text;
        EXPECT_EQ(selection.weekdays, c.weekdays) << c.text;
    }

    // A window with no time of its own is no window of any span.
    ASSERT_FALSE(readHoursOption("0-24", selection));
    EXPECT_TRUE(selectsWindows(selection));
    EXPECT_FALSE(windowTaken(selection, NO_TIME));
}

// Each refused text named in the message, and the selection left as it was.
TEST(WindowSelectionTest, TextsRefused) {
    using Reader = std::optional<std::string> (*)(std::string_view, WindowSelection&);
    // Adapts readTimeOption, which fills a single time, to the signature shared by the other
    // readers. A lambda without captures converts to the plain function pointer.
    const Reader readTime = [](std::string_view text, WindowSelection& selection) {
        return readTimeOption(text, selection.from);
    };
    const struct {
        Reader reader;
        std::vector<const char*> texts;
    } cases[] = {
        {readTime, {"", "yesterday", "2013-02-30", "2013-01-06T12:00:00+01:00", "2013-01-06 "}},
        {readHoursOption,
         {"", "22", "22-", "-4", "4-4", "0-0", "24-4", "24-0", "3-25", "-1-4", "22-4-6", "1.5-4",
          "22 - 4", "a-b", "100-4", "+1-4", "004-5"}},
        {readWeekdaysOption,
         {"", "mo", "monx", "mon,", ",mon", "mon,,tue", "mon-", "-fri", "mon-tue-wed", "1-5",
          "lundi", "mon;tue"}},
        {readUtcOffsetOption,
         {"", "01:00", "+", "+1", "+1:00", "+01:0", "+01:60", "+14:01", "-15", "+01-00",
          "+01:00:00", "++01", "+0a:00", "UTC+01"}},
    };
    for (const auto& c : cases) {
        for (const char* text : c.texts) {
            // A fresh selection for each text, so that any change found below comes from the
            // refused text alone.
            WindowSelection selection;
            const std::optional<std::string> why = c.reader(text, selection);
            // Stops the test here if the text was accepted, since the next check dereferences the
            // message.
            ASSERT_TRUE(why) << text;
            // The message must quote the text exactly, spaces included: for 22- it has to contain
            // ; not "22-".
            EXPECT_NE(why->find(std::string("; not \"") + text + "\""), std::string::npos) << *why;
            EXPECT_FALSE(selectsWindows(selection)) << text;
            // Checked on its own because an offset alone does not make selectsWindows true, so the
            // check before it would miss an offset left behind.
            EXPECT_FALSE(selection.offsetGiven) << text;
        }
    }
}

} // namespace
