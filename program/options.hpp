// The program's options, each defined once: the parser reads them from this table, and --help
// lists them from it, one line each; the man page's OPTIONS section lists the same.
#pragma once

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
    CURVE,
    LEVELS,
    END_OF_OPTIONS,
};

struct OptionDefinition {
    OptionId id;
    std::string_view name;      // "--model"
    std::string_view shortName; // "-h", or empty
    std::string_view valueName; // "NAME" for an option that takes a value, empty for a flag
    std::string_view help;      // its line in --help, after the name
};

// Every option, in the order --help lists them.
extern const OptionDefinition OPTIONS[];
extern const int OPTION_COUNT;

// The option named `argument` exactly, by its name or its short name; none for another text.
// An option that takes a value is also found from "--option=VALUE", whose value then follows
// the "=".
const OptionDefinition* optionNamed(std::string_view argument);

// The text of --help: the usage, a line for each option, the exit statuses, and where the rest
// is told. At most 50 lines of at most 80 columns.
std::string helpText();

} // namespace nlnm
