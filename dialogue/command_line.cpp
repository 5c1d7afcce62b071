/*
 * Turns the arguments into one CommandLine value and runs the mode it names on the streams passed
 * in. Parsing writes nothing: a wrong argument comes back as text in usageError, and runProgram
 * has to test that text before it looks at the mode, because a failed parse still carries DIALOGUE
 * as its mode. Each mode leaves its writing to another function or a single statement, and one
 * flush and stream test at the end turns a failed output into the exit status.
 */
#include "dialogue/command_line.hpp"

#include "console/line_editor.hpp"
#include "console/number_reader.hpp"
#include "console/text_console.hpp"
#include "dialogue/batch.hpp"
#include "dialogue/console_dialogue.hpp"

#include <cerrno>
#include <cstring>
#include <optional>
#include <ostream>
#include <string_view>

namespace {

// The column line in this text is a copy of CSV_HEADER, so a changed column has to be changed in
// both places.
constexpr std::string_view USAGE =
    "Usage: nlnm-rms [--model NAME]                  the dialogue: bands typed, or piped in\n"
    "       nlnm-rms [--model NAME] F1 F2            one band, answered in three lines\n"
    "       nlnm-rms --csv [--model NAME] [F1 F2]    a CSV table: of that band, or of each\n"
    "                                                line of input\n"
    "       nlnm-rms --help | -h | --version\n"
    "\n"
    "Rms ground acceleration, velocity and displacement of Peterson's New Low Noise Model\n"
    "(NLNM) over frequency bands from F1 to F2 Hz: the quietest ground motion there is.\n"
    "\n"
    "At the prompt \"bandwidth from .. to .. Hz: \" type the band's edges f1 and f2 in Hz,\n"
    "parted by one blank or any one character that cannot continue a number (1 10, 1,10,\n"
    "1e-3/1), or f1 alone and f2 at the prompt \" upper frequency? \". An empty answer, or the\n"
    "end of the input, ends the program. An f2 beyond the double range (1e400) is refused.\n"
    "\n"
    "At a terminal, with line editing built in (see --version), the arrows, Home, End and\n"
    "libedit's Ctrl keys edit the answer, and Up and Down recall this session's answers; no\n"
    "history file is written. Tab is a blank, not a completion. Ctrl-D on an empty line ends\n"
    "the program; Ctrl-C ends it at once.\n"
    "\n"
    "The NLNM holds from 10 Hz down to 1e-5 Hz. Above 10 Hz the old LNM's -168 dB is used;\n"
    "below 1e-5 Hz nothing is counted. Each case is said in a line before the results. A band\n"
    "narrower than 0.8 % is summed as one sub-band. Bands of a decade or more are within 0.05 %\n"
    "of the model's exact rms, narrower ones within 1.4 % (the NHNM's within 1.6 %).\n"
    "\n"
    "--model nhnm answers with Peterson's New High Noise Model (NHNM) instead, over the same\n"
    "periods; above 10 Hz it has no level, so that part of a band adds nothing. --model both\n"
    "gives each band's NLNM lines, then its NHNM lines (in the CSV table, two rows).\n"
    "\n"
    "With --csv each input line holds f1 and f2, parted by blanks or tabs or by one comma or\n"
    "semicolon, and may end in a # comment; empty and comment lines are skipped. The table has\n"
    "the header line\n"
    "  model,f1_hz,f2_hz,acceleration_m_s2,velocity_m_s,displacement_m,note\n"
    "and one row per band, every figure in full. A line that holds no band, or a band that is\n"
    "refused, gives no row but a line \"nlnm-rms: line N: ...\" on standard error.\n"
    "\n"
    "  -h, --help   show this text and exit\n"
    "  --version    show the name, the version and the line editor, and exit\n"
    "  --csv        write a CSV table instead of the dialogue's lines\n"
    "  --model NAME, --model=NAME\n"
    "               the model: nlnm (the default), nhnm or both, in any case\n"
    "  --           end of the options: what follows are band edges, even -1\n"
    "\n"
    "Exit status: 0 every band answered, or the dialogue ended; 1 a band refused (outside the\n"
    "dialogue) or the output could not be written; 2 the command line is wrong.\n";

// The argument as it can stand in one line of a message: control characters shown as '?'.
std::string printable(std::string_view argument) {
    std::string shown(argument);
    for (char& c : shown) {
        // The cast matters where char is signed: a byte such as 0xC3 would be negative there and
        // count as below 0x20, while as 195 it passes unchanged.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = '?';
        }
    }
    return shown;
}

// "Whole" means all of the argument, not an integer: "1e-3" passes, while "1x" fails because its
// number ends after one of two characters. The empty argument needs its own test, since 0
// characters out of 0 would match.
bool isWholeNumber(std::string_view argument) {
    return !argument.empty() && numberPrefixLength(argument) == argument.size();
}

// Only the message counts in this value; the other fields are fillers. The text is never empty,
// which is how runProgram tells a failed parse from a sound one.
CommandLine usageError(std::string message) {
    return {Mode::DIALOGUE,
            false,
            {},
            ModelChoice::NLNM,
            "nlnm-rms: " + message + "; see nlnm-rms --help"};
}

constexpr std::string_view MODEL_OPTION = "--model";
constexpr std::string_view MODEL_NAMES = "nlnm, nhnm or both";

// The model a name of --model chooses, in any case; none for any other name.
std::optional<ModelChoice> modelNamed(std::string_view name) {
    // Only A to Z are lowered, whatever the locale, so "NhNm" becomes "nhnm". An empty name, as
    // from "--model=", matches nothing and is refused.
    std::string lowered(name);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    if (lowered == "nlnm") {
        return ModelChoice::NLNM;
    }
    if (lowered == "nhnm") {
        return ModelChoice::NHNM;
    }
    if (lowered == "both") {
        return ModelChoice::BOTH;
    }
    return std::nullopt;
}

} // namespace

// Goes through the arguments once, from left to right, and returns at the first wrong one. What
// depends on all of them waits until after the loop: "--help 1x" is therefore a usage error, while
// "--help 1" shows the help, because the request is looked at before the count of numbers.
CommandLine parseCommandLine(int argc, const char* const argv[]) {
    std::optional<Mode> request; // --help or --version, the first one given
    bool csv = false;
    ModelChoice models = ModelChoice::NLNM;
    bool optionsEnded = false;
    // Counts the numbers beyond the second too, so that the message can say how many were given.
    int numberCount = 0;
    double edges[2] = {0, 0};
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // After "--" each argument goes straight to the number test, so even "--csv" is then
        // refused as not a number.
        if (!optionsEnded) {
            if (argument == "--") {
                optionsEnded = true;
                continue;
            }
            if (argument == "--help" || argument == "-h" || argument == "--version") {
                if (!request) {
                    request = argument == "--version" ? Mode::VERSION : Mode::HELP;
                }
                continue;
            }
            if (argument == "--csv") {
                csv = true;
                continue;
            }
            // The name follows as the next argument, or after "=" in the same one.
            const bool nameFollows = argument == MODEL_OPTION;
            // substr stops at the argument's end, so a shorter argument is compared whole.
            // "--models" differs from "--model=" in its eighth character and falls through to the
            // number test.
            if (nameFollows || argument.substr(0, MODEL_OPTION.size() + 1) == "--model=") {
                // Has to come before argv[++i] below: argv[argc] is a null pointer, from which no
                // string_view may be made.
                if (nameFollows && i + 1 == argc) {
                    return usageError("--model needs a name: " + std::string(MODEL_NAMES));
                }
                // The increment uses up the name, so the loop does not meet it again. Whatever
                // follows is taken as the name: "--model --csv" complains that "--csv" is not a
                // model.
                const std::string_view name = nameFollows
                                                  ? std::string_view(argv[++i])
                                                  : argument.substr(MODEL_OPTION.size() + 1);
                const std::optional<ModelChoice> choice = modelNamed(name);
                if (!choice) {
                    return usageError("\"" + printable(name) +
                                      "\" is not a model: " + std::string(MODEL_NAMES));
                }
                // A later --model replaces this one, but a wrong name has already ended the parse,
                // even if a sound one would follow.
                models = *choice;
                continue;
            }
        }
        if (!isWholeNumber(argument)) {
            return usageError("\"" + printable(argument) + "\" is neither an option nor a number");
        }
        // A third number is counted but not stored, which keeps the write inside the array: "1 2
        // 3" leaves the edges 1 and 2 and a count of 3.
        if (numberCount < 2) {
            edges[numberCount] = numberPrefixValue(argument);
        }
        ++numberCount;
    }
    if (request) {
        return {*request, false, {}, models, ""};
    }
    if (numberCount != 0 && numberCount != 2) {
        return usageError("a band is two numbers, f1 and f2, not " + std::to_string(numberCount));
    }
    // "1 10" gives ONE_BAND, "--csv 1 10" gives CSV with bandGiven set, and no arguments give
    // DIALOGUE. Without a band the edges stay 0 and 0, and bandGiven tells the reader not to use
    // them.
    const bool bandGiven = numberCount == 2;
    const Mode mode = csv ? Mode::CSV : bandGiven ? Mode::ONE_BAND : Mode::DIALOGUE;
    return {mode, bandGiven, {edges[0], edges[1]}, models, ""};
}

// A usage error returns before anything is written to the output. Every other mode falls out of
// the switch to the shared flush and test, so a new mode should break and not return.
int runProgram(int argc, const char* const argv[], ProgramStreams streams) {
    const CommandLine commandLine = parseCommandLine(argc, argv);
    if (!commandLine.usageError.empty()) {
        streams.errors << commandLine.usageError << '\n';
        return STATUS_USAGE_ERROR;
    }
    // Only a failed write sets errno from here on, so that it can say why.
    errno = 0;
    // Help, version and the dialogue leave this as it is; only the one-band and CSV calls can
    // change it.
    int status = STATUS_ANSWERED;
    switch (commandLine.mode) {
    case Mode::HELP:
        streams.output << USAGE;
        break;
    case Mode::VERSION:
        // The version has to be a macro for a string literal, because it is joined to its
        // neighbours by literal concatenation.
        streams.output << "nlnm-rms " NLNM_RMS_VERSION " (line editing: " << lineEditorName()
                       << ")\n";
        break;
    case Mode::ONE_BAND:
        status =
            answerOneBand(commandLine.band, commandLine.models, streams.output, streams.errors);
        break;
    case Mode::CSV:
        // Input is read only when no band was given. The terminal flag goes in as flushEachRow.
        status =
            commandLine.bandGiven
                ? writeCsvBand(commandLine.band, commandLine.models, streams.output, streams.errors)
                : writeCsvTable(streams.input, commandLine.models, streams.output, streams.errors,
                                streams.outputIsTerminal);
        break;
    case Mode::DIALOGUE: {
        // A terminal echoes what is typed; for piped answers the console writes them back. A
        // person at a terminal, both ways, edits the answers and calls back earlier ones.
        TextConsole console{streams.input, streams.output, !streams.inputIsTerminal,
                            lineEditingBuilt() && streams.inputIsTerminal &&
                                streams.outputIsTerminal};
        runDialogue(console, commandLine.models);
        break;
    }
    }
    // Buffered text may fail only when it is really written, for example on a full disk, so the
    // flush has to come before the test. The stream keeps its failed state, so earlier failures
    // are caught here as well.
    streams.output.flush();
    if (!streams.output) {
        // Copied first, because writing the message can itself change errno.
        const int error = errno;
        streams.errors << "nlnm-rms: write error: "
                       << (error != 0 ? std::strerror(error) : "the output failed") << '\n';
        // Replaces the mode's own status: bands that were answered but could not be written do not
        // count as answered.
        return STATUS_REFUSED;
    }
    return status;
}
