// The program's messages on standard error, as compilers and GNU tools write them: the
// program's name, the file and the line where there are some, then what is wrong, one line each.
// Every message of the program is written here.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace nlnm {

constexpr std::string_view PROGRAM_NAME = "nlnm-rms";

// "TEXT", "FILE: TEXT" or "FILE: line N: TEXT": a message without the program's name, as a
// library that raises it gives it. `file` is shown with its control characters replaced; an
// empty one (standard input) and a line of 0 are left out.
std::string messageText(std::string_view text, std::string_view file = {}, long long line = 0);

// "nlnm-rms: TEXT", "nlnm-rms: FILE: TEXT" or "nlnm-rms: FILE: line N: TEXT", and the line's end.
// `file` is shown with its control characters replaced; an empty one (standard input) and a
// line of 0 are left out.
void writeMessage(std::ostream& errors, std::string_view text, std::string_view file = {},
                  long long line = 0);

// "nlnm-rms: [FILE: ]read error: <why>" for the errno `error` of a read that failed.
void writeReadError(std::ostream& errors, int error, std::string_view file = {});

} // namespace nlnm
