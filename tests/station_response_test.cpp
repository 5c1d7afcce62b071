/*
 * Checks that StationXML text is read into channels and epochs, and that an epoch's gain at a
 * frequency is right. Small string builders assemble a document from the inside out, from filter
 * to stage to channel to document; the fixture writes it into a temporary folder and
 * readStationXml reads it back. The magnitudes and decibels of the epochs read are then compared
 * with closed forms worked out here, so that the reader and the evaluation are tested together.
 * Other tests give text that must end in a fault with its line, or in an epoch that says why it is
 * unusable. The last two read recorded files from NLNM_TEST_RECORDS.
 */
#include "records/station_response.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace nlnm;

namespace {

constexpr double TWO_PI = 6.283185307179586476925286766559;

// A folder of its own for the files of one test, removed with it.
class StationResponseTest : public testing::Test {
protected:
    void SetUp() override {
        // An array and not a pointer to a literal, since mkdtemp overwrites the six X's in place
        // with the name it made.
        char pattern[] = "/tmp/nlnm-response-XXXXXX";
        // A fatal failure here makes GoogleTest skip the test's body, so no test writes its files
        // under an empty folder name.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    // The command goes through a shell; the single quotes keep the path one argument.
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

    // Writing the same name again replaces the file, which the tests that loop over their cases
    // rely on. Binary mode keeps the bytes as they are in `text`, so that lines counted in the
    // string by lineOf are those of the file.
    std::string write(const std::string& text, const std::string& name = "station.xml") {
        const std::string path = folder + "/" + name;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the caller opens it.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // The one epoch of the one channel of `text`.
    ResponseEpoch readOne(const std::string& text) {
        std::vector<ChannelResponse> channels;
        const std::optional<ResponseFault> fault = readStationXml(write(text), channels);
        // The message is evaluated where the expectation fails, which is just where `fault` holds
        // a value to dereference.
        EXPECT_FALSE(fault) << fault->line << ": " << fault->why;
        EXPECT_EQ(channels.size(), 1u);
        // EXPECT_EQ carries on after a failure, so the sizes are tested again before indexing. The
        // ASSERT macros cannot be used here: they return void, and this method returns an epoch.
        if (channels.size() != 1 || channels[0].epochs.size() != 1) {
            ADD_FAILURE() << "not one epoch of one channel";
            return {};
        }
        return channels[0].epochs[0];
    }

    // The fault of reading `text`.
    ResponseFault faultOf(const std::string& text) {
        std::vector<ChannelResponse> channels;
        const std::optional<ResponseFault> fault = readStationXml(write(text), channels);
        // A fault must leave no channels behind, not even sound ones that stand before it in the
        // document.
        EXPECT_TRUE(channels.empty());
        // Line -1 is no line of a text, so a document read without a fault fails the caller's
        // comparisons instead of dereferencing an empty optional.
        return fault.value_or(ResponseFault{-1, "no fault"});
    }

    std::string folder;
};

// Turns an expected time into the type the epochs hold. Text that does not parse is reported by
// itself and gives NO_TIME, which is also the end of an epoch that has none.
UtcMicros at(const char* text) {
    const std::optional<UtcMicros> time = parseUtcTime(text);
    EXPECT_TRUE(time) << text;
    return time ? *time : NO_TIME;
}

// The line of `text` where `marker` first is.
long long lineOf(const std::string& text, const std::string& marker) {
    const std::size_t at = text.find(marker);
    EXPECT_NE(at, std::string::npos) << marker;
    long long line = 1;
    for (std::size_t i = 0; i < at && i < text.size(); ++i) {
        line += text[i] == '\n' ? 1 : 0;
    }
    return line;
}

// A StationXML document of one network, XX, and one station, STA, holding `channels`.
std::string document(const std::string& channels) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<FDSNStationXML xmlns=\"http://www.fdsn.org/xml/station/1\" schemaVersion=\"1.1\">\n"
           " <Source>test</Source>\n"
           " <Network code=\"XX\">\n"
           "  <Station code=\"STA\">\n" +
           channels +
           "  </Station>\n"
           " </Network>\n"
           "</FDSNStationXML>\n";
}

// A Channel XX.STA.00.`code` whose Response holds `response`.
std::string channel(const std::string& response, const std::string& code = "BHZ",
                    const std::string& dates = "startDate=\"2020-01-01T00:00:00\"") {
    // `dates` is raw attribute text, so a caller can give other dates in any form. The channel is
    // read back with the id XX.STA.00.BHZ, or with `code` in place of BHZ.
    return "   <Channel code=\"" + code + "\" locationCode=\"00\" " + dates + ">\n" +
           "    <SampleRate>40</SampleRate>\n" + "    <Response>\n" + response +
           "    </Response>\n" + "   </Channel>\n";
}

// The output is COUNTS whatever the input, so in documents of several stages the units of one
// stage do not lead into the next. Those epochs are still expected to be usable: the units need
// not chain.
std::string units(const std::string& name) {
    return "<InputUnits><Name>" + name +
           "</Name></InputUnits>\n"
           "<OutputUnits><Name>COUNTS</Name></OutputUnits>\n";
}

// std::to_string writes six decimals, so 1 becomes "1.000000"; FaultsNameTheirLine searches for
// that very text. A value under half a millionth would be written as 0.
std::string sensitivity(double value, const std::string& unitsName = "M/S") {
    return "<InstrumentSensitivity><Value>" + std::to_string(value) +
           "</Value><Frequency>1</Frequency>\n" + units(unitsName) + "</InstrumentSensitivity>\n";
}

// A Stage numbered `number` holding `filter`, with its gain and, where given, its input rate.
std::string stage(int number, const std::string& filter, const std::string& gain = "1",
                  const std::string& inputRate = "") {
    // The gain and the rate are text, so that a test can write "0.0" or "4e5" as a file might. An
    // empty gain leaves out the StageGain and an empty rate the Decimation, which is how the tests
    // make a stage that lacks one of them.
    std::string text = "<Stage number=\"" + std::to_string(number) + "\">\n" + filter;
    if (!inputRate.empty()) {
        text += "<Decimation><InputSampleRate>" + inputRate +
                "</InputSampleRate><Factor>1</Factor><Offset>0</Offset><Delay>0</Delay>"
                "<Correction>0</Correction></Decimation>\n";
    }
    if (!gain.empty()) {
        text += "<StageGain><Value>" + gain + "</Value><Frequency>1</Frequency></StageGain>\n";
    }
    return text + "</Stage>\n";
}

// Seventeen significant digits bring a double back exactly. With six decimals the pole at -2 pi
// would be read as -6.283185, too far off for the relative tolerance of 1e-10 in the tests.
std::string number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

using Roots = std::vector<std::complex<double>>;

// NormalizationFrequency is written as 1 whatever A0 is. One case below has an A0 that normalises
// at 5 Hz, so its result is right just where A0 is applied as given and not worked out again from
// this frequency.
std::string polesZeros(const std::string& type, double a0, const Roots& zeros, const Roots& poles) {
    std::string text = "<PolesZeros>\n" + units("M/S") + "<PzTransferFunctionType>" + type +
                       "</PzTransferFunctionType>\n<NormalizationFactor>" + number(a0) +
                       "</NormalizationFactor>\n<NormalizationFrequency>1"
                       "</NormalizationFrequency>\n";
    // Writes the zeros first, then the poles, an element for each root given. No conjugates are
    // added, and an empty list writes nothing.
    for (const auto& [name, roots] : {std::pair{"Zero", zeros}, std::pair{"Pole", poles}}) {
        for (const std::complex<double>& root : roots) {
            text += std::string("<") + name + "><Real>" + number(root.real()) +
                    "</Real><Imaginary>" + number(root.imag()) + "</Imaginary></" + name + ">\n";
        }
    }
    return text + "</PolesZeros>\n";
}

// With both lists empty this is a filter without taps, the form in which the tests write a stage
// that is a gain alone.
std::string coefficients(const std::vector<double>& numerator,
                         const std::vector<double>& denominator,
                         const std::string& type = "DIGITAL") {
    std::string text = "<Coefficients>\n" + units("M/S") + "<CfTransferFunctionType>" + type +
                       "</CfTransferFunctionType>\n";
    for (const double value : numerator) {
        text += "<Numerator>" + number(value) + "</Numerator>\n";
    }
    for (const double value : denominator) {
        text += "<Denominator>" + number(value) + "</Denominator>\n";
    }
    return text + "</Coefficients>\n";
}

// Writes the coefficients as given, without unfolding: for EVEN and ODD the caller passes the
// first half, and the reader has to make the other taps.
std::string fir(const std::string& symmetry, const std::vector<double>& coefficients) {
    std::string text = "<FIR>\n" + units("M/S") + "<Symmetry>" + symmetry + "</Symmetry>\n";
    int i = 0;
    for (const double value : coefficients) {
        text += "<NumeratorCoefficient i=\"" + std::to_string(i++) + "\">" + number(value) +
                "</NumeratorCoefficient>\n";
    }
    return text + "</FIR>\n";
}

// A response of one stage: a single filter with its gain.
std::string oneStage(const std::string& filter, const std::string& gain = "1",
                     const std::string& inputRate = "") {
    // The sensitivity of 1 stands beside the stage; an evaluation that used it instead would give
    // a flat 1 and miss the closed forms.
    return document(channel(sensitivity(1) + stage(1, filter, gain, inputRate)));
}

// Both arguments are in Hz and are turned into rad/s here. With s = i w and a pole at -a, |s / (s
// + a)| is w / hypot(w, a): at the corner itself 1 / sqrt(2) = 0.707, and at 5 Hz over a corner of
// 1 Hz 0.981.
double highPassRadians(double frequency, double corner) {
    const double w = TWO_PI * frequency;
    const double a = TWO_PI * corner;
    return w / std::hypot(w, a);
}

// ---- the shapes against their closed forms ----

TEST_F(StationResponseTest, PolesAndZerosFollowTheirClosedForms) {
    // A single zero at 0 and a pole at the corner is a first-order high-pass; A0 normalises it
    // to 1 at 5 Hz where it is chosen so, and multiplies it as given where it is not.
    const double fn = 5;
    // This and a0Hertz are the same number, sqrt(26) / 5 = 1.0198: with as many zeros as poles,
    // the factor 2 pi between rad/s and Hz cancels. That is why the first two cases share one
    // closed form.
    const double a0Radians = 1 / highPassRadians(fn, 1);
    const double a0Hertz = std::hypot(fn, 1) / fn; // |i f / (i f + 1)| = f / hypot(f, 1)
    const double fs = 40;
    // The closed forms capture this test's local values by reference, so the cases must not
    // outlive it. One type is in lower case, which has to be accepted like the capitals.
    struct Case {
        const char* what;
        std::string type;
        double a0;
        Roots zeros;
        Roots poles;
        std::string gain;
        std::function<double(double)> closedForm;
    } cases[] = {
        {"high-pass at 1 Hz in rad/s, normalised at 5 Hz",
         "LAPLACE (RADIANS/SECOND)",
         a0Radians,
         {0},
         {-TWO_PI},
         "1",
         [&](double f) { return a0Radians * highPassRadians(f, 1); }},
        // The same filter written in Hz: its pole is at -1, and its A0 normalises it in s = i f.
        {"the same high-pass in Hz",
         "LAPLACE (HERTZ)",
         a0Hertz,
         {0},
         {-1},
         "1",
         [&](double f) { return a0Radians * highPassRadians(f, 1); }},
        {"A0 taken as given, not normalising",
         "laplace (radians/second)",
         3,
         {0},
         {-TWO_PI},
         "1",
         [&](double f) { return 3 * highPassRadians(f, 1); }},
        {"a zero at -0.5 Hz over a pole at -4 Hz, times a gain of 2.5",
         "LAPLACE (HERTZ)",
         1.5,
         {-0.5},
         {-4},
         "2.5",
         [&](double f) { return 2.5 * 1.5 * std::hypot(f, 0.5) / std::hypot(f, 4); }},
        // In z: a zero at -1 (the Nyquist notch) over a pole at 0.5, at 40 samples/s.
        {"digital, a zero at -1 and a pole at 0.5",
         "DIGITAL (Z-TRANSFORM)",
         0.7,
         {-1},
         {0.5},
         "1",
         [&](double f) {
             // On the unit circle |z + 1| is 2 |cos(theta / 2)|, and |z - 0.5| squared is 1 -
             // cos(theta) + 0.25. Near 0 Hz this gives 0.7 * 2 / 0.5 = 2.8; at the Nyquist
             // frequency, 20 Hz, the zero takes it to 0.
             const double theta = TWO_PI * f / fs;
             return 0.7 * 2 * std::abs(std::cos(theta / 2)) / std::sqrt(1.25 - std::cos(theta));
         }},
    };
    for (const Case& c : cases) {
        // The input rate of 40 goes to the analog cases too, where it must change nothing: their
        // closed forms do not contain it.
        const ResponseEpoch epoch =
            readOne(oneStage(polesZeros(c.type, c.a0, c.zeros, c.poles), c.gain, "40"));
        ASSERT_EQ(epoch.unusable, "") << c.what;
        // The frequencies stay below 20 Hz, half the sample rate. The tolerance is relative
        // because the magnitudes differ widely: the high-pass is about 0.01 at 0.01 Hz, and the
        // digital case falls towards its notch at 19.9 Hz.
        for (const double f : {0.01, 0.3, 1.0, 5.0, 12.0, 19.9}) {
            const double expected = c.closedForm(f);
            EXPECT_NEAR(responseMagnitude(epoch, f), expected, 1e-10 * expected)
                << c.what << " at " << f << " Hz";
        }
    }
    // Normalised, the high-pass is 1 at its normalization frequency in either way of writing.
    for (const Case* c : {&cases[0], &cases[1]}) {
        // Read again without an input rate, which poles and zeros in rad/s or Hz do not need.
        const ResponseEpoch epoch =
            readOne(oneStage(polesZeros(c->type, c->a0, c->zeros, c->poles)));
        EXPECT_NEAR(responseMagnitude(epoch, fn), 1, 1e-12) << c->what;
    }
}

TEST_F(StationResponseTest, SymmetricFirsAreUnfoldedToAllTheirTaps) {
    const double fs = 40;
    struct Case {
        const char* symmetry;
        // The half that is written. For ODD its last value is the middle tap, so two values make
        // three taps: {0.1, 0.8} becomes 0.1, 0.8, 0.1. For EVEN the whole half is mirrored, so
        // two values make four.
        std::vector<double> given;
        std::function<double(double)> closedForm; // of w = 2 pi f / fs
    } cases[] = {
        // Odd: the middle tap once. A 3-tap moving average.
        {"ODD", {1.0 / 3, 1.0 / 3}, [](double w) { return std::abs(1 + 2 * std::cos(w)) / 3; }},
        // [0.1, 0.8, 0.1]: e^-iw (0.8 + 0.2 cos w).
        {"ODD", {0.1, 0.8}, [](double w) { return std::abs(0.8 + 0.2 * std::cos(w)); }},
        // Even: [0.1, 0.4, 0.4, 0.1], e^-1.5iw (0.2 cos 1.5w + 0.8 cos 0.5w).
        {"EVEN",
         {0.1, 0.4},
         [](double w) { return std::abs(0.2 * std::cos(1.5 * w) + 0.8 * std::cos(0.5 * w)); }},
        // A 4-tap moving average from its first half.
        {"even",
         {0.25, 0.25},
         [](double w) { return std::abs(std::sin(2 * w) / (4 * std::sin(w / 2))); }},
        // None: the taps as given, 0.5 + 0.25 e^-iw.
        {"NONE",
         {0.5, 0.25},
         [](double w) { return std::sqrt(0.25 + 0.0625 + 0.25 * std::cos(w)); }},
    };
    for (const Case& c : cases) {
        const ResponseEpoch epoch = readOne(oneStage(fir(c.symmetry, c.given), "2", "40"));
        ASSERT_EQ(epoch.unusable, "") << c.symmetry;
        // 0 Hz is left out, since sin(2w) / (4 sin(w / 2)) is 0 / 0 there, although the average's
        // gain is 1.
        for (const double f : {0.5, 3.0, 7.5, 12.0, 19.0}) {
            // The factor 2 is the stage's gain, so each case also shows that the gain multiplies
            // the taps. Towards 0 Hz the symmetric cases approach 2 times the sum of all their
            // taps, 2 * 1.
            const double expected = 2 * c.closedForm(TWO_PI * f / fs);
            EXPECT_NEAR(responseMagnitude(epoch, f), expected, 1e-12)
                << c.symmetry << " " << c.given[0] << " at " << f << " Hz";
        }
    }
}

TEST_F(StationResponseTest, CoefficientsAreTapsOverTheirDenominatorAtTheInputRate) {
    struct Case {
        const char* what;
        std::vector<double> numerator;
        // The polynomial in e^-iw as it stands: {1, -0.8} is 1 - 0.8 e^-iw, so the recursion's
        // +0.8 appears here with its sign turned. The square of its magnitude is 1 - 1.6 cos(w) +
        // 0.64, which makes the gain 0.2 / 0.2 = 1 towards 0 Hz. An empty list divides by nothing.
        std::vector<double> denominator;
        // The rates differ between the cases, so that a rate fixed at 40, which is also the
        // channel's SampleRate, would fail the second.
        double fs;
        std::function<double(double)> closedForm; // of w = 2 pi f / fs
    } cases[] = {
        // y[n] = 0.2 x[n] + 0.8 y[n-1]: a one-pole low-pass.
        {"a one-pole IIR",
         {0.2},
         {1, -0.8},
         40,
         [](double w) { return 0.2 / std::sqrt(1 - 1.6 * std::cos(w) + 0.64); }},
        {"a 4-tap moving average",
         {0.25, 0.25, 0.25, 0.25},
         {},
         20,
         [](double w) { return std::abs(std::sin(2 * w) / (4 * std::sin(w / 2))); }},
    };
    for (const Case& c : cases) {
        const ResponseEpoch epoch =
            readOne(oneStage(coefficients(c.numerator, c.denominator), "1", number(c.fs)));
        ASSERT_EQ(epoch.unusable, "") << c.what;
        // At 20 samples/s the 4-tap average is zero at 5 and 10 Hz. Neither is tried, as the
        // relative tolerance would shrink to nothing there.
        for (const double f : {0.1, 1.0, 4.0, 9.0}) {
            const double expected = c.closedForm(TWO_PI * f / c.fs);
            EXPECT_NEAR(responseMagnitude(epoch, f), expected, 1e-10 * expected)
                << c.what << " at " << f << " Hz";
        }
    }
}

TEST_F(StationResponseTest, TheStagesMultiplyAndTheSensitivityIsNotUsedWithThem) {
    // A high-pass, an analog-to-digital gain, and an FIR at 40 samples/s; the sensitivity of
    // 12345 is wrong on purpose.
    const std::string response =
        sensitivity(12345) +
        stage(1, polesZeros("LAPLACE (RADIANS/SECOND)", 1, {0}, {-TWO_PI}), "1500") +
        stage(2, coefficients({}, {}), "400000") + stage(3, fir("ODD", {0.25, 0.5}), "1", "40");
    const ResponseEpoch epoch = readOne(document(channel(response)));
    ASSERT_EQ(epoch.unusable, "");
    // The stage of a gain alone keeps its place in the list, although it holds no filter.
    ASSERT_EQ(epoch.stages.size(), 3u);
    EXPECT_FALSE(epoch.sensitivityOnly);
    // The FIR's half {0.25, 0.5} unfolds to 0.25, 0.5, 0.25, which is 0.5 + 0.5 cos(w) in
    // magnitude. At 10 Hz w is pi / 2, so the product is 0.995 * 1500 * 400000 * 0.5, about
    // 2.99e8, far from the stated 12345.
    for (const double f : {0.05, 1.0, 10.0}) {
        const double w = TWO_PI * f / 40;
        const double expected =
            highPassRadians(f, 1) * 1500 * 400000 * std::abs(0.5 + 0.5 * std::cos(w));
        EXPECT_NEAR(responseMagnitude(epoch, f), expected, 1e-10 * expected) << f;
    }
}

// ---- units ----

TEST_F(StationResponseTest, UnitsOfGroundMotionAreTurnedIntoAcceleration) {
    // A flat sensitivity S per unit of input is S / metresPerUnit per metre of it, then per
    // m/s^2 divided once by 2 pi f for velocity and twice for displacement.
    const double s = 8.6e8;
    struct Case {
        const char* name;
        MotionUnits units;
        double metresPerUnit;
        int powerOfTwoPiF;
    } cases[] = {
        {"M/S", MotionUnits::VELOCITY, 1, 1},
        {"m/s", MotionUnits::VELOCITY, 1, 1},
        {"NM/S", MotionUnits::VELOCITY, 1e-9, 1},
        {"nm/s", MotionUnits::VELOCITY, 1e-9, 1},
        {"M/S**2", MotionUnits::ACCELERATION, 1, 0},
        {"m/s**2", MotionUnits::ACCELERATION, 1, 0},
        {"NM/S**2", MotionUnits::ACCELERATION, 1e-9, 0},
        {"M/S/S", MotionUnits::ACCELERATION, 1, 0},
        {"M", MotionUnits::DISPLACEMENT, 1, 2},
        {"nm", MotionUnits::DISPLACEMENT, 1e-9, 2},
        {"MM", MotionUnits::DISPLACEMENT, 1e-3, 2},
    };
    for (const Case& c : cases) {
        const ResponseEpoch epoch = readOne(document(channel(sensitivity(s, c.name))));
        ASSERT_EQ(epoch.unusable, "") << c.name;
        EXPECT_TRUE(epoch.sensitivityOnly);
        // The name is kept as the document spells it, although capitals make no difference to
        // which units it is taken for.
        EXPECT_EQ(epoch.unitsName, c.name);
        EXPECT_EQ(epoch.units, c.units) << c.name;
        EXPECT_DOUBLE_EQ(epoch.metresPerUnit, c.metresPerUnit) << c.name;
        // For NM/S at 1 Hz: 8.6e8 per nm/s is 8.6e17 per m/s, and divided by 2 pi it is 1.37e17
        // per m/s^2, or 342.7 dB. A slip in the power of ten or in the power of 2 pi f would show
        // at one of these frequencies.
        for (const double f : {0.01, 1.0, 10.0}) {
            const double expected =
                20 * std::log10(s / c.metresPerUnit / std::pow(TWO_PI * f, c.powerOfTwoPiF));
            EXPECT_NEAR(accelerationGainDb(epoch, f), expected, 1e-9) << c.name << " at " << f;
        }
    }
    // Stage 1's input units are the response's, where they differ from the sensitivity's.
    const ResponseEpoch staged = readOne(document(channel(
        sensitivity(s, "M/S**2") + stage(1, polesZeros("LAPLACE (HERTZ)", 1, {}, {}), "2"))));
    EXPECT_EQ(staged.unitsName, "M/S");
    // Without poles and zeros the stage is A0 times its gain, a flat 2 per m/s, so the result at 1
    // Hz is 20 log10(2 / 2 pi) = -9.9 dB. Neither the sensitivity's value of 8.6e8 nor its
    // acceleration units may enter.
    EXPECT_NEAR(accelerationGainDb(staged, 1), 20 * std::log10(2 / TWO_PI), 1e-12);
}

TEST_F(StationResponseTest, UnitsThatAreNotGroundMotionMakeTheEpochUnusable) {
    // M/S**3 starts like the known M/S and M/S**2, so the name must be matched whole. KM/H is a
    // speed, but a spelling that is not taken for ground motion.
    for (const char* name : {"PA", "V", "COUNTS", "RAD/S", "M/S**3", "KM/H"}) {
        const ResponseEpoch epoch = readOne(document(channel(sensitivity(3e4, name))));
        EXPECT_EQ(epoch.unusable, std::string("units ") + name + " are not ground motion");
        // An unusable epoch answers NaN and not 0 or some default, so a caller that overlooks
        // `unusable` does not get a plausible number.
        EXPECT_TRUE(std::isnan(responseMagnitude(epoch, 1)));
        EXPECT_TRUE(std::isnan(accelerationGainDb(epoch, 1)));
    }
}

// ---- what makes a response unusable, and what does not ----

TEST_F(StationResponseTest, ResponsesThatCannotBeEvaluatedSayWhy) {
    const std::string pz = polesZeros("LAPLACE (RADIANS/SECOND)", 1, {0}, {-1});
    // A usable stage to put before the one under test, so that the reason has to name stage 2. It
    // is the high-pass of `pz` with a gain of 1000, not a flat response.
    const std::string flatFirst = stage(1, pz, "1000");
    // None of these is a fault: readOne expects the document to be read and to hold its one epoch,
    // which then carries the reason.
    struct Case {
        std::string channelText;
        std::string why; // empty: usable
    } cases[] = {
        {channel(
             sensitivity(1) + flatFirst +
             stage(2, "<ResponseList>" + units("V") +
                          "<ResponseListElement><Frequency>1</Frequency><Amplitude>1"
                          "</Amplitude><Phase>0</Phase></ResponseListElement></ResponseList>\n")),
         "stage 2 is a ResponseList (amplitudes and phases at listed frequencies), which is not "
         "read"},
        {channel(sensitivity(1) +
                 stage(1, "<Polynomial>" + units("M/S") +
                              "<ApproximationType>MACLAURIN</ApproximationType>"
                              "<Coefficient>0</Coefficient><Coefficient>1</Coefficient>"
                              "</Polynomial>\n")),
         "stage 1 is a Polynomial: a non-linear sensor, whose response is no gain at a "
         "frequency"},
        {channel(sensitivity(1) + flatFirst + stage(2, fir("NONE", {0.5, 0.5}))),
         "stage 2 is digital and its Decimation gives no InputSampleRate"},
        {channel(sensitivity(1) + stage(1, polesZeros("DIGITAL (Z-TRANSFORM)", 1, {-1}, {}), "1")),
         "stage 1 is digital and its Decimation gives no InputSampleRate"},
        {channel(sensitivity(1) + stage(1, pz, "")), "stage 1 has no StageGain Value"},
        {channel(sensitivity(1) + flatFirst + stage(2, coefficients({}, {}), "0.0")),
         "stage 2's StageGain is 0"},
        {channel(sensitivity(1) + stage(1, polesZeros("LAPLACE (HERTZ)", 0, {}, {-1}))),
         "stage 1's NormalizationFactor is 0"},
        {channel(sensitivity(1) + stage(1, coefficients({1, 2}, {1}, "ANALOG (HERTZ)"))),
         "stage 1 holds Coefficients of type \"ANALOG (HERTZ)\", of which only DIGITAL ones are "
         "read"},
        {channel(sensitivity(1) + stage(1, polesZeros("LAPLACE", 1, {0}, {-1}))),
         "stage 1's PzTransferFunctionType \"LAPLACE\" is none of LAPLACE (RADIANS/SECOND), "
         "LAPLACE (HERTZ) and DIGITAL (Z-TRANSFORM)"},
        {channel(sensitivity(1) + stage(1, fir("HALF", {0.5}), "1", "40")),
         "stage 1's FIR Symmetry \"HALF\" is none of NONE, EVEN and ODD"},
        {"<Channel code=\"BHZ\" locationCode=\"00\"><SampleRate>20</SampleRate></Channel>\n",
         "the Channel holds no Response"},
        {channel(""), "the response holds no Stage and no InstrumentSensitivity"},
        {channel("<InstrumentSensitivity><Frequency>1</Frequency>" + units("M/S") +
                 "</InstrumentSensitivity>\n"),
         "the InstrumentSensitivity, the only response, has no Value"},
        {channel(sensitivity(0)), "the InstrumentSensitivity, the only response, is 0"},
        {channel("<InstrumentSensitivity><Value>5</Value></InstrumentSensitivity>\n"),
         "the response names no InputUnits"},
        {channel("<InstrumentPolynomial>" + units("M/S") +
                 "<Coefficient>1</Coefficient></InstrumentPolynomial>\n"),
         "the response is an InstrumentPolynomial: a non-linear sensor, whose response is no "
         "gain at a frequency"},
        // Usable: a gain alone (an empty Coefficients, or no filter at all) and an FIR of one
        // tap need no input rate; an FIR with no Symmetry is taken as it is.
        {channel(sensitivity(1) + flatFirst + stage(2, coefficients({}, {}), "4e5") +
                 stage(3, "", "2") + stage(4, fir("ODD", {1})) +
                 stage(5, "<FIR>" + units("COUNTS") +
                              "<NumeratorCoefficient>1</NumeratorCoefficient></FIR>\n")),
         ""},
    };
    for (const Case& c : cases) {
        const ResponseEpoch epoch = readOne(document(c.channelText));
        EXPECT_EQ(epoch.unusable, c.why);
        // Compares both ways at once: the magnitude is NaN where a reason is expected, and a
        // number where none is.
        EXPECT_EQ(std::isnan(responseMagnitude(epoch, 1)), !c.why.empty()) << c.why;
    }
}

// ---- faults, with their lines ----

TEST_F(StationResponseTest, FaultsNameTheirLine) {
    // Reads without a fault as it stands; most cases below change a single piece of it. Where a
    // case puts `good` before the changed copy, faultOf also shows that the sound first channel is
    // not handed out.
    const std::string good =
        channel(sensitivity(1) + stage(1, polesZeros("LAPLACE (HERTZ)", 1, {0}, {-1})));
    // Changes the first occurrence alone. "<Imaginary>0</Imaginary>" is therefore the zero's and
    // not the pole's, and "<Value>1.000000</Value>" is the sensitivity's, since the stage's gain
    // is written as plain 1.
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    struct Case {
        std::string text;
        // Must first occur in the faulty place. For the wrongly closed Pole it runs over a line
        // break: the zero's own closing tag is followed by <Pole>, the wrong one by </PolesZeros>.
        std::string marker; // where the fault is; the whole file where empty
        std::string why;
    } cases[] = {
        {"net,sta,cha\nIU,ANMO,BHZ\n", "net", "not well-formed XML"},
        {"", "", "not well-formed XML"},
        {"<?xml version=\"1.0\"?>\n\n<PsdRoot>\n</PsdRoot>\n", "<PsdRoot",
         "not StationXML: the document's element is PsdRoot, not FDSNStationXML"},
        {document(good + replaced(good, "<Real>-1", "<Real>-1.0.2")), "<Real>-1.0.2",
         "Real \"-1.0.2\" is not a number"},
        {document(replaced(good, "<SampleRate>40", "<SampleRate>forty")), "<SampleRate>",
         "SampleRate \"forty\" is not a number"},
        {document(replaced(good, "<Value>1.000000</Value>", "<Value>1e</Value>")), "<Value>1e",
         "Value \"1e\" is not a number"},
        {document(replaced(good, "<Imaginary>0</Imaginary>", "<Imaginary>NaN</Imaginary>")), "NaN",
         "Imaginary \"NaN\" is not a number"},
        {document(replaced(good, "<Imaginary>0</Imaginary>", "")), "<Zero>",
         "Zero has no Imaginary part"},
        {document(good + replaced(good, "2020-01-01T00:00:00", "2020-02-30T00:00:00")),
         "2020-02-30", "the Channel's startDate \"2020-02-30T00:00:00\" is not a UTC time"},
        {document(replaced(good, "number=\"1\"", "number=\"one\"")), "number=\"one\"",
         "the Stage's number \"one\" is not a whole number"},
        // A tag left open inside a Channel, which is read as a tree of its own.
        {document(replaced(good, "</Pole>", "</Zero>")), "</Zero>\n</Pole",
         "not well-formed XML: Opening and ending tag mismatch: Pole"},
    };
    for (const Case& c : cases) {
        const ResponseFault fault = faultOf(c.text);
        const long long line = c.marker.empty() ? 1 : lineOf(c.text, c.marker);
        EXPECT_EQ(fault.line, line) << c.why;
        // Compares the start alone, as the words after "not well-formed XML" are the parser's own.
        EXPECT_EQ(fault.why.substr(0, c.why.size()), c.why);
    }
}

TEST_F(StationResponseTest, FilesThatCannotBeReadAreFaultsOfTheWholeFile) {
    // Starts with an entry, so that the test sees the list emptied by a reading that fails.
    std::vector<ChannelResponse> channels{{"left over", {}}};
    std::optional<ResponseFault> fault = readStationXml(folder + "/missing.xml", channels);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->line, 0);
    EXPECT_EQ(fault->why, "cannot open it: No such file or directory");
    EXPECT_TRUE(channels.empty());
    // Reads the folder itself: the path exists, so the reason must differ from that of a missing
    // file.
    fault = readStationXml(folder, channels);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->line, 0);
    EXPECT_EQ(fault->why, "cannot read it: it is a folder");
}

TEST_F(StationResponseTest, LinesBeyondSixtyFiveThousandAreKept) {
    // libxml2 keeps an element's line in 16 bits; beyond them the text before it tells.
    std::string channels;
    // Each channel writes its 400 taps one to a line, so 200 channels make more than 80000 lines,
    // past the 65535 that 16 bits can count.
    for (int i = 0; i < 200; ++i) {
        std::vector<double> taps(400, 1.0 / 800);
        channels += channel(sensitivity(1) + stage(1, fir("EVEN", taps), "1", "40"),
                            "C" + std::to_string(i));
    }
    const std::string last = channel(sensitivity(1) + stage(1, fir("EVEN", {0.5}), "1", "40"),
                                     "BHZ", "startDate=\"2021-01-01\"");
    const std::string text = document(channels + last);
    // Guards the test itself: with a shorter document the checks of the lines below would pass
    // without showing anything.
    ASSERT_GT(lineOf(text, "\"BHZ\""), 80000);
    std::vector<ChannelResponse> read;
    const std::optional<ResponseFault> fault = readStationXml(write(text), read);
    ASSERT_FALSE(fault) << fault->line << ": " << fault->why;
    ASSERT_EQ(read.size(), 201u);
    EXPECT_EQ(read[200].id, "XX.STA.00.BHZ");
    ASSERT_EQ(read[200].epochs.size(), 1u);
    // An epoch's line is that of its Channel tag. Both lines checked here are above 83000, so a
    // number wrapped or capped at 16 bits would fail.
    EXPECT_EQ(read[200].epochs[0].line, lineOf(text, "\"BHZ\""));
    EXPECT_EQ(read[199].epochs[0].line, lineOf(text, "\"C199\""));
    // The 400 written values are one half; EVEN mirrors them to 800 taps, which add up to 1.
    EXPECT_EQ(read[199].epochs[0].stages[0].numerator.size(), 800u);
    // 800 taps of 1/800: a moving average, sin(400 w) / (800 sin(w / 2)).
    for (const double f : {0.01, 0.3}) {
        // At 0.01 Hz w is 0.00157 and the average is 0.588 / 0.628 = 0.935. At 0.3 Hz 400 w is 6
        // pi, a zero of the average, so the tolerance has to be absolute.
        const double w = TWO_PI * f / 40;
        EXPECT_NEAR(responseMagnitude(read[199].epochs[0], f),
                    std::abs(std::sin(400 * w) / (800 * std::sin(w / 2))), 1e-12);
    }

    // Replaces the 14 characters of "<SampleRate>40" in a copy of `last`, ending in the letter O
    // instead of the digit, so that the fault comes after all 200 sound channels.
    const std::string broken = document(
        channels + std::string(last).replace(last.find("<SampleRate>40"), 14, "<SampleRate>4O"));
    const ResponseFault brokenFault = faultOf(broken);
    EXPECT_EQ(brokenFault.line, lineOf(broken, "<SampleRate>4O"));
    EXPECT_EQ(brokenFault.why, "SampleRate \"4O\" is not a number");
}

TEST_F(StationResponseTest, EntitiesAreNotExpandedBeyondWhatXmlRequires) {
    // Entities that expand a billion times over are refused by the parser, not expanded.
    std::string entities = "<!ENTITY a0 \"lol\">\n";
    // Each entity is ten of the one before, so a9 would stand for 10^9 times "lol", some 3 GB of
    // text.
    for (int i = 1; i < 10; ++i) {
        entities += "<!ENTITY a" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) {
            entities += "&a" + std::to_string(i - 1) + ";";
        }
        entities += "\">\n";
    }
    const std::string channelText = channel(sensitivity(1, "&a9;"));
    // A DOCTYPE has to stand between the XML declaration and the root element. The document's own
    // first line is therefore cut off, at the first newline of an empty document, which is the
    // same line, and a new prologue is put before the rest.
    const std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE FDSNStationXML [\n" + entities +
                               "]>\n" + document(channelText).substr(document("").find('\n') + 1);
    const ResponseFault fault = faultOf(laughs);
    EXPECT_EQ(fault.why.substr(0, 19), "not well-formed XML") << fault.why;
    // Any line will do: where the parser gives up is its own affair, but the fault must name a
    // line and not be one of the whole file.
    EXPECT_GT(fault.line, 0);

    // An external entity is never read: its text is not the units'.
    const std::string external =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE FDSNStationXML [\n"
        "<!ENTITY units SYSTEM \"" +
        write("M/S", "units.txt") + "\">\n]>\n" +
        document(channel(sensitivity(1, "&units;"))).substr(document("").find('\n') + 1);
    // The file units.txt exists and holds M/S, units that would make the epoch usable. That the
    // epoch has no InputUnits thus shows that the file's text did not get in, and readOne shows
    // that the reference is no fault either.
    const ResponseEpoch epoch = readOne(external);
    EXPECT_EQ(epoch.unusable, "the response names no InputUnits");
}

TEST_F(StationResponseTest, ElementsAreKnownByTheirLocalNames) {
    // StationXML 1.0 with the namespace given a prefix, and a channel of no location.
    const std::string text =
        "<?xml version=\"1.0\"?>\n"
        "<s:FDSNStationXML xmlns:s=\"http://www.fdsn.org/xml/station/1\" schemaVersion=\"1.0\">\n"
        "<s:Network code=\"TA\"><s:Station code=\"O18A\">\n"
        "<s:Channel code=\"BHZ\" locationCode=\"\" startDate=\"2007-07-25T00:00:00\" "
        "endDate=\"2009-04-10T20:00:00\">\n"
        "<s:SampleRate>40</s:SampleRate><s:Response><s:InstrumentSensitivity><s:Value>2.5e8"
        "</s:Value><s:InputUnits><s:Name>M/S</s:Name></s:InputUnits></s:InstrumentSensitivity>"
        "</s:Response></s:Channel>\n"
        "</s:Station></s:Network></s:FDSNStationXML>\n";
    std::vector<ChannelResponse> channels;
    const std::optional<ResponseFault> fault = readStationXml(write(text), channels);
    ASSERT_FALSE(fault) << fault->line << ": " << fault->why;
    ASSERT_EQ(channels.size(), 1u);
    // An empty location code keeps its place in the id, as two dots in a row.
    EXPECT_EQ(channels[0].id, "TA.O18A..BHZ");
    ASSERT_EQ(channels[0].epochs.size(), 1u);
    const ResponseEpoch& epoch = channels[0].epochs[0];
    EXPECT_EQ(epoch.line, 4);
    EXPECT_EQ(epoch.start, at("2007-07-25T00:00:00"));
    EXPECT_EQ(epoch.end, at("2009-04-10T20:00:00"));
    // Exact comparisons of doubles hold here, as the parsed text and the literal both give the
    // double nearest to the same decimal number.
    EXPECT_EQ(epoch.sampleRate, 40);
    EXPECT_EQ(epoch.sensitivity, 2.5e8);
    EXPECT_EQ(epoch.unusable, "");
}

// ---- the real records ----

TEST_F(StationResponseTest, AnmoHasNineEpochsOfItsSensitivityAlone) {
    std::vector<ChannelResponse> channels;
    const std::optional<ResponseFault> fault =
        readStationXml(NLNM_TEST_RECORDS "/IU.ANMO.00.BHZ_station.xml", channels);
    ASSERT_FALSE(fault) << fault->line << ": " << fault->why;
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels[0].id, "IU.ANMO.00.BHZ");
    const std::vector<ResponseEpoch>& epochs = channels[0].epochs;
    ASSERT_EQ(epochs.size(), 9u);
    for (std::size_t i = 0; i < epochs.size(); ++i) {
        EXPECT_TRUE(epochs[i].sensitivityOnly) << i;
        EXPECT_EQ(epochs[i].unusable, "") << i;
        EXPECT_EQ(epochs[i].unitsName, "m/s") << i;
        EXPECT_EQ(epochs[i].units, MotionUnits::VELOCITY) << i;
        EXPECT_EQ(epochs[i].sampleRate, i < 8 ? 20 : 40) << i;
        if (i + 1 < epochs.size()) {
            // Each end is the next start to the microsecond, so there is neither a gap nor an
            // overlap between the epochs.
            EXPECT_EQ(epochs[i].end, epochs[i + 1].start) << i; // one after the other
        }
    }
    EXPECT_EQ(epochs[0].start, at("1998-10-26T20:00:00"));
    EXPECT_EQ(epochs[0].line, 26);
    EXPECT_EQ(epochs[0].sensitivity, 8.64679e8);
    EXPECT_EQ(epochs[0].sensitivityFrequency, 0.02);
    EXPECT_EQ(epochs[8].start, at("2018-07-09T20:45:00"));
    // The last epoch is still open, which is read as NO_TIME.
    EXPECT_EQ(epochs[8].end, NO_TIME);
    // The epoch of 2013-01-06, used flat.
    const ResponseEpoch& day = epochs[6];
    EXPECT_EQ(day.start, at("2012-03-12T20:28:00"));
    EXPECT_EQ(day.sensitivity, 3.27511e9);
    // The units are m/s, so the flat sensitivity is divided by 2 pi f once: at 1 Hz 3.27511e9 /
    // 6.283 = 5.21e8, or 174.3 dB.
    for (const double f : {0.01, 1.0}) {
        EXPECT_NEAR(accelerationGainDb(day, f), 20 * std::log10(day.sensitivity / (TWO_PI * f)),
                    1e-12);
    }
}

TEST_F(StationResponseTest, TheStagesOfO18aAgreeWithItsSensitivityAtItsFrequency) {
    std::vector<ChannelResponse> channels;
    const std::optional<ResponseFault> fault =
        readStationXml(NLNM_TEST_RECORDS "/TA.O18A..BH.xml", channels);
    ASSERT_FALSE(fault) << fault->line << ": " << fault->why;
    ASSERT_EQ(channels.size(), 3u);
    EXPECT_EQ(channels[0].id, "TA.O18A..BHE");
    EXPECT_EQ(channels[1].id, "TA.O18A..BHN");
    EXPECT_EQ(channels[2].id, "TA.O18A..BHZ");
    ASSERT_EQ(channels[2].epochs.size(), 1u);
    const ResponseEpoch& epoch = channels[2].epochs[0];
    EXPECT_EQ(epoch.unusable, "");
    EXPECT_EQ(epoch.line, 403);
    EXPECT_EQ(epoch.start, at("2007-07-25T00:00:00"));
    EXPECT_EQ(epoch.end, at("2009-04-10T20:00:00"));
    EXPECT_EQ(epoch.sampleRate, 40);
    EXPECT_FALSE(epoch.sensitivityOnly);
    ASSERT_EQ(epoch.stages.size(), 3u);
    // Fixes how the stages were sorted into shapes before their product is tested, so that a wrong
    // shape is seen as such and not just as a wrong gain.
    EXPECT_EQ(epoch.stages[0].shape, StageShape::LAPLACE_RADIANS);
    EXPECT_EQ(epoch.stages[0].zeros.size(), 5u);
    EXPECT_EQ(epoch.stages[0].poles.size(), 7u);
    EXPECT_EQ(epoch.stages[1].shape, StageShape::FLAT);
    EXPECT_EQ(epoch.stages[2].shape, StageShape::DIGITAL_TAPS);
    EXPECT_EQ(epoch.stages[2].numerator.size(), 39u);
    EXPECT_EQ(epoch.stages[2].inputRate, 40);
    // The chain of a Trillium 240's poles and zeros, the digitiser's gain and its FIR makes, at
    // 0.2 Hz, the overall sensitivity that the file states there, to its rounding.
    ASSERT_EQ(epoch.sensitivityFrequency, 0.2);
    const double chainDb = 20 * std::log10(responseMagnitude(epoch, 0.2));
    // 0.01 dB is about 0.1 percent. The two numbers come from different parts of the file, so
    // agreement shows that gains, normalisation and taps were all applied once.
    EXPECT_NEAR(chainDb, 20 * std::log10(epoch.sensitivity), 0.01);
    // For velocity the step to acceleration takes off 20 log10(2 pi 0.2) = 1.98 dB at this
    // frequency.
    EXPECT_NEAR(accelerationGainDb(epoch, 0.2), chainDb - 20 * std::log10(TWO_PI * 0.2), 1e-9);
    // Far from 0.2 Hz, the chain departs from it: below the sensor's corner at about 240 s,
    // and towards the FIR's cut near the Nyquist frequency.
    EXPECT_LT(20 * std::log10(responseMagnitude(epoch, 0.001)), chainDb - 3);
    // 19.5 Hz is just below the Nyquist frequency of 20 Hz. A reading that used the flat
    // sensitivity would pass at 0.2 Hz but fail this check and the one before it.
    EXPECT_LT(20 * std::log10(responseMagnitude(epoch, 19.5)), chainDb - 20);
}

} // namespace
