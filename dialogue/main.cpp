#include "console/text_console.hpp"
#include "dialogue/command_line.hpp"
#include "dialogue/console_dialogue.hpp"

#include <iostream>
#include <optional>

int main(int argc, char* argv[]) {
    if (const std::optional<int> status = answerCommandLine(argc, argv, std::cout, std::cerr)) {
        return *status;
    }
    TextConsole console = terminalConsole();
    runDialogue(console);
    return 0;
}
