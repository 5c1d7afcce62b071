#include "figure/picture_file.hpp"

#include "console/descriptor_output.hpp"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nlnm {

namespace {

// Links followed before the path is taken for a loop, as the kernel counts them.
constexpr int MOST_LINKS = 40;

// The signals that end a program while it writes, whose handler removes the temporary file.
constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr int ENDING_SIGNAL_COUNT = sizeof ENDING_SIGNALS / sizeof ENDING_SIGNALS[0];

// The temporary file's name, where a signal handler can reach it, and whether it exists.
char temporaryName[PATH_MAX + 1];
volatile std::sig_atomic_t temporaryExists = 0;

extern "C" void removeTemporaryAndEnd(int signal) {
    if (temporaryExists != 0) {
        unlink(temporaryName);
    }
    // The handler was reset on entry (SA_RESETHAND) and does not block its signal, so that this
    // ends the process as the signal would have.
    raise(signal);
}

struct SignalGuard {
    struct sigaction previous[ENDING_SIGNAL_COUNT];
    sigset_t blocked;
};

void installGuard(SignalGuard& guard) {
    sigemptyset(&guard.blocked);
    struct sigaction action {};
    action.sa_handler = removeTemporaryAndEnd;
    action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
    sigemptyset(&action.sa_mask);
    for (int k = 0; k < ENDING_SIGNAL_COUNT; ++k) {
        sigaddset(&guard.blocked, ENDING_SIGNALS[k]);
        sigaction(ENDING_SIGNALS[k], &action, &guard.previous[k]);
    }
}

void removeGuard(SignalGuard& guard) {
    for (int k = 0; k < ENDING_SIGNAL_COUNT; ++k) {
        sigaction(ENDING_SIGNALS[k], &guard.previous[k], nullptr);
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

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether the link `linkStatus` in the folder of `linkPath` is one that a protected system
// refuses to follow: in a sticky, world-writable folder, owned by neither this user nor the
// folder's owner, so that another user may have planted it there.
bool isPlantedLink(const std::string& linkPath, const struct stat& linkStatus) {
    struct stat folder {};
    if (stat(folderOf(linkPath).c_str(), &folder) != 0) {
        return false;
    }
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return shared && linkStatus.st_uid != geteuid() && linkStatus.st_uid != folder.st_uid;
}

// Where the picture goes: `path` with its links followed.
struct Target {
    std::string path;
    bool exists = false;
    struct stat status {};
    std::string refusal; // why nothing may be written there; empty when it may
};

Target resolveTarget(const std::string& path) {
    Target target;
    target.path = path;
    for (int hop = 0; hop <= MOST_LINKS; ++hop) {
        struct stat status {};
        if (lstat(target.path.c_str(), &status) != 0) {
            if (errno != ENOENT) {
                target.refusal = std::strerror(errno);
            }
            return target; // a new file
        }
        if (!S_ISLNK(status.st_mode)) {
            target.exists = true;
            target.status = status;
            if (!S_ISREG(status.st_mode)) {
                target.refusal = NOT_A_REGULAR_FILE;
            }
            return target;
        }
        if (isPlantedLink(target.path, status)) {
            target.refusal = PLANTED_LINK;
            return target;
        }
        char linked[PATH_MAX];
        const ssize_t length = readlink(target.path.c_str(), linked, sizeof linked);
        if (length <= 0 || static_cast<std::size_t>(length) == sizeof linked) {
            target.refusal = std::strerror(length < 0 ? errno : ENAMETOOLONG);
            return target;
        }
        const std::string next(linked, static_cast<std::size_t>(length));
        target.path = next.front() == '/' ? next : folderOf(target.path) + "/" + next;
    }
    target.refusal = std::strerror(ELOOP);
    return target;
}

// "FOLDER/NAME.XXXXXX" for mkstemp, NAME shortened where the folder's names cannot be as long.
bool temporaryTemplate(const std::string& targetPath, std::string& pattern) {
    const std::string folder = folderOf(targetPath);
    std::string base = baseOf(targetPath);
    const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
    const std::size_t limit = longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX;
    const std::string suffix = ".XXXXXX";
    if (base.size() + suffix.size() > limit) {
        base.resize(limit > suffix.size() ? limit - suffix.size() : 0);
    }
    pattern = (targetPath.find('/') == std::string::npos ? "" : folder + "/") + base + suffix;
    if (pattern.size() > PATH_MAX) {
        errno = ENAMETOOLONG;
        return false;
    }
    return true;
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

// Writes the text into the target itself, for a target that rename cannot replace.
bool writeInPlace(const std::string& targetPath, std::string_view text) {
    const int descriptor = open(targetPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0) {
        return false;
    }
    const bool written = writeWhole(descriptor, text) && fsync(descriptor) == 0;
    const int error = errno;
    if (close(descriptor) != 0 && written) {
        return false;
    }
    errno = error;
    return written;
}

} // namespace

std::string writeFileWhole(const std::string& path, std::string_view text) {
    const Target target = resolveTarget(path);
    if (!target.refusal.empty()) {
        return target.refusal;
    }
    std::string pattern;
    if (!temporaryTemplate(target.path, pattern)) {
        return std::strerror(errno);
    }
    SignalGuard guard;
    installGuard(guard);
    std::strcpy(temporaryName, pattern.c_str());
    const int descriptor = withSignalsHeld(guard, [] {
        const int created = mkostemp(temporaryName, O_CLOEXEC);
        temporaryExists = created >= 0 ? 1 : 0;
        return created;
    });
    if (descriptor < 0) {
        const int error = errno;
        removeGuard(guard);
        return std::strerror(error);
    }
    takePermissions(descriptor, target);
    bool written = writeWhole(descriptor, text) && fsync(descriptor) == 0;
    int failure = written ? 0 : errno;
    // A failed close may be the first news of a failed write (NFS, quotas): it counts too.
    if (close(descriptor) != 0 && written) {
        written = false;
        failure = errno;
    }
    if (written) {
        // The flag falls with the rename, so that the handler never removes the new picture.
        const bool renamed = withSignalsHeld(guard, [&target] {
            if (std::rename(temporaryName, target.path.c_str()) != 0) {
                return false;
            }
            temporaryExists = 0;
            return true;
        });
        if (!renamed && (errno == EBUSY || errno == EXDEV) && target.exists) {
            // A file mounted over cannot be renamed onto: the finished picture goes into it.
            written = writeInPlace(target.path, text);
            failure = written ? 0 : errno;
        } else if (!renamed) {
            written = false;
            failure = errno;
        }
    }
    withSignalsHeld(guard, [] {
        if (temporaryExists != 0) {
            unlink(temporaryName);
            temporaryExists = 0;
        }
        return 0;
    });
    removeGuard(guard);
    return written ? "" : std::strerror(failure);
}

} // namespace nlnm
