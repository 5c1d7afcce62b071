// Answers typed at a terminal, read with line editing: the cursor keys, Home and End, the Ctrl
// keys of libedit, and Up and Down through this session's earlier answers. Only for a person at
// a terminal, both ways; anything else reads plain lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nlnm {

// Whether this build can edit lines at all: built with libedit.
bool lineEditingBuilt();

// What edits the lines, as --version says it: "libedit", or "none".
std::string_view lineEditorName();

// Writes `prompt` at the terminal and reads one edited line. Non-empty answers join the history
// (kept in memory only, and never the same answer twice in a row). No answer at the end of the
// input: Ctrl-D on an empty line. Only called when lineEditingBuilt().
std::optional<std::string> readEditedLine(std::string_view prompt);

} // namespace nlnm
