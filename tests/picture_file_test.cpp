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
#include <sys/stat.h>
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

TEST_F(PictureFileTest, AFailedRenameLeavesNothingBehind) {
    // A folder where the picture should go cannot be replaced by a file.
    const std::string path = folder + "/taken";
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    ASSERT_EQ(writeFileWhole(path + "/inside", "keep"), "");
    EXPECT_EQ(writeFileWhole(path, "picture"), std::strerror(EISDIR));
    EXPECT_EQ(folderNames(), std::vector<std::string>{"taken"});
    EXPECT_EQ(contentOf(path + "/inside"), "keep");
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
