#include "console/descriptor_output.hpp"
#include "console/line_input.hpp"
#include "program/command_line.hpp"

#include <csignal>
#include <iostream>
#include <unistd.h>

int main(int argc, char* argv[]) {
    // A closed pipe (nlnm-rms --csv < bands | head -1) ends the program quietly, as it ends any
    // filter, even when the parent ignored the signal.
    std::signal(SIGPIPE, SIG_DFL);
    std::ios::sync_with_stdio(false);
    // Standard output through a buffer that keeps the reason of a failed write, and standard
    // input through one that tells a read fault from the end of the input and flushes the
    // answers before it waits for more.
    static nlnm::DescriptorOutput outputBuffer(STDOUT_FILENO);
    static std::ostream output(&outputBuffer);
    static nlnm::LineInput input = nlnm::descriptorInput(STDIN_FILENO, &output, false);
    return nlnm::runProgram(argc, argv,
                            {input, output, std::cerr, isatty(STDIN_FILENO) == 1,
                             isatty(STDOUT_FILENO) == 1, &outputBuffer.error, STDOUT_FILENO,
                             isatty(STDERR_FILENO) == 1});
}
