#include "program/messages.hpp"

#include "console/text_console.hpp"

#include <ostream>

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

} // namespace nlnm
