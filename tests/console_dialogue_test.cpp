#include "dialogue/console_dialogue.hpp"
#include "program_run.hpp"

#include "console/text_console.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <pthread.h>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace nlnm;

namespace {

const std::string HEADER = "Minimum ground noise (rms) between frequencies f1 and f2\n"
                           "Enter f1,f2 separated by blank or any non-numerical character\n"
                           "To end, enter <cr>\n";
const std::string PROMPT = "bandwidth from .. to .. Hz: ";
const std::string UPPER = " upper frequency? ";
const std::string REFUSED = "f2 must be higher than f1\n";
const std::string TOO_LARGE = "f2 is too large\n";
const std::string ABOVE_10_HZ = "NLNM undefined above 10 Hz, using old LNM\n";
const std::string BELOW_1E_5_HZ = "NLNM undefined below 1e-5 Hz, that part ignored\n";
// An empty answer, or the end of the input, at the band prompt: the line ends, nothing follows.
const std::string END = PROMPT + "\n";

// The three result lines and the empty line, as the user sees them.
std::string results(const std::string& f1, const std::string& f2, const std::string& acceleration,
                    const std::string& velocity, const std::string& displacement) {
    const std::string band = " " + f1 + " and " + f2 + " Hz is ";
    return "NLNM acceleration between" + band + acceleration + " m/s^2\n" +
           "NLNM     velocity between" + band + velocity + " m/s\n" + "NLNM displacement between" +
           band + displacement + " m\n\n";
}

const std::string BAND_1_TO_10 = results("1", "10", "1.31 e -8", "6.35 e -10", "5.94 e -11");

std::string session(const std::string& answers, bool echoes = true) {
    LineInput input = textInput(answers, false);
    std::ostringstream output;
    TextConsole console{input, output, echoes};
    runDialogue(console, *modelsNamed("nlnm"));
    return heldFiguresOnly(output.str());
}

TEST(DialogueTest, FullTranscriptOfOneBand) {
    EXPECT_EQ(session("1 10\n\n"), HEADER + PROMPT + "1 10\n" +
                                       "NLNM acceleration between 1 and 10 Hz is 1.31 e -8 m/s^2\n"
                                       "NLNM     velocity between 1 and 10 Hz is 6.35 e -10 m/s\n"
                                       "NLNM displacement between 1 and 10 Hz is 5.94 e -11 m\n"
                                       "\n" +
                                       END);
}

// At a terminal the answers are the terminal's own echo, not the program's.
TEST(DialogueTest, AtATerminalAnswersAreNotWrittenBack) {
    EXPECT_EQ(session("1 10\n\n", false), HEADER + PROMPT + BAND_1_TO_10 + PROMPT);
}

TEST(DialogueTest, AnyOneCharacterSeparatesTheEdges) {
    for (const char* answer : {"1 10", "1,10", "1;10", "1/10", "1-10", "1x10", "1\t10", "1e 10",
                               "1 10 100", "  1   10", "1, 10"}) {
        SCOPED_TRACE(answer);
        EXPECT_EQ(session(std::string(answer) + "\n\n"),
                  HEADER + PROMPT + printableText(answer) + "\n" + BAND_1_TO_10 + END);
    }
}

// A unit word after a number, right after it or after one blank, takes that unit as on the
// command line; a letter that is no such word still parts the edges; a mixed pair is refused.
TEST(DialogueTest, UnitsAtThePrompt) {
    const std::string periods = "NLNM acceleration between 30 and 300 s is 8.51 e -11 m/s^2\n"
                                "NLNM     velocity between 30 and 300 s is 1.31 e -9 m/s\n"
                                "NLNM displacement between 30 and 300 s is 3.71 e -8 m\n\n";
    const std::string centiHertz = results("0.01", "1", "3.41 e -8", "2.17 e -8", "1.84 e -8");
    const std::string milliToHundredHertz =
        ABOVE_10_HZ + results("0.001", "100", "5.25 e -8", "2.20 e -8", "4.06 e -7");
    struct Case {
        const char* answer;
        std::string lines;
    };
    const Case cases[] = {
        {"30s 300s", periods},
        {"300 s, 30 s", periods},
        {"30s;300s", periods},
        {"10mHz 1Hz", centiHertz},
        {"10 mHz 1 Hz", centiHertz},
        {"10mHz 1", centiHertz}, // a number without a unit is in Hz
        {"30s\t300s", periods},  // a tab is a blank
        {"1mHz\t100Hz", milliToHundredHertz},
        {"10\tmHz 1 Hz", centiHertz},
        {"0.001kHz 10", BAND_1_TO_10},
        {"1x10", BAND_1_TO_10},
        {"1s10", BAND_1_TO_10},   // no word of its own: a separator
        {"1 10 m", BAND_1_TO_10}, // the start of a unit at the end is none, nor read past
        {"1 10k", BAND_1_TO_10},
        {"1 10", BAND_1_TO_10},
        {"30s 300", "f1 is a period and f2 a frequency\n"},
        {"5s\t50", "f1 is a period and f2 a frequency\n"},
        {"1 10s", "f1 is a frequency and f2 a period\n"},
        {"30s 30s", "the periods must differ\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(session(std::string(c.answer) + "\n\n"),
                  HEADER + PROMPT + printableText(c.answer) + "\n" + c.lines + END);
    }
    // An edge with its unit alone asks for the upper edge.
    EXPECT_EQ(session("30 s\n300 s\n\n"),
              HEADER + PROMPT + "30 s\n" + UPPER + "300 s\n" + periods + END);
}

TEST(DialogueTest, Sessions) {
    struct Case {
        const char* name;
        std::string answers;
        std::string transcript;
    };
    const Case cases[] = {
        {"a decimal comma separates", "1,5 10\n\n",
         PROMPT + "1,5 10\n" + results("1", "5", "8.87 e -9", "5.95 e -10", "5.91 e -11") + END},
        {"band on two lines", "5\n50\n\n",
         PROMPT + "5\n" + UPPER + "50\n" + ABOVE_10_HZ +
             results("5", "50", "2.70 e -8", "2.86 e -10", "5.79 e -12") + END},
        {"a number and one blank asks for f2", "5 \n50\n\n",
         PROMPT + "5 \n" + UPPER + "50\n" + ABOVE_10_HZ +
             results("5", "50", "2.70 e -8", "2.86 e -10", "5.79 e -12") + END},
        {"1.10 is one number", "1.10\n10\n\n",
         PROMPT + "1.10\n" + UPPER + "10\n" +
             results("1.1", "10", "1.31 e -8", "5.98 e -10", "4.96 e -11") + END},
        {"exponents", "1e-3 1\n\n",
         PROMPT + "1e-3 1\n" + results("0.001", "1", "3.41 e -8", "2.20 e -8", "4.06 e -7") + END},
        {"ending at 10 Hz: no warning", "0.1 10\n\n",
         PROMPT + "0.1 10\n" + results("0.1", "10", "3.65 e -8", "2.15 e -8", "1.57 e -8") + END},
        {"above 10 Hz: warning first", "0.1 10.5\n\n",
         PROMPT + "0.1 10.5\n" + ABOVE_10_HZ +
             results("0.1", "10.5", "3.66 e -8", "2.15 e -8", "1.57 e -8") + END},
        {"both warnings, in order; only the model's part counts", "0 20\n\n",
         PROMPT + "0 20\n" + ABOVE_10_HZ + BELOW_1E_5_HZ +
             results("0", "20", "4.02 e -8", "1.45 e -4", "1.99 e 0") + END},
        {"narrower than one sub-band: one sub-band", "200 201\n\n",
         PROMPT + "200 201\n" + ABOVE_10_HZ +
             results("200", "201", "3.98 e -9", "3.16 e -12", "2.51 e -15") + END},
        {"the mantissa keeps its two decimals", "0.1 1\n1e-5 1e4\n0.01179 0.1561\n\n",
         PROMPT + "0.1 1\n" + results("0.1", "1", "3.40 e -8", "2.15 e -8", "1.57 e -8") + PROMPT +
             "1e-5 1e4\n" + ABOVE_10_HZ +
             results("1e-05", "10000", "4.00 e -7", "1.45 e -4", "1.99 e 0") + PROMPT +
             "0.01179 0.1561\n" +
             results("0.01179", "0.1561", "4.21 e -9", "5.45 e -9", "10.00 e -9") + END},
        {"refused bands, then a good one", "10 1\n10 10\n1 10\n\n",
         PROMPT + "10 1\n" + REFUSED + PROMPT + "10 10\n" + REFUSED + PROMPT + "1 10\n" +
             BAND_1_TO_10 + END},
        {"letters read as 0", "x\n\nabc\n\n",
         PROMPT + "x\n" + UPPER + "\n" + REFUSED + PROMPT + "abc\n" + REFUSED + END},
        {"empty upper frequency is refused", "5\n\n\n",
         PROMPT + "5\n" + UPPER + "\n" + REFUSED + END},
        {"empty first answer ends at once", "\n1 10\n", END},
        {"end of input at the band prompt", "1 10\n", PROMPT + "1 10\n" + BAND_1_TO_10 + END},
        {"end of input at the upper frequency", "5\n", PROMPT + "5\n" + UPPER + "\n"},
        {"no input at all", "", END},
        {"DOS line ends", "1 10\r\n\r\n", PROMPT + "1 10\n" + BAND_1_TO_10 + END},
        {"last line without a line end", "1 10", PROMPT + "1 10\n" + BAND_1_TO_10 + END},
        {"f2 beyond the double range is refused first", "1 1e999\n1 1E999\n1e400 1e401\n\n",
         PROMPT + "1 1e999\n" + TOO_LARGE + PROMPT + "1 1E999\n" + TOO_LARGE + PROMPT +
             "1e400 1e401\n" + TOO_LARGE + END},
        {"f2 too large at the upper frequency", "1\n1e999\n\n",
         PROMPT + "1\n" + UPPER + "1e999\n" + TOO_LARGE + END},
        {"an infinite f1 is refused as above f2", "1e999 1\n-1e999 -1e998\n\n",
         PROMPT + "1e999 1\n" + REFUSED + PROMPT + "-1e999 -1e998\n" + REFUSED + END},
        {"minus infinity as f1 lies below the model", "-1e999 1\n\n",
         PROMPT + "-1e999 1\n" + BELOW_1E_5_HZ +
             results("-inf", "1", "3.59 e -8", "1.45 e -4", "1.99 e 0") + END},
        {"the largest doubles: finite figures", "1e307 1.7976931348623157e308\n\n",
         PROMPT + "1e307 1.7976931348623157e308\n" + ABOVE_10_HZ +
             results("1e+307", "1.7976931348623157e+308", "5.19 e 145", "0", "0") + END},
        {"subnormal edges", "1e-310 1e-300\n\n",
         PROMPT + "1e-310 1e-300\n" + BELOW_1E_5_HZ + results("1e-310", "1e-300", "0", "0", "0") +
             END},
        {"a NUL byte as f1", std::string("\0 10\n\n", 6),
         PROMPT + "\\x00 10\n" + BELOW_1E_5_HZ +
             results("0", "10", "3.82 e -8", "1.45 e -4", "1.99 e 0") + END},
        {"a carriage return before f1 reads as 0", "\r1 10\n\n",
         PROMPT + "\\x0d1 10\n" + BELOW_1E_5_HZ +
             results("0", "1", "3.59 e -8", "1.45 e -4", "1.99 e 0") + END},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(session(c.answers), HEADER + c.transcript);
    }
}

// A pasted megabyte-long answer is read whole, shown whole, and read as the numbers it starts
// with: here 1 followed by five million zeros, beyond any double, against 10.
// An answer of a mebibyte is one answer; a longer one is refused, and the prompt comes again.
TEST(DialogueTest, AnAnswerIsAtMostAMebibyte) {
    const std::string longest = "1" + std::string(MAX_LINE_LENGTH - 4, '0') + " 10";
    EXPECT_TRUE(session(longest + "\n1 10\n\n") == HEADER + PROMPT + longest + "\n" + REFUSED +
                                                       PROMPT + "1 10\n" + BAND_1_TO_10 + END);
    EXPECT_TRUE(session(longest + "0\n1 10\n\n") == HEADER + PROMPT + "\n" +
                                                        std::string(TOO_LONG_ANSWER) + "\n" +
                                                        PROMPT + "1 10\n" + BAND_1_TO_10 + END);
}

// Whether the thread `thread` of this process sleeps, as one blocked in a read does.
bool threadSleeps(long thread) {
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string fields;
    std::getline(stat, fields);
    // The state follows the name in parentheses, which may itself hold blanks.
    const std::size_t nameEnd = fields.rfind(')');
    return nameEnd != std::string::npos && fields.substr(nameEnd + 1, 3) == " S ";
}

// A signal whose handler does not restart reads (no SA_RESTART) breaks the read of the next
// answer from a pipe; the read is taken up again, and the bands sent after it are answered.
TEST(DialogueTest, AnInterruptedReadIsNotTheEndOfTheAnswers) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    struct sigaction noRestart {};
    noRestart.sa_handler = [](int) {};
    sigemptyset(&noRestart.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGALRM, &noRestart, &previous), 0);
    const std::string firstBand = "1 10\n";
    ASSERT_EQ(write(pipeEnds[1], firstBand.data(), firstBand.size()),
              static_cast<ssize_t>(firstBand.size()));

    const pthread_t reader = pthread_self();
    const long readerId = syscall(SYS_gettid);
    int signalsSent = 0;
    std::thread sender([&] {
        // Each signal once the reader waits for the next answer, so that it lands in the read.
        for (; signalsSent < 3; ++signalsSent) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!threadSleeps(readerId) && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            pthread_kill(reader, SIGALRM);
        }
        const std::string laterBands = "2 20\n1 10\n\n";
        const ssize_t written = write(pipeEnds[1], laterBands.data(), laterBands.size());
        (void)written;
        close(pipeEnds[1]);
    });
    std::ostringstream output;
    LineInput input = descriptorInput(pipeEnds[0], &output, false);
    TextConsole console{input, output, true};
    runDialogue(console, *modelsNamed("nlnm"));
    sender.join();
    close(pipeEnds[0]);
    sigaction(SIGALRM, &previous, nullptr);

    EXPECT_EQ(signalsSent, 3);
    EXPECT_EQ(input.error, 0) << std::strerror(input.error);
    EXPECT_EQ(heldFiguresOnly(output.str()),
              HEADER + PROMPT + "1 10\n" + BAND_1_TO_10 + PROMPT + "2 20\n" + ABOVE_10_HZ +
                  results("2", "20", "1.78 e -8", "4.77 e -10", "2.33 e -11") + PROMPT + "1 10\n" +
                  BAND_1_TO_10 + END);
}

} // namespace
