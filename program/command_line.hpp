// The program's command line: which way in (the dialogue, one band, a CSV table, the curve
// listing), chosen once from the arguments, in GNU style, and run on the streams given.
#pragma once

#include "program/run_settings.hpp"

namespace nlnm {

// The run that the arguments argv[1] to argv[argc - 1] ask for. Options (program/options.hpp)
// may come anywhere before "--", which ends them; an option that takes a value takes the next
// argument or, as --option=VALUE, what follows the "=". --model: the last one counts;
// --per-octave and --per-decade take N whole, 1 to 1000; --psd as often as wanted; with --curve
// the numbers are points rather than a band. An argument that starts like a number (or inf) must
// be a band edge, all of it, with an optional unit (so -1, 10mHz and "30 s" are, "1k" and
// "10MHz" are not), and there must be none or two. With --csv, any other argument is a file of
// bands ("-" standard input), but not beside a band. --help and --version win over band
// numbers, the first of them over the other, but not over an argument that is wrong. The
// curves are not read here: their files are only named.
RunSettings parseCommandLine(int argc, const char* const argv[]);

// Runs the program for its arguments and gives its exit status: 0 when every band was answered
// (or the dialogue ended), 1 when a band was refused outside the dialogue, an input could not
// be read, or the output or the picture could not be written, 2 for a usage error or a curve
// file that gives no curve.
int runProgram(int argc, const char* const argv[], ProgramStreams streams);

} // namespace nlnm
