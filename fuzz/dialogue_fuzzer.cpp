// Arbitrary bytes as the answer lines of a whole session. Whatever they are, the session must
// end; the number reader's value and length must agree; and the transcript must keep its shape:
// every band prompt shows the answer read, every accepted band has f1 < f2 and a finite f2, the
// warnings that its edges call for, three finite figures in order, 0 only where the band lies
// outside the model or its mean square outside the double range, one empty line, and nothing
// follows the end. A broken invariant aborts, which libFuzzer reports with the input.
#include "console/number_reader.hpp"
#include "console/text_console.hpp"
#include "dialogue/console_dialogue.hpp"
#include "fuzz_checks.hpp"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr std::string_view HEADER[] = {
    "Minimum ground noise (rms) between frequencies f1 and f2",
    "Enter f1,f2 separated by blank or any non-numerical character",
    "To end, enter <cr>",
};
constexpr std::string_view PROMPT = "bandwidth from .. to .. Hz: ";
constexpr std::string_view UPPER = " upper frequency? ";
constexpr std::string_view REFUSED = "f2 must be higher than f1";
constexpr std::string_view TOO_LARGE = "f2 is too large";
constexpr std::string_view ABOVE_10_HZ = "NLNM undefined above 10 Hz, using old LNM";
constexpr std::string_view BELOW_1E_5_HZ = "NLNM undefined below 1e-5 Hz, that part ignored";
constexpr std::string_view LABELS[] = {"NLNM acceleration between", "NLNM     velocity between",
                                       "NLNM displacement between"};
constexpr std::string_view UNITS[] = {" m/s^2", " m/s", " m"};
// Above these lower edges the mean square of velocity and of displacement may leave the double
// range and show as 0; the old LNM's -168 dB over f1 to infinity gives about 4e-19 / f1 and
// 3e-21 / f1^3 (m/s)^2 and m^2.
constexpr double ZERO_ALLOWED_ABOVE[] = {std::numeric_limits<double>::infinity(), 1e280, 1e90};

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

// Checks one accepted band's report from `line` on and returns the line after it.
std::size_t checkReport(const std::vector<std::string_view>& lines, std::size_t line) {
    const bool above = line < lines.size() && lines[line] == ABOVE_10_HZ;
    line += above;
    const bool below = line < lines.size() && lines[line] == BELOW_1E_5_HZ;
    line += below;
    require(line + 4 <= lines.size(), "three result lines and an empty line");
    // " f1 and f2 Hz is ", the same on all three lines.
    const std::string_view first = lines[line].substr(LABELS[0].size());
    const std::size_t andAt = first.find(" and ");
    const std::size_t hzAt = first.find(" Hz is ");
    require(startsWith(first, " ") && andAt != std::string_view::npos &&
                hzAt != std::string_view::npos && andAt < hzAt,
            "a result line names its band");
    const std::string_view band = first.substr(0, hzAt + 7);
    const double f1 = readBack(band.substr(1, andAt - 1));
    const double f2 = readBack(band.substr(andAt + 5, hzAt - andAt - 5));
    require(f1 < f2, "an accepted band has f1 < f2");
    require(f2 < std::numeric_limits<double>::infinity(), "an accepted band has a finite f2");
    require(above == (f2 > 10), "the 10 Hz warning exactly when f2 is above 10 Hz");
    require(below == (f1 < 1e-5), "the 1e-5 Hz warning exactly when f1 is below 1e-5 Hz");
    for (int k = 0; k < 3; ++k, ++line) {
        const std::string_view result = lines[line];
        require(startsWith(result, LABELS[k]) &&
                    startsWith(result.substr(LABELS[k].size()), band) && endsWith(result, UNITS[k]),
                "acceleration, velocity, displacement, in order, for the band");
        std::string_view figure = result.substr(LABELS[k].size() + band.size());
        figure.remove_suffix(UNITS[k].size());
        require(figure.find("nan") == std::string_view::npos &&
                    figure.find("inf") == std::string_view::npos,
                "no figure is NaN or infinite");
        if (figure == "0") {
            require(f2 <= 1e-5 || f1 > ZERO_ALLOWED_ABOVE[k],
                    "0 only for a band outside the model or beyond the double range");
        } else {
            const std::size_t e = figure.find(" e ");
            require(e != std::string_view::npos && e >= 4 && figure.substr(e - 3, 1) == "." &&
                        readBack(figure.substr(0, e)) >= 1 && readBack(figure.substr(0, e)) <= 10,
                    "a mantissa from 1.00 to 10.00, two decimals, e and an exponent");
        }
    }
    require(lines[line].empty(), "an empty line after the results");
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
        require(shown == answers[answer++], "the band prompt shows the answer read");
        require(line < lines.size(), "an answer is followed by more");
        if (startsWith(lines[line], UPPER)) {
            const std::string_view upper = lines[line++].substr(UPPER.size());
            if (answer == answers.size()) {
                require(upper.empty() && line == lines.size(), "the end at the upper frequency");
                return;
            }
            require(upper == answers[answer++], "the upper prompt shows the answer read");
        }
        if (line < lines.size() && (lines[line] == REFUSED || lines[line] == TOO_LARGE)) {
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
    std::istringstream answers(input);
    std::ostringstream transcript;
    TextConsole console{answers, transcript, true};
    runDialogue(console);
    checkTranscript(input, transcript.str());
    return 0;
}
