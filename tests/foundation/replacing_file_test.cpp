// The test binary links with --wrap=fsync, so every fsync of the foundation
// passes through here: the test sees what is flushed and can make it fail.
#include "foundation/replacing_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "support/test_support.h"

namespace {

struct SyncRecord {
    std::string path;
    bool target_existed_with_new_contents;  // state of the target at the moment of the flush
};

std::vector<SyncRecord> syncs;
std::string watched_target;
std::string new_contents;
int fail_call = -1;  // index of the fsync call to fail with EIO, -1 for none

std::string PathOf(int fd) {
    char buf[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
    return n < 0 ? std::string() : std::string(buf, size_t(n));
}

}  // namespace

extern "C" int __real_fsync(int fd);
extern "C" int __wrap_fsync(int fd) {
    const bool arrived = std::filesystem::exists(watched_target) &&
                         testing_support::ReadFile(watched_target) == new_contents;
    syncs.push_back({PathOf(fd), arrived});
    if (int(syncs.size()) - 1 == fail_call) {
        errno = EIO;
        return -1;
    }
    return __real_fsync(fd);
}

namespace {

class ReplacingFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        syncs.clear();
        fail_call = -1;
        target = std::filesystem::canonical(dir.path()).string() + "/saved.bin";
        watched_target = target;
        new_contents = "new contents";
        testing_support::WriteFile(target, "old");
    }
    void Write(ubrix::ReplacingFile& file) { testing_support::WriteFile(file.temp_path(), new_contents); }
    int FilesInDir() const {
        int n = 0;
        for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++n;
        return n;
    }

    testing_support::TempDir dir;
    std::string target;
};

TEST_F(ReplacingFileTest, CommitFlushesTheDataBeforeTheRenameAndTheFolderAfter) {
    std::string temp;
    {
        ubrix::ReplacingFile file(target);
        temp = file.temp_path();
        Write(file);
        file.Commit();
    }
    EXPECT_EQ(testing_support::ReadFile(target), new_contents);
    ASSERT_EQ(syncs.size(), 2u);
    EXPECT_EQ(syncs[0].path, temp);
    EXPECT_FALSE(syncs[0].target_existed_with_new_contents);
    EXPECT_EQ(syncs[1].path, std::filesystem::path(target).parent_path().string());
    EXPECT_TRUE(syncs[1].target_existed_with_new_contents);
    EXPECT_EQ(FilesInDir(), 1);
}

TEST_F(ReplacingFileTest, AFailingFlushIsAnIoError) {
    // Data flush: the target stays as it was and the temporary file goes.
    fail_call = 0;
    {
        ubrix::ReplacingFile file(target);
        Write(file);
        EXPECT_THROW(file.Commit(), ubrix::io_error);
    }
    EXPECT_EQ(testing_support::ReadFile(target), "old");
    EXPECT_EQ(FilesInDir(), 1);
    // Folder flush: the rename is done, but the save may not last; reported.
    syncs.clear();
    fail_call = 1;
    {
        ubrix::ReplacingFile file(target);
        Write(file);
        EXPECT_THROW(file.Commit(), ubrix::io_error);
    }
    EXPECT_EQ(testing_support::ReadFile(target), new_contents);
    EXPECT_EQ(FilesInDir(), 1);
}

TEST_F(ReplacingFileTest, TargetInTheWorkingFolderFlushesThatFolder) {
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    {
        ubrix::ReplacingFile file("saved.bin");
        Write(file);
        file.Commit();
    }
    std::filesystem::current_path(here);
    EXPECT_EQ(testing_support::ReadFile(target), new_contents);
    ASSERT_EQ(syncs.size(), 2u);
    EXPECT_EQ(syncs[1].path, std::filesystem::path(target).parent_path().string());
}

}  // namespace
