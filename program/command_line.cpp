#include "program/command_line.hpp"

#include "console/line_editor.hpp"
#include "console/number_reader.hpp"
#include "console/text_console.hpp"
#include "program/batch.hpp"
#include "dialogue/console_dialogue.hpp"
#include "program/curve_listing.hpp"
#include "program/noise_picture.hpp"
#include "tables/text_table.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <ostream>
#include <string_view>
#include <unistd.h>

namespace nlnm {

namespace {

constexpr std::string_view USAGE =
    "Usage: nlnm-rms [--model NAME]             the dialogue: bands typed or piped in\n"
    "       nlnm-rms [OPTIONS] F1 F2            one band, or a grid of bands over it\n"
    "       nlnm-rms --csv [OPTIONS] F1 F2      a CSV table of that band or grid\n"
    "       nlnm-rms --csv [OPTIONS] [FILE...]  a CSV table of the bands in files\n"
    "       nlnm-rms --curve [OPTIONS] [POINT...]  the levels of models and curves\n"
    "       nlnm-rms --help | -h | --version\n"
    "\n"
    "Rms ground acceleration, velocity and displacement of Peterson's New Low Noise\n"
    "Model (NLNM) over frequency bands: the quietest ground motion there is.\n"
    "\n"
    "At the prompt \"bandwidth from .. to .. Hz: \" type the band's edges f1 and f2\n"
    "in Hz, parted by one blank or any one character that cannot continue a number\n"
    "(1 10, 1,10, 1e-3/1), or f1 alone and f2 at the prompt \" upper frequency? \".\n"
    "An empty answer, or the end of the input, ends the program. An f2 beyond the\n"
    "double range (1e400) is refused.\n"
    "\n"
    "At a terminal, with line editing built in (see --version), the arrows, Home,\n"
    "End and libedit's Ctrl keys edit the answer, and Up and Down recall this\n"
    "session's answers; no history file is written. Tab is a blank, not a\n"
    "completion. Ctrl-D on an empty line ends the program; Ctrl-C ends it at once.\n"
    "\n"
    "On the command line and in files, an edge may carry a unit, with or without a\n"
    "blank: Hz, mHz, kHz, or s for a period (10mHz, \"30 s\"); without one it is in\n"
    "Hz; inf and -inf are the infinities. Both edges are frequencies or both are\n"
    "periods, in either order: 30s 300s is 1/300 to 1/30 Hz, named in seconds.\n"
    "\n"
    "--per-octave N and --per-decade N (N from 1 to 1000) cut F1 F2 into bands\n"
    "with edges F1*2^(k/N) or F1*10^(k/N), starting at F1 (not centre\n"
    "frequencies), until the first edge at or above F2, which ends the last band.\n"
    "Base-ten third-octave bands are --per-decade 10. Periods are cut in periods.\n"
    "\n"
    "The NLNM holds from 10 Hz down to 1e-5 Hz. Above 10 Hz the old LNM's -168 dB\n"
    "is used; below 1e-5 Hz nothing is counted. Each case is said in a line before\n"
    "the results. A band narrower than 0.8 % is summed as one sub-band. Bands of a\n"
    "decade or more are within 0.05 % of the model's exact rms, narrower ones\n"
    "within 1.4 % (the NHNM's within 1.6 %).\n"
    "\n"
    "--model nhnm answers with Peterson's New High Noise Model (NHNM) instead, over\n"
    "the same periods; above 10 Hz it has no level, so that part of a band adds\n"
    "nothing. --model both gives each band's NLNM lines, then its NHNM lines (in\n"
    "the CSV table, two rows).\n"
    "\n"
    "--psd FILE (again for more) puts your own noise beside the models: a one-sided\n"
    "PSD as a table with a header naming an axis column, frequency_hz or period_s,\n"
    "and a level column: acceleration_db, velocity_db, displacement_db (dB re 1\n"
    "(m/s^2)^2/Hz, 1 (m/s)^2/Hz, 1 m^2/Hz), or the same as _psd (linear) or _asd\n"
    "(amplitude, per sqrt(Hz)). For a file without a header, --psd-columns\n"
    "AXIS,LEVEL names its two columns; the axis is never guessed. Between points\n"
    "the level is straight in dB over log period; outside them the curve says\n"
    "nothing. Each band then gets the curve's three figures, integrated exactly,\n"
    "and a line against each model: the dB of its rms over the model's, both over\n"
    "the part of the band they share, and the share of it below the NLNM (above\n"
    "the NHNM). A wrong curve file gives \"nlnm-rms: FILE: line N: ...\" and status 2.\n"
    "\n"
    "--plot FILE writes an SVG picture of the run: the models and curves in dB\n"
    "over period, the answered bands shaded; in the dialogue, again after each\n"
    "band. --curve writes, instead of answers, a CSV of the levels: at both ends of\n"
    "every segment, or at the POINTs given (Hz, or s for periods):\n"
    "  model,period_s,frequency_hz,acceleration_db,velocity_db,displacement_db\n"
    "\n"
    "With --csv, the bands come from the command line, or from each FILE in turn\n"
    "(\"-\" is standard input, also when no FILE is named; write a file named like a\n"
    "number as ./10). A line holds f1 and f2, parted by blanks or tabs or by one\n"
    "comma or semicolon, and may end in a # comment; empty and comment lines are\n"
    "skipped; LF, CRLF and lone CR line ends are read. A header line may name the\n"
    "columns f1_hz and f2_hz, or f1_s and f2_s, anywhere among others (also after a\n"
    "\"#\"), with quoted fields, so that the table written here reads back. The\n"
    "table has the header line\n"
    "  model,f1_hz,f2_hz,acceleration_m_s2,velocity_m_s,displacement_m,note\n"
    "and a row per band and model, every figure in full. A line that holds no band\n"
    "gives no row but a line \"nlnm-rms: FILE: line N: ...\" on standard error.\n"
    "With --psd the table gains the columns versus, common_f1_hz, common_f2_hz,\n"
    "acceleration_ratio_db, velocity_ratio_db, displacement_ratio_db,\n"
    "below_percent and above_percent, and a row per curve and model.\n"
    "\n"
    "  -h, --help          show this text and exit\n"
    "  --version           show the name, the version and the line editor, and exit\n"
    "  --csv               write a CSV table instead of the dialogue's lines\n"
    "  --model NAME        the model: nlnm (the default), nhnm or both, in any case\n"
    "  --per-octave N      a grid of N bands per octave over F1 F2\n"
    "  --per-decade N      a grid of N bands per decade over F1 F2\n"
    "  --psd FILE          a noise curve to put beside the models (again for more)\n"
    "  --psd-columns AXIS,LEVEL\n"
    "                      the columns of curve files without a header\n"
    "  --plot FILE         write the picture of the run to FILE, as SVG\n"
    "  --curve             write the levels as CSV instead of band answers\n"
    "  --                  end of the options: what follows are band edges, even -1\n"
    "Options that take a value also take it as --option=VALUE.\n"
    "\n"
    "Exit status: 0 every band answered, or the dialogue ended; 1 a band refused\n"
    "(outside the dialogue), an input that could not be read (\"nlnm-rms: read\n"
    "error: ...\"), output or a picture that could not be written; 2 a wrong\n"
    "command line or curve file.\n";

CommandLine usageError(std::string message) {
    CommandLine wrong{};
    wrong.usageError = "nlnm-rms: " + message + "; see nlnm-rms --help";
    return wrong;
}

std::string quoted(std::string_view argument) {
    return "\"" + printableText(argument) + "\"";
}

// The value of an option given as the next argument or after "=" in the same one; none when
// `argument` is not that option. `i` moves past a value taken from the next argument.
struct OptionValue {
    bool given;
    bool missing; // the option came last, without its value
    std::string_view value;
};
OptionValue optionValue(std::string_view option, int argc, const char* const argv[], int& i) {
    const std::string_view argument = argv[i];
    if (argument == option) {
        if (i + 1 == argc) {
            return {true, true, {}};
        }
        return {true, false, argv[++i]};
    }
    if (argument.size() > option.size() && argument.substr(0, option.size()) == option &&
        argument[option.size()] == '=') {
        return {true, false, argument.substr(option.size() + 1)};
    }
    return {false, false, {}};
}

// A grid's steps: a whole number from 1 to 1000, written in plain digits.
std::optional<int> gridSteps(std::string_view text) {
    if (text.empty() || text.size() > 4) {
        return std::nullopt;
    }
    int steps = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        steps = steps * 10 + (c - '0');
    }
    if (steps < 1 || steps > MOST_GRID_STEPS) {
        return std::nullopt;
    }
    return steps;
}

std::string countOfNumbers(int count) {
    constexpr const char* WORDS[] = {"none was",   "one was",   "two were", "three were",
                                     "four were",  "five were", "six were", "seven were",
                                     "eight were", "nine were", "ten were"};
    return count < static_cast<int>(std::size(WORDS)) ? WORDS[count]
                                                      : std::to_string(count) + " were";
}

constexpr std::string_view MODEL_OPTION = "--model";
constexpr std::string_view MODEL_NAMES = "nlnm, nhnm or both";

// The table of every bands file on the command line, or of standard input when none is named,
// under one header. A file that cannot be opened is said so, and the others are still read.
int writeCsvFiles(const CommandLine& commandLine, ProgramStreams streams,
                  std::vector<FrequencyBand>& answered) {
    streams.input.fileConventions = true;
    streams.output << csvHeader(commandLine.tables);
    const std::vector<std::string> standardInput{"-"};
    const std::vector<std::string>& files =
        commandLine.bandFiles.empty() ? standardInput : commandLine.bandFiles;
    int status = STATUS_ANSWERED;
    for (const std::string& name : files) {
        if (!streams.output) {
            break;
        }
        if (name == "-") {
            status = std::max(status, writeCsvBandsFile(streams.input, {}, commandLine.tables,
                                                        streams.output, streams.errors, &answered));
            continue;
        }
        const int descriptor = open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) {
            streams.errors << "nlnm-rms: " << printableText(name) << ": " << std::strerror(errno)
                           << '\n';
            status = STATUS_REFUSED;
            continue;
        }
        LineInput input = descriptorInput(descriptor, &streams.output, true);
        status = std::max(status, writeCsvBandsFile(input, name, commandLine.tables, streams.output,
                                                    streams.errors, &answered));
        close(descriptor);
    }
    return status;
}

// Reads each --psd file once, before any band, into a curve of the run. A file that gives no
// curve is said so in one line, and nothing is answered: it is a wrong input named on the
// command line. Rows at 0 Hz are skipped with a line each.
bool loadCurves(CommandLine& commandLine, std::ostream& errors) {
    loadModelTable();
    for (const std::string& path : commandLine.curveFiles) {
        const std::string shownPath = printableText(path);
        const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) {
            errors << "nlnm-rms: " << shownPath << ": " << std::strerror(errno) << '\n';
            return false;
        }
        LineInput input = descriptorInput(descriptor, nullptr, true);
        CurveRead read = readCurve(input, commandLine.curveColumns);
        close(descriptor);
        for (const long long line : read.zeroHertzLines) {
            errors << "nlnm-rms: " << shownPath << ": line " << line << ": 0 Hz skipped\n";
        }
        if (!read.fault.empty()) {
            errors << "nlnm-rms: " << shownPath << ": ";
            if (read.faultLine > 0) {
                errors << "line " << read.faultLine << ": ";
            }
            errors << read.fault << '\n';
            return false;
        }
        const std::string name = curveName(path);
        const bool modelsName =
            std::any_of(builtInTables(), builtInTables() + MODEL_COUNT,
                        [&name](const ModelTable& model) { return sameName(model.name, name); });
        const bool taken =
            std::any_of(commandLine.tables.curves.begin(), commandLine.tables.curves.end(),
                        [&name](const ModelTable& curve) { return curve.name == name; });
        if (modelsName || taken) {
            errors << "nlnm-rms: " << shownPath << ": "
                   << (modelsName ? printableText(name) + " is a model's name"
                                  : "two curves are named " + printableText(name))
                   << '\n';
            return false;
        }
        commandLine.tables.curves.push_back(curveTable(name, std::move(read.points)));
    }
    return true;
}

// --curve: the numbers are points of the curves, never a band, and there are no files.
CommandLine curveListing(CommandLine line, bool csv, std::string_view gridOption,
                         std::vector<BandEdge> points) {
    if (csv || !gridOption.empty()) {
        return usageError("--curve writes its own table: not with " +
                          std::string(csv ? "--csv" : gridOption));
    }
    for (const BandEdge& point : points) {
        if (!(point.value > 0 && std::isfinite(point.value) && std::isfinite(1 / point.value))) {
            return usageError("a point of --curve is a positive finite frequency or period");
        }
    }
    line.mode = Mode::CURVE;
    line.curvePoints = std::move(points);
    return line;
}

} // namespace

CommandLine parseCommandLine(int argc, const char* const argv[]) {
    std::optional<Mode> request; // --help or --version, the first one given
    CommandLine line{};
    line.tables = *modelsNamed("nlnm");
    bool csv = false;
    bool optionsEnded = false;
    bool curve = false;
    std::vector<BandEdge> numbers;
    std::string_view gridOption; // the grid option given, if any
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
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
            if (argument == "--curve") {
                curve = true;
                continue;
            }
            if (const OptionValue plot = optionValue("--plot", argc, argv, i); plot.given) {
                if (plot.missing || plot.value.empty()) {
                    return usageError("--plot needs the file to write the picture to");
                }
                line.picturePath = plot.value;
                continue;
            }
            if (const OptionValue model = optionValue(MODEL_OPTION, argc, argv, i); model.given) {
                if (model.missing) {
                    return usageError("--model needs a name: " + std::string(MODEL_NAMES));
                }
                std::optional<NoiseTables> choice = modelsNamed(model.value);
                if (!choice) {
                    return usageError(quoted(model.value) +
                                      " is not a model: " + std::string(MODEL_NAMES));
                }
                line.tables = std::move(*choice);
                continue;
            }
            if (const OptionValue psd = optionValue("--psd", argc, argv, i); psd.given) {
                if (psd.missing || psd.value.empty()) {
                    return usageError("--psd needs a file of a noise curve");
                }
                line.curveFiles.emplace_back(psd.value);
                continue;
            }
            if (const OptionValue named = optionValue("--psd-columns", argc, argv, i);
                named.given) {
                line.curveColumns = curveColumnsNamed(named.value);
                if (!line.curveColumns) {
                    return usageError(
                        "--psd-columns takes AXIS,LEVEL: " + std::string(AXIS_COLUMN_NAMES) +
                        ", then one of " + levelColumnNames() +
                        (named.missing ? "" : "; not " + quoted(named.value)));
                }
                continue;
            }
            bool gridGiven = false;
            for (const auto& [option, base] :
                 {std::pair<std::string_view, double>{"--per-octave", 2}, {"--per-decade", 10}}) {
                const OptionValue steps = optionValue(option, argc, argv, i);
                if (!steps.given) {
                    continue;
                }
                const std::optional<int> count = gridSteps(steps.value);
                if (steps.missing || !count) {
                    return usageError(std::string(option) + " takes a whole number from 1 to 1000" +
                                      (steps.missing ? "" : ", not " + quoted(steps.value)));
                }
                if (!gridOption.empty() && gridOption != option) {
                    return usageError("--per-octave and --per-decade cannot both be given");
                }
                gridOption = option;
                line.request.stepsPerBase = *count;
                line.request.base = base;
                gridGiven = true;
            }
            if (gridGiven) {
                continue;
            }
        }
        BandEdge edge{};
        switch (readBandEdge(argument, edge)) {
        case EdgeReading::EDGE:
            numbers.push_back(edge);
            continue;
        case EdgeReading::TEXT_AFTER:
            return usageError(quoted(argument) + " is not a number with a unit: Hz, mHz, kHz or s");
        case EdgeReading::UNIT_ALONE:
            return usageError(quoted(argument) +
                              " stands alone: a unit goes with its number, as in 10mHz");
        case EdgeReading::NOT_A_NUMBER:
            break;
        }
        // Else a file of bands, for the CSV table, unless it is an option that does not exist.
        if ((argument.size() > 1 && argument[0] == '-' && !optionsEnded) || argument.empty()) {
            return usageError(quoted(argument) + " is neither an option nor a number");
        }
        line.bandFiles.emplace_back(argument);
    }
    const int numberCount = static_cast<int>(numbers.size());
    // Without --csv, which may come after them, files are not read; nor with --curve.
    if (!line.bandFiles.empty() && (!csv || curve)) {
        return usageError(quoted(line.bandFiles.front()) + " is neither an option nor a number");
    }
    if (request) {
        CommandLine asked{};
        asked.mode = *request;
        asked.tables = std::move(line.tables);
        return asked;
    }
    if (curve) {
        return curveListing(std::move(line), csv, gridOption, std::move(numbers));
    }
    if (!line.bandFiles.empty() && numberCount > 0) {
        return usageError("give a band F1 F2 or files of bands, not both");
    }
    if (numberCount != 0 && numberCount != 2) {
        return usageError("a band is two numbers, f1 and f2; " + countOfNumbers(numberCount) +
                          " given");
    }
    line.bandGiven = numberCount == 2;
    if (!gridOption.empty()) {
        if (!line.bandGiven) {
            return usageError(std::string(gridOption) + " needs the band F1 F2 to cut");
        }
        if (const std::optional<std::string_view> fault = gridFault(numbers[0], numbers[1])) {
            return usageError(std::string(*fault));
        }
    }
    if (line.bandGiven) {
        line.request.first = numbers[0];
        line.request.second = numbers[1];
    }
    line.mode = csv ? Mode::CSV : line.bandGiven ? Mode::ONE_BAND : Mode::DIALOGUE;
    return line;
}

int runProgram(int argc, const char* const argv[], ProgramStreams streams) {
    CommandLine commandLine = parseCommandLine(argc, argv);
    if (!commandLine.usageError.empty()) {
        streams.errors << commandLine.usageError << '\n';
        return STATUS_USAGE_ERROR;
    }
    const bool answers = commandLine.mode != Mode::HELP && commandLine.mode != Mode::VERSION;
    if (answers && !loadCurves(commandLine, streams.errors)) {
        return STATUS_USAGE_ERROR;
    }
    // errno says why a write failed; reads and opens that fail say so at once.
    errno = 0;
    int status = STATUS_ANSWERED;
    PictureTarget picture{commandLine.picturePath, &streams.errors};
    std::vector<FrequencyBand> answered; // for the picture
    switch (commandLine.mode) {
    case Mode::HELP:
        streams.output << USAGE;
        break;
    case Mode::VERSION:
        streams.output << "nlnm-rms " NLNM_RMS_VERSION " (line editing: " << lineEditorName()
                       << ")\n";
        break;
    case Mode::ONE_BAND:
        status = answerRequestedBands(commandLine.request, commandLine.tables, streams.output,
                                      streams.errors, &answered);
        writePicture(picture, commandLine.tables, answered);
        break;
    case Mode::CSV:
        status = commandLine.bandGiven ? writeCsvRequest(commandLine.request, commandLine.tables,
                                                         streams.output, streams.errors, &answered)
                                       : writeCsvFiles(commandLine, streams, answered);
        writePicture(picture, commandLine.tables, answered);
        break;
    case Mode::CURVE:
        writeCurveListing(commandLine.tables, commandLine.curvePoints, streams.output);
        writePicture(picture, commandLine.tables, {});
        break;
    case Mode::DIALOGUE: {
        streams.input.fileConventions = false;
        // A terminal echoes what is typed; for piped answers the console writes them back. A
        // person at a terminal, both ways, edits the answers and calls back earlier ones.
        TextConsole console{streams.input, streams.output, !streams.inputIsTerminal,
                            lineEditingBuilt() && streams.inputIsTerminal &&
                                streams.outputIsTerminal};
        SessionProgress drawSession;
        if (!picture.path.empty()) {
            // The lines alone at the start, then each answered band, so that a viewer that
            // reloads the file follows the session.
            drawSession = [&](const FrequencyBand* band) {
                writePicture(picture, commandLine.tables,
                             band != nullptr ? std::vector<FrequencyBand>{*band}
                                             : std::vector<FrequencyBand>{});
            };
        }
        runDialogue(console, commandLine.tables, drawSession);
        // A conversation cut by a read fault did not end: it failed.
        if (streams.input.error != 0) {
            writeReadError(streams.errors, {}, streams.input.error);
            status = STATUS_REFUSED;
        }
        break;
    }
    }
    // A picture that could not be written fails the run; the answers are whole all the same.
    if (picture.failed) {
        status = std::max(status, STATUS_REFUSED);
    }
    streams.output.flush();
    if (!streams.output) {
        const int error = errno;
        streams.errors << "nlnm-rms: write error: "
                       << (error != 0 ? std::strerror(error) : "the output failed") << '\n';
        return STATUS_REFUSED;
    }
    return status;
}

} // namespace nlnm
