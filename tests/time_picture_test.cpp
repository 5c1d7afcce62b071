// The bands over time as a person sees them: a synthetic station whose noise steps, whose
// windows are missing for a while, written with --plot-time, checked by xmllint, rendered by
// rsvg-convert and looked at pixel by pixel; and the time axis's labels chosen by the span.
#include "figure/noise_figure.hpp"
#include "figure/time_figure.hpp"
#include "noise/model_registry.hpp"
#include "picture_pixels.hpp"
#include "program_run.hpp"
#include "test_tools.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace nlnm;

namespace {

std::string picturePath(const std::string& name) {
    return std::string(NLNM_PICTURE_FOLDER) + "/" + name;
}

constexpr TimeMicros HOUR = MICROS_AN_HOUR;
// 2013-01-06T00:00:00Z
constexpr TimeMicros START = 1357430400 * MICROS_A_SECOND;

std::string isoTime(TimeMicros time) {
    const long long seconds = time / MICROS_A_SECOND;
    // The civil date of the day (Howard Hinnant's civil_from_days, for days after 1970).
    const long long z = seconds / 86400 + 719468;
    const long long era = z / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long day = doy - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld", year, month, day,
                  seconds % 86400 / 3600, seconds % 3600 / 60, seconds % 60);
    return text;
}

// A long table of a station with a flat PSD of `level(window)` dB from 0.05 to 2 Hz, a window
// every `step` from START, the windows `skipped` left out.
template <typename Level, typename Skipped>
void writeStation(const std::string& path, int windows, TimeMicros step, Level level,
                  Skipped skipped) {
    std::ofstream out(path);
    out << "target,starttime,endtime,frequency,power\n";
    for (int k = 0; k < windows; ++k) {
        if (skipped(k)) {
            continue;
        }
        const TimeMicros start = START + k * step;
        const std::string times = isoTime(start) + "," + isoTime(start + HOUR);
        for (const double frequency : {0.05, 0.1, 0.2, 0.5, 1.0, 2.0}) {
            out << "XX.STEP.00.BHZ," << times << "," << frequency << "," << level(k) << "\n";
        }
    }
}

struct Rendered {
    ProgramRun run;
    Picture picture;
    TimeLayout layout;
};

// Runs the program with --plot-time into pictures/NAME.svg and the levels fixed at -180 to
// -100 dB, checks the XML and renders it; the layout is the figure's own for the same span.
Rendered renderRun(const std::string& name, std::vector<std::string> arguments, TimeMicros from,
                   TimeMicros to) {
    const std::string svg = picturePath(name + ".svg");
    arguments.insert(arguments.begin(), {"--plot-time", svg, "--plot-levels", "-180,-100"});
    Rendered rendered;
    rendered.run = runWith(arguments);
    EXPECT_EQ(xmlProblems(svg), "");
    EXPECT_EQ(renderSvgFile(svg, picturePath(name + ".png"), 1, rendered.picture), "");
    TimeFigure figure;
    figure.from = from;
    figure.to = to;
    figure.lowerLevel = -180;
    figure.upperLevel = -100;
    rendered.layout = timeLayout(figure);
    return rendered;
}

bool lineNear(const Rendered& rendered, TimeMicros time, double level, Rgb tone) {
    return colourNear(rendered.picture, timeX(rendered.layout, time),
                      timeLevelY(rendered.layout, level), tone, 40, 2);
}

// Whether any pixel of the column at `time`, over the plot's height, is of `tone`.
bool toneInColumn(const Rendered& rendered, TimeMicros time, Rgb tone) {
    const double x = timeX(rendered.layout, time);
    for (double y = PLOT_TOP + 2; y < PLOT_BOTTOM - 2; y += 1) {
        if (colourDistance(colourAt(rendered.picture, x, y), tone) <= 40) {
            return true;
        }
    }
    return false;
}

// Ink (anything but white) within a pixel of the picture's edges: a text cut off by them.
void expectNothingAtTheEdges(const Picture& picture) {
    const Rgb white{255, 255, 255};
    int ink = 0;
    for (int x = 0; x < picture.width; ++x) {
        for (const int y : {0, 1, picture.height - 2, picture.height - 1}) {
            ink += colourDistance(picture.pixels[y * picture.width + x], white) > 60 ? 1 : 0;
        }
    }
    for (int y = 0; y < picture.height; ++y) {
        for (const int x : {0, 1, picture.width - 2, picture.width - 1}) {
            ink += colourDistance(picture.pixels[y * picture.width + x], white) > 60 ? 1 : 0;
        }
    }
    EXPECT_EQ(ink, 0) << "pixels of ink at the picture's edges";
}

// The band's colour outside the plot, above the legend: a line drawn beyond the frame.
void expectNothingOutsideTheFrame(const Picture& picture, Rgb tone) {
    int outside = 0;
    for (int y = 0; y < static_cast<int>(LEGEND_TOP) - 14; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const bool inside = x > PLOT_LEFT && x < PLOT_RIGHT && y > PLOT_TOP && y < PLOT_BOTTOM;
            if (!inside && colourDistance(picture.pixels[y * picture.width + x], tone) <= 40) {
                ++outside;
            }
        }
    }
    EXPECT_EQ(outside, 0) << "pixels of the line outside the frame";
}

// Four days of hourly windows, at -140 dB for the first two and -130 dB for the next two, and
// hours 60 to 71 missing: the band's line at -140 dB, then at -130 dB, nothing in the gap, and
// the NLNM's level over the band as a horizontal line in its own look.
TEST(TimePictureTest, TheBandsLineStepsWithTheNoiseAndBreaksWhereWindowsAreMissing) {
    NLNM_SKIP_IF_MISSING(missingTool({"rsvg-convert", "pngtopnm", "xmllint"}));
    const std::string station = picturePath("stepping_station.csv");
    writeStation(
        station, 96, HOUR, [](int k) { return k < 48 ? -140.0 : -130.0; },
        [](int k) { return k >= 60 && k < 72; });
    const Rendered rendered =
        renderRun("time_steps", {"--psd", station, "0.1", "1"}, START, START + 95 * HOUR);
    EXPECT_EQ(rendered.run.status, 0) << rendered.run.errors;
    const Rgb band = colourFromHex(curveColour(0));
    for (const int hour : {2, 20, 40}) {
        EXPECT_TRUE(lineNear(rendered, START + hour * HOUR, -140, band)) << "hour " << hour;
        EXPECT_FALSE(lineNear(rendered, START + hour * HOUR, -130, band)) << "hour " << hour;
    }
    for (const int hour : {50, 58, 75, 93}) {
        EXPECT_TRUE(lineNear(rendered, START + hour * HOUR, -130, band)) << "hour " << hour;
        EXPECT_FALSE(lineNear(rendered, START + hour * HOUR, -140, band)) << "hour " << hour;
    }
    for (const int hour : {61, 65, 70}) {
        EXPECT_FALSE(toneInColumn(rendered, START + hour * HOUR, band)) << "hour " << hour;
    }
    // The NLNM's band level, from the one-band answer's line.
    const ProgramRun csv = runWith({"--csv", "0.1", "1"});
    const std::vector<std::string> row = csvSplit(csv.output.substr(csv.output.find('\n') + 1));
    const double nlnm =
        std::stod(row[static_cast<std::size_t>(csvColumn("acceleration_level_db"))]);
    const Rgb model = colourFromHex(builtInModelNamed("nlnm")->look.colour);
    for (const int hour : {10, 65, 90}) {
        EXPECT_TRUE(lineNear(rendered, START + hour * HOUR, nlnm, model)) << "hour " << hour;
    }
    expectNothingAtTheEdges(rendered.picture);
    expectNothingOutsideTheFrame(rendered.picture, band);
}

// Velocity's band level of the same windows lies where the CSV rows put it, not at
// acceleration's; with --plot and the rows in the same run, the rows are those of a run without
// the picture over time.
TEST(TimePictureTest, VelocityIsDrawnAtItsBandLevelBesideThePlotAndTheRows) {
    NLNM_SKIP_IF_MISSING(missingTool({"rsvg-convert", "pngtopnm", "xmllint"}));
    const std::string station = picturePath("flat_station.csv");
    writeStation(
        station, 48, HOUR, [](int) { return -140.0; }, [](int) { return false; });
    const std::vector<std::string> rows{
        "--csv", "--psd", station, "--plot", picturePath("beside.svg"), "1", "2"};
    std::vector<std::string> arguments = rows;
    arguments.insert(arguments.end(), {"--plot-quantity", "velocity"});
    const Rendered rendered = renderRun("time_velocity", arguments, START, START + 47 * HOUR);
    EXPECT_EQ(rendered.run.status, 0) << rendered.run.errors;
    const ProgramRun alone = runWith(rows);
    EXPECT_EQ(rendered.run.output, alone.output);
    EXPECT_EQ(xmlProblems(picturePath("beside.svg")), "");
    // The last row is a window's, whose velocity level the line must show.
    const std::string lastRow =
        alone.output.substr(alone.output.rfind('\n', alone.output.size() - 2) + 1);
    const std::string header = alone.output.substr(0, alone.output.find('\n'));
    const double velocity = std::stod(csvFields(header, lastRow).at("velocity_level_db"));
    ASSERT_GT(std::abs(velocity + 140), 10) << "velocity and acceleration lie apart";
    const Rgb band = colourFromHex(curveColour(0));
    for (const int hour : {5, 25, 45}) {
        EXPECT_TRUE(lineNear(rendered, START + hour * HOUR, velocity, band)) << "hour " << hour;
        EXPECT_FALSE(lineNear(rendered, START + hour * HOUR, -140, band)) << "hour " << hour;
    }
}

// A channel-year of half-hour windows over three bands stays under 1 MiB, and one loud window
// among them, thinned away in room, still shows as its peak.
TEST(TimePictureTest, AChannelYearStaysSmallAndKeepsItsPeak) {
    NLNM_SKIP_IF_MISSING(missingTool({"rsvg-convert", "pngtopnm", "xmllint"}));
    const std::string station = picturePath("year_station.csv");
    constexpr int WINDOWS = 17520;
    constexpr int LOUD = 9000;
    writeStation(
        station, WINDOWS, HOUR / 2,
        [](int k) { return k == LOUD ? -110.0 : -150.0 + 6 * std::sin(k * 0.37); },
        [](int) { return false; });
    const Rendered rendered =
        renderRun("time_year", {"--psd", station, "--per-octave", "1", "0.1", "0.8"}, START,
                  START + (WINDOWS - 1) * (HOUR / 2));
    EXPECT_EQ(rendered.run.status, 0) << rendered.run.errors;
    struct stat file {};
    ASSERT_EQ(stat(picturePath("time_year.svg").c_str(), &file), 0);
    EXPECT_LT(file.st_size, 1 << 20);
    // The flat station has the same level in every band: the last band's line lies on top.
    EXPECT_TRUE(lineNear(rendered, START + LOUD * (HOUR / 2), -110, colourFromHex(curveColour(2))));
    expectNothingAtTheEdges(rendered.picture);
}

// Without a file of windows, or without a band, --plot-quantity alone, or a period axis for a
// picture that has none: a usage error.
TEST(TimePictureTest, RefusedWithoutWindowsOrBands) {
    const std::string svg = picturePath("refused.svg");
    const std::string station = picturePath("refused_station.csv");
    writeStation(
        station, 3, HOUR, [](int) { return -140.0; }, [](int) { return false; });
    const std::vector<std::vector<std::string>> wrong{
        {"--plot-time", svg, "0.1", "1"},
        {"--plot-time", svg, "--psd", std::string(NLNM_TEST_PSDS) + "/../curves/sensor.csv", "0.1",
         "1"},
        {"--plot-time", svg, "--psd", station},
        {"--plot-quantity", "velocity", "--psd", station, "0.1", "1"},
        {"--plot-time", svg, "--plot-quantity", "jerk", "--psd", station, "0.1", "1"},
        {"--plot-time", svg, "--plot", svg, "--psd", station, "0.1", "1"},
        {"--plot-time", svg, "--plot-periods", "1,10", "--psd", station, "0.1", "1"},
        {"--plot-time", svg, "--plot-axis", "frequency", "--psd", station, "0.1", "1"},
    };
    for (const std::vector<std::string>& arguments : wrong) {
        std::remove(svg.c_str());
        const ProgramRun run = runWith(arguments);
        EXPECT_EQ(run.status, 2) << arguments[0] << " " << arguments[2];
        EXPECT_NE(run.errors, "");
        struct stat file {};
        EXPECT_NE(stat(svg.c_str(), &file), 0) << "no picture is written";
    }
}

// The time axis's unit and step by the span: hours for a day or so, days for weeks, months for
// a year; never more than ten ticks; labels in the unit's own form.
TEST(TimePictureTest, TickUnitsSuitTheSpan) {
    struct Case {
        TimeMicros span;
        TimeUnit unit;
        int step;
    };
    const Case cases[] = {
        {3 * HOUR, TimeUnit::HOUR, 1},         {10 * HOUR, TimeUnit::HOUR, 1},
        {11 * HOUR, TimeUnit::HOUR, 2},        {24 * HOUR, TimeUnit::HOUR, 3},
        {48 * HOUR, TimeUnit::HOUR, 6},        {72 * HOUR, TimeUnit::HOUR, 12},
        {4 * 24 * HOUR, TimeUnit::DAY, 1},     {10 * 24 * HOUR, TimeUnit::DAY, 1},
        {20 * 24 * HOUR, TimeUnit::DAY, 2},    {60 * 24 * HOUR, TimeUnit::DAY, 7},
        {120 * 24 * HOUR, TimeUnit::DAY, 14},  {200 * 24 * HOUR, TimeUnit::MONTH, 1},
        {365 * 24 * HOUR, TimeUnit::MONTH, 2}, {3 * 365 * 24 * HOUR, TimeUnit::MONTH, 6},
    };
    for (const Case& c : cases) {
        const TimeTicks ticks = timeTicks(START, START + c.span);
        EXPECT_EQ(ticks.unit, c.unit) << c.span / HOUR << " h";
        EXPECT_EQ(ticks.step, c.step) << c.span / HOUR << " h";
        const std::vector<TimeMicros> times = tickTimes(ticks, START, START + c.span);
        EXPECT_GE(times.size(), 1u) << c.span / HOUR << " h";
        EXPECT_LE(times.size(), 11u) << c.span / HOUR << " h";
    }
    // 2013-01-06 is a Sunday: the weeks' ticks fall on Mondays, the months' on their first days.
    const TimeTicks weeks{TimeUnit::DAY, 7};
    EXPECT_EQ(tickLabel(weeks, tickTimes(weeks, START, START + 30 * 24 * HOUR).front()), "01-07");
    const TimeTicks months{TimeUnit::MONTH, 1};
    const std::vector<TimeMicros> firsts = tickTimes(months, START, START + 60 * 24 * HOUR);
    ASSERT_EQ(firsts.size(), 2u);
    EXPECT_EQ(tickLabel(months, firsts[0]), "2013-02");
    EXPECT_EQ(tickLabel(months, firsts[1]), "2013-03");
    const TimeTicks hours{TimeUnit::HOUR, 6};
    const std::vector<TimeMicros> sixes = tickTimes(hours, START + HOUR, START + 24 * HOUR);
    ASSERT_EQ(sixes.size(), 4u);
    EXPECT_EQ(tickLabel(hours, sixes[0]), "06:00");
    EXPECT_EQ(tickLabel(hours, sixes[3]), "00:00");
    // Across the end of a year, months count on into the next.
    const TimeMicros december = START - 6 * 24 * HOUR - 31 * 24 * HOUR; // 2012-12-01
    const std::vector<TimeMicros> turn = tickTimes(months, december, START);
    ASSERT_EQ(turn.size(), 2u);
    EXPECT_EQ(tickLabel(months, turn[0]), "2012-12");
    EXPECT_EQ(tickLabel(months, turn[1]), "2013-01");
}

// Where windows are missing: a step over twice the usual one is a gap, one up to twice is not,
// whatever the order of the steps' lengths and of the windows.
TEST(TimePictureTest, GapsAreStepsOverTwiceTheUsualOne) {
    WindowSteps steps;
    const std::vector<TimeMicros> starts{0,        3 * HOUR, 4 * HOUR,  5 * HOUR,  7 * HOUR,
                                         9 * HOUR, 8 * HOUR, 10 * HOUR, 14 * HOUR, 15 * HOUR};
    for (const TimeMicros start : starts) {
        addWindowStart(steps, START + start);
    }
    EXPECT_EQ(usualStep(steps), HOUR);
    const std::vector<std::pair<TimeMicros, TimeMicros>> gaps = windowGaps(steps);
    ASSERT_EQ(gaps.size(), 2u);
    EXPECT_EQ(gaps[0], std::make_pair(START, START + 3 * HOUR));
    EXPECT_EQ(gaps[1], std::make_pair(START + 10 * HOUR, START + 14 * HOUR));
}

// A thinned line keeps each stretch's lowest and highest, however many points came, and at
// most four points a bucket.
TEST(TimePictureTest, ThinningKeepsThePeaksInBoundedRoom) {
    ThinnedTimeLine line;
    constexpr int POINTS = 200000;
    for (int k = 0; k < POINTS; ++k) {
        const double level = k == 123457 ? -90.0 : k == 7 ? -190.0 : -150.0 + (k % 3);
        addTimePoint(line, {START + k * 60 * MICROS_A_SECOND, level});
    }
    const std::vector<TimePoint> points = thinnedTimePoints(line);
    EXPECT_LE(points.size(), 4 * MOST_TIME_BUCKETS);
    EXPECT_GE(points.size(), MOST_TIME_BUCKETS);
    double lowest = 0;
    double highest = -300;
    for (std::size_t k = 0; k < points.size(); ++k) {
        lowest = std::min(lowest, points[k].level);
        highest = std::max(highest, points[k].level);
        if (k > 0) {
            EXPECT_LE(points[k - 1].time, points[k].time);
        }
    }
    EXPECT_EQ(lowest, -190);
    EXPECT_EQ(highest, -90);
    EXPECT_EQ(points.front().time, START);
    EXPECT_EQ(points.back().time, START + (POINTS - 1) * 60LL * MICROS_A_SECOND);
}

} // namespace

namespace {

// The selection chooses what is drawn, and a bands file read with --csv gives the bands: from
// the step on, only the louder level shows, and the axis starts where the windows taken start.
TEST(TimePictureTest, TheSelectionAndABandsFileChooseWhatIsDrawn) {
    NLNM_SKIP_IF_MISSING(missingTool({"rsvg-convert", "pngtopnm", "xmllint"}));
    const std::string station = picturePath("selected_station.csv");
    writeStation(
        station, 96, HOUR, [](int k) { return k < 48 ? -140.0 : -130.0; },
        [](int) { return false; });
    const std::string bands = picturePath("selected_bands.txt");
    std::ofstream(bands) << "0.1 1\n";
    const Rendered rendered = renderRun(
        "time_selected", {"--csv", "--psd", station, "--from", "2013-01-08T00:00:00", bands},
        START + 48 * HOUR, START + 95 * HOUR);
    EXPECT_EQ(rendered.run.status, 0) << rendered.run.errors;
    const Rgb band = colourFromHex(curveColour(0));
    for (const int hour : {50, 70, 93}) {
        EXPECT_TRUE(lineNear(rendered, START + hour * HOUR, -130, band)) << "hour " << hour;
    }
    for (const int hour : {52, 70, 90}) {
        EXPECT_FALSE(lineNear(rendered, START + hour * HOUR, -140, band)) << "hour " << hour;
    }
}

// Each target's line breaks only where its own windows are missing: X.B's hourly line goes on
// across X.A's gap; and a window alone between two gaps shows as a dot of its line.
TEST(TimePictureTest, EachTargetBreaksAtItsOwnGapsAndALoneWindowShows) {
    NLNM_SKIP_IF_MISSING(missingTool({"rsvg-convert", "pngtopnm", "xmllint"}));
    const std::string station = picturePath("two_targets.csv");
    {
        std::ofstream out(station);
        out << "target,starttime,endtime,frequency,power\n";
        for (int k = 0; k < 48; ++k) {
            const std::string times =
                isoTime(START + k * HOUR) + "," + isoTime(START + (k + 1) * HOUR);
            // X.A misses hours 16 to 23 and 25 to 32, around a window alone at hour 24.
            for (const double frequency : {0.05, 0.2, 1.0, 2.0}) {
                if (k < 16 || k == 24 || k > 32) {
                    out << "X.A," << times << "," << frequency << ",-140\n";
                }
            }
            for (const double frequency : {0.05, 0.2, 1.0, 2.0}) {
                out << "X.B," << times << "," << frequency << ",-120\n";
            }
        }
    }
    const Rendered rendered =
        renderRun("time_two_targets", {"--psd", station, "0.1", "1"}, START, START + 47 * HOUR);
    ASSERT_EQ(rendered.run.status, 0) << rendered.run.errors;
    const Rgb first = colourFromHex(curveColour(0));
    const Rgb second = colourFromHex(curveColour(1));
    for (const int hour : {20, 28}) {
        EXPECT_FALSE(toneInColumn(rendered, START + hour * HOUR, first)) << "hour " << hour;
        EXPECT_TRUE(lineNear(rendered, START + hour * HOUR, -120, second)) << "hour " << hour;
    }
    EXPECT_TRUE(lineNear(rendered, START + 24 * HOUR, -140, first)) << "the window alone";
}

} // namespace
