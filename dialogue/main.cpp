#include "console/text_console.hpp"
#include "dialogue/console_dialogue.hpp"

int main() {
    TextConsole console = terminalConsole();
    runDialogue(console);
    return 0;
}
