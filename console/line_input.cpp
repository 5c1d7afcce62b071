#include "console/line_input.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <poll.h>
#include <unistd.h>

namespace nlnm {

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

LineInput emptyInput(int descriptor, std::string_view text, std::ostream* flushBeforeWait,
                     bool fileConventions) {
    LineInput input;
    input.descriptor = descriptor;
    input.text = text;
    input.flushBeforeWait = flushBeforeWait;
    input.beforeWait = nullptr;
    input.beforeWaitContext = nullptr;
    input.fileConventions = fileConventions;
    input.bufferStart = 0;
    input.bufferEnd = 0;
    input.textPosition = 0;
    input.atStart = true;
    input.lastLineEnded = true;
    input.pendingReturn = false;
    input.exhausted = false;
    input.inLongLine = false;
    input.returnBuffered = false;
    input.error = 0;
    return input;
}

// Whether a read of `descriptor` would wait: no byte is ready. A descriptor that poll cannot
// ask (closed, say) does not wait; the read itself then says what is wrong.
bool wouldWait(int descriptor) {
    pollfd ask{descriptor, POLLIN, 0};
    return poll(&ask, 1, 0) == 0;
}

// Reads more bytes into the buffer after those it holds. False when none came: at the end of the
// input or at a fault.
bool readMore(LineInput& input) {
    if (input.bufferStart == input.bufferEnd) {
        input.bufferStart = 0;
        input.bufferEnd = 0;
        input.returnBuffered = false;
    }
    if (input.exhausted) {
        return false;
    }
    char* const room = input.buffer + input.bufferEnd;
    const std::size_t roomSize = LINE_INPUT_BUFFER_SIZE - input.bufferEnd;
    if (input.descriptor < 0) {
        const std::size_t count = std::min(roomSize, input.text.size() - input.textPosition);
        std::memcpy(room, input.text.data() + input.textPosition, count);
        input.textPosition += count;
        input.bufferEnd += count;
        input.returnBuffered = input.returnBuffered || std::memchr(room, '\r', count) != nullptr;
        input.exhausted = count == 0;
        return count > 0;
    }
    if ((input.beforeWait != nullptr || input.flushBeforeWait != nullptr) &&
        wouldWait(input.descriptor)) {
        if (input.beforeWait != nullptr && !input.beforeWait(input.beforeWaitContext)) {
            input.exhausted = true;
            return false;
        }
        if (input.flushBeforeWait != nullptr) {
            input.flushBeforeWait->flush();
        }
    }
    for (;;) {
        const ssize_t count = read(input.descriptor, room, roomSize);
        if (count > 0) {
            input.bufferEnd += static_cast<std::size_t>(count);
            input.returnBuffered =
                input.returnBuffered ||
                std::memchr(room, '\r', static_cast<std::size_t>(count)) != nullptr;
            return true;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        input.exhausted = true;
        input.error = count < 0 ? errno : 0;
        return false;
    }
}

// Whether the input starts with `bytes`, read far enough to tell; only at the very start, when
// the buffer is nearly empty.
bool inputStartsWith(LineInput& input, std::string_view bytes) {
    while (input.bufferEnd - input.bufferStart < bytes.size() && readMore(input)) {
    }
    const std::string_view held(input.buffer + input.bufferStart,
                                input.bufferEnd - input.bufferStart);
    return held.substr(0, bytes.size()) == bytes;
}

// The first line end in `start` to `end`, or `end`: a "\n", or also a "\r" where `returns` end
// lines. Searched with memchr, which looks at many bytes at once.
const char* lineEndIn(const char* start, const char* end, bool returns) {
    const std::size_t size = static_cast<std::size_t>(end - start);
    const void* newline = std::memchr(start, '\n', size);
    const char* lineEnd = newline != nullptr ? static_cast<const char*>(newline) : end;
    if (returns) {
        const void* carriageReturn =
            std::memchr(start, '\r', static_cast<std::size_t>(lineEnd - start));
        if (carriageReturn != nullptr) {
            lineEnd = static_cast<const char*>(carriageReturn);
        }
    }
    return lineEnd;
}

// Whether a "\r" in the buffer ends a line: with the file conventions, where it holds any (a
// file without one, the common case, is not searched for one on every line).
bool returnsEndLines(const LineInput& input) {
    return input.fileConventions && input.returnBuffered;
}

// Consumes the line end at `lineEnd`, within the buffer, and notes how the line ended.
void consumeLineEnd(LineInput& input, const char* lineEnd) {
    input.bufferStart = static_cast<std::size_t>(lineEnd - input.buffer) + 1;
    input.pendingReturn = *lineEnd == '\r';
    input.lastLineEnded = true;
}

// Skips the rest of a line that passed the limit, up to and past its line end. False when the
// input ends (or fails) first.
bool skipRestOfLine(LineInput& input) {
    for (;;) {
        if (input.bufferStart == input.bufferEnd && !readMore(input)) {
            input.lastLineEnded = false;
            return false;
        }
        const char* start = input.buffer + input.bufferStart;
        const char* end = input.buffer + input.bufferEnd;
        const char* lineEnd = lineEndIn(start, end, returnsEndLines(input));
        if (lineEnd != end) {
            consumeLineEnd(input, lineEnd);
            input.inLongLine = false;
            return true;
        }
        input.bufferStart = input.bufferEnd;
    }
}

} // namespace

LineInput descriptorInput(int descriptor, std::ostream* flushBeforeWait, bool fileConventions) {
    return emptyInput(descriptor, {}, flushBeforeWait, fileConventions);
}

LineInput textInput(std::string_view text, bool fileConventions) {
    return emptyInput(-1, text, nullptr, fileConventions);
}

LineRead readLine(LineInput& input, std::string& line) {
    line.clear();
    if (input.inLongLine && !skipRestOfLine(input)) {
        return input.error != 0 ? LineRead::READ_ERROR : LineRead::END;
    }
    if (input.atStart) {
        input.atStart = false;
        if (input.fileConventions && inputStartsWith(input, BYTE_ORDER_MARK)) {
            input.bufferStart += BYTE_ORDER_MARK.size();
        }
    }
    // A whole line is still refused when it ends just past the limit.
    const auto ended = [&line] {
        if (line.size() > MAX_LINE_LENGTH) {
            line.clear();
            return LineRead::TOO_LONG;
        }
        return LineRead::LINE;
    };
    bool anyByte = false;
    for (;;) {
        if (input.bufferStart == input.bufferEnd && !readMore(input)) {
            if (input.error != 0) {
                return LineRead::READ_ERROR;
            }
            input.lastLineEnded = false;
            return anyByte ? ended() : LineRead::END;
        }
        const char* start = input.buffer + input.bufferStart;
        const char* end = input.buffer + input.bufferEnd;
        if (input.pendingReturn) {
            // The "\n" of a "\r\n" that a lone-"\r" line end already ended.
            input.pendingReturn = false;
            if (*start == '\n') {
                ++input.bufferStart;
                continue;
            }
        }
        const char* lineEnd = lineEndIn(start, end, returnsEndLines(input));
        anyByte = true;
        // A "\r" before a "\n" that alone ends lines is part of the line until it is seen as
        // the "\r\n"; it may take the line one byte past the limit.
        const std::size_t piece = static_cast<std::size_t>(lineEnd - start);
        if (line.size() + piece > MAX_LINE_LENGTH + 1) {
            line.clear();
            if (lineEnd != end) {
                consumeLineEnd(input, lineEnd);
            } else {
                input.bufferStart = input.bufferEnd;
                input.inLongLine = true;
            }
            return LineRead::TOO_LONG;
        }
        line.append(start, lineEnd);
        input.bufferStart = static_cast<std::size_t>(lineEnd - input.buffer);
        if (lineEnd == end) {
            continue;
        }
        consumeLineEnd(input, lineEnd);
        if (!input.pendingReturn && !line.empty() && line.back() == '\r') {
            line.pop_back(); // "\r\n" where only "\n" ends a line
        }
        return ended();
    }
}

LineRead readLineView(LineInput& input, std::string& spill, std::string_view& line) {
    // A line that lies whole in the buffer, its line end too, is given where it lies. The
    // buffer is shorter than the longest line, so such a line is never too long.
    static_assert(LINE_INPUT_BUFFER_SIZE <= MAX_LINE_LENGTH);
    if (!input.atStart && !input.inLongLine) {
        if (input.pendingReturn && input.bufferStart < input.bufferEnd) {
            // The "\n" of a "\r\n" that a lone-"\r" line end already ended.
            input.pendingReturn = false;
            if (input.buffer[input.bufferStart] == '\n') {
                ++input.bufferStart;
            }
        }
        const char* start = input.buffer + input.bufferStart;
        const char* end = input.buffer + input.bufferEnd;
        const char* lineEnd = start == end ? end : lineEndIn(start, end, returnsEndLines(input));
        if (lineEnd != end) {
            consumeLineEnd(input, lineEnd);
            std::size_t size = static_cast<std::size_t>(lineEnd - start);
            if (!input.pendingReturn && size > 0 && start[size - 1] == '\r') {
                --size; // "\r\n" where only "\n" ends a line
            }
            line = std::string_view(start, size);
            return LineRead::LINE;
        }
    }
    const LineRead read = readLine(input, spill);
    line = spill;
    return read;
}

} // namespace nlnm
