#include "figure/picture_file.hpp"

#include "console/descriptor_output.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nlnm {

namespace {

// Creates "PATH.XXXXXX" with mkstemp, then gives it mode 0666 less the umask, as any new file
// gets (mkstemp gives 0600). Returns the descriptor, or -1 with errno set.
int createTemporaryBeside(const std::string& path, std::string& temporaryPath) {
    temporaryPath = path + ".XXXXXX";
    const int descriptor = mkostemp(temporaryPath.data(), O_CLOEXEC);
    if (descriptor < 0) {
        return -1;
    }
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(descriptor, 0666 & ~mask) != 0) {
        const int error = errno;
        close(descriptor);
        unlink(temporaryPath.c_str());
        errno = error;
        return -1;
    }
    return descriptor;
}

} // namespace

std::string writeFileWhole(const std::string& path, std::string_view text) {
    std::string temporaryPath;
    const int descriptor = createTemporaryBeside(path, temporaryPath);
    if (descriptor < 0) {
        return std::strerror(errno);
    }
    bool written = writeWhole(descriptor, text) && fsync(descriptor) == 0;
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
