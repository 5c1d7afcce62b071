#include "program/command_line.hpp"

#include <csignal>
#include <iostream>
#include <unistd.h>

int main(int argc, char* argv[]) {
    // A closed pipe (nlnm-rms --csv < bands | head -1) ends the program quietly, as it ends any
    // filter, even when the parent ignored the signal.
    std::signal(SIGPIPE, SIG_DFL);
    // Only iostreams are used for output, so they need not keep in step with C stdio.
    std::ios::sync_with_stdio(false);
    // Standard input through a buffer of the program's own, which tells a read fault from the
    // end of the input and flushes the answers before it waits for more.
    static nlnm::LineInput input = nlnm::descriptorInput(STDIN_FILENO, &std::cout, false);
    return nlnm::runProgram(
        argc, argv,
        {input, std::cout, std::cerr, isatty(STDIN_FILENO) == 1, isatty(STDOUT_FILENO) == 1});
}
