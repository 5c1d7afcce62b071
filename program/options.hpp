// The program's options, each defined once with its reading: the parser finds them in this
// table and reads each by its entry, and --help lists them from it, one line each; the man
// page's OPTIONS section lists the same.
#pragma once

#include "program/run_settings.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace nlnm {

enum class OptionId {
    HELP,
    VERSION,
    CSV,
    MODEL,
    PER_OCTAVE,
    PER_DECADE,
    CENTRED,
    PSD,
    PSD_COLUMNS,
    PLOT,
    PLOT_PERIODS,
    PLOT_LEVELS,
    PLOT_AXIS,
    PLOT_TITLE,
    PLOT_SPECTROGRAM,
    PLOT_VERSUS,
    CURVE,
    LEVELS,
    PERCENTILES,
    STATS,
    FROM,
    TO,
    HOURS,
    WEEKDAYS,
    UTC_OFFSET,
    PLOT_TIME,
    PLOT_QUANTITY,
    RECORDS,
    RESPONSE,
    CHANNEL,
    PSD_OUT,
    PDF_OUT,
    JOBS,
    QUIET,
    END_OF_OPTIONS,
};

// What the command line has given so far, which each option's reading adds to; the numbers
// and files among the arguments are read apart, and the whole settled at the end.
struct CommandLineReading {
    RunSettings settings;
    std::optional<Mode> request; // --help or --version, the first one given
    bool csv = false;
    bool curve = false;
    bool optionsEnded = false;   // after "--", every argument is a band edge or a file
    bool takingRecords = false;  // after --records, every argument up to an option is a file
    bool pictureShaped = false;  // an option that shapes the picture was given
    bool quantityGiven = false;  // --plot-quantity was given
    std::string_view gridOption; // the grid option given, if any
};

// An option's value, as the next argument or after "=" in the same one.
struct OptionValue {
    bool missing; // the option came last, without its value
    std::string_view value;
};

struct OptionDefinition;

// Reads one option and its value into `reading`: what is wrong with them, for the usage
// message, or empty where they are sound.
using OptionReading = std::string (*)(const OptionDefinition& option, OptionValue given,
                                      CommandLineReading& reading);

struct OptionDefinition {
    OptionId id;
    std::string_view name;      // "--model"
    std::string_view shortName; // "-h", or empty
    std::string_view valueName; // "NAME" for an option that takes a value, empty for a flag
    std::string_view help;      // its line in --help, after the name
    OptionReading read;
};

// Every option, in the order --help lists them.
extern const OptionDefinition OPTIONS[];
extern const int OPTION_COUNT;

// The option named `argument` exactly, by its name or its short name; none for another text.
// An option that takes a value is also found from "--option=VALUE", whose value then follows
// the "=".
const OptionDefinition* optionNamed(std::string_view argument);

// An argument as the usage messages quote it: in double quotes, control characters escaped.
std::string quotedArgument(std::string_view argument);

// The text of --help: the usage, a line for each option, the exit statuses, and where the rest
// is told. At most 50 lines of at most 80 columns.
std::string helpText();

} // namespace nlnm
