// The program's command line: which way in (the dialogue, one band, a CSV table), chosen once
// from the arguments, in GNU style, and run on the streams given.
#pragma once

#include "dialogue/band_entry.hpp"
#include "dialogue/band_report.hpp"

#include <iosfwd>
#include <string>

enum class Mode {
    DIALOGUE, // no band, no mode: the conversation
    ONE_BAND, // nlnm-rms F1 F2
    CSV,      // nlnm-rms --csv [F1 F2]
    HELP,
    VERSION,
};

struct CommandLine {
    Mode mode;
    bool bandGiven;     // F1 F2 were given (ONE_BAND, or CSV for that band alone)
    FrequencyBand band; // read as the dialogue reads a number
    ModelChoice models; // --model: the NLNM unless another is named
    // The one line that tells what is wrong, naming --help; empty for a sound command line.
    std::string usageError;
};

// Options may come anywhere before "--", which ends them: --help (or -h), --version, --csv and
// --model NAME (or --model=NAME; nlnm, nhnm or both, in any case; the last one counts).
// Any other argument must be a number as the dialogue reads it, all of it (so -1 and " 1" are,
// "1x" and "-" are not), and there must be none or two. --help and --version win over band
// numbers, the first of them over the other, but not over an argument that is wrong.
CommandLine parseCommandLine(int argc, const char* const argv[]);

// Where the program reads and writes, and whether a person is at either end.
struct ProgramStreams {
    std::istream& input;
    std::ostream& output;
    std::ostream& errors;
    bool inputIsTerminal;
    bool outputIsTerminal;
};

// Runs the program for its arguments argv[1] to argv[argc - 1] and gives its exit status: 0
// when every band was answered (or the dialogue ended), 1 when a band was refused outside the
// dialogue or the output could not be written, 2 for a usage error.
int runProgram(int argc, const char* const argv[], ProgramStreams streams);
