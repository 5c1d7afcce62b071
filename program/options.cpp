/*
 * Defines the command line's options as one table and reads each option's value into a
 * CommandLineReading. optionNamed finds the row for an argument; the row's reader then either
 * stores the value and returns an empty text, or returns the message that refuses it. Readers
 * judge one option at a time and leave marks in the reading, such as pictureShaped or
 * quantityGiven, for what depends on several. helpText is built from the same table, so a new row
 * is both recognised and listed, and the order of the rows is the order of the help.
 */
#include "program/options.hpp"

#include "answer/band_answer.hpp"
#include "bands/band_request.hpp"
#include "console/number_reader.hpp"
#include "console/plain_text.hpp"
#include "console/text_console.hpp"
#include "tables/curve_file.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace nlnm {

namespace {

// Two numbers parted by a comma, each all of its text, as --plot-periods and --plot-levels take
// them; none for any other text.
std::optional<std::pair<double, double>> numberPair(std::string_view text) {
    // Only the first comma parts the text; whatever follows it must be a number as a whole.
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) {
        return std::nullopt;
    }
    double numbers[2] = {0, 0};
    const std::string_view parts[] = {text.substr(0, comma), text.substr(comma + 1)};
    for (int i = 0; i < 2; ++i) {
        // Blanks around either number are allowed, so "0.1, 1e5" reads as 0.1 and 1e5.
        const std::string_view part = trimBlanks(parts[i]);
        // The number must fill its part: in "10s" the prefix is 2 characters of 3, so the pair is
        // refused and not read as 10.
        if (part.empty() || numberPrefixLength(part) != part.size()) {
            return std::nullopt;
        }
        numbers[i] = numberPrefixValue(part);
    }
    return std::pair{numbers[0], numbers[1]};
}

// The span of an axis that --plot-periods or --plot-levels gives: two different numbers from
// `lowest` to `highest`, in either order, lower first; none for anything else.
std::optional<std::pair<double, double>> spanOf(OptionValue given, double lowest, double highest) {
    const std::optional<std::pair<double, double>> pair = numberPair(given.value);
    // Both limits belong to the range. A value that is not a number fails the comparisons and is
    // refused too.
    const auto within = [&](double x) { return x >= lowest && x <= highest; };
    // Equal numbers are refused because an axis from a value to itself has no length to draw on.
    if (given.missing || !pair || !within(pair->first) || !within(pair->second) ||
        pair->first == pair->second) {
        return std::nullopt;
    }
    // "-100,-200" comes out as -200 and -100, so callers can take the first as the lower end
    // without a test.
    return std::pair{std::min(pair->first, pair->second), std::max(pair->first, pair->second)};
}

// A grid's steps: a whole number from 1 to 1000, written in plain digits.
std::optional<int> gridSteps(std::string_view text) {
    // At most 4 digits are taken, so the sum below reaches 9999 at most and cannot overflow.
    // Leading zeros count as digits: "0012" is 12, "00012" is refused.
    if (text.empty() || text.size() > 4) {
        return std::nullopt;
    }
    int steps = 0;
    for (const char c : text) {
        // Signs, blanks and decimal points are refused here as well, so "+5" and "5.0" give none.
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

// What is wrong with a channel's name: four codes parted by dots, the location may be blank,
// each of letters, digits, "-" or "_"; empty where it is sound.
std::string channelIdFault(std::string_view text) {
    // `dots` is also the number of codes already ended, so it tells which code is being read: 2
    // while reading the location.
    int dots = 0;
    std::size_t codeLength = 0;
    for (const char c : text) {
        if (c == '.') {
            // Only the third code may be blank. In "TA.O18A..BHZ" the third dot comes with dots at
            // 2 and no length, and passes; a leading dot comes with dots at 0 and fails.
            if (codeLength == 0 && dots != 2) {
                return "a code is empty";
            }
            ++dots;
            codeLength = 0;
            continue;
        }
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_';
        // The length is counted only for a character that is allowed, and the eleventh in a code
        // is refused.
        if (!plain || ++codeLength > 10) {
            return "not a code";
        }
    }
    // The last code has no dot after it, so its length is tested here. Three dots make four codes;
    // more or fewer are refused.
    return dots == 3 && codeLength > 0 ? "" : "not four codes";
}

// "; not "VALUE"" after what an option takes, where a value was given.
std::string notGiven(OptionValue given, std::string_view lead = "; not ") {
    // Empty for a missing value, so that a message does not quote something the user never typed.
    return given.missing ? "" : std::string(lead) + quotedArgument(given.value);
}

// The reading of a flag that only sets `field` of the reading, or of its settings.
template <bool CommandLineReading::*field>
std::string readFlag(const OptionDefinition&, OptionValue, CommandLineReading& reading) {
    reading.*field = true;
    return "";
}

// Serves --help and --version. The first one given is kept, so "--version --help" asks for the
// version; neither is ever refused.
std::string readRequest(const OptionDefinition& option, OptionValue, CommandLineReading& reading) {
    if (!reading.request) {
        reading.request = option.id == OptionId::VERSION ? Mode::VERSION : Mode::HELP;
    }
    return "";
}

// --per-octave N and --per-decade N, of which one may be given, as often as wanted.
std::string readGrid(const OptionDefinition& option, OptionValue given,
                     CommandLineReading& reading) {
    const std::optional<int> count = gridSteps(given.value);
    if (given.missing || !count) {
        return std::string(option.name) + " takes a whole number from 1 to 1000" +
               notGiven(given, ", not ");
    }
    // Repeating the same option is allowed and the last count holds: --per-octave 3 and then
    // --per-octave 6 leaves 6. The name kept from the first is what reveals the other option.
    if (!reading.gridOption.empty() && reading.gridOption != option.name) {
        return "--per-octave and --per-decade cannot both be given";
    }
    reading.gridOption = option.name;
    reading.settings.request.stepsPerBase = *count;
    // The base and the steps work as a pair: --per-octave 3 gives base 2 with 3 steps,
    // --per-decade 10 gives base 10 with 10 steps.
    reading.settings.request.base = option.id == OptionId::PER_OCTAVE ? 2 : 10;
    return "";
}

// --psd-out FILE and --pdf-out FILE, "-" for standard output.
template <std::string RunSettings::*field>
std::string readRecordOutput(const OptionDefinition& option, OptionValue given,
                             CommandLineReading& reading) {
    if (given.missing || given.value.empty()) {
        return std::string(option.name) + " needs the file to write to, or - for standard output";
    }
    // "-" is stored as it stands, so whoever opens the path must tell it from a file's name. A
    // later use of the option replaces the path.
    reading.settings.*field = given.value;
    return "";
}

// Notes the first option that works on a station's windows.
void windowOptionGiven(const OptionDefinition& option, CommandLineReading& reading) {
    if (reading.settings.windowOption.empty()) {
        reading.settings.windowOption = option.name;
    }
}

// --from TIME and --to TIME.
std::string readTimeBound(const OptionDefinition& option, OptionValue given,
                          CommandLineReading& reading) {
    WindowSelection& selection = reading.settings.windowSelection;
    // A reference into the selection, so the reader below fills the bound that belongs to the
    // option and leaves the other alone.
    std::optional<UtcMicros>& bound = option.id == OptionId::FROM ? selection.from : selection.to;
    if (given.missing) {
        return std::string(option.name) + " needs a date or time in UTC, such as 2013-01-06";
    }
    // A value here is the fault's text and none means success, the reverse of the readers above
    // that return what they read.
    if (const std::optional<std::string> fault = readTimeOption(given.value, bound)) {
        return std::string(option.name) + " " + *fault;
    }
    // Noted only after the value was accepted; a refused option leaves windowOption as it was.
    windowOptionGiven(option, reading);
    return "";
}

// --hours, --weekdays and --utc-offset, each read by its reader of the selection, whose message
// follows the option's name.
template <std::optional<std::string> (*readSelection)(std::string_view, WindowSelection&)>
std::string readSelectionOption(const OptionDefinition& option, OptionValue given,
                                CommandLineReading& reading) {
    // The row's value name completes the message, as in "--hours needs its H1-H2".
    if (given.missing) {
        return std::string(option.name) + " needs its " + std::string(option.valueName);
    }
    // The reader is a template argument, so each use is a plain function with the signature the
    // table's last column needs. As above, a value is a fault.
    if (const std::optional<std::string> fault =
            readSelection(given.value, reading.settings.windowSelection)) {
        return std::string(option.name) + " " + *fault;
    }
    windowOptionGiven(option, reading);
    return "";
}

} // namespace

// A row holds the id, the name, a short or second name, the name of the value, the help and the
// reader. An empty value name makes a flag, which optionNamed does not match with "=VALUE". A row
// with empty help must stand right after the row whose help line and value name it shares, as
// --version after --help and --to after --from.
const OptionDefinition OPTIONS[] = {
    {OptionId::HELP, "--help", "-h", "", "show this text, or the version and line editor; exit",
     readRequest},
    {OptionId::VERSION, "--version", "", "", "", readRequest},
    {OptionId::CSV, "--csv", "", "", "write a CSV table of the bands instead of their lines",
     readFlag<&CommandLineReading::csv>},
    {OptionId::MODEL, "--model", "", "NAME", "the model, by default nlnm: ",
     [](const OptionDefinition&, OptionValue given, CommandLineReading& reading) -> std::string {
         if (given.missing) {
             return "--model needs a name: " + modelNames();
         }
         // The choice is checked before it is moved into the settings, so an unknown name leaves
         // the earlier tables in place. A second --model replaces the first, it does not add to
         // it.
         std::optional<NoiseTables> choice = modelsNamed(given.value);
         if (!choice) {
             return quotedArgument(given.value) + " is not a model: " + modelNames();
         }
         reading.settings.tables = std::move(*choice);
         return "";
     }},
    {OptionId::PER_OCTAVE, "--per-octave", "", "N", "a grid of N bands per octave from F1 to F2",
     readGrid},
    {OptionId::PER_DECADE, "--per-decade", "", "N", "a grid of N bands per decade from F1 to F2",
     readGrid},
    {OptionId::CENTRED, "--centred", "--centered", "",
     "the grid's bands centred on 2^(k/N) or 10^(k/N)",
     [](const OptionDefinition&, OptionValue, CommandLineReading& reading) -> std::string {
         // The other spelling, --centered, sits in the short name's place, so both are recognised
         // and the help lists both.
         reading.settings.request.centred = true;
         return "";
     }},
    {OptionId::PSD, "--psd", "", "FILE", "a noise curve, or a station's PSDs, beside the models",
     [](const OptionDefinition&, OptionValue given, CommandLineReading& reading) -> std::string {
         if (given.missing || given.value.empty()) {
             return "--psd needs a file of a noise curve";
         }
         // Each use adds a file, in the order given, unlike the options that hold one path.
         reading.settings.curveFiles.emplace_back(given.value);
         return "";
     }},
    {OptionId::PSD_COLUMNS, "--psd-columns", "", "AXIS,LEVEL",
     "the two columns of curve files without a header",
     [](const OptionDefinition&, OptionValue given, CommandLineReading& reading) -> std::string {
         std::optional<CurveColumns>& columns = reading.settings.curveColumns;
         // The optional serves as the mark that the option was given, so no separate flag is
         // needed.
         if (columns) {
             return "--psd-columns is given once: it names the columns of every curve file "
                    "without a header";
         }
         columns = curveColumnsNamed(given.value);
         if (!columns) {
             return "--psd-columns takes AXIS,LEVEL: " + std::string(AXIS_COLUMN_NAMES) +
                    ", then one of " + levelColumnNames() + notGiven(given);
         }
         return "";
     }},
    {OptionId::PLOT, "--plot", "", "FILE", "write the picture of the run to FILE, as SVG",
     [](const OptionDefinition&, OptionValue given, CommandLineReading& reading) -> std::string {
         if (given.missing || given.value.empty()) {
             return "--plot needs the file to write the picture to";
         }
         // An SVG on standard output would be mixed with the answers, so "-" is refused here,
         // though --psd-out and --pdf-out take it.
         if (given.value == "-") {
             return "--plot writes to a file: standard output holds the answers";
         }
         reading.settings.picturePath = given.value;
         return "";
     }},
    {OptionId::PLOT_PERIODS, "--plot-periods", "", "T1,T2", "the picture's periods, in s",
     [](const OptionDefinition&, OptionValue given, CommandLineReading& reading) -> std::string {
         // The lower limit is above 0, so a period from this span can be turned into a frequency
         // and placed on a logarithmic axis.
         const std::optional<std::pair<double, double>> periods = spanOf(given, 1e-3, 1e7);
         if (!periods) {
             return "--plot-periods takes T1,T2: two different periods in s from 0.001 to 1e7, "
                    "such as 0.1,1e5" +
                    notGiven(given);
         }
         // Set by the options for the picture's periods, levels, axis and title, and not by
         // --plot, so the reading can tell that a look was asked for whether or not a picture was.
         reading.pictureShaped = true;
         reading.settings.pictureAxes.periods = {periods->first, periods->second};
         return "";
     }},
    {OptionId::PLOT_LEVELS, "--plot-levels", "", "DB1,DB2", "the picture's levels, in dB",
     [](const OptionDefinition&, OptionValue given, CommandLineReading& reading) -> std::string {
         // Up to 300 dB for dB against the NLNM, which the command line settles.
         const std::optional<std::pair<double, double>> levels = spanOf(given, -300, 300);
         // The message names the range for plain levels. A span such as -20,30 passes this reader,
         // since it makes sense for levels against the NLNM.
         if (!levels) {
             return "--plot-levels takes DB1,DB2: two different levels in dB from -300 to 0, "
                    "such as -200,-100" +
                    notGiven(given);
         }
         reading.pictureShaped = true;
         reading.settings.pictureAxes.lowerLevel = levels->first;
         reading.settings.pictureAxes.upperLevel = levels->second;
         return "";
     }},
    {OptionId::PLOT_AXIS, "--plot-axis", "", "AXIS",
     "frequency or period (the default) along the bottom",
     [](const OptionDefinition&, OptionValue given, CommandLineReading& reading) -> std::string {
         if (given.missing || (given.value != "frequency" && given.value != "period")) {
             return "--plot-axis takes frequency or period, the axis along the picture's bottom" +
                    notGiven(given);
         }
         reading.pictureShaped = true;
         // The value is one of the two words by now, so anything but "frequency" means period.
         reading.settings.pictureAxes.frequencyBelow = given.value == "frequency";
         return "";
     }},
    {OptionId::PLOT_TITLE, "--plot-title", "", "TEXT", "the picture's title",
     [](const OptionDefinition&, OptionValue given, CommandLineReading& reading) -> std::string {
         // Only a missing text is refused. An empty title is accepted, and an empty title stands
         // for the run's own.
         if (given.missing) {
             return "--plot-title needs the title's text";
         }
         reading.pictureShaped = true;
         reading.settings.pictureTitle = given.value;
         return "";
     }},
    {OptionId::PLOT_SPECTROGRAM, "--plot-spectrogram", "", "FILE",
     "write the spectrogram of a station's windows to FILE",
     [](const OptionDefinition&, OptionValue given, CommandLineReading& reading) -> std::string {
         if (given.missing || given.value.empty()) {
             return "--plot-spectrogram needs the file to write the spectrogram to";
         }
         if (given.value == "-") {
             return "--plot-spectrogram writes to a file: standard output holds the answers";
         }
         reading.settings.spectrogramPath = given.value;
         return "";
     }},
    {OptionId::PLOT_VERSUS, "--plot-versus", "", "MODEL",
     "nlnm: the spectrogram in dB against the NLNM",
     [](const OptionDefinition&, OptionValue given, CommandLineReading& reading) -> std::string {
         // The value has one accepted word, so the setting can be a plain flag and the word itself
         // is not kept.
         if (given.missing || given.value != "nlnm") {
             return "--plot-versus takes nlnm, the model the spectrogram's levels are against" +
                    notGiven(given);
         }
         reading.settings.spectrogramVersusNlnm = true;
         return "";
     }},
    {OptionId::CURVE, "--curve", "", "", "write the levels as CSV instead of band answers",
     readFlag<&CommandLineReading::curve>},
    {OptionId::LEVELS, "--levels", "", "", "add each table's band levels in dB to the answer",
     [](const OptionDefinition&, OptionValue, CommandLineReading& reading) -> std::string {
         reading.settings.levels = true;
         return "";
     }},
    {OptionId::PERCENTILES, "--percentiles", "", "LIST",
     "percentile curves of a station's windows: 10,50,90,mode",
     [](const OptionDefinition& option, OptionValue given,
        CommandLineReading& reading) -> std::string {
         if (given.missing) {
             return "--percentiles needs its list, such as 10,50,90,mode";
         }
         if (const std::optional<std::string> fault =
                 readPercentilesOption(given.value, reading.settings.percentiles)) {
             return "--percentiles " + *fault;
         }
         windowOptionGiven(option, reading);
         return "";
     }},
    {OptionId::STATS, "--stats", "", "", "statistics of each band over a station's windows",
     [](const OptionDefinition& option, OptionValue, CommandLineReading& reading) -> std::string {
         reading.settings.windowStatistics = true;
         // A flag, but it counts as a window option like --from or --hours, since it has a meaning
         // only over a station's windows.
         windowOptionGiven(option, reading);
         return "";
     }},
    {OptionId::FROM, "--from", "", "TIME",
     "windows that start at TIME or later / before TIME (UTC)", readTimeBound},
    {OptionId::TO, "--to", "", "TIME", "", readTimeBound},
    {OptionId::HOURS, "--hours", "", "H1-H2", "windows that start from H1:00 to before H2:00",
     readSelectionOption<readHoursOption>},
    {OptionId::WEEKDAYS, "--weekdays", "", "LIST", "windows that start on these days: mon-fri",
     readSelectionOption<readWeekdaysOption>},
    {OptionId::UTC_OFFSET, "--utc-offset", "", "+HH:MM",
     "local time for --hours and --weekdays, east of UTC",
     readSelectionOption<readUtcOffsetOption>},
    {OptionId::PLOT_TIME, "--plot-time", "", "FILE",
     "write each band's level over time to FILE, as SVG",
     [](const OptionDefinition&, OptionValue given, CommandLineReading& reading) -> std::string {
         if (given.missing || given.value.empty()) {
             return "--plot-time needs the file to write the picture to";
         }
         if (given.value == "-") {
             return "--plot-time writes to a file: standard output holds the answers";
         }
         reading.settings.timePicturePath = given.value;
         return "";
     }},
    {OptionId::PLOT_QUANTITY, "--plot-quantity", "", "Q",
     "its level: acceleration, velocity or displacement",
     [](const OptionDefinition&, OptionValue given, CommandLineReading& reading) -> std::string {
         // A missing value is tested inside the loop, so it matches no figure and falls through to
         // the same message as an unknown word.
         for (std::size_t k = 0; k < FIGURE_COUNT; ++k) {
             if (!given.missing && given.value == ANSWER_FIGURES[k].identifier) {
                 // The index into ANSWER_FIGURES is stored, not the name, so it is valid only
                 // against that table's order. An index alone cannot show whether the user chose
                 // it; quantityGiven does.
                 reading.settings.timeQuantity = k;
                 reading.quantityGiven = true;
                 return "";
             }
         }
         return "--plot-quantity is acceleration, velocity or displacement";
     }},
    {OptionId::RECORDS, "--records", "", "FILE...",
     "PSDs computed from miniSEED files, up to the next option",
     [](const OptionDefinition&, OptionValue given, CommandLineReading& reading) -> std::string {
         // A value that starts with "-" is taken for the next option, so "--records --stats" is
         // refused for want of files. A file with such a name can be given as ./-name. The test
         // for empty must come first, as the last one reads the first character.
         if (given.missing || given.value.empty() || given.value[0] == '-') {
             return "--records needs the miniSEED files to read";
         }
         reading.settings.recordFiles.emplace_back(given.value);
         // Only the first file comes through this reader; the mark says that the arguments after
         // it are record files as well, up to the next option.
         reading.takingRecords = true;
         return "";
     }},
    {OptionId::RESPONSE, "--response", "", "XML", "the records' response, from StationXML",
     [](const OptionDefinition&, OptionValue given, CommandLineReading& reading) -> std::string {
         if (given.missing || given.value.empty()) {
             return "--response needs the StationXML file of the records' station";
         }
         // An empty path can mean "not given yet", because the test above refuses an empty value.
         if (!reading.settings.responseFile.empty()) {
             return "--response is given once: one StationXML holds the station's channels";
         }
         reading.settings.responseFile = given.value;
         return "";
     }},
    {OptionId::CHANNEL, "--channel", "", "ID", "the records' channel, as NET.STA.LOC.CHA",
     [](const OptionDefinition&, OptionValue given, CommandLineReading& reading) -> std::string {
         if (given.missing || !channelIdFault(given.value).empty()) {
             return "--channel takes NET.STA.LOC.CHA, such as IU.ANMO.00.BHZ or TA.O18A..BHZ" +
                    notGiven(given);
         }
         // Kept as typed, so a blank location stays as two dots in a row.
         reading.settings.recordChannel = given.value;
         return "";
     }},
    {OptionId::PSD_OUT, "--psd-out", "", "FILE", "write the records' PSDs as a table, - for output",
     readRecordOutput<&RunSettings::psdOutPath>},
    {OptionId::PDF_OUT, "--pdf-out", "", "FILE", "write the PDF of the records' PSDs",
     readRecordOutput<&RunSettings::pdfOutPath>},
    {OptionId::JOBS, "--jobs", "-j", "N", "threads for the records, by default one a core",
     [](const OptionDefinition&, OptionValue given, CommandLineReading& reading) -> std::string {
         // The reader of a grid's steps is borrowed for its range and its plain digits; what it
         // accepts is at least 1, so the cast to unsigned below keeps the value.
         const std::optional<int> count = gridSteps(given.value);
         if (given.missing || !count) {
             return "--jobs takes a whole number of threads from 1 to 1000" +
                    notGiven(given, ", not ");
         }
         reading.settings.jobs = static_cast<unsigned>(*count);
         return "";
     }},
    {OptionId::QUIET, "--quiet", "", "", "no progress line while the records are read",
     [](const OptionDefinition&, OptionValue, CommandLineReading& reading) -> std::string {
         reading.settings.quiet = true;
         return "";
     }},
    {OptionId::END_OF_OPTIONS, "--", "", "",
     "end of the options: what follows are band edges, even -1",
     readFlag<&CommandLineReading::optionsEnded>},
};
// Taken from the table itself, so adding a row needs no other change; helpText walks the rows up
// to it.
const int OPTION_COUNT = static_cast<int>(std::size(OPTIONS));

namespace {

// Ends with the heading of the options and a line break, so helpText can add the first row
// directly.
constexpr std::string_view USAGE =
    "Usage: nlnm-rms [OPTIONS]                      the dialogue, typed or piped\n"
    "       nlnm-rms [OPTIONS] F1 F2                one band, or a grid over it\n"
    "       nlnm-rms --csv [OPTIONS] [F1 F2|FILE...] a CSV table of a band, of files\n"
    "       nlnm-rms --curve [OPTIONS] [POINT...]   the levels of models and curves\n"
    "\n"
    "Rms ground motion of Peterson's noise models and of your own noise curves over\n"
    "bands. F1 F2 are in Hz, or with a unit: Hz, mHz, kHz, or s (10mHz, \"30 s\").\n"
    "\n"
    "Options (one that takes a value also takes it as --option=VALUE):\n";

// Begins with an empty line, which parts it from the last option.
constexpr std::string_view STATUSES =
    "\n"
    "Exit status: 0 every band answered, or the dialogue ended; 1 a band refused\n"
    "outside the dialogue, an input unread, or output or a picture unwritten;\n"
    "2 a wrong command line, curve file or records file.\n"
    "\n"
    "For the rest, see man nlnm-rms.\n";

// The column where the options' help starts.
constexpr std::size_t HELP_COLUMN = 24;

} // namespace

// Finds the row for a whole argument, tried from the top: the name, the short name, or the name
// with "=VALUE". Names are not completed, so "--per" finds nothing. The result points into
// OPTIONS, is not the caller's to free, and is null where no row fits.
const OptionDefinition* optionNamed(std::string_view argument) {
    for (const OptionDefinition& option : OPTIONS) {
        // The test for an empty short name matters: without it an empty argument would equal the
        // first empty short name and be taken for --version.
        if (argument == option.name ||
            (!option.shortName.empty() && argument == option.shortName)) {
            return &option;
        }
        // The "=" must follow the name at once, so "--plot-axis=period" is not taken for --plot,
        // and the longer size makes sure there is a character to look at. "--plot=" matches with
        // nothing after the sign, which its reader then refuses. Short names have no such form:
        // "-j=4" finds nothing.
        if (!option.valueName.empty() && argument.size() > option.name.size() &&
            argument.substr(0, option.name.size()) == option.name &&
            argument[option.name.size()] == '=') {
            return &option;
        }
    }
    return nullptr;
}

// The quotes keep an empty argument visible in a message, and printableText prepares the text of
// the argument for display.
std::string quotedArgument(std::string_view argument) {
    return "\"" + printableText(argument) + "\"";
}

std::string helpText() {
    std::string text(USAGE);
    // Walked by index and not by range, because a row can take the next one onto its line and step
    // over it.
    for (int i = 0; i < OPTION_COUNT; ++i) {
        const OptionDefinition& option = OPTIONS[i];
        std::string names = "  ";
        if (!option.shortName.empty()) {
            names += std::string(option.shortName) + ", ";
        }
        names += option.name;
        // An option of no help of its own shares the line of the one before, and its value.
        if (i + 1 < OPTION_COUNT && OPTIONS[i + 1].help.empty()) {
            // Stepping i here keeps the joined row from getting a line of its own. `option` still
            // refers to the first row, so its value name and help serve both, as in "--from, --to
            // TIME". Just one row is joined, so two rows of empty help in succession would not
            // both fit.
            names += ", " + std::string(OPTIONS[++i].name);
        }
        // The names are complete here, and their length decides the layout: "  --psd FILE" has 12
        // characters and gets 12 blanks, while "  --plot-spectrogram FILE" has 25, so its help
        // goes on the next line.
        if (!option.valueName.empty()) {
            names += " " + std::string(option.valueName);
        }
        // A name too long for its column takes a line of its own.
        names += names.size() < HELP_COLUMN ? std::string(HELP_COLUMN - names.size(), ' ')
                                            : "\n" + std::string(HELP_COLUMN, ' ');
        text += names + std::string(option.help);
        // The model names come from a call, so they cannot be part of the table's fixed text; that
        // row's help ends in a colon and a blank to lead into them.
        if (option.id == OptionId::MODEL) {
            text += modelNames();
        }
        text += '\n';
    }
    return text + std::string(STATUSES);
}

} // namespace nlnm
