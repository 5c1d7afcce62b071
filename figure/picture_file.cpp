#include "figure/picture_file.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace nlnm {

namespace {

constexpr std::string_view NAME_LETTERS =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int TEMPORARY_NAME_TRIES = 100;

std::uint64_t randomBits() {
    std::uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits)) {
        return bits;
    }
    // No entropy yet, early at boot: the time and the process still make names that rarely
    // clash, and a clash only costs another try.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15u ^
           static_cast<std::uint64_t>(now.tv_sec) ^ static_cast<std::uint64_t>(getpid()) << 32;
}

// Creates "PATH.XXXXXX" with a fresh suffix, as mkstemp does, but with mode 0666 so that the
// umask applies as it does to any new file (mkstemp gives 0600). Returns the descriptor, or -1
// with errno set.
int createTemporaryBeside(const std::string& path, std::string& temporaryPath) {
    for (int attempt = 0; attempt < TEMPORARY_NAME_TRIES; ++attempt) {
        std::uint64_t bits = randomBits();
        temporaryPath = path + '.';
        for (int k = 0; k < 6; ++k) {
            temporaryPath += NAME_LETTERS[bits % NAME_LETTERS.size()];
            bits /= NAME_LETTERS.size();
        }
        const int descriptor =
            open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0 || errno != EEXIST) {
            return descriptor;
        }
    }
    return -1; // errno is still EEXIST
}

bool writeAll(int descriptor, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(descriptor, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

std::string writeFileWhole(const std::string& path, std::string_view text) {
    std::string temporaryPath;
    const int descriptor = createTemporaryBeside(path, temporaryPath);
    if (descriptor < 0) {
        return std::strerror(errno);
    }
    bool written = writeAll(descriptor, text) && fsync(descriptor) == 0;
    int failure = written ? 0 : errno;
    // A failed close may be the first news of a failed write (NFS, quotas): it counts too.
    if (close(descriptor) != 0 && written) {
        written = false;
        failure = errno;
    }
    if (written && std::rename(temporaryPath.c_str(), path.c_str()) != 0) {
        written = false;
        failure = errno;
    }
    if (!written) {
        unlink(temporaryPath.c_str());
        return std::strerror(failure);
    }
    return "";
}

} // namespace nlnm
