#include "dialogue/command_line.hpp"

#include <csignal>
#include <iostream>
#include <unistd.h>

int main(int argc, char* argv[]) {
    // A closed pipe (nlnm-rms --csv < bands | head -1) ends the program quietly, as it ends any
    // filter, even when the parent ignored the signal.
    std::signal(SIGPIPE, SIG_DFL);
    // Only iostreams are used, so they need not keep in step with C stdio; prompts are flushed
    // where they are written, so reading need not flush every table row first.
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);
    return runProgram(
        argc, argv,
        {std::cin, std::cout, std::cerr, isatty(STDIN_FILENO) == 1, isatty(STDOUT_FILENO) == 1});
}
