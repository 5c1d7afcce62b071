#include "console/line_editor.hpp"

#if NLNM_LINE_EDITING
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <histedit.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace nlnm {

#if NLNM_LINE_EDITING

namespace {

// The editor itself, not its readline emulation: el_gets tells a read fault (count -1, errno
// set) from the end of the input (count 0), which readline's NULL does not, and errno after a
// NULL may be left over from a read that the editor already took up again.
EditLine* editor = nullptr;
History* answers = nullptr;
std::string lastRecalled; // the newest answer in the history
std::string promptShown;

char* currentPrompt(EditLine*) {
    return promptShown.data();
}

// Ctrl-Z where the terminal hands it over as a key: the process group is stopped as by the
// terminal's own suspend character.
unsigned char suspend(EditLine*, int) {
    kill(0, SIGTSTP);
    return CC_NORM;
}

void prepareEditor() {
    // A terminal that does not echo (stty -echo) gets no editing, and its answers stay unseen.
    termios modes{};
    const bool echoes = tcgetattr(STDIN_FILENO, &modes) != 0 || (modes.c_lflag & ECHO) != 0;
    // ~/.editrc may hold settings for this program under its name.
    editor = el_init("nlnm-rms", stdin, stdout, stderr);
    answers = history_init();
    HistEvent event;
    history(answers, &event, H_SETSIZE, INT_MAX);
    el_set(editor, EL_HIST, history, answers);
    el_set(editor, EL_EDITMODE, echoes ? 1 : 0);
    el_set(editor, EL_PROMPT, currentPrompt);
    // The terminal is put back as a shell needs it before Ctrl-C or a hangup ends the program.
    el_set(editor, EL_SIGNAL, 1);
    el_set(editor, EL_EDITOR, "emacs");
    // A tab is a blank between f1 and f2, as at a plain terminal; there are no file names to
    // complete in a frequency band.
    el_set(editor, EL_BIND, "^I", "ed-insert", nullptr);
    el_set(editor, EL_ADDFN, "nlnm-suspend", "Stop the program as Ctrl-Z does", suspend);
    el_set(editor, EL_BIND, "^Z", "nlnm-suspend", nullptr);
    el_set(editor, EL_BIND, "^R", "em-inc-search-prev", nullptr);
    // Home, End, Delete and Insert, and Ctrl with Left and Right by words, as xterm and the
    // Linux console send them.
    for (const char* home : {"\\e[1~", "\\e[7~", "\\e[H"}) {
        el_set(editor, EL_BIND, home, "ed-move-to-beg", nullptr);
    }
    for (const char* end : {"\\e[4~", "\\e[8~", "\\e[F"}) {
        el_set(editor, EL_BIND, end, "ed-move-to-end", nullptr);
    }
    el_set(editor, EL_BIND, "\\e[3~", "ed-delete-next-char", nullptr);
    el_set(editor, EL_BIND, "\\e[2~", "ed-quoted-insert", nullptr);
    for (const char* right : {"\\e[1;5C", "\\e[5C", "\\e\\e[C"}) {
        el_set(editor, EL_BIND, right, "em-next-word", nullptr);
    }
    for (const char* left : {"\\e[1;5D", "\\e[5D", "\\e\\e[D"}) {
        el_set(editor, EL_BIND, left, "ed-prev-word", nullptr);
    }
    el_source(editor, nullptr);
}

} // namespace

bool lineEditingBuilt() {
    return true;
}

std::string_view lineEditorName() {
    return "libedit";
}

std::optional<std::string> readEditedLine(std::string_view prompt, int& error) {
    error = 0;
    if (editor == nullptr) {
        prepareEditor();
    }
    promptShown = prompt;
    for (;;) {
        int count = 0;
        const char* typed = el_gets(editor, &count);
        if (count > 0 && typed != nullptr) {
            std::string answer(typed, static_cast<std::size_t>(count));
            if (answer.back() == '\n') {
                answer.pop_back();
            }
            if (!answer.empty() && answer != lastRecalled) {
                HistEvent event;
                history(answers, &event, H_ENTER, answer.c_str());
                lastRecalled = answer;
            }
            return answer;
        }
        if (count == 0) {
            return std::nullopt; // Ctrl-D on an empty line, or the terminal hung up
        }
        if (errno != EINTR) {
            error = errno;
            return std::nullopt;
        }
        // A signal broke the read: Ctrl-Z where nothing stops the program (no shell with job
        // control, as under ssh -t or in a container), or one whose handler does not restart
        // reads. The answer is asked for again on a line of its own, with what was typed of it.
        const LineInfo* line = el_line(editor);
        const std::string typedSoFar(line->buffer, line->lastchar);
        std::fputc('\n', stdout);
        // Typed again as keys; a control character typed literally (Ctrl-V) would be taken
        // for its command, and is left out with all of that answer.
        const bool plain = std::none_of(typedSoFar.begin(), typedSoFar.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
        });
        if (plain && !typedSoFar.empty()) {
            el_push(editor, typedSoFar.c_str());
        }
    }
}

#else

bool lineEditingBuilt() {
    return false;
}

std::string_view lineEditorName() {
    return "none";
}

std::optional<std::string> readEditedLine(std::string_view prompt, int& error) {
    (void)prompt;
    error = 0;
    return std::nullopt;
}

#endif

} // namespace nlnm
