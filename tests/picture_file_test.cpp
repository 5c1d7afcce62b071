#include "figure/picture_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace nlnm;

namespace {

// A fresh folder of its own for each test, removed with whatever is left in it.
class PictureFileTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "picture-file-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
        folder = pattern;
    }
    void TearDown() override {
        for (const std::string& name : folderNames()) {
            const std::string path = folder + "/" + name;
            if (rmdir(path.c_str()) != 0) {
                unlink(path.c_str());
            }
        }
        rmdir(folder.c_str());
    }
    std::vector<std::string> folderNames() const {
        std::vector<std::string> names;
        DIR* listing = opendir(folder.c_str());
        if (listing == nullptr) {
            return names;
        }
        while (const dirent* entry = readdir(listing)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        closedir(listing);
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string folder;
};

std::string contentOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

mode_t permissionsOf(const std::string& path) {
    struct stat status {};
    stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

TEST_F(PictureFileTest, WritesTheWholeTextWithTheUsualPermissionsAndReplacesAnOldFile) {
    const std::string path = folder + "/noise.svg";
    const std::string first(100000, 'a');
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
        SCOPED_TRACE(mask);
        unlink(path.c_str());
        const mode_t previousMask = umask(mask);
        const std::string text = first + std::to_string(mask);
        const std::string why = writeFileWhole(path, text);
        umask(previousMask);
        ASSERT_EQ(why, "");
        EXPECT_EQ(contentOf(path), text);
        EXPECT_EQ(permissionsOf(path), 0666 & ~mask);
        EXPECT_EQ(folderNames(), std::vector<std::string>{"noise.svg"});
    }
    ASSERT_EQ(writeFileWhole(path, ""), "");
    EXPECT_EQ(contentOf(path), "");
}

// A picture written again keeps the mode and, where the process may keep them, the owner and
// group it had; only root can give a file to another user, so only root sees the owner kept.
TEST_F(PictureFileTest, AnOldPictureKeepsItsModeAndOwner) {
    const std::string path = folder + "/private.svg";
    ASSERT_EQ(writeFileWhole(path, "old"), "");
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(path.c_str(), 12345, 23456), 0);
    }
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    ASSERT_EQ(writeFileWhole(path, "new"), "");
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(contentOf(path), "new");
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
}

// A folder, a pipe or a socket where the picture should go is left as it is, never replaced.
TEST_F(PictureFileTest, WhatIsNotARegularFileIsLeftAsItIs) {
    const std::string taken = folder + "/taken";
    ASSERT_EQ(mkdir(taken.c_str(), 0755), 0);
    ASSERT_EQ(writeFileWhole(taken + "/inside", "keep"), "");
    const std::string fifo = folder + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string socketPath = folder + "/socket";
    const int socketDescriptor = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(socketDescriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address),
              0);
    for (const std::string& path : {taken, taken + "/", taken + "/.", fifo, socketPath}) {
        SCOPED_TRACE(path);
        struct stat before {};
        ASSERT_EQ(lstat(path.c_str(), &before), 0);
        EXPECT_EQ(writeFileWhole(path, "picture"), NOT_A_REGULAR_FILE);
        struct stat after {};
        ASSERT_EQ(lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
    }
    close(socketDescriptor);
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"fifo", "socket", "taken"}));
    EXPECT_EQ(contentOf(taken + "/inside"), "keep");
}

// A link is followed, as cp follows it: its target is written, or made, and the link stays.
TEST_F(PictureFileTest, LinksAreFollowedToTheirTarget) {
    const std::string target = folder + "/target.svg";
    ASSERT_EQ(writeFileWhole(target, "old"), "");
    ASSERT_EQ(symlink("target.svg", (folder + "/link.svg").c_str()), 0);
    ASSERT_EQ(symlink((folder + "/link.svg").c_str(), (folder + "/chain.svg").c_str()), 0);
    ASSERT_EQ(symlink("made.svg", (folder + "/dangling.svg").c_str()), 0);
    ASSERT_EQ(symlink("loop.svg", (folder + "/loop.svg").c_str()), 0);
    ASSERT_EQ(mkdir((folder + "/sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("sub", (folder + "/sublink").c_str()), 0);
    EXPECT_EQ(writeFileWhole(folder + "/chain.svg", "through two links"), "");
    EXPECT_EQ(contentOf(target), "through two links");
    EXPECT_EQ(writeFileWhole(folder + "/sublink/inside.svg", "through a folder's link"), "");
    EXPECT_EQ(contentOf(folder + "/sub/inside.svg"), "through a folder's link");
    EXPECT_EQ(writeFileWhole(folder + "/sublink/../made.svg", "made"), "");
    EXPECT_EQ(writeFileWhole(folder + "/dangling.svg", "made"), "");
    EXPECT_EQ(contentOf(folder + "/made.svg"), "made");
    EXPECT_EQ(writeFileWhole(folder + "/loop.svg", "never"), std::strerror(ELOOP));
    for (const char* link : {"/link.svg", "/chain.svg", "/dangling.svg", "/loop.svg", "/sublink"}) {
        struct stat status {};
        ASSERT_EQ(lstat((folder + link).c_str(), &status), 0);
        EXPECT_TRUE(S_ISLNK(status.st_mode)) << link;
    }
    EXPECT_EQ(folderNames().size(), 8u);
    unlink((folder + "/sub/inside.svg").c_str());
}

// In a sticky, world-writable folder such as /tmp, a link that neither this user nor the
// folder's owner owns may have been planted by another user: it is not followed. Making a link
// that another user owns takes root.
TEST_F(PictureFileTest, ALinkPlantedInASharedFolderIsRefused) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can make a link that another user owns";
    }
    const std::string shared = folder + "/shared";
    ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const std::string victim = folder + "/victim";
    ASSERT_EQ(writeFileWhole(victim, "precious"), "");
    const std::string planted = shared + "/picture.svg";
    ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);
    ASSERT_EQ(lchown(planted.c_str(), 12345, 12345), 0);
    EXPECT_EQ(writeFileWhole(planted, "overwritten"), PLANTED_LINK);
    EXPECT_EQ(contentOf(victim), "precious");
    // The folder's owner's own link is followed.
    ASSERT_EQ(chown(shared.c_str(), 12345, 12345), 0);
    EXPECT_EQ(writeFileWhole(planted, "the owner's"), "");
    EXPECT_EQ(contentOf(victim), "the owner's");
    unlink(planted.c_str());
}

// A planted link is refused wherever it stands in the path, not only at its end: a link to
// another user's folder in the middle (shared/dirlink/precious.txt) would otherwise have the
// file behind it replaced. The path may reach the planted link through links of its own.
TEST_F(PictureFileTest, APlantedLinkAnywhereInThePathIsRefused) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can make a link that another user owns";
    }
    const std::string shared = folder + "/shared";
    ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const std::string victim = folder + "/victim";
    ASSERT_EQ(mkdir(victim.c_str(), 0755), 0);
    const std::string precious = victim + "/precious.txt";
    ASSERT_EQ(writeFileWhole(precious, "precious"), "");
    const std::string dirlink = shared + "/dirlink";
    ASSERT_EQ(symlink(victim.c_str(), dirlink.c_str()), 0);
    if (lchown(dirlink.c_str(), 65534, 65534) != 0) {
        unlink(dirlink.c_str());
        GTEST_SKIP() << "lchown to uid 65534 failed: " << std::strerror(errno);
    }
    // This user's own links, outside the shared folder, that lead to the planted one.
    ASSERT_EQ(symlink("shared", (folder + "/way").c_str()), 0);
    ASSERT_EQ(symlink("shared/dirlink/precious.txt", (folder + "/alias.txt").c_str()), 0);
    const std::string paths[] = {
        dirlink + "/precious.txt",
        dirlink + "/new.svg",
        dirlink + "/../victim/precious.txt",
        folder + "/way/dirlink/precious.txt",
        folder + "/alias.txt",
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_EQ(writeFileWhole(path, "overwritten"), PLANTED_LINK);
    }
    EXPECT_EQ(contentOf(precious), "precious");
    struct stat status {};
    EXPECT_NE(lstat((victim + "/new.svg").c_str(), &status), 0);
    // The folder's owner's own link is followed, in the middle as at the end.
    ASSERT_EQ(chown(shared.c_str(), 65534, 65534), 0);
    EXPECT_EQ(writeFileWhole(folder + "/way/dirlink/precious.txt", "the owner's"), "");
    EXPECT_EQ(contentOf(precious), "the owner's");
    unlink(dirlink.c_str());
    unlink(precious.c_str());
    rmdir(victim.c_str());
}

// A name as long as a folder allows (255 bytes) works: the temporary name is shortened to fit.
TEST_F(PictureFileTest, TheLongestNameWorks) {
    const std::string name = std::string(251, 'n') + ".svg";
    ASSERT_EQ(writeFileWhole(folder + "/" + name, "long"), "");
    EXPECT_EQ(contentOf(folder + "/" + name), "long");
    ASSERT_EQ(writeFileWhole(folder + "/" + name, "again"), "");
    EXPECT_EQ(folderNames(), std::vector<std::string>{name});
}

// A signal that ends the program while it writes removes the temporary file and leaves the old
// picture whole, and the program ends as that signal ends it. Each try signals a child at a
// moment of its own while it writes a long text; some come before, some during, some after.
TEST_F(PictureFileTest, ASignalDuringTheWriteLeavesNoTemporaryFile) {
    const std::string path = folder + "/noise.svg";
    const std::string old(1000, 'o');
    const std::string text(16 << 20, 'n');
    ASSERT_EQ(writeFileWhole(path, old), "");
    int tries = 0;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        for (int delay = 0; delay < 6; ++delay, ++tries) {
            SCOPED_TRACE(std::to_string(signal) + " after " + std::to_string(delay) + " ms");
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                _exit(writeFileWhole(path, text).empty() ? 0 : 1);
            }
            usleep(static_cast<useconds_t>(delay * 1000));
            kill(child, signal);
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            if (WIFSIGNALED(status)) {
                EXPECT_EQ(WTERMSIG(status), signal);
            } else {
                EXPECT_EQ(WEXITSTATUS(status), 0);
            }
            EXPECT_EQ(folderNames(), std::vector<std::string>{"noise.svg"});
            const std::string content = contentOf(path);
            EXPECT_TRUE(content == old || content == text) << content.size() << " bytes";
            ASSERT_EQ(writeFileWhole(path, old), "");
        }
    }
    EXPECT_EQ(tries, 24);
}

// A signal that the caller ignored (nohup, trap '' HUP) stays ignored while the picture is
// written: the picture is finished and the write succeeds. One that was not ignored still ends
// the child and removes the temporary file. Each child is signalled again and again from the
// moment its temporary file appears.
TEST_F(PictureFileTest, AnIgnoredSignalStaysIgnored) {
    const std::string path = folder + "/noise.svg";
    const std::string old(1000, 'o');
    const std::string text(16 << 20, 'n');
    for (const bool ignored : {true, false}) {
        SCOPED_TRACE(ignored ? "SIGHUP ignored" : "SIGHUP not ignored");
        ASSERT_EQ(writeFileWhole(path, old), "");
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGHUP, ignored ? SIG_IGN : SIG_DFL);
            close(ready[0]);
            close(ready[1]);
            int written = 0;
            for (int k = 0; k < 4; ++k) {
                written += writeFileWhole(path, text).empty() ? 1 : 0;
            }
            _exit(written == 4 ? 0 : 1);
        }
        // The child's end of the pipe closes once it has chosen how SIGHUP is taken; the
        // signals start once its temporary file is there.
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 0);
        close(ready[0]);
        for (int wait = 0; wait < 100000 && folderNames().size() < 2; ++wait) {
            usleep(100);
        }
        int status = 0;
        pid_t ended = 0;
        while ((ended = waitpid(child, &status, WNOHANG)) == 0) {
            kill(child, SIGHUP);
            usleep(100);
        }
        ASSERT_EQ(ended, child);
        if (ignored) {
            ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_EQ(contentOf(path), text);
        } else {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), SIGHUP);
        }
        EXPECT_EQ(folderNames(), std::vector<std::string>{"noise.svg"});
    }
}

TEST_F(PictureFileTest, AFailedWriteKeepsTheOldFileAndLeavesNothingBehind) {
    const std::string path = folder + "/noise.svg";
    ASSERT_EQ(writeFileWhole(path, "old picture"), "");

    // A file size limit makes the write fail half way, as a full disk does.
    rlimit previousLimit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
    rlimit limit = previousLimit;
    limit.rlim_cur = 4096;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const std::string why = writeFileWhole(path, std::string(100000, 'n'));
    setrlimit(RLIMIT_FSIZE, &previousLimit);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(why, std::strerror(EFBIG));
    EXPECT_EQ(contentOf(path), "old picture");
    EXPECT_EQ(folderNames(), std::vector<std::string>{"noise.svg"});
}

TEST_F(PictureFileTest, APathThatCannotBeCreatedGivesTheReason) {
    struct Case {
        std::string path;
        int error;
    };
    const Case cases[] = {
        {"/dev/null/x.svg", ENOTDIR},
        {folder + "/no-such-folder/x.svg", ENOENT},
        {folder + "/" + std::string(300, 'x') + ".svg", ENAMETOOLONG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(writeFileWhole(c.path, "picture"), std::strerror(c.error));
    }
    EXPECT_EQ(folderNames(), std::vector<std::string>{});
}

} // namespace
