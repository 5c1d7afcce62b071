// Writing a picture file whole or not at all: a reader of the file, or a person who opens it,
// sees either the old file or the new one, never half of one. Only a picture is replaced: never
// a device, a pipe, a socket or a folder, nor the file of a link that another user planted in a
// shared folder such as /tmp.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace nlnm {

// Why a file is not replaced, beside the reasons strerror gives.
constexpr std::string_view NOT_A_REGULAR_FILE = "not a regular file";
constexpr std::string_view PLANTED_LINK =
    "a symbolic link in a shared sticky folder, owned by another user: not followed";

// Writes `text` to the file at `path`.
// - A symbolic link is followed, as cp follows it, and its target written (created if it does
//   not exist). A link anywhere in the path, a folder's on the way as the file's at its end, in
//   a sticky, world-writable folder (such as /tmp) owned by neither this user nor the folder's
//   owner is refused with PLANTED_LINK, whatever the kernel's own protection says. The path is
//   followed one name at a time, each from the folder held open before it.
// - An existing file that is not a regular file is left as it is: NOT_A_REGULAR_FILE.
// - The text goes into a new temporary file beside the target (same folder, its name shortened
//   where the folder's names cannot be so long), flushed to the disk and closed, then renamed
//   over the target. Where rename cannot replace it (a file mounted over), the finished text is
//   written into it in place.
// - An existing picture keeps its mode, and its owner and group where this process may keep
//   them; a new one gets 0666 less the umask.
// - SIGINT, SIGTERM, SIGHUP or SIGPIPE while the temporary file exists removes it, leaves the old
//   file whole, and ends the process as that signal ends it; one that the process ignores (as
//   under nohup) stays ignored, and the file is finished.
// Returns "" on success; on any failure the reason (as strerror gives it, "No space left on
// device", or one of those above), with the temporary file removed and any old file untouched.
// The caller writes "nlnm-rms: PATH: REASON".
std::string writeFileWhole(const std::string& path, std::string_view text);

// A file's text too large to hold at once: each call gives the whole text, chunk by chunk, to
// `write`, and returns false where a write failed (with errno set) or the text could not be
// made. It is called a second time where the file must be written in place.
using FileText = std::function<bool(const std::function<bool(std::string_view)>& write)>;

// As above, for a text given chunk by chunk.
std::string writeFileWhole(const std::string& path, const FileText& produce);

} // namespace nlnm
