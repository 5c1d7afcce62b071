// The dialogue at a real pseudo-terminal, as a person types it: keys go in as bytes, and the
// answers and result lines that come back are read off the screen.
#include "answer/answer_figures.hpp"
#include "console/line_editor.hpp"

#include "test_tools.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using namespace nlnm;

namespace {

const std::string PROMPT = "bandwidth from .. to .. Hz: ";
const std::string UPPER_PROMPT = " upper frequency? ";
const std::string UP = "\x1b[A";
const std::string LEFT = "\x1b[D";
const std::string CTRL_C = "\x03";
const std::string CTRL_D = "\x04";
const std::string CTRL_Z = "\x1a";
constexpr auto PATIENCE = std::chrono::seconds(20); // a sanitizer build starts slowly

std::string resultLine(std::string_view band) {
    return "NLNM" + lineLabel(ANSWER_FIGURES[ACCELERATION_FIGURE]) + " " + std::string(band) +
           " Hz is ";
}

// A scratch folder that holds the named files.
std::string makeFolder(std::initializer_list<const char*> files) {
    std::string folder = testing::TempDir() + "nlnm-terminal-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) {
        ADD_FAILURE() << "no scratch folder";
        return "/";
    }
    for (const char* file : files) {
        std::ofstream(folder + "/" + file) << "1 10\n";
    }
    return folder;
}

struct Terminal {
    int master = -1;
    pid_t child = -1;
    std::string screen;        // all that the program wrote, raw
    std::size_t matchedTo = 0; // how much of it waitFor has passed over
};

// Starts the program in its own session at a new pseudo-terminal of 80 columns, with TERM=xterm,
// HOME an empty folder (no ~/.editrc), in `folder`. Its process group is the terminal's, and
// orphaned, as under ssh -t or in a container: the terminal's Ctrl-Z stops nothing. In the
// background, in a process group of its own with SIGTTIN and SIGTTOU ignored, its reads of the
// terminal fail (EIO); a parent then waits for it and ends as it ends.
Terminal startProgram(const std::string& folder, bool inBackground = false) {
    static const std::string home = makeFolder({});
    Terminal terminal;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    terminal.child = forkpty(&terminal.master, nullptr, nullptr, &size);
    if (terminal.child == 0) {
        setenv("TERM", "xterm", 1);
        setenv("HOME", home.c_str(), 1);
        std::signal(SIGINT, SIG_DFL);
        const pid_t program = inBackground ? fork() : 0;
        if (program > 0) {
            int status = 0;
            waitpid(program, &status, 0);
            _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128);
        }
        if (inBackground) {
            setpgid(0, 0);
            std::signal(SIGTTIN, SIG_IGN);
            std::signal(SIGTTOU, SIG_IGN);
        }
        if (program == 0 && chdir(folder.c_str()) == 0) {
            execl(NLNM_RMS_PROGRAM, NLNM_RMS_PROGRAM, static_cast<char*>(nullptr));
        }
        _exit(127);
    }
    EXPECT_GT(terminal.child, 0) << "forkpty failed";
    return terminal;
}

// Reads what the program writes for up to `timeout`; false once it has closed the terminal.
bool readScreen(Terminal& terminal, int timeoutMs) {
    pollfd ready{terminal.master, POLLIN, 0};
    if (poll(&ready, 1, timeoutMs) <= 0) {
        return true;
    }
    char bytes[4096];
    const ssize_t count = read(terminal.master, bytes, sizeof bytes);
    if (count <= 0) {
        return false; // EIO: the program has gone
    }
    terminal.screen.append(bytes, static_cast<std::size_t>(count));
    return true;
}

// Waits until `text` shows on the screen after what earlier waits matched.
bool waitFor(Terminal& terminal, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    for (;;) {
        const std::size_t found = terminal.screen.find(text, terminal.matchedTo);
        if (found != std::string::npos) {
            terminal.matchedTo = found + text.size();
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline || !readScreen(terminal, 100)) {
            ADD_FAILURE() << "never saw \"" << text << "\" on the screen:\n" << terminal.screen;
            return false;
        }
    }
}

// Types `keys` once the line editor reads them: the editor writes its prompt before it takes
// the terminal out of line-at-a-time mode, and a Ctrl-D typed in between would be taken by the
// terminal as the end of a line the editor never sees. Its character-at-a-time mode says that
// it is reading. Without line editing the terminal stays line at a time, and reads as it is.
void type(Terminal& terminal, const std::string& keys) {
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    termios modes{};
    while (lineEditingBuilt() && tcgetattr(terminal.master, &modes) == 0 &&
           (modes.c_lflag & ICANON) != 0 && std::chrono::steady_clock::now() < deadline) {
        readScreen(terminal, 10);
    }
    ASSERT_EQ(write(terminal.master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

struct Ending {
    int waitStatus;
    bool terminalRestored; // line-at-a-time input with echo, as a shell needs it
};

// Reads the screen to the end and waits for the program; kills it if it does not end.
Ending finish(Terminal& terminal) {
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    while (readScreen(terminal, 100) && std::chrono::steady_clock::now() < deadline) {
    }
    int status = 0;
    while (waitpid(terminal.child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(terminal.child, SIGKILL);
            waitpid(terminal.child, &status, 0);
            ADD_FAILURE() << "the program did not end:\n" << terminal.screen;
            break;
        }
        readScreen(terminal, 100);
    }
    termios modes{};
    const bool read = tcgetattr(terminal.master, &modes) == 0;
    close(terminal.master);
    return {status, read && (modes.c_lflag & ICANON) != 0 && (modes.c_lflag & ECHO) != 0};
}

bool endedNormally(const Ending& ending) {
    return WIFEXITED(ending.waitStatus) && WEXITSTATUS(ending.waitStatus) == 0;
}

// How often `text` shows on the screen.
std::size_t countOf(const std::string& screen, const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = screen.find(text); at != std::string::npos;
         at = screen.find(text, at + 1)) {
        ++count;
    }
    return count;
}

// Whether a result line for `band` starts a line of the screen of its own.
bool resultStartsALine(const std::string& screen, std::string_view band) {
    return screen.find("\n" + resultLine(band)) != std::string::npos;
}

// Types `keys`, waits for `echo` to show, then Enter, and waits for the results of `band` and the
// next prompt.
void answer(Terminal& terminal, const std::string& keys, const std::string& echo,
            std::string_view band) {
    type(terminal, keys);
    ASSERT_TRUE(waitFor(terminal, echo));
    type(terminal, "\r");
    ASSERT_TRUE(waitFor(terminal, resultLine(band)));
    ASSERT_TRUE(waitFor(terminal, PROMPT));
}

// "" where a pseudo-terminal can be opened; else why not.
std::string missingPseudoTerminal() {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) {
        return std::string("no pseudo-terminal: ") + std::strerror(errno);
    }
    close(master);
    return "";
}

class TerminalTest : public ::testing::Test {
protected:
    void SetUp() override { NLNM_SKIP_IF_MISSING(missingPseudoTerminal()); }
};

// Up brings back the last band and Enter answers it again. The band just answered again does
// not join the history a second time: two Ups reach the band before it.
TEST_F(TerminalTest, UpRecallsEarlierBands) {
    if (!lineEditingBuilt()) {
        GTEST_SKIP() << "built without line editing: Up is an escape sequence in the answer";
    }
    Terminal terminal = startProgram(makeFolder({}));
    ASSERT_TRUE(waitFor(terminal, PROMPT));
    answer(terminal, "2 20", "2 20", "2 and 20");
    answer(terminal, "1 10", "1 10", "1 and 10");
    answer(terminal, UP, "1 10", "1 and 10");
    answer(terminal, UP + UP, "2 20", "2 and 20");
    type(terminal, "\r");
    EXPECT_TRUE(endedNormally(finish(terminal)));
    EXPECT_EQ(countOf(terminal.screen, resultLine("1 and 10")), 2u) << terminal.screen;
    EXPECT_EQ(countOf(terminal.screen, resultLine("2 and 20")), 2u) << terminal.screen;
}

// An empty answer at the upper-frequency prompt is refused and stays out of the history: Up
// brings back the f1 typed before it, and the band becomes 7 to 70 Hz.
TEST_F(TerminalTest, EmptyAnswersStayOutOfTheHistory) {
    if (!lineEditingBuilt()) {
        GTEST_SKIP() << "built without line editing: no history";
    }
    Terminal terminal = startProgram(makeFolder({}));
    ASSERT_TRUE(waitFor(terminal, PROMPT));
    type(terminal, "7\r");
    ASSERT_TRUE(waitFor(terminal, UPPER_PROMPT));
    type(terminal, "\r");
    ASSERT_TRUE(waitFor(terminal, "f2 must be higher than f1"));
    ASSERT_TRUE(waitFor(terminal, PROMPT));
    answer(terminal, UP + " 70", "7 70", "7 and 70");
    type(terminal, "\r");
    EXPECT_TRUE(endedNormally(finish(terminal)));
}

// The cursor moves within the answer: "1 0", Left, "1" is 1 to 10 Hz.
TEST_F(TerminalTest, LeftEditsWithinTheAnswer) {
    if (!lineEditingBuilt()) {
        GTEST_SKIP() << "built without line editing: Left is an escape sequence in the answer";
    }
    Terminal terminal = startProgram(makeFolder({}));
    ASSERT_TRUE(waitFor(terminal, PROMPT));
    type(terminal, "1 0");
    type(terminal, LEFT);
    type(terminal, "1\r");
    ASSERT_TRUE(waitFor(terminal, resultLine("1 and 10")));
    ASSERT_TRUE(waitFor(terminal, PROMPT));
    type(terminal, "\r");
    EXPECT_TRUE(endedNormally(finish(terminal)));
}

// A tab parts f1 from f2 as at a plain terminal and completes no file name, here where there are
// files to complete.
TEST_F(TerminalTest, TabIsABlankNotACompletion) {
    Terminal terminal = startProgram(makeFolder({"bands.txt", "notes.txt"}));
    ASSERT_TRUE(waitFor(terminal, PROMPT));
    type(terminal, "2\t20\r");
    ASSERT_TRUE(waitFor(terminal, resultLine("2 and 20")));
    ASSERT_TRUE(waitFor(terminal, PROMPT));
    type(terminal, "\r");
    EXPECT_TRUE(endedNormally(finish(terminal)));
    EXPECT_EQ(terminal.screen.find("bands"), std::string::npos) << terminal.screen;
    EXPECT_EQ(terminal.screen.find("notes"), std::string::npos) << terminal.screen;
}

// Ctrl-D on an empty line ends the dialogue at either prompt, as the end of the input does.
TEST_F(TerminalTest, CtrlDOnAnEmptyLineEnds) {
    Terminal atBand = startProgram(makeFolder({}));
    ASSERT_TRUE(waitFor(atBand, PROMPT));
    type(atBand, CTRL_D);
    EXPECT_TRUE(endedNormally(finish(atBand))) << atBand.screen;

    Terminal atUpper = startProgram(makeFolder({}));
    ASSERT_TRUE(waitFor(atUpper, PROMPT));
    type(atUpper, "1\r");
    ASSERT_TRUE(waitFor(atUpper, UPPER_PROMPT));
    type(atUpper, CTRL_D);
    const Ending ending = finish(atUpper);
    EXPECT_TRUE(endedNormally(ending)) << atUpper.screen;
    // The line is ended: the screen does not stop at the prompt.
    EXPECT_NE(atUpper.screen.find('\n', atUpper.matchedTo), std::string::npos) << atUpper.screen;
}

// Ctrl-D after some characters. Edited, it sends nothing: the answer goes on and "1 3", Ctrl-D,
// "0" is 1 to 30 Hz. Plain, the terminal sends the half line; it is answered, its results start a
// line of their own, and the end of the input that follows ends the dialogue.
TEST_F(TerminalTest, CtrlDInMidLine) {
    Terminal terminal = startProgram(makeFolder({}));
    ASSERT_TRUE(waitFor(terminal, PROMPT));
    type(terminal, "1 3");
    type(terminal, CTRL_D);
    if (lineEditingBuilt()) {
        type(terminal, "0\r");
        ASSERT_TRUE(waitFor(terminal, resultLine("1 and 30")));
        ASSERT_TRUE(waitFor(terminal, PROMPT));
        type(terminal, "\r");
        EXPECT_TRUE(endedNormally(finish(terminal)));
        EXPECT_EQ(terminal.screen.find(resultLine("1 and 3 ")), std::string::npos)
            << terminal.screen;
    } else {
        type(terminal, CTRL_D);
        ASSERT_TRUE(waitFor(terminal, resultLine("1 and 3")));
        EXPECT_TRUE(endedNormally(finish(terminal)));
        EXPECT_TRUE(resultStartsALine(terminal.screen, "1 and 3")) << terminal.screen;
    }
}

// Ctrl-Z where nothing stops the program breaks the read of an answer; the prompt comes again
// (with what was typed of it, in the editor), and the session goes on. Without line editing the
// terminal drops the half-typed line itself.
TEST_F(TerminalTest, CtrlZWhereNothingStopsTheProgramIsNotTheEnd) {
    Terminal terminal = startProgram(makeFolder({}));
    ASSERT_TRUE(waitFor(terminal, PROMPT));
    type(terminal, "3 3");
    ASSERT_TRUE(waitFor(terminal, "3 3")); // read, not still in the terminal, which drops it
    type(terminal, CTRL_Z);
    if (lineEditingBuilt()) {
        ASSERT_TRUE(waitFor(terminal, "\n" + PROMPT + "3 3"));
        answer(terminal, "0", "0", "3 and 30");
    }
    type(terminal, CTRL_Z);
    answer(terminal, "2 20", "2 20", "2 and 20");
    type(terminal, "\r");
    EXPECT_TRUE(endedNormally(finish(terminal))) << terminal.screen;
}

// A read of the terminal that fails is no end of the input: the program says so and ends with
// status 1, edited or not.
TEST_F(TerminalTest, AReadFaultIsNotTheEnd) {
    Terminal terminal = startProgram(makeFolder({}), true);
    ASSERT_TRUE(waitFor(terminal, "read error: Input/output error"));
    const Ending ending = finish(terminal);
    EXPECT_TRUE(WIFEXITED(ending.waitStatus) && WEXITSTATUS(ending.waitStatus) == 1)
        << "wait status " << ending.waitStatus << "\n"
        << terminal.screen;
}

// Ctrl-C ends the program by SIGINT, as it ends any program, and leaves the terminal as a shell
// needs it.
TEST_F(TerminalTest, CtrlCEndsByTheSignalWithTheTerminalRestored) {
    Terminal terminal = startProgram(makeFolder({}));
    ASSERT_TRUE(waitFor(terminal, PROMPT));
    type(terminal, "1 3");
    type(terminal, CTRL_C);
    const Ending ending = finish(terminal);
    EXPECT_TRUE(WIFSIGNALED(ending.waitStatus) && WTERMSIG(ending.waitStatus) == SIGINT)
        << "wait status " << ending.waitStatus;
    EXPECT_TRUE(ending.terminalRestored);
}

} // namespace
