// Arbitrary bytes as the answer lines of a whole session with both models. Whatever they are,
// the session must end; the number reader's value and length must agree; and the transcript
// must keep its shape: every band prompt shows the answer read (its control bytes escaped), every
// accepted band has f1 < f2 and a finite f2, and for each model, the NLNM first, the warnings that
// its edges call for and three finite figures in order, 0 only where the band lies outside the
// model or its mean square outside the double range; then one empty line, and nothing follows the
// end. A broken invariant aborts, which libFuzzer reports with the input.
#include "console/number_reader.hpp"
#include "console/text_console.hpp"
#include "dialogue/console_dialogue.hpp"
#include "fuzz_checks.hpp"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

using namespace nlnm;

namespace {

// Both models, so that every band's report is checked for each of them, the NLNM's first.
constexpr std::string_view HEADER[] = {
    "Low and high ground noise (rms) between frequencies f1 and f2",
    "Enter f1,f2 separated by blank or any non-numerical character",
    "To end, enter <cr>",
};
constexpr std::string_view PROMPT = "bandwidth from .. to .. Hz: ";
constexpr std::string_view UPPER = " upper frequency? ";
// Every line that refuses a band: f1 not below f2, f2 too large, and, for edges with units,
// those of the command line.
constexpr std::string_view REFUSALS[] = {
    "f2 must be higher than f1",
    "f2 is too large",
    "f1 is a period and f2 a frequency",
    "f1 is a frequency and f2 a period",
    "a period must be positive and finite",
    "the periods must differ",
};
// What a model's report says: its notes and the labels of its three lines, or its one line
// where it has no level over the band (never the NLNM's, whose lines the dialogue always has).
struct ModelTexts {
    std::string_view above;
    std::string_view below;
    std::string_view labels[3];
    std::string_view noLevel; // empty for the NLNM
    // Above these lower edges a figure may show as 0: the NLNM's velocity and displacement,
    // whose mean squares leave the double range (the old LNM's -168 dB over f1 to infinity gives
    // about 4e-19 / f1 and 3e-21 / f1^3 (m/s)^2 and m^2); any NHNM figure from 10 Hz up, where
    // the NHNM gives nothing.
    double zeroAllowedFrom[3];
};
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr ModelTexts MODELS[] = {
    {"NLNM undefined above 10 Hz, using old LNM",
     "NLNM undefined below 1e-5 Hz, that part ignored",
     {"NLNM acceleration between", "NLNM     velocity between", "NLNM displacement between"},
     "",
     {INF, 1e280, 1e90}},
    {"NHNM undefined above 10 Hz, that part ignored",
     "NHNM undefined below 1e-5 Hz, that part ignored",
     {"NHNM acceleration between", "NHNM     velocity between", "NHNM displacement between"},
     "NHNM has no level between",
     {10, 10, 10}},
};
constexpr std::string_view UNITS[] = {" m/s^2", " m/s", " m"};

void checkNumberReading(std::string_view text) {
    const std::size_t length = numberPrefixLength(text);
    const double value = numberPrefixValue(text);
    require(length <= text.size(), "the number is within the text");
    require(value == value, "a number is never NaN");
    if (length == 0) {
        require(value == 0, "no number reads as 0");
        return;
    }
    // The number lies wholly in the characters counted.
    const std::string_view number = text.substr(0, length);
    require(numberPrefixLength(number) == length, "the counted characters are the number");
    require(numberPrefixValue(number) == value, "the value comes from the counted characters");
}

// Checks one model's report of an accepted band from `line` on and returns the line after it.
// `band` is " f1 and f2 Hz is " as the report of the model before gave it, or empty.
// The band of " f1 and f2 Hz is " or, for a band given in periods, " T1 and T2 s is ", as a
// report names it; false where the text is no such name.
struct ShownBand {
    double f1;
    double f2;
};
bool readShownBand(std::string_view band, ShownBand& shown) {
    const std::size_t andAt = band.find(" and ");
    const bool periods = endsWith(band, " s is ");
    const std::size_t unitAt = band.rfind(periods ? " s is " : " Hz is ");
    if (!startsWith(band, " ") || andAt == std::string_view::npos ||
        unitAt == std::string_view::npos || andAt >= unitAt) {
        return false;
    }
    const double first = readBack(band.substr(1, andAt - 1));
    const double second = readBack(band.substr(andAt + 5, unitAt - andAt - 5));
    shown = periods ? ShownBand{1 / second, 1 / first} : ShownBand{first, second};
    require(!periods || first < second, "a band in periods is named shorter first");
    return true;
}

std::size_t checkModelReport(const std::vector<std::string_view>& lines, std::size_t line,
                             const ModelTexts& model, std::string_view& shownBand) {
    // A model with no level over the band says so in one line, after the NLNM's band.
    if (!model.noLevel.empty() && line < lines.size() && startsWith(lines[line], model.noLevel)) {
        ShownBand nlnm{};
        require(!shownBand.empty() && readShownBand(shownBand, nlnm),
                "the NLNM's lines come first");
        std::string_view named = lines[line].substr(model.noLevel.size());
        require(named == shownBand.substr(0, shownBand.size() - 4),
                "the no-level line names the band");
        require(nlnm.f1 >= 10 || nlnm.f2 <= 1e-5, "no level only outside the model");
        return line + 1;
    }
    const bool above = line < lines.size() && lines[line] == model.above;
    line += above;
    const bool below = line < lines.size() && lines[line] == model.below;
    line += below;
    require(line + 3 <= lines.size(), "three result lines");
    require(startsWith(lines[line], model.labels[0]), "the model's first result line");
    // " f1 and f2 Hz is " (or " T1 and T2 s is "), the same on all three lines.
    const std::string_view first = lines[line].substr(model.labels[0].size());
    const std::size_t isAt = first.find(" is ");
    require(isAt != std::string_view::npos, "a result line names its band");
    const std::string_view band = first.substr(0, isAt + 4);
    ShownBand shown{};
    require(readShownBand(band, shown), "a result line names its band");
    require(shownBand.empty() || band == shownBand, "every model answers the same band");
    shownBand = band;
    const double f1 = shown.f1;
    const double f2 = shown.f2;
    require(f1 < f2, "an accepted band has f1 < f2");
    require(f2 < std::numeric_limits<double>::infinity(), "an accepted band has a finite f2");
    require(above == (f2 > 10), "the 10 Hz warning exactly when f2 is above 10 Hz");
    require(below == (f1 < 1e-5), "the 1e-5 Hz warning exactly when f1 is below 1e-5 Hz");
    for (int k = 0; k < 3; ++k, ++line) {
        const std::string_view result = lines[line];
        require(startsWith(result, model.labels[k]) &&
                    startsWith(result.substr(model.labels[k].size()), band) &&
                    endsWith(result, UNITS[k]),
                "acceleration, velocity, displacement, in order, for the band");
        std::string_view figure = result.substr(model.labels[k].size() + band.size());
        figure.remove_suffix(UNITS[k].size());
        require(figure.find("nan") == std::string_view::npos &&
                    figure.find("inf") == std::string_view::npos,
                "no figure is NaN or infinite");
        if (figure == "0") {
            require(f2 <= 1e-5 || f1 >= model.zeroAllowedFrom[k],
                    "0 only for a band outside the model (at or below 1e-5 Hz, or at or above "
                    "10 Hz with the NHNM) or beyond the double range");
        } else {
            const std::size_t e = figure.find(" e ");
            require(e != std::string_view::npos && e >= 4 && figure.substr(e - 3, 1) == "." &&
                        readBack(figure.substr(0, e)) >= 1 && readBack(figure.substr(0, e)) <= 10,
                    "a mantissa from 1.00 to 10.00, two decimals, e and an exponent");
        }
    }
    return line;
}

// Checks the reports of both models, the NLNM's first, and the empty line after them.
std::size_t checkReport(const std::vector<std::string_view>& lines, std::size_t line) {
    std::string_view band;
    for (const ModelTexts& model : MODELS) {
        line = checkModelReport(lines, line, model, band);
    }
    require(line < lines.size() && lines[line].empty(), "an empty line after the results");
    return line + 1;
}

void checkTranscript(std::string_view input, std::string_view output) {
    const std::vector<std::string_view> answers = answerLines(input);
    const std::vector<std::string_view> lines = splitLines(output);
    require(endsWith(output, "\n"), "the last line is ended");
    require(lines.size() >= 4, "the explanation and a prompt");
    for (std::size_t k = 0; k < 3; ++k) {
        require(lines[k] == HEADER[k], "the explanation comes first");
    }
    std::size_t line = 3;
    std::size_t answer = 0;
    for (;;) {
        require(line < lines.size() && startsWith(lines[line], PROMPT), "the band prompt");
        const std::string_view shown = lines[line++].substr(PROMPT.size());
        if (answer == answers.size() || answers[answer].empty()) {
            require(shown.empty(), "the end shows no answer");
            require(line == lines.size(), "nothing is written after the end");
            return;
        }
        require(shown == printableText(answers[answer++]), "the band prompt shows the answer read");
        require(line < lines.size(), "an answer is followed by more");
        if (startsWith(lines[line], UPPER)) {
            const std::string_view upper = lines[line++].substr(UPPER.size());
            if (answer == answers.size()) {
                require(upper.empty() && line == lines.size(), "the end at the upper frequency");
                return;
            }
            require(upper == printableText(answers[answer++]),
                    "the upper prompt shows the answer read");
        }
        if (line < lines.size() && std::find(std::begin(REFUSALS), std::end(REFUSALS),
                                             lines[line]) != std::end(REFUSALS)) {
            ++line;
            continue;
        }
        line = checkReport(lines, line);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    for (const std::string_view answer : answerLines(input)) {
        checkNumberReading(answer);
        // The rest text after a number and its separator, as the dialogue reads f2 from it.
        const std::size_t skipped = numberPrefixLength(answer) + 1;
        if (skipped < answer.size()) {
            checkNumberReading(answer.substr(skipped));
        }
    }
    LineInput answers = textInput(input, false);
    std::ostringstream transcript;
    TextConsole console{answers, transcript, true};
    runDialogue(console, *modelsNamed("both"));
    checkTranscript(input, transcript.str());
    return 0;
}
