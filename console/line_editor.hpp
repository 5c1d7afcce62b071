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
// (kept in memory only, and never the same answer twice in a row). A read that a signal broke
// is not the end: the prompt comes again on a new line with what was typed. No answer at the
// end of the input (Ctrl-D on an empty line), `error` 0; none at a read fault either, `error`
// its errno. Only called when lineEditingBuilt().
std::optional<std::string> readEditedLine(std::string_view prompt, int& error);

} // namespace nlnm
