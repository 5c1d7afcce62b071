// The program's command line. The dialogue takes no arguments; like any Unix tool the program
// still answers --help and --version, and refuses anything else before a prompt is shown.
#pragma once

#include <iosfwd>
#include <optional>

// For arguments argv[1] to argv[argc - 1]: none gives no status, and the dialogue runs. Otherwise
// writes the usage (--help) or the name and version (--version) to `output` and gives 0, or
// writes one line naming --help to `errors` and gives 2 for an argument that is neither.
std::optional<int> answerCommandLine(int argc, const char* const argv[], std::ostream& output,
                                     std::ostream& errors);
