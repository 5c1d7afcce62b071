#include "dialogue/command_line.hpp"

#include <ostream>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view USAGE =
    "Usage: nlnm-rms [--help | --version]\n"
    "\n"
    "Rms ground acceleration, velocity and displacement of Peterson's New Low Noise Model\n"
    "(NLNM) over the frequency bands that you type: the quietest ground motion there is.\n"
    "\n"
    "At the prompt \"bandwidth from .. to .. Hz: \" type the band's edges f1 and f2 in Hz,\n"
    "parted by one blank or any one character that cannot continue a number (1 10, 1,10,\n"
    "1e-3/1), or f1 alone and f2 at the prompt \" upper frequency? \". An empty answer, or the\n"
    "end of the input, ends the program. An f2 beyond the double range (1e400) is refused.\n"
    "\n"
    "The NLNM holds from 10 Hz down to 1e-5 Hz. Above 10 Hz the old LNM's -168 dB is used;\n"
    "below 1e-5 Hz nothing is counted. Each case is said in a line before the results. A band\n"
    "narrower than 0.8 % is summed as one sub-band. Bands of a decade or more are within 0.05 %\n"
    "of the model's exact rms, narrower ones within 1.4 %.\n"
    "\n"
    "Bands can be piped in from a file, one band per line:  nlnm-rms < bands.txt\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the name and version and exit\n";

// The argument as it can stand in one line of a message: control characters shown as '?'.
std::string printable(std::string_view argument) {
    std::string shown(argument);
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = '?';
        }
    }
    return shown;
}

} // namespace

std::optional<int> answerCommandLine(int argc, const char* const argv[], std::ostream& output,
                                     std::ostream& errors) {
    std::optional<std::string_view> request;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument != "--help" && argument != "--version") {
            errors << "nlnm-rms: unknown argument \"" << printable(argument)
                   << "\": the dialogue takes no arguments; see nlnm-rms --help\n";
            return 2;
        }
        if (!request) {
            request = argument;
        }
    }
    if (!request) {
        return std::nullopt;
    }
    if (*request == "--help") {
        output << USAGE;
    } else {
        output << "nlnm-rms " NLNM_RMS_VERSION "\n";
    }
    return 0;
}
