#include "figure/picture_file.hpp"

#include "console/descriptor_output.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace nlnm {

namespace {

// Links followed before the path is taken for a loop, as the kernel counts them.
constexpr int MOST_LINKS = 40;

// How a folder or a name on the way is held: by its place alone, so that a folder that may be
// searched but not read can be passed, and a link is held as itself, never followed.
constexpr int HOLD_PLACE = O_PATH | O_NOFOLLOW | O_CLOEXEC;

// The signals that end a program while it writes, whose handler removes the temporary file.
constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr int ENDING_SIGNAL_COUNT = sizeof ENDING_SIGNALS / sizeof ENDING_SIGNALS[0];

// The temporary file, where a signal handler can reach it: its folder, its name in that folder,
// and whether it exists.
int temporaryFolder = -1;
char temporaryName[NAME_MAX + 1];
volatile std::sig_atomic_t temporaryExists = 0;

extern "C" void removeTemporaryAndEnd(int signal) {
    if (temporaryExists != 0) {
        unlinkat(temporaryFolder, temporaryName, 0);
        temporaryExists = 0;
    }
    // The ending signals are held back while the handler runs, so that a second one cannot end
    // the process before the file is gone. The handler stays in place until now: reset on entry
    // (SA_RESETHAND), a second signal arriving as the first is taken would find the default
    // action before the mask holds it back, and end the process with the file still there. The
    // signal raised again waits until the handler returns, then ends the process as it would
    // have.
    struct sigaction ending {};
    ending.sa_handler = SIG_DFL;
    sigemptyset(&ending.sa_mask);
    sigaction(signal, &ending, nullptr);
    raise(signal);
}

struct SignalGuard {
    struct sigaction previous[ENDING_SIGNAL_COUNT];
    bool installed[ENDING_SIGNAL_COUNT];
    sigset_t blocked;
};

bool isIgnored(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

// A signal that the caller ignored (nohup, trap '' HUP) stays ignored: it never ended the
// program, so the picture is finished. The others get the handler that removes the temporary
// file.
void installGuard(SignalGuard& guard) {
    sigemptyset(&guard.blocked);
    for (int k = 0; k < ENDING_SIGNAL_COUNT; ++k) {
        guard.installed[k] = sigaction(ENDING_SIGNALS[k], nullptr, &guard.previous[k]) == 0 &&
                             !isIgnored(guard.previous[k]);
        if (guard.installed[k]) {
            sigaddset(&guard.blocked, ENDING_SIGNALS[k]);
        }
    }
    struct sigaction action {};
    action.sa_handler = removeTemporaryAndEnd;
    action.sa_flags = 0;
    action.sa_mask = guard.blocked;
    for (int k = 0; k < ENDING_SIGNAL_COUNT; ++k) {
        if (guard.installed[k]) {
            sigaction(ENDING_SIGNALS[k], &action, nullptr);
        }
    }
}

void removeGuard(SignalGuard& guard) {
    for (int k = 0; k < ENDING_SIGNAL_COUNT; ++k) {
        if (guard.installed[k]) {
            sigaction(ENDING_SIGNALS[k], &guard.previous[k], nullptr);
        }
    }
}

// Runs `step` with the ending signals held back, so that the temporary file's existence and
// the flag that says so change together.
template <typename Step>
auto withSignalsHeld(const SignalGuard& guard, Step step) {
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &guard.blocked, &previous);
    const auto result = step();
    const int error = errno;
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return result;
}

// Puts the names of `path`, between its slashes, before `names`, and a final "." where the path
// ends with a slash (it names a folder); true where the path starts at the root.
bool putNamesFirst(std::string_view path, std::deque<std::string>& names) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) {
            slash = path.size();
        }
        if (slash > start) {
            parts.emplace_back(path.substr(start, slash - start));
        }
        start = slash + 1;
    }
    if (!path.empty() && path.back() == '/') {
        parts.emplace_back(".");
    }
    names.insert(names.begin(), parts.begin(), parts.end());
    return !path.empty() && path.front() == '/';
}

// Whether the link `linkStatus` in `folder` is one that a protected system refuses to follow:
// in a sticky, world-writable folder, owned by neither this user nor the folder's owner, so
// that another user may have planted it there.
bool isPlantedLink(int folder, const struct stat& linkStatus) {
    struct stat status {};
    if (fstat(folder, &status) != 0) {
        return false;
    }
    const bool shared = (status.st_mode & S_ISVTX) != 0 && (status.st_mode & S_IWOTH) != 0;
    return shared && linkStatus.st_uid != geteuid() && linkStatus.st_uid != status.st_uid;
}

// The text of the link held by `link` into `linked`; "" or why it cannot be read.
std::string readLink(int link, std::string& linked) {
    char text[PATH_MAX];
    const ssize_t length = readlinkat(link, "", text, sizeof text);
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof text) {
        return std::strerror(length < 0 ? errno : ENAMETOOLONG);
    }
    linked.assign(text, static_cast<std::size_t>(length));
    return "";
}

// Where the picture goes: a name in a folder held open, reached from the path with every link
// on the way followed.
struct Target {
    int folder = -1; // closed by the caller
    std::string name;
    bool exists = false;
    struct stat status {};
    std::string refusal; // why nothing may be written there; empty when it may
};

Target refusedTarget(int folder, std::string_view why) {
    if (folder >= 0) {
        close(folder);
    }
    Target target;
    target.refusal = why;
    return target;
}

// Follows `path` one name at a time from the folder it starts in, each name taken from the
// folder held before it, so that no name on the way can be swapped for a link once it has
// been looked at. A link anywhere on the way, in the middle as at the end, is looked at as
// the kernel's protection would: a planted one is refused. The last name need not exist.
Target resolveTarget(const std::string& path) {
    std::deque<std::string> names;
    const bool fromRoot = putNamesFirst(path, names);
    if (names.empty()) {
        return refusedTarget(-1, std::strerror(ENOENT));
    }
    int folder = open(fromRoot ? "/" : ".", HOLD_PLACE | O_DIRECTORY);
    int links = 0;
    while (folder >= 0) {
        const std::string name = std::move(names.front());
        names.pop_front();
        const int entry = openat(folder, name.c_str(), HOLD_PLACE);
        struct stat status {};
        if (entry < 0 || fstat(entry, &status) != 0) {
            const int error = errno;
            if (entry >= 0) {
                close(entry);
            }
            if (error == ENOENT && names.empty()) {
                Target target; // a new file
                target.folder = folder;
                target.name = name;
                return target;
            }
            return refusedTarget(folder, std::strerror(error));
        }
        if (S_ISLNK(status.st_mode)) {
            std::string linked;
            const std::string why = isPlantedLink(folder, status) ? std::string(PLANTED_LINK)
                                    : ++links > MOST_LINKS        ? std::strerror(ELOOP)
                                                                  : readLink(entry, linked);
            close(entry);
            if (!why.empty()) {
                return refusedTarget(folder, why);
            }
            if (putNamesFirst(linked, names)) {
                close(folder);
                folder = open("/", HOLD_PLACE | O_DIRECTORY);
            }
            continue;
        }
        if (names.empty()) {
            close(entry);
            Target target;
            target.folder = folder;
            target.name = name;
            target.exists = true;
            target.status = status;
            if (!S_ISREG(status.st_mode)) {
                target.refusal = NOT_A_REGULAR_FILE;
            }
            return target;
        }
        close(folder);
        folder = entry;
        if (!S_ISDIR(status.st_mode)) {
            return refusedTarget(folder, std::strerror(ENOTDIR));
        }
    }
    return refusedTarget(-1, std::strerror(errno));
}

// Six letters or digits for a temporary name, drawn at random, as mkstemp draws them.
void drawLetters(char* letters, unsigned attempt) {
    constexpr std::string_view ALPHABET =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr std::size_t COUNT = 6;
    unsigned char bytes[COUNT];
    if (getrandom(bytes, COUNT, GRND_NONBLOCK) != static_cast<ssize_t>(COUNT)) {
        // No random bytes yet (early at boot): the clock, the process and the attempt.
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        unsigned long long mixed = static_cast<unsigned long long>(now.tv_nsec) ^
                                   (static_cast<unsigned long long>(now.tv_sec) << 30) ^
                                   (static_cast<unsigned long long>(getpid()) << 12) ^
                                   (attempt * 0x9E3779B97F4A7C15ULL);
        for (unsigned char& byte : bytes) {
            byte = static_cast<unsigned char>(mixed);
            mixed = (mixed >> 8) | (mixed << 56);
        }
    }
    for (std::size_t k = 0; k < COUNT; ++k) {
        letters[k] = ALPHABET[bytes[k] % ALPHABET.size()];
    }
}

// Creates the temporary file NAME.XXXXXX beside the target, in its folder, NAME shortened
// where the folder's names cannot be so long, with temporaryName and temporaryExists set; the
// descriptor, or -1 with errno set.
int createTemporary(const Target& target) {
    const long longest = fpathconf(target.folder, _PC_NAME_MAX);
    const std::size_t limit =
        std::min<std::size_t>(longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX, NAME_MAX);
    const std::string_view suffix = ".XXXXXX";
    std::string pattern = target.name;
    if (pattern.size() + suffix.size() > limit) {
        pattern.resize(limit > suffix.size() ? limit - suffix.size() : 0);
    }
    pattern += suffix;
    std::strcpy(temporaryName, pattern.c_str());
    temporaryFolder = target.folder;
    char* letters = temporaryName + pattern.size() - (suffix.size() - 1);
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        drawLetters(letters, attempt);
        const int created = openat(target.folder, temporaryName,
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (created >= 0) {
            temporaryExists = 1;
            return created;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

// The old picture's mode, and its owner and group where this process may set them; a new
// picture's 0666 less the umask. The owner first, since changing it may clear mode bits.
void takePermissions(int descriptor, const Target& target) {
    if (!target.exists) {
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(descriptor, 0666 & ~mask);
        return;
    }
    if (fchown(descriptor, target.status.st_uid, target.status.st_gid) != 0) {
        [[maybe_unused]] const int groupOnly =
            fchown(descriptor, static_cast<uid_t>(-1), target.status.st_gid);
    }
    fchmod(descriptor, target.status.st_mode & 07777);
}

// The whole text that `produce` gives, written to `descriptor` and flushed to the disk.
bool writeProduced(int descriptor, const FileText& produce) {
    return produce(
               [descriptor](std::string_view chunk) { return writeWhole(descriptor, chunk); }) &&
           fsync(descriptor) == 0;
}

// Writes the text into the target itself, for a target that rename cannot replace.
bool writeInPlace(const Target& target, const FileText& produce) {
    const int descriptor =
        openat(target.folder, target.name.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0) {
        return false;
    }
    const bool written = writeProduced(descriptor, produce);
    const int error = errno;
    if (close(descriptor) != 0 && written) {
        return false;
    }
    errno = error;
    return written;
}

// The temporary file written, flushed and renamed over the target; "" or the reason.
std::string writeThroughTemporary(const Target& target, const FileText& produce) {
    SignalGuard guard;
    installGuard(guard);
    const int descriptor = withSignalsHeld(guard, [&target] { return createTemporary(target); });
    if (descriptor < 0) {
        const int error = errno;
        removeGuard(guard);
        return std::strerror(error);
    }
    takePermissions(descriptor, target);
    bool written = writeProduced(descriptor, produce);
    int failure = written ? 0 : errno;
    // A failed close may be the first news of a failed write (NFS, quotas): it counts too.
    if (close(descriptor) != 0 && written) {
        written = false;
        failure = errno;
    }
    if (written) {
        // The flag falls with the rename, so that the handler never removes the new picture.
        const bool renamed = withSignalsHeld(guard, [&target] {
            if (renameat(target.folder, temporaryName, target.folder, target.name.c_str()) != 0) {
                return false;
            }
            temporaryExists = 0;
            return true;
        });
        if (!renamed && (errno == EBUSY || errno == EXDEV) && target.exists) {
            // A file mounted over cannot be renamed onto: the finished picture goes into it.
            written = writeInPlace(target, produce);
            failure = written ? 0 : errno;
        } else if (!renamed) {
            written = false;
            failure = errno;
        }
    }
    withSignalsHeld(guard, [] {
        if (temporaryExists != 0) {
            unlinkat(temporaryFolder, temporaryName, 0);
            temporaryExists = 0;
        }
        return 0;
    });
    removeGuard(guard);
    return written ? "" : std::strerror(failure);
}

} // namespace

std::string writeFileWhole(const std::string& path, std::string_view text) {
    return writeFileWhole(
        path, [text](const std::function<bool(std::string_view)>& write) { return write(text); });
}

std::string writeFileWhole(const std::string& path, const FileText& produce) {
    const Target target = resolveTarget(path);
    if (!target.refusal.empty()) {
        if (target.folder >= 0) {
            close(target.folder);
        }
        return target.refusal;
    }
    const std::string why = writeThroughTemporary(target, produce);
    close(target.folder);
    return why;
}

} // namespace nlnm
