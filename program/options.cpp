#include "program/options.hpp"

#include "answer/band_answer.hpp"

#include <iterator>

namespace nlnm {

const OptionDefinition OPTIONS[] = {
    {OptionId::HELP, "--help", "-h", "", "show this text and exit"},
    {OptionId::VERSION, "--version", "", "", "show the version and the line editor, and exit"},
    {OptionId::CSV, "--csv", "", "", "write a CSV table of the bands instead of their lines"},
    {OptionId::MODEL, "--model", "", "NAME", "the model, by default nlnm: "},
    {OptionId::PER_OCTAVE, "--per-octave", "", "N", "a grid of N bands per octave from F1 to F2"},
    {OptionId::PER_DECADE, "--per-decade", "", "N", "a grid of N bands per decade from F1 to F2"},
    {OptionId::CENTRED, "--centred", "--centered", "",
     "the grid's bands centred on 2^(k/N) or 10^(k/N)"},
    {OptionId::PSD, "--psd", "", "FILE", "a noise curve to put beside the models (again for more)"},
    {OptionId::PSD_COLUMNS, "--psd-columns", "", "AXIS,LEVEL",
     "the two columns of curve files without a header"},
    {OptionId::PLOT, "--plot", "", "FILE", "write the picture of the run to FILE, as SVG"},
    {OptionId::PLOT_PERIODS, "--plot-periods", "", "T1,T2", "the picture's periods, in s"},
    {OptionId::PLOT_LEVELS, "--plot-levels", "", "DB1,DB2", "the picture's levels, in dB"},
    {OptionId::PLOT_AXIS, "--plot-axis", "", "AXIS",
     "frequency or period (the default) along the bottom"},
    {OptionId::PLOT_TITLE, "--plot-title", "", "TEXT", "the picture's title"},
    {OptionId::CURVE, "--curve", "", "", "write the levels as CSV instead of band answers"},
    {OptionId::LEVELS, "--levels", "", "", "add each table's band levels in dB to the answer"},
    {OptionId::END_OF_OPTIONS, "--", "", "",
     "end of the options: what follows are band edges, even -1"},
};
const int OPTION_COUNT = static_cast<int>(std::size(OPTIONS));

namespace {

constexpr std::string_view USAGE =
    "Usage: nlnm-rms [OPTIONS]                     the dialogue, bands typed or piped\n"
    "       nlnm-rms [OPTIONS] F1 F2               one band, or a grid over it\n"
    "       nlnm-rms --csv [OPTIONS] [F1 F2]       a CSV table of that band or grid\n"
    "       nlnm-rms --csv [OPTIONS] [FILE...]     a CSV table of the bands in files\n"
    "       nlnm-rms --curve [OPTIONS] [POINT...]  the levels of models and curves\n"
    "\n"
    "Rms ground acceleration, velocity and displacement of Peterson's noise models\n"
    "and of your own noise curves over frequency bands. F1 F2 are frequencies in\n"
    "Hz, or with a unit: Hz, mHz, kHz, or s for periods (10mHz, \"30 s\").\n"
    "\n"
    "Options:\n";

constexpr std::string_view STATUSES =
    "Options that take a value also take it as --option=VALUE.\n"
    "\n"
    "Exit status: 0 every band answered, or the dialogue ended; 1 a band refused\n"
    "outside the dialogue, an input unread, or output or a picture unwritten;\n"
    "2 a wrong command line or curve file.\n"
    "\n"
    "For the rest, see man nlnm-rms.\n";

// The column where the options' help starts.
constexpr std::size_t HELP_COLUMN = 24;

} // namespace

const OptionDefinition* optionNamed(std::string_view argument) {
    for (const OptionDefinition& option : OPTIONS) {
        if (argument == option.name ||
            (!option.shortName.empty() && argument == option.shortName)) {
            return &option;
        }
        if (!option.valueName.empty() && argument.size() > option.name.size() &&
            argument.substr(0, option.name.size()) == option.name &&
            argument[option.name.size()] == '=') {
            return &option;
        }
    }
    return nullptr;
}

std::string helpText() {
    std::string text(USAGE);
    for (const OptionDefinition& option : OPTIONS) {
        std::string names = "  ";
        if (!option.shortName.empty()) {
            names += std::string(option.shortName) + ", ";
        }
        names += option.name;
        if (!option.valueName.empty()) {
            names += " " + std::string(option.valueName);
        }
        // A name too long for its column takes a line of its own.
        names += names.size() < HELP_COLUMN ? std::string(HELP_COLUMN - names.size(), ' ')
                                            : "\n" + std::string(HELP_COLUMN, ' ');
        text += names + std::string(option.help);
        if (option.id == OptionId::MODEL) {
            text += modelNames();
        }
        text += '\n';
    }
    return text + std::string(STATUSES);
}

} // namespace nlnm
