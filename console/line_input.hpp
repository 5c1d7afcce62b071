// Lines of text read through a bounded buffer, from a file descriptor (a terminal, a pipe, a
// file) or from text in memory. Never the whole input in memory and never mapped: one buffer
// and the line at hand, which is at most MAX_LINE_LENGTH long. A read fault is told apart from
// the end of the input, and a longer line is said so as soon as it passes the limit.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

namespace nlnm {

constexpr std::size_t LINE_INPUT_BUFFER_SIZE = 65536;

// The longest line read, its line end not counted: 1 MiB, far more than any line of bands, of a
// curve or of an answer needs, and little enough memory for any machine.
constexpr std::size_t MAX_LINE_LENGTH = 1 << 20;

struct LineInput {
    int descriptor;        // read with read(2); -1 to read `text` instead
    std::string_view text; // the whole input when descriptor is -1
    // Flushed before a read that would wait for bytes (none are ready), so that what was
    // written in answer to earlier lines reaches a person or a pipe before the program waits.
    std::ostream* flushBeforeWait;
    // Called before a read that would wait, ahead of the flush, by a reader that holds lines
    // read but not yet answered: it answers them there. Returning false ends the input at that
    // point, as where nothing more is wanted of it (its answers can no longer be written).
    // Null for none.
    bool (*beforeWait)(void* context);
    void* beforeWaitContext;
    // The conventions of text files: a lone "\r" ends a line as old spreadsheets write it, and
    // a UTF-8 byte-order mark at the very start is skipped. Without them only "\n" and "\r\n"
    // end a line, and every byte is part of one.
    bool fileConventions;

    // Where the reading stands.
    char buffer[LINE_INPUT_BUFFER_SIZE];
    std::size_t bufferStart;
    std::size_t bufferEnd;
    std::size_t textPosition;
    bool atStart;        // nothing read yet: a byte-order mark may come
    bool lastLineEnded;  // the last line read ended in a line end, not at the end of input
    bool pendingReturn;  // a "\r" ended the last line: a "\n" right after it belongs to it
    bool exhausted;      // no bytes will come any more
    bool inLongLine;     // a line passed MAX_LINE_LENGTH: the rest of it is still to be skipped
    bool returnBuffered; // the buffer may hold a "\r", which the file conventions make a line end
    int error;           // errno of the read that failed, 0 while none has
};

// Input from an open file descriptor, and from text that outlives the input.
LineInput descriptorInput(int descriptor, std::ostream* flushBeforeWait, bool fileConventions);
LineInput textInput(std::string_view text, bool fileConventions);

enum class LineRead {
    LINE,       // `line` holds the next line, without its line end
    TOO_LONG,   // the next line is longer than MAX_LINE_LENGTH: the next read skips its rest
    END,        // no more lines
    READ_ERROR, // reading failed, errno in `error`; no more lines
};

// Reads the next line into `line`; a last line without a line end is a line too. A line longer
// than MAX_LINE_LENGTH is TOO_LONG as soon as it passes the limit, with nothing more of it read
// (an endless line, such as /dev/zero gives, is said at once); a caller that reads on gets the
// line after it, the rest skipped with no more memory. Allocates only as the line grows.
LineRead readLine(LineInput& input, std::string& line);

// The same, the line given as `line`, a view that holds until the next read of `input`: of the
// input's buffer where the whole line lies in it (the common case, with no copy), else of
// `spill`, where readLine assembled it.
LineRead readLineView(LineInput& input, std::string& spill, std::string_view& line);

// The bytes that the buffer holds where the next line starts, for a reader that takes a common
// line where it lies: empty where readLine has more to do first (at the very start, where a
// byte-order mark may come; in the rest of a long line; after a lone "\r"). Valid until the next
// read of `input`. Inline, as both are asked for every line of a long file.
inline std::string_view heldText(const LineInput& input) {
    if (input.atStart || input.inLongLine || input.pendingReturn) {
        return {};
    }
    return {input.buffer + input.bufferStart, input.bufferEnd - input.bufferStart};
}

// Takes the held bytes up to `lineEnd`, a "\n" among them, as the next line, as readLine would.
inline void takeHeldLine(LineInput& input, const char* lineEnd) {
    input.bufferStart = static_cast<std::size_t>(lineEnd - input.buffer) + 1;
    input.lastLineEnded = true;
}

} // namespace nlnm
