#include "console/line_editor.hpp"

namespace nlnm {

#if NLNM_LINE_EDITING

#include <cstdio>
#include <cstdlib>
#include <editline/readline.h>

namespace {

bool editorReady = false;
std::string lastRecalled; // the newest answer in the history

void prepareEditor() {
    // ~/.editrc may hold settings for this program under its name.
    rl_readline_name = "nlnm-rms";
    rl_initialize();
    // A tab is a blank between f1 and f2, as at a plain terminal; there are no file names to
    // complete in a frequency band.
    rl_bind_key('\t', rl_insert);
    editorReady = true;
}

} // namespace

bool lineEditingBuilt() {
    return true;
}

std::string_view lineEditorName() {
    return "libedit";
}

std::optional<std::string> readEditedLine(std::string_view prompt) {
    if (!editorReady) {
        prepareEditor();
    }
    const std::string promptText(prompt);
    char* typed = readline(promptText.c_str());
    if (typed == nullptr) {
        return std::nullopt;
    }
    std::string answer(typed);
    std::free(typed);
    if (!answer.empty() && answer != lastRecalled) {
        add_history(answer.c_str());
        lastRecalled = answer;
    }
    return answer;
}

#else

bool lineEditingBuilt() {
    return false;
}

std::string_view lineEditorName() {
    return "none";
}

std::optional<std::string> readEditedLine(std::string_view prompt) {
    (void)prompt;
    return std::nullopt;
}

#endif

} // namespace nlnm
