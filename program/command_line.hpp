// The program's command line: which way in (the dialogue, one band, a CSV table), chosen once
// from the arguments, in GNU style, and run on the streams given.
#pragma once

#include "console/line_input.hpp"
#include "bands/band_entry.hpp"
#include "answer/band_report.hpp"
#include "bands/band_request.hpp"
#include "tables/curve_file.hpp"

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace nlnm {

enum class Mode {
    DIALOGUE, // no band, no mode: the conversation
    ONE_BAND, // nlnm-rms F1 F2, or a grid over it
    CSV,      // nlnm-rms --csv [F1 F2 | FILE...]
    CURVE,    // nlnm-rms --curve [POINT...]: the levels as data
    HELP,
    VERSION,
};

struct CommandLine {
    Mode mode;
    bool bandGiven;                     // F1 F2 were given (ONE_BAND, or CSV for that band or grid)
    BandRequest request;                // the band F1 F2, with units, or a grid over it
    std::vector<std::string> bandFiles; // CSV: files of bands, "-" for standard input
    NoiseTables tables;                 // --model: the NLNM unless another is named; no curves yet
    std::vector<std::string> curveFiles;      // --psd, in the order given
    std::optional<CurveColumns> curveColumns; // --psd-columns, for files without a header
    std::vector<BandEdge> curvePoints;        // --curve: frequencies or periods as typed
    std::string picturePath;                  // --plot FILE; empty for no picture
    // The one line that tells what is wrong, naming --help; empty for a sound command line.
    std::string usageError;
};

// Options may come anywhere before "--", which ends them: --help (or -h), --version, --csv,
// --model NAME (nlnm, nhnm or both, in any case; the last one counts), --per-octave N and
// --per-decade N (N whole, 1 to 1000), --psd FILE (as often as wanted), --psd-columns
// AXIS,LEVEL and --plot FILE, each also as --option=VALUE; and --curve, with which the numbers
// are points rather than a band. An argument that starts
// like a number (or inf) must be a band edge, all of it, with an optional unit (so -1, 10mHz
// and "30 s" are, "1k" and "10MHz" are not), and there must be none or two. With --csv, any
// other argument is a file of bands ("-" standard input), but not beside a band. --help and
// --version win over band numbers, the first of them over the other, but not over an argument
// that is wrong.
CommandLine parseCommandLine(int argc, const char* const argv[]);

// Where the program reads and writes, and whether a person is at either end.
struct ProgramStreams {
    LineInput& input;
    std::ostream& output;
    std::ostream& errors;
    bool inputIsTerminal;
    bool outputIsTerminal;
};

// Runs the program for its arguments argv[1] to argv[argc - 1] and gives its exit status: 0
// when every band was answered (or the dialogue ended), 1 when a band was refused outside the
// dialogue or the output could not be written, 2 for a usage error.
int runProgram(int argc, const char* const argv[], ProgramStreams streams);

} // namespace nlnm
