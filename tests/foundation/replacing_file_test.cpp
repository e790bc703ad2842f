// The test binary links with --wrap=fsync, so every fsync of the foundation
// passes through here: the test sees what is flushed and can make it fail.
#include "foundation/replacing_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "support/test_support.h"

namespace {

// One entry for each fsync, in call order; the order is what the tests check.
struct SyncRecord {
    std::string path;
    bool target_existed_with_new_contents;  // state of the target at the moment of the flush
};

// These are globals because the fsync wrapper has a fixed C signature and cannot reach the
// fixture. SetUp resets them for each test.
std::vector<SyncRecord> syncs;
std::string watched_target;
std::string new_contents;
int fail_call = -1;  // index of the fsync call to fail with EIO, -1 for none

// Asks the kernel which path a descriptor has now, so the answer changes when the file is renamed.
// readlink writes no terminating zero, hence the string is built from the returned length; a
// failure gives an empty string.
std::string PathOf(int fd) {
    char buf[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
    return n < 0 ? std::string() : std::string(buf, size_t(n));
}

}  // namespace

extern "C" int __real_fsync(int fd);
// The linker sends calls of fsync here, and __real_fsync is the real one. The target is inspected
// before the flush runs, so the record tells whether the rename had already happened at that
// moment.
extern "C" int __wrap_fsync(int fd) {
    const bool arrived = std::filesystem::exists(watched_target) &&
                         testing_support::ReadFile(watched_target) == new_contents;
    syncs.push_back({PathOf(fd), arrived});
    // The record is already stored, so the index of this call is the size less one: with fail_call
    // 0, the first flush after a clear fails. A failed call is recorded too.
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
        // The path is made canonical because /proc/self/fd shows resolved paths; a temporary
        // folder reached through a link would otherwise not compare equal.
        target = std::filesystem::canonical(dir.path()).string() + "/saved.bin";
        watched_target = target;
        new_contents = "new contents";
        testing_support::WriteFile(target, "old");
    }
    // Through the temporary's descriptor, as every writer writes.
    void Write(ubrix::ReplacingFile& file) { file.Write(new_contents.data(), new_contents.size()); }
    // Counts every entry of the folder, so 1 means that only the target is there and no temporary
    // file was left behind.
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
        // The name must be read before Commit; after the rename the same descriptor would show the
        // target's path.
        temp = PathOf(file.fd());
        Write(file);
        file.Commit();
    }
    EXPECT_EQ(testing_support::ReadFile(target), new_contents);
    ASSERT_EQ(syncs.size(), 2u);
    EXPECT_EQ(syncs[0].path, temp);
    // The data must be flushed while the target still has its old contents. If the rename came
    // first, a crash could leave the target's name on a file whose data never reached the disk.
    EXPECT_FALSE(syncs[0].target_existed_with_new_contents);
    EXPECT_EQ(syncs[1].path, std::filesystem::path(target).parent_path().string());
    // The folder's flush makes the rename itself last, so it has to find the new contents already
    // in place.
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
    // Index 1 is the folder flush only because the records were cleared just above; without that,
    // the count would go on from the first save.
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
        // A bare name has no folder part, yet the folder to flush must still be found: the second
        // record has to name the working folder.
        ubrix::ReplacingFile file("saved.bin");
        Write(file);
        file.Commit();
    }
    // The working folder belongs to the whole process, so it is put back before the ASSERT below,
    // which may leave the test early.
    std::filesystem::current_path(here);
    EXPECT_EQ(testing_support::ReadFile(target), new_contents);
    ASSERT_EQ(syncs.size(), 2u);
    EXPECT_EQ(syncs[1].path, std::filesystem::path(target).parent_path().string());
}

// The replacement keeps the target's mode and its owner and group (root
// may give them), also through a link; a new file gets 0666 less the umask.
// A stream over the descriptor writes the same file as the descriptor.
TEST_F(ReplacingFileTest, TheReplacementKeepsModeAndOwner) {
    namespace fs = std::filesystem;
    // Giving a file to another owner needs root, so the rows with another owner are skipped for
    // other users.
    const bool root = ::geteuid() == 0;
    const struct {
        mode_t mode;
        bool other_owner;
        bool through_link;
    } cases[] = {{0600, false, false}, {0640, false, true}, {0755, true, false}, {0600, true, true}};
    for (const auto& c : cases) {
        // The trace prints the mode in decimal: 0640 appears as 416 and 0755 as 493.
        SCOPED_TRACE(std::to_string(c.mode) + (c.other_owner ? " other owner" : "") + (c.through_link ? " link" : ""));
        if (c.other_owner && !root) continue;
        testing_support::WriteFile(target, "old");
        ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
        if (c.other_owner) {
            ASSERT_EQ(::chown(target.c_str(), 4321, 4322), 0);
        }
        const std::string link = target + ".link";
        fs::remove(link);
        if (c.through_link) fs::create_symlink(target, link);
        {
            ubrix::ReplacingFile file(c.through_link ? link : target);
            const ubrix::StdioFile stream = file.OpenStdio();
            // The flush empties the stream's buffer into the file before Commit; text still in the
            // buffer would be missing from the renamed file.
            ASSERT_EQ(std::fputs(new_contents.c_str(), stream.get()) >= 0 && std::fflush(stream.get()) == 0, true);
            file.Commit();
        }
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        if (c.other_owner) {
            EXPECT_EQ(st.st_uid, 4321u);
            EXPECT_EQ(st.st_gid, 4322u);
        }
        EXPECT_EQ(testing_support::ReadFile(target), new_contents);
        fs::remove(link);
    }
    // With the target gone there is no mode to keep, so the umask decides: 0666 less 022 is 0644.
    // The umask is process-wide and is restored afterwards.
    fs::remove(target);
    const mode_t mask = ::umask(022);
    {
        ubrix::ReplacingFile file(target);
        Write(file);
        file.Commit();
    }
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// What a save meets at its target, and what is on disk after it.
TEST_F(ReplacingFileTest, LinksAreFollowedAndWhatIsNotARegularFileIsRefused) {
    namespace fs = std::filesystem;
    const fs::path d = fs::canonical(dir.path());
    fs::create_directory(d / "elsewhere");
    const std::string real = (d / "elsewhere" / "real.bin").string();
    // What must stand at the name after the save. For the refused rows it is what was there
    // before, so a refusal must leave the target untouched.
    enum class Left { plain, link_to_new, fifo, device, folder, link_to_fifo, loop };
    const struct Case {
        const char* what;
        // Puts the row's object at the given path, where nothing may exist yet. A device node, for
        // one, usually needs root, and then false skips the row.
        std::function<bool(const std::string&)> make;  // false: cannot be made here (row skipped)
        bool saved;
        Left left;
    } cases[] = {
        {"a plain file", [](const std::string& p) { testing_support::WriteFile(p, "old"); return true; }, true,
         Left::plain},
        {"a link to a file in another folder",
         [&](const std::string& p) { testing_support::WriteFile(real, "old"); fs::create_symlink(real, p); return true; },
         true, Left::link_to_new},
        {"a relative link through another link",
         [&](const std::string& p) {
             // Relative links are resolved from the folder that holds them. In this row target2
             // leads to target2.first, which leads to elsewhere/real.bin.
             testing_support::WriteFile(real, "old");
             fs::create_symlink("elsewhere/real.bin", p + ".first");
             fs::create_symlink(fs::path(p).filename().string() + ".first", p);
             return true;
         },
         true, Left::link_to_new},
        {"a link that names no file yet", [&](const std::string& p) { fs::create_symlink(real, p); return true; },
         true, Left::link_to_new},
        {"a FIFO", [](const std::string& p) { return mkfifo(p.c_str(), 0644) == 0; }, false, Left::fifo},
        {"a character device node",
         [](const std::string& p) { return mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }, false,
         Left::device},
        {"a folder", [](const std::string& p) { return fs::create_directory(p); }, false, Left::folder},
        {"a link to a FIFO",
         [&](const std::string& p) { return mkfifo(real.c_str(), 0644) == 0 && (fs::create_symlink(real, p), true); },
         false, Left::link_to_fifo},
        {"a link loop", [](const std::string& p) { fs::create_symlink(p, p); return true; }, false, Left::loop},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string at = (d / ("target" + std::to_string(n++))).string();
        // Emptied for each row, since real.bin is shared: the link that names no file yet needs it
        // absent, and mkfifo fails where a file exists.
        fs::remove_all(d / "elsewhere");
        fs::create_directory(d / "elsewhere");
        if (!c.make(at)) {
            std::printf("skipped: %s cannot be made here\n", c.what);
            continue;
        }
        bool saved = false;
        try {
            ubrix::ReplacingFile file(at);
            Write(file);
            file.Commit();
            saved = true;
        } catch (const ubrix::io_error& e) {
            EXPECT_STREQ(e.what(), ubrix::io_error_message) << c.what;
        }
        EXPECT_EQ(saved, c.saved) << c.what;
        struct stat st;
        // lstat looks at the name itself, so a link that was replaced by a regular file is
        // noticed; stat would follow it, and would fail on the loop.
        ASSERT_EQ(lstat(at.c_str(), &st), 0) << c.what;
        switch (c.left) {
        case Left::plain:
            EXPECT_TRUE(S_ISREG(st.st_mode)) << c.what;
            EXPECT_EQ(testing_support::ReadFile(at), new_contents) << c.what;
            break;
        case Left::link_to_new:
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.what;
            EXPECT_EQ(testing_support::ReadFile(real), new_contents) << c.what;
            break;
        case Left::fifo: EXPECT_TRUE(S_ISFIFO(st.st_mode)) << c.what; break;
        case Left::device: EXPECT_TRUE(S_ISCHR(st.st_mode)) << c.what; break;
        case Left::folder: EXPECT_TRUE(S_ISDIR(st.st_mode)) << c.what; break;
        case Left::link_to_fifo:
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.what;
            // The second look follows the link, to see that the FIFO behind it was not replaced
            // either.
            ASSERT_EQ(stat(at.c_str(), &st), 0) << c.what;
            EXPECT_TRUE(S_ISFIFO(st.st_mode)) << c.what;
            break;
        case Left::loop: EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.what; break;
        }
        // No temporary file is left in either folder.
        for (const fs::path& folder : {d, d / "elsewhere"})
            for (const auto& e : fs::directory_iterator(folder))
                EXPECT_NE(e.path().filename().string()[0], '.') << c.what << ": " << e.path();
        // Takes away a file, a folder or a link alike; for a link only the link goes, not what it
        // names. Removing a ".first" that was not made is no error.
        fs::remove_all(at);
        fs::remove(at + ".first");
    }
}

}  // namespace
