// Writing a picture file whole or not at all: a reader of the file, or a person who opens it,
// sees either the old file or the new one, never half of one.
#pragma once

#include <string>
#include <string_view>

namespace nlnm {

// Writes `text` to the file at `path`: into a new temporary file beside it (same folder, named
// "PATH.XXXXXX"), flushed to the disk and closed, then renamed over `path`. The new file gets
// the permissions that a plain open gives (0666 less the umask). Returns "" on success; on any
// failure the reason as strerror gives it ("No space left on device"), with the temporary file
// removed and any old file at `path` untouched. The caller writes "nlnm-rms: PATH: REASON".
std::string writeFileWhole(const std::string& path, std::string_view text);

} // namespace nlnm
