#include "figure/png_image.hpp"
#include "figure/spectrogram_figure.hpp"
#include "noise/model_registry.hpp"
#include "noise/model_table.hpp"
#include "picture_pixels.hpp"
#include "program_run.hpp"
#include "test_tools.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

std::string picturePath(const std::string& name) {
    return std::string(NLNM_PICTURE_FOLDER) + "/" + name;
}

std::string fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

struct PngChunk {
    std::string type;
    std::string data;
    bool crcRight;
};

// The chunks after the signature, each with whether its CRC is that of its type and data;
// none past a chunk that runs beyond the bytes.
std::vector<PngChunk> pngChunks(const std::string& png) {
    std::vector<PngChunk> chunks;
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const std::uint32_t length = bigEndian(png, at);
        if (at + 12 + length > png.size()) {
            break;
        }
        const auto* covered = reinterpret_cast<const Bytef*>(png.data() + at + 4);
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), covered, 4 + length);
        chunks.push_back({png.substr(at + 4, 4), png.substr(at + 8, length),
                          crc == bigEndian(png, at + 8 + length)});
        at += 12 + length;
    }
    return chunks;
}

// The pixels of an 8-bit indexed PNG's IDAT, inflated and unfiltered (filters 0 to 2, as a
// writer of rows may use): empty where they do not inflate to `width` by `height`.
std::vector<std::uint8_t> pngPixels(const std::string& idat, int width, int height) {
    const auto rowBytes = static_cast<std::size_t>(width) + 1;
    std::string raw(rowBytes * static_cast<std::size_t>(height), '\0');
    uLongf size = static_cast<uLongf>(raw.size());
    if (uncompress(reinterpret_cast<Bytef*>(&raw[0]), &size,
                   reinterpret_cast<const Bytef*>(idat.data()),
                   static_cast<uLong>(idat.size())) != Z_OK ||
        size != raw.size()) {
        return {};
    }
    std::vector<std::uint8_t> pixels;
    const auto columns = static_cast<std::size_t>(width);
    for (std::size_t row = 0; row < static_cast<std::size_t>(height); ++row) {
        const auto filter = static_cast<unsigned char>(raw[rowBytes * row]);
        for (std::size_t x = 0; x < columns; ++x) {
            auto value = static_cast<std::uint8_t>(raw[rowBytes * row + 1 + x]);
            if (filter == 1 && x > 0) {
                value = static_cast<std::uint8_t>(value + pixels.back());
            } else if (filter == 2 && row > 0) {
                value = static_cast<std::uint8_t>(value + pixels[pixels.size() - columns]);
            } else if (filter > 2) {
                return {};
            }
            pixels.push_back(value);
        }
    }
    return pixels;
}

// The PNG's bytes as a decoder reads them: the signature, IHDR for 8-bit indexed colour of the
// image's size, the palette, the rows that inflate back to the pixels, IEND; every CRC right.
TEST(PngImageTest, WritesAnIndexedPngThatDecodesToItsPixels) {
    IndexedImage image;
    image.width = 5;
    image.height = 3;
    image.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {17, 34, 51}};
    image.pixels = {0, 1, 2, 3, 0, 0, 1, 2, 3, 0, 3, 3, 3, 3, 3};
    std::string png;
    ASSERT_TRUE(appendPng(png, image));
    ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    const std::vector<PngChunk> chunks = pngChunks(png);
    ASSERT_EQ(chunks.size(), 4u);
    const char* types[] = {"IHDR", "PLTE", "IDAT", "IEND"};
    std::size_t total = 8;
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        EXPECT_EQ(chunks[k].type, types[k]);
        EXPECT_TRUE(chunks[k].crcRight) << chunks[k].type;
        total += 12 + chunks[k].data.size();
    }
    EXPECT_EQ(total, png.size()) << "nothing after IEND";
    const std::string& header = chunks[0].data;
    ASSERT_EQ(header.size(), 13u);
    EXPECT_EQ(bigEndian(header, 0), 5u);
    EXPECT_EQ(bigEndian(header, 4), 3u);
    EXPECT_EQ(header.substr(8), std::string("\x08\x03\x00\x00\x00", 5));
    EXPECT_EQ(chunks[1].data, std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff\x11\x22\x33", 12));
    EXPECT_EQ(pngPixels(chunks[2].data, 5, 3), image.pixels);
    EXPECT_EQ(chunks[3].data, "");
}

// An image that no PNG can hold as it is appends nothing.
TEST(PngImageTest, RefusesImagesItCannotWrite) {
    IndexedImage sound;
    sound.width = 2;
    sound.height = 1;
    sound.palette = {{0, 0, 0}, {255, 255, 255}};
    sound.pixels = {0, 1};
    std::vector<IndexedImage> wrong(5, sound);
    wrong[0].width = 0;
    wrong[0].pixels = {};
    wrong[1].palette = {};
    wrong[2].palette.assign(257, {1, 2, 3});
    wrong[3].pixels = {0, 2}; // beyond the palette
    wrong[4].pixels = {0, 1, 1};
    for (std::size_t k = 0; k < wrong.size(); ++k) {
        std::string png = "kept";
        EXPECT_FALSE(appendPng(png, wrong[k])) << k;
        EXPECT_EQ(png, "kept") << k;
    }
    sound.palette.assign(256, {1, 2, 3});
    std::string png;
    EXPECT_TRUE(appendPng(png, sound)) << "256 colours fit";
}

TEST(PngImageTest, Base64AsRfc4648) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xff\xfe\x00", 3), "//4A"},
    };
    for (const auto& [bytes, text] : cases) {
        std::string out = "<";
        appendBase64(out, bytes);
        EXPECT_EQ(out, "<" + text) << text;
    }
}

// Up to MOST_SPECTROGRAM_COLUMNS windows, each its own column; beyond, each column holds for
// each frequency the median of the windows that start within it, so that an outlier window
// does not colour it.
TEST(SpectrogramGridTest, ThinsManyWindowsToColumnMedians) {
    SpectrogramGrid few = spectrogramGrid(3, 0, 2, {2, 1});
    EXPECT_EQ(few.columnCount, 3);
    EXPECT_EQ(few.frequencies, (std::vector<double>{1, 2}));
    addSpectrogramWindow(few, 0, {1, 2}, {-10, -20});
    addSpectrogramWindow(few, 1, {2, 5}, {-21, -99}); // 5 Hz is no row
    addSpectrogramWindow(few, 2, {1, 2}, {NAN, -22});
    finishSpectrogramGrid(few);
    const std::vector<std::vector<double>> expected = {{-10, -20}, {NAN, -21}, {NAN, -22}};
    for (std::int64_t column = 0; column < 3; ++column) {
        for (std::size_t row = 0; row < 2; ++row) {
            const double want = expected[static_cast<std::size_t>(column)][row];
            const double got = spectrogramLevel(few, column, row);
            EXPECT_TRUE(std::isnan(want) ? std::isnan(got) : got == want) << column << row;
        }
    }

    // Columns 0 to 8191 a second apart; three windows a column, one of them an outlier 100 dB
    // above, and column 10 of four (the mean of the middle two), in time order.
    const std::int64_t columns = MOST_SPECTROGRAM_COLUMNS;
    SpectrogramGrid many =
        spectrogramGrid(3 * columns + 1, 0, static_cast<double>(columns - 1), {1});
    ASSERT_EQ(many.columnCount, columns);
    std::size_t mostHeld = 0;
    for (std::int64_t column = 0; column < columns; ++column) {
        const auto start = static_cast<double>(column);
        const double level = -100 - static_cast<double>(column % 50);
        addSpectrogramWindow(many, start - 0.2, {1}, {level + 100});
        addSpectrogramWindow(many, start, {1}, {level});
        addSpectrogramWindow(many, start + 0.2, {1}, {level - 1});
        if (column == 10) {
            addSpectrogramWindow(many, start + 0.3, {1}, {level + 0.5});
        }
        mostHeld = std::max(mostHeld, many.held[0].size());
    }
    // A late window of column 7, out of time order, joins its three, not replacing them.
    addSpectrogramWindow(many, 7, {1}, {0});
    finishSpectrogramGrid(many);
    EXPECT_LE(mostHeld, 4u) << "only the open column's windows are held";
    for (std::int64_t column = 0; column < columns; ++column) {
        const double level = -100 - static_cast<double>(column % 50);
        const double want = column == 10 ? level + 0.25 : level;
        ASSERT_EQ(spectrogramLevel(many, column, 0), want) << column;
    }
}

// The time axis's labels suit the span, and name the right dates, 2000-02-29 included.
TEST(SpectrogramFigureTest, LabelsTimeAsTheSpanSuits) {
    struct Case {
        double first; // s since 1970
        double hours; // from the first start to the last
        std::vector<std::string> shown;
        std::vector<std::string> notShown;
    };
    const Case cases[] = {
        {1709596800, 0.5, {">00:10<", ">00:20<", ">2024-03-05<"}, {">00:15<"}},
        {1709596800, 6, {">2024-03-05<", ">01:00<", ">06:00<"}, {">00:30<"}},
        {1709596800, 240, {">2024-03-06<", ">2024-03-08<"}, {">2024-03-07<"}},
        {951696000, 72, {">2000-02-29<", ">2000-03-01<", ">12:00<"}, {">2000-02-30<"}},
        {1356998400, 24 * 364, {">2013-01<", ">2013-03<", ">2013-11<"}, {">2013-02<"}},
        {946684800, 24 * 365 * 20, {">2000-01<", ">2005-01<", ">2015-01<"}, {">2001-01<"}},
    };
    for (const Case& c : cases) {
        SpectrogramGrid grid = spectrogramGrid(2, c.first, c.first + c.hours * 3600, {1});
        addSpectrogramWindow(grid, c.first, {1}, {-150});
        finishSpectrogramGrid(grid);
        SpectrogramFigure figure;
        figure.grid = &grid;
        figure.columnSeconds = 1;
        std::string svg;
        ASSERT_TRUE(writeSpectrogramSvg(figure, svg));
        for (const std::string& label : c.shown) {
            EXPECT_NE(svg.find(label), std::string::npos) << c.hours << " h: " << label;
        }
        for (const std::string& label : c.notShown) {
            EXPECT_EQ(svg.find(label), std::string::npos) << c.hours << " h: " << label;
        }
    }
}

// A synthetic station's day: a window every half hour, louder by 30 dB from 06:00 to 18:00 UTC
// at every frequency, written as a long table.
constexpr double NIGHT = -150;
constexpr double DAY = -120;
const std::vector<double> DAY_FREQUENCIES = {0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10};

// Windows from `gapFrom` to before `gapTo` are missing; those of `otherTarget` are another
// channel's.
std::string syntheticDay(const std::string& name, int gapFrom = 0, int gapTo = 0,
                         int otherTarget = -1) {
    const std::string path = picturePath(name);
    std::ofstream file(path);
    file << "target,starttime,endtime,frequency,power\n";
    for (int window = 0; window < 48; ++window) {
        if (window >= gapFrom && window < gapTo) {
            continue;
        }
        char start[32];
        char end[32];
        std::snprintf(start, sizeof start, "2024-03-05T%02d:%02d:00", window / 2, window % 2 * 30);
        std::snprintf(end, sizeof end, "2024-03-05T%02d:%02d:00", (window + 2) / 2 % 24,
                      window % 2 * 30);
        const bool day = window >= 12 && window < 36;
        for (const double frequency : DAY_FREQUENCIES) {
            file << (window == otherTarget ? "XX.DAY..HHN," : "XX.DAY..HHZ,") << start << "," << end
                 << "," << frequency << "," << (day ? DAY : NIGHT) << "\n";
        }
    }
    return path;
}

// The figure the program draws of the synthetic day, for its positions and colours.
struct DayFigure {
    SpectrogramGrid grid;
    SpectrogramFigure figure;
};
DayFigure dayFigure(double low, double high) {
    const double first = 1709596800; // 2024-03-05T00:00:00Z
    DayFigure day{spectrogramGrid(48, first, first + 23.5 * 3600, DAY_FREQUENCIES), {}};
    day.figure.grid = &day.grid;
    day.figure.columnSeconds = 1800;
    day.figure.lowLevel = low;
    day.figure.highLevel = high;
    return day;
}

struct Rendered {
    std::string svg;
    Picture picture;
};
constexpr double ZOOM = 2;

// Runs the program with `arguments` and renders the spectrogram it wrote to `name`.
Rendered rendered(std::vector<std::string> arguments, const std::string& name) {
    Rendered result;
    const std::string svg = picturePath(name + ".svg");
    std::remove(svg.c_str());
    arguments.push_back("--plot-spectrogram");
    arguments.push_back(svg);
    const ProgramRun run = runWith(arguments);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    result.svg = fileText(svg);
    EXPECT_EQ(xmlProblems(svg), "");
    EXPECT_EQ(renderSvgFile(svg, picturePath(name + ".png"), ZOOM, result.picture), "");
    return result;
}

// The middle of the column of the window that starts at `hour`.
double hourX(const SpectrogramFigure& figure, double hour) {
    return ZOOM * spectrogramTimeX(figure, figure.grid->firstStart + (hour + 0.25) * 3600);
}

// Whether every pixel of the picture's outermost rows and columns is white: nothing drawn runs
// off the picture.
bool whiteEdges(const Picture& picture) {
    const auto white = [&picture](int x, int y) {
        const Rgb colour = picture.pixels[static_cast<std::size_t>(y * picture.width + x)];
        return colourDistance(colour, {255, 255, 255}) <= 8;
    };
    for (int x = 0; x < picture.width; ++x) {
        if (!white(x, 0) || !white(x, picture.height - 1)) {
            return false;
        }
    }
    for (int y = 0; y < picture.height; ++y) {
        if (!white(0, y) || !white(picture.width - 1, y)) {
            return false;
        }
    }
    return picture.width > 0;
}

// The day's hours in their colours: the night's cells at the scale's dark end, the day's at its
// light end, at every frequency, across the whole span of each; and the title, the axes and the
// colour bar's range from the data.
TEST(SpectrogramPictureTest, ColoursTheHoursOfADayByTheirPower) {
    NLNM_SKIP_IF_MISSING(missingTool({"rsvg-convert", "pngtopnm", "xmllint"}));
    const std::string table = syntheticDay("spectrogram_day.csv");
    const Rendered day = rendered({"--psd", table}, "spectrogram_day");
    EXPECT_NE(day.svg.find("<title>XX.DAY..HHZ: 48 windows on 2024-03-05, 00:00 to 23:30 UTC"),
              std::string::npos);
    EXPECT_NE(day.svg.find(">Period (s)<"), std::string::npos);
    EXPECT_NE(day.svg.find(">06:00<"), std::string::npos);
    const DayFigure expected = dayFigure(NIGHT, DAY);
    const SpectrogramFigure& figure = expected.figure;
    const Rgb night = colourFromHex(spectrogramColour(figure, NIGHT));
    const Rgb daytime = colourFromHex(spectrogramColour(figure, DAY));
    ASSERT_GT(colourDistance(night, daytime), 100);
    for (const double frequency : DAY_FREQUENCIES) {
        const double y = ZOOM * spectrogramFrequencyY(figure, frequency);
        for (const double hour : {0.0, 3.0, 5.5, 18.0, 23.5}) {
            EXPECT_TRUE(colourNear(day.picture, hourX(figure, hour), y, night, 12, 0))
                << frequency << " Hz at " << hour
                << " h: " << describeNear(day.picture, hourX(figure, hour), y, 1);
        }
        for (const double hour : {6.0, 9.0, 12.0, 17.5}) {
            EXPECT_TRUE(colourNear(day.picture, hourX(figure, hour), y, daytime, 12, 0))
                << frequency << " Hz at " << hour
                << " h: " << describeNear(day.picture, hourX(figure, hour), y, 1);
        }
    }
    // Beyond the rows' cells, up to the axis's decades, nothing is drawn.
    const double above = ZOOM * spectrogramFrequencyY(figure, 0.015);
    EXPECT_EQ(hexText(colourAt(day.picture, hourX(figure, 12), above)), "#FFFFFF");
    EXPECT_NE(day.svg.find(">-150</text>"), std::string::npos) << "the scale's range fits the data";
    EXPECT_NE(day.svg.find(">-120</text>"), std::string::npos);
    EXPECT_TRUE(whiteEdges(day.picture)) << "nothing runs off the picture";
}

// Missing windows leave their columns empty, between the colours of their neighbours; a window of
// another channel is left out, and said so.
TEST(SpectrogramPictureTest, LeavesMissingWindowsEmpty) {
    NLNM_SKIP_IF_MISSING(missingTool({"rsvg-convert", "pngtopnm", "xmllint"}));
    const std::string table = syntheticDay("spectrogram_gap.csv", 20, 24, 30);
    const std::string svg = picturePath("spectrogram_gap.svg");
    const ProgramRun run = runWith({"--psd", table, "--plot-spectrogram", svg});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "nlnm-rms: " + svg +
                              ": the spectrogram shows XX.DAY..HHZ alone: the windows of other "
                              "targets are left out\n");
    Picture picture;
    ASSERT_EQ(renderSvgFile(svg, picturePath("spectrogram_gap.png"), ZOOM, picture), "");
    const DayFigure expected = dayFigure(NIGHT, DAY);
    const SpectrogramFigure& figure = expected.figure;
    const Rgb daytime = colourFromHex(spectrogramColour(figure, DAY));
    const double y = ZOOM * spectrogramFrequencyY(figure, 1);
    for (const double hour : {10.0, 10.5, 11.0, 11.5, 15.0}) {
        EXPECT_EQ(hexText(colourAt(picture, hourX(figure, hour), y)), "#FFFFFF") << hour;
    }
    for (const double hour : {9.5, 12.0, 14.5, 15.5}) {
        EXPECT_TRUE(colourNear(picture, hourX(figure, hour), y, daytime, 12, 0))
            << hour << ": " << describeNear(picture, hourX(figure, hour), y, 1);
    }
    EXPECT_TRUE(whiteEdges(picture));
}

// The chosen periods make the side axis, and cells beyond them are not drawn.
TEST(SpectrogramPictureTest, ShowsTheChosenPeriods) {
    const std::string table = syntheticDay("spectrogram_periods.csv");
    const std::string svg = picturePath("spectrogram_periods.svg");
    const ProgramRun run =
        runWith({"--psd", table, "--plot-spectrogram", svg, "--plot-periods", "1,100"});
    EXPECT_EQ(run.status, 0) << run.errors;
    const std::string text = fileText(svg);
    for (const char* decade : {">0</tspan>", ">1</tspan>", ">2</tspan>"}) {
        EXPECT_NE(text.find(decade), std::string::npos) << decade;
    }
    EXPECT_EQ(text.find(">\u22121</tspan>"), std::string::npos) << "0.1 s is off the axis";
}

// Against the NLNM, on a chosen scale, with frequency up; the selection's hours alone.
TEST(SpectrogramPictureTest, DrawsDecibelsAgainstTheNlnmAndTheSelectedWindows) {
    NLNM_SKIP_IF_MISSING(missingTool({"rsvg-convert", "pngtopnm", "xmllint"}));
    const std::string table = syntheticDay("spectrogram_versus.csv");
    const Rendered versus = rendered({"--psd", table, "--plot-versus", "nlnm", "--plot-levels",
                                      "0,100", "--plot-axis", "frequency"},
                                     "spectrogram_versus");
    EXPECT_NE(versus.svg.find("dB against the NLNM"), std::string::npos);
    EXPECT_NE(versus.svg.find(">Frequency (Hz)<"), std::string::npos);
    DayFigure expected = dayFigure(0, 100);
    expected.figure.frequencyUp = true;
    const ModelTable& nlnm = builtInModelNamed("nlnm")->table;
    for (const double frequency : {0.1, 1.0, 5.0}) {
        const double y = ZOOM * spectrogramFrequencyY(expected.figure, frequency);
        for (const auto& [hour, level] : {std::pair{3.0, NIGHT}, std::pair{12.0, DAY}}) {
            const double above = level - modelLevel(nlnm, 1 / frequency);
            const Rgb colour = colourFromHex(spectrogramColour(expected.figure, above));
            EXPECT_TRUE(colourNear(versus.picture, hourX(expected.figure, hour), y, colour, 12, 0))
                << frequency << " Hz at " << hour << " h, " << above
                << " dB: " << describeNear(versus.picture, hourX(expected.figure, hour), y, 1);
        }
    }
    // The day's hours alone: its first window at the plot's left, daytime to the right edge.
    const Rendered daytime = rendered({"--psd", table, "--hours", "6-18"}, "spectrogram_daytime");
    EXPECT_NE(daytime.svg.find(": 24 windows on 2024-03-05, 06:00 to 17:30 UTC"),
              std::string::npos);
    const Rendered hour =
        rendered({"--psd", table, "--from", "2024-03-05T12:00:00", "--to", "2024-03-05T13:00:00"},
                 "spectrogram_hour");
    EXPECT_NE(hour.svg.find(": 2 windows on 2024-03-05, 12:00 to 12:30 UTC"), std::string::npos);
}

// The picture refuses, as a usage error, what has no windows to draw or options that do not go
// with it.
TEST(SpectrogramPictureTest, RefusesRunsItCannotDraw) {
    const std::string svg = picturePath("spectrogram_refused.svg");
    const std::string windows = std::string(NLNM_TEST_PSDS) + "/anmo.csv";
    const std::string histogram = std::string(NLNM_TEST_PSDS) + "/anmo_pdf.txt";
    const std::string curve = std::string(NLNM_TEST_CURVES) + "/sensor.csv";
    const std::vector<std::vector<std::string>> wrong = {
        {"--plot-spectrogram", svg},
        {"--psd", curve, "--plot-spectrogram", svg},
        {"--psd", histogram, "--plot-spectrogram", svg},
        {"--psd", windows, "--plot-spectrogram"},
        {"--psd", windows, "--plot-spectrogram", "-"},
        {"--psd", windows, "--plot-versus", "nlnm"},
        {"--psd", windows, "--plot-spectrogram", svg, "--plot-versus", "nhnm"},
        {"--psd", windows, "--plot-spectrogram", svg, "--plot-levels", "0,60"},
        {"--psd", windows, "--plot-spectrogram", svg, "--plot", svg},
        {"--psd", windows, "--plot-spectrogram", windows},
    };
    for (const std::vector<std::string>& arguments : wrong) {
        std::remove(svg.c_str());
        const ProgramRun run = runWith(arguments);
        EXPECT_EQ(run.status, 2) << arguments.back() << ": " << run.errors;
        EXPECT_NE(run.errors, "");
        EXPECT_EQ(fileText(svg), "") << arguments.back();
    }
    EXPECT_NE(fileText(windows), "");
}

// A wrong file of windows is said once, with its line, as a usage error: by the spectrogram
// drawn alone, which reads it first, or by the run that answers its windows.
TEST(SpectrogramPictureTest, SaysAWrongFileOnce) {
    const std::string table = picturePath("spectrogram_wrong.csv");
    const std::string svg = picturePath("spectrogram_wrong.svg");
    std::ofstream(table) << "target,starttime,endtime,frequency,power\n"
                            "A,2013-01-01T00:00:00,2013-01-01T01:00:00,1,-150\n"
                            "A,2013-01-01T00:00:00,2013-01-01T01:00:00,2,x\n";
    const std::string fault = "nlnm-rms: " + table + ": line 3: power is not a number\n";
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--psd", table, "--plot-spectrogram", svg},
          std::vector<std::string>{"--psd", table, "--plot-spectrogram", svg, "--csv", "1", "2"}}) {
        std::remove(svg.c_str());
        const ProgramRun run = runWith(arguments);
        EXPECT_EQ(run.status, 2) << run.errors;
        const std::size_t said = run.errors.find(fault);
        EXPECT_NE(said, std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find(fault, said + 1), std::string::npos) << run.errors;
        EXPECT_EQ(fileText(svg), "");
    }
}

// The same windows from the XML document as from the long table make the same picture; with a
// band, the answers are written as ever beside it.
TEST(SpectrogramPictureTest, DrawsTheXmlDocumentAsTheLongTable) {
    const std::string fromTable = picturePath("spectrogram_anmo_csv.svg");
    const std::string fromXml = picturePath("spectrogram_anmo_xml.svg");
    const ProgramRun table = runWith({"--psd", std::string(NLNM_TEST_PSDS) + "/anmo.csv",
                                      "--plot-spectrogram", fromTable, "0.1", "1"});
    const ProgramRun xml = runWith({"--psd", std::string(NLNM_TEST_PSDS) + "/anmo.xml",
                                    "--plot-spectrogram", fromXml, "0.1", "1"});
    EXPECT_EQ(table.status, 0) << table.errors;
    EXPECT_EQ(xml.status, 0) << xml.errors;
    EXPECT_EQ(table.output,
              runWith({"--psd", std::string(NLNM_TEST_PSDS) + "/anmo.csv", "0.1", "1"}).output);
    EXPECT_NE(fileText(fromTable), "");
    EXPECT_EQ(fileText(fromTable), fileText(fromXml));
}

// A channel-year (17 520 windows of 88 frequencies with a day's rhythm and a scatter of 1.5 dB)
// thinned to its columns' medians: a valid XML document under 1 MiB, drawn by the renderer.
TEST(SpectrogramPictureTest, ChannelYearStaysSmall) {
    NLNM_SKIP_IF_MISSING(missingTool({"rsvg-convert", "pngtopnm", "xmllint"}));
    const std::string path = picturePath("spectrogram_year.csv");
    {
        std::ofstream file(path);
        file << "target,starttime,endtime,frequency,power\n";
        std::mt19937 random(6);
        std::normal_distribution<double> scatter(0, 1.5);
        char line[160];
        char start[24];
        char end[24];
        for (int window = 0; window < 365 * 48; ++window) {
            const std::time_t at = 1356998400 + 1800 * static_cast<std::time_t>(window);
            const std::time_t after = at + 3600;
            std::tm fields{};
            std::strftime(start, sizeof start, "%Y-%m-%dT%H:%M:%S", gmtime_r(&at, &fields));
            std::strftime(end, sizeof end, "%Y-%m-%dT%H:%M:%S", gmtime_r(&after, &fields));
            const double hour = (window % 48) / 2.0;
            const double daytime = 10 * std::exp(-(hour - 13) * (hour - 13) / 18);
            const double ofYear = window / 48.0;
            for (int k = -37; k < 51; ++k) {
                const double frequency = 0.1 * std::pow(2.0, k / 8.0);
                const double logF = std::log10(frequency);
                const double base = -155 + 25 * std::exp(-(logF + 0.7) * (logF + 0.7) / 0.08) -
                                    8 * logF + (frequency > 1 ? daytime : 0);
                std::snprintf(line, sizeof line, "XX.YEAR..HHZ,%s,%s,%.17g,%.2f\n", start, end,
                              frequency, base + scatter(random) + ofYear * 0.01);
                file << line;
            }
        }
    }
    const Rendered year = rendered({"--psd", path}, "spectrogram_year");
    EXPECT_LE(year.svg.size(), 1u << 20);
    EXPECT_TRUE(whiteEdges(year.picture));
    // A long title of the user's is cut to fit, and kept whole as the document's title.
    const std::string title = "IU.ANMO.00.BHZ at Albuquerque, New Mexico, through the whole of "
                              "2013 in hourly windows, after the repair of its vault";
    const Rendered titled =
        rendered({"--psd", path, "--plot-title", title, "--to", "2013-01-02"}, "spectrogram_title");
    EXPECT_NE(titled.svg.find("<title>" + title + "</title>"), std::string::npos);
    EXPECT_NE(titled.svg.find("\u2026</text>"), std::string::npos);
    EXPECT_TRUE(whiteEdges(titled.picture));
    EXPECT_NE(year.svg.find(": 17520 windows from 2013-01-01 to 2013-12-31"), std::string::npos);
    std::remove(path.c_str());
}

} // namespace
