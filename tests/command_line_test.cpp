#include "dialogue/command_line.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Answer {
    std::optional<int> status;
    std::string output;
    std::string errors;
};

Answer answerFor(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "nlnm-rms");
    std::ostringstream output;
    std::ostringstream errors;
    const std::optional<int> status =
        answerCommandLine(static_cast<int>(arguments.size()), arguments.data(), output, errors);
    return {status, output.str(), errors.str()};
}

TEST(CommandLineTest, NoArgumentsRunTheDialogue) {
    const Answer answer = answerFor({});
    EXPECT_FALSE(answer.status);
    EXPECT_EQ(answer.output + answer.errors, "");
}

TEST(CommandLineTest, HelpAndVersionGoToStandardOutput) {
    const Answer help = answerFor({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output.rfind("Usage: nlnm-rms", 0), 0u) << help.output;
    EXPECT_NE(help.output.find("nlnm-rms < bands.txt"), std::string::npos);
    EXPECT_EQ(help.errors, "");

    const Answer version = answerFor({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, "nlnm-rms " NLNM_RMS_VERSION "\n");
    EXPECT_EQ(version.errors, "");

    EXPECT_EQ(answerFor({"--version", "--help"}).output, version.output); // the first one wins
}

// Anything else, even beside --help, is refused with one line that points to --help, and
// nothing goes to standard output.
TEST(CommandLineTest, AnyOtherArgumentIsRefused) {
    const std::vector<std::vector<const char*>> refused = {
        {"-h"}, {"1"}, {"1", "10"}, {""}, {"--help", "--frequency"}, {"--HELP"}, {"two\nlines"}};
    // Control characters are shown as '?', so that the message stays one line and sends nothing
    // to the terminal.
    for (const char* shown : {"a\rb",
                              "a\x1b"
                              "b",
                              "a\nb",
                              "a\x7f"
                              "b"}) {
        SCOPED_TRACE(shown);
        EXPECT_NE(answerFor({shown}).errors.find("\"a?b\""), std::string::npos);
    }
    for (const auto& arguments : refused) {
        SCOPED_TRACE(arguments.back());
        const Answer answer = answerFor(arguments);
        EXPECT_EQ(answer.status, 2);
        EXPECT_EQ(answer.output, "");
        EXPECT_NE(answer.errors.find("see nlnm-rms --help"), std::string::npos) << answer.errors;
        EXPECT_EQ(answer.errors.find('\n'), answer.errors.size() - 1) << answer.errors;
    }
}

} // namespace
