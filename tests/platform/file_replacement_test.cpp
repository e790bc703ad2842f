// The one replacement of the program's own files: the temporaries that
// killed replacements leave beside a file are removed by the next
// replacement of that file, and never one that a live replacement writes.
#include "platform/file_replacement.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/open_watch.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using platform::FileReplacement;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// A replacement of target in a child process that writes `bytes` bytes,
// says so through a pipe and then waits: for ever, until it is killed, or
// until it is told to commit (its exit code 0 when the commit succeeded).
class WritingChild {
public:
    WritingChild(const std::string& target, std::size_t bytes) {
        int said[2], told[2];
        if (::pipe(said) != 0 || ::pipe(told) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(said[0]);
            ::close(told[1]);
            FileReplacement r;
            if (r.Begin(target) != 0) _exit(2);
            const std::string data(bytes, 'k');
            if (platform::WriteAll(r.fd(), data.data(), data.size()) != 0) _exit(3);
            if (::write(said[1], "w", 1) != 1) _exit(4);
            char byte;
            if (::read(told[0], &byte, 1) != 1) _exit(5);
            _exit(r.Commit() == 0 ? 0 : 6);
        }
        ::close(said[1]);
        ::close(told[0]);
        tell_ = told[1];
        char byte;
        written_ = pid_ > 0 && ::read(said[0], &byte, 1) == 1;
        ::close(said[0]);
    }
    ~WritingChild() {
        if (pid_ > 0) Kill();
        if (tell_ >= 0) ::close(tell_);
    }
    WritingChild(const WritingChild&) = delete;
    WritingChild& operator=(const WritingChild&) = delete;

    bool written() const { return written_; }
    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        Reap();
    }
    // The child's exit code once it committed, -1 when it did not exit by itself.
    int Commit() {
        if (::write(tell_, "c", 1) != 1) return -1;
        return Reap();
    }

private:
    int Reap() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    pid_t pid_ = 0;
    int tell_ = -1;
    bool written_ = false;
};

// Whether name is one of the unique temporaries of "out.tif": ".out.tif.vuma-" and six letters or digits.
bool IsTemporary(const std::string& name) {
    const std::string prefix = ".out.tif.vuma-";
    return name.size() == prefix.size() + 6 && name.rfind(prefix, 0) == 0 &&
           std::all_of(name.begin() + prefix.size(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// Those in the folder that are regular files.
std::vector<std::string> Temporaries(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (IsTemporary(name) && e.is_regular_file() && !e.is_symlink()) found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

int Replace(const std::string& target, const std::string& contents) {
    FileReplacement r;
    int error = r.Begin(target);
    if (error == 0) error = platform::WriteAll(r.fd(), contents.data(), contents.size());
    return error == 0 ? r.Commit() : error;
}

TEST(FileReplacement, ASaveRemovesTheLeftoversOfKilledSavesAndNeverALiveOnes) {
    TempDir dir;
    const std::string target = dir.file("out.tif");
    WriteFile(target, "old");
    // Names that are not the replacement's own temporaries of this file, or
    // not regular files, stay whatever they hold; a FIFO is never opened.
    // Among them other programs' temporaries of the file (rsync's, and those
    // of this program's older form, which nothing tells apart): they hold no
    // lock, so only their name keeps them.
    const std::vector<std::string> others = {
        ".out.tif.ABCDEF",       ".out.tif.a1B2c3",       ".out.tif.vuma-ABCDE", ".out.tif.vuma-ABCDEFG",
        ".out.tif.vuma-AB-DEF",  "out.tif.vuma-ABCDEF",   "..out.tif.vuma-ABCDE", ".out.tiff.vuma-ABCDE",
        ".out.ti.vuma-ABCDEFG",  ".oth.tif.vuma-ABCDEF",  ".out.tif.vumaXABCDEF", "victim"};
    for (const auto& name : others) WriteFile(dir.file(name), "keep");
    fs::create_directory(dir.file(".out.tif.vuma-FOLDER"));
    fs::create_symlink("victim", dir.file(".out.tif.vuma-LINKED"));
    ASSERT_EQ(::mkfifo(dir.file(".out.tif.vuma-FIFOXX").c_str(), 0600), 0);

    // Six saves at once, so none removes another's temporary: one stays
    // live, five are killed with different amounts written (none, in the
    // first).
    WritingChild live(target, 5000);
    ASSERT_TRUE(live.written());
    {
        std::vector<std::unique_ptr<WritingChild>> killed;
        for (std::size_t bytes : {0, 1, 4096, 100000, 1000000}) {
            killed.push_back(std::make_unique<WritingChild>(target, bytes));
            ASSERT_TRUE(killed.back()->written());
        }
        for (auto& child : killed) child->Kill();
    }
    ASSERT_EQ(Temporaries(dir.path()).size(), 6u);
    EXPECT_EQ(ReadFile(target), "old");

    ASSERT_EQ(Replace(target, "new"), 0);
    EXPECT_EQ(ReadFile(target), "new");
    // Only the live save's temporary is left of the six.
    const std::vector<std::string> left = Temporaries(dir.path());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(fs::file_size(dir.file(left[0])), 5000u);
    std::vector<std::string> expected = others;
    expected.insert(expected.end(),
                    {".out.tif.vuma-FOLDER", ".out.tif.vuma-LINKED", ".out.tif.vuma-FIFOXX", "out.tif", left[0]});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(dir.path()), expected);
    for (const auto& name : others) EXPECT_EQ(ReadFile(dir.file(name)), "keep") << name;

    // The live save still completes, and its temporary is gone with it.
    EXPECT_EQ(live.Commit(), 0);
    EXPECT_EQ(ReadFile(target), std::string(5000, 'k'));
    EXPECT_TRUE(Temporaries(dir.path()).empty());
}

// Another save's remover that holds a fresh temporary's lock while it
// checks it, and is stopped there (Ctrl+Z), holds up no save: the save
// takes another name and leaves that one to the remover, and the next save
// after the remover's end removes it.
TEST(FileReplacement, ASaveTakesAnotherNameForATemporaryAStoppedProcessHolds) {
    TempDir dir;
    const std::string target = dir.file("out.tif");
    WriteFile(target, "old");
    const testing_support::ChildOutcome outcome = testing_support::RunInChild(
        [&] {
            pid_t holder = 0;
            std::string held;
            testing_support::SetOpenHook([&](platform::OpenStage stage, const std::string& path) {
                if (stage != platform::OpenStage::AfterCheck || holder != 0 ||
                    !IsTemporary(fs::path(path).filename().string()))
                    return;
                held = fs::path(path).filename().string();
                holder = ::fork();
                if (holder == 0) {
                    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a save that hangs
                    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
                    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) _exit(1);
                    ::raise(SIGSTOP);
                    _exit(0);
                }
                int status = 0;
                if (holder < 0 || ::waitpid(holder, &status, WUNTRACED) != holder || !WIFSTOPPED(status)) _exit(10);
            });
            const int saved = Replace(target, "new");
            testing_support::SetOpenHook(nullptr);
            if (saved != 0) return 11;
            if (ReadFile(target) != "new") return 12;
            if (Temporaries(dir.path()) != std::vector<std::string>{held}) return 13;
            ::kill(holder, SIGKILL);
            ::waitpid(holder, nullptr, 0);
            if (Replace(target, "newer") != 0 || ReadFile(target) != "newer") return 14;
            return Temporaries(dir.path()).empty() ? 0 : 15;
        },
        10);
    EXPECT_TRUE(outcome.in_time) << outcome.seconds << " s";
    EXPECT_EQ(outcome.exit_code, 0) << outcome.error_output;
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.tif"});
}

// Saves through a link remove the leftovers beside the file the link names,
// where their temporaries stand; two saves at once, each removing, never
// take each other's temporary.
TEST(FileReplacement, SavesAtOnceKeepEachOthersTemporaries) {
    TempDir dir;
    fs::create_directory(dir.file("real"));
    const std::string target = dir.file("real/out.tif");
    fs::create_symlink("real/out.tif", dir.file("link.tif"));
    {
        WritingChild killed(target, 10);
        ASSERT_TRUE(killed.written());
        killed.Kill();
    }
    ASSERT_EQ(Temporaries(dir.file("real")).size(), 1u);
    const int rounds = 40;
    std::vector<pid_t> writers;
    for (int w = 0; w < 2; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const std::string name = w == 0 ? target : dir.file("link.tif");
            for (int i = 0; i < rounds; ++i)
                if (Replace(name, std::string(20000, char('a' + w))) != 0) _exit(1);
            _exit(0);
        }
        writers.push_back(pid);
    }
    for (pid_t pid : writers) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_TRUE(Temporaries(dir.file("real")).empty());
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"link.tif", "real"}));
    const std::string now = ReadFile(target);
    EXPECT_TRUE(now == std::string(20000, 'a') || now == std::string(20000, 'b'));
}

}  // namespace
