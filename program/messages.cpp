/*
 * Builds each message in one place: messageText joins the optional file and line to the text, and
 * the writers add the program's name or the reason for a failed read.
 */
#include "program/messages.hpp"

#include "console/text_console.hpp"

#include <cstring>
#include <ostream>
#include <string>

namespace nlnm {

std::string messageText(std::string_view text, std::string_view file, long long line) {
    std::string message;
    if (!file.empty()) {
        message += printableText(file) + ": ";
    }
    if (line > 0) {
        message += "line " + std::to_string(line) + ": ";
    }
    return message += text;
}

void writeMessage(std::ostream& errors, std::string_view text, std::string_view file,
                  long long line) {
    errors << PROGRAM_NAME << ": " << messageText(text, file, line) << '\n';
}

void writeReadError(std::ostream& errors, int error, std::string_view file) {
    // The error number comes in as an argument, so later calls that change errno cannot alter the
    // reason.
    writeMessage(errors, std::string("read error: ") + std::strerror(error), file);
}

} // namespace nlnm
