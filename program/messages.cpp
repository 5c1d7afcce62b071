#include "program/messages.hpp"

#include "console/text_console.hpp"

#include <cstring>
#include <ostream>
#include <string>

namespace nlnm {

void writeMessage(std::ostream& errors, std::string_view text, std::string_view file,
                  long long line) {
    errors << PROGRAM_NAME << ": ";
    if (!file.empty()) {
        errors << printableText(file) << ": ";
    }
    if (line > 0) {
        errors << "line " << line << ": ";
    }
    errors << text << '\n';
}

void writeReadError(std::ostream& errors, int error, std::string_view file) {
    writeMessage(errors, std::string("read error: ") + std::strerror(error), file);
}

} // namespace nlnm
