// Capped text lines, the one open of files that scripts name, and the one
// open of files the program appends to. The binary links with --wrap=write,
// so a test can cut the program's writes short and act between them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>

#include <sstream>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/regular_file.h"
#include "platform/file_size_signal.h"
#include "support/child_process.h"
#include "support/failing_allocation.h"
#include "support/open_watch.h"
#include "support/test_support.h"

namespace {

// While set: called before each write of a descriptor the test wrote
// through the program, with the call's index; what it returns, if not
// negative, is the largest piece that write may put down (0: the write
// fails with ENOSPC, as on a full disk).
std::function<long(int fd, int call)> write_plan;
int write_calls = 0;

}  // namespace

extern "C" ssize_t __real_write(int fd, const void* data, size_t size);
extern "C" ssize_t __wrap_write(int fd, const void* data, size_t size) {
    if (!write_plan) return __real_write(fd, data, size);
    const long piece = write_plan(fd, write_calls++);
    if (piece == 0) {
        errno = ENOSPC;
        return -1;
    }
    return __real_write(fd, data, piece < 0 ? size : std::min(size, size_t(piece)));
}

namespace {

std::vector<std::string> ReadAll(const std::string& text, std::size_t max) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    std::string line;
    while (ubrix::ReadTextLine(in, line, max)) lines.push_back(line);
    return lines;
}

TEST(ReadTextLine, SplitsAtLineFeedsUpToTheCap) {
    const struct {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a\nbc\n", {"a", "bc"}},
        {"a\r\n\nlast", {"a\r", "", "last"}},  // CR stays; a last line without LF counts
        {"\n", {""}},
        {"abcd\nabcd", {"abcd", "abcd"}},  // exactly the cap
    };
    for (const auto& c : cases) EXPECT_EQ(ReadAll(c.text, 4), c.lines) << c.text;
    for (const char* text : {"abcde", "ab\nabcde\nab\n"}) {
        std::istringstream in(text);
        std::string line;
        EXPECT_THROW(
            {
                while (ubrix::ReadTextLine(in, line, 4)) {
                }
            },
            ubrix::io_error)
            << text;
    }
}

// Only a regular file opens, also through a link; whatever else the name
// gives fails with the I/O error before any open (the hook stands just
// before it, and the FIFO itself tells any open), and the descriptor handed
// out blocks again.
TEST(OpenRegularFile, OpensOnlyRegularFilesAndNothingElseEver) {
    testing_support::TempDir dir;
    const std::string file = dir.file("f"), fifo = dir.file("p"), file_link = dir.file("lf");
    const std::string device_link = dir.file("lz"), fifo_link = dir.file("lp");
    testing_support::WriteFile(file, "xyz");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink(file, file_link);
    std::filesystem::create_symlink("/dev/zero", device_link);
    std::filesystem::create_symlink(fifo, fifo_link);
    std::vector<std::string> reached;
    testing_support::SetOpenHook([&](ubrix::OpenStage stage, const std::string& name) {
        if (stage == ubrix::OpenStage::BeforeOpen) reached.push_back(name);
    });
    testing_support::OpenWatch fifo_opens(fifo);
    const int before = testing_support::OpenDescriptorCount();
    for (const std::string& name : {file, file_link}) {
        const ubrix::RegularFile opened = ubrix::OpenRegularFile(name);
        EXPECT_EQ(opened.name(), name);
        EXPECT_EQ(opened.size(), 3u);
        EXPECT_EQ(::fcntl(opened.fd(), F_GETFL) & O_NONBLOCK, 0);
    }
    EXPECT_EQ(reached, (std::vector<std::string>{file, file_link}));
    reached.clear();
    for (const std::string& name : {fifo, fifo_link, std::string("/dev/zero"), device_link, dir.path().string(),
                                    dir.file("missing"), std::string()}) {
        try {
            ubrix::OpenRegularFile(name);
            ADD_FAILURE() << name;
        } catch (const ubrix::io_error& e) {
            EXPECT_STREQ(e.what(), ubrix::io_error_message) << name;
        }
    }
    testing_support::SetOpenHook(nullptr);
    EXPECT_EQ(reached, std::vector<std::string>{});
    EXPECT_FALSE(fifo_opens.Opened());
    EXPECT_EQ(testing_support::OpenDescriptorCount(), before);
}

// A file replaced by a FIFO after the check is still read as it was opened,
// through every kind of reader the descriptor gives, each from the start.
TEST(OpenRegularFile, ReadsTheFileItOpenedWhateverTheNameBecomes) {
    testing_support::TempDir dir;
    const std::string file = dir.file("f");
    testing_support::WriteFile(file, "first\nsecond\n");
    testing_support::SetOpenHook([&](ubrix::OpenStage stage, const std::string& name) {
        if (stage != ubrix::OpenStage::AfterCheck || name != file) return;
        const std::string fifo = file + ".swap";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        ASSERT_EQ(std::rename(fifo.c_str(), file.c_str()), 0);
    });
    const ubrix::RegularFile opened = ubrix::OpenRegularFile(file);
    testing_support::SetOpenHook(nullptr);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    ubrix::RegularFileStream whole(opened), again(opened);
    std::vector<std::string> lines;
    std::string line;
    while (ubrix::ReadTextLine(whole, line)) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(whole.bad());
    ASSERT_TRUE(ubrix::ReadTextLine(again, line));
    EXPECT_EQ(line, "first");
    for (int i = 0; i < 2; ++i) {
        const ubrix::StdioFile stdio = opened.OpenStdio();
        char text[16] = {};
        ASSERT_TRUE(std::fgets(text, sizeof text, stdio.get()));
        EXPECT_STREQ(text, "first\n");
    }
}

// The descriptor flags of the one descriptor open on path, or -1.
int DescriptorFlagsOf(const std::string& path) {
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (std::filesystem::read_symlink(e.path(), ec) == std::filesystem::path(path))
            return ::fcntl(std::stoi(e.path().filename().string()), F_GETFD);
    }
    return -1;
}

// An existing regular file is appended to, also through a link; a missing
// one is created with the umask's mode; the descriptor is close-on-exec and
// blocking. Everything else is refused before any open, and a FIFO is never
// opened (the guard would free a waiting open and tell).
TEST(OpenRegularFileToAppend, AppendsToOrCreatesOnlyRegularFiles) {
    testing_support::TempDir dir;
    const std::string file = dir.file("f"), link = dir.file("lf"), created = dir.file("new");
    const std::string fifo = dir.file("p"), fifo_link = dir.file("lp"), full_link = dir.file("full");
    const std::string dangling = dir.file("dangling");
    testing_support::WriteFile(file, "old\n");
    std::filesystem::create_symlink(file, link);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink(fifo, fifo_link);
    std::filesystem::create_symlink("/dev/full", full_link);
    std::filesystem::create_symlink(dir.file("nothing"), dangling);
    testing_support::OpenWatch fifo_opens(fifo);
    testing_support::FifoUnblocker unblocker(fifo);
    const int before = testing_support::OpenDescriptorCount();
    const mode_t mask = ::umask(022);
    for (const std::string& name : {file, link, created}) {
        ubrix::AppendingFile out = ubrix::OpenRegularFileToAppend(name);
        const int flags = DescriptorFlagsOf(name == created ? created : file);
        ASSERT_GE(flags, 0) << name;
        EXPECT_TRUE(flags & FD_CLOEXEC) << name;
        out.Write(name + "\n");
        out.Close();
        out.Close();  // once closed, a second close does nothing
        EXPECT_THROW(out.Write("late"), ubrix::io_error);
    }
    ::umask(mask);
    EXPECT_EQ(testing_support::ReadFile(file), "old\n" + file + "\n" + link + "\n");
    EXPECT_EQ(testing_support::ReadFile(created), created + "\n");
    struct stat st {};
    ASSERT_EQ(::stat(created.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    std::vector<std::string> reached;
    testing_support::SetOpenHook([&](ubrix::OpenStage stage, const std::string& name) {
        if (stage == ubrix::OpenStage::BeforeOpen) reached.push_back(name);
    });
    for (const std::string& name : {fifo, fifo_link, std::string("/dev/full"), full_link, dir.path().string(),
                                    dangling, dir.file("missing/x"), std::string()}) {
        try {
            ubrix::OpenRegularFileToAppend(name);
            ADD_FAILURE() << name;
        } catch (const ubrix::io_error& e) {
            EXPECT_STREQ(e.what(), ubrix::io_error_message) << name;
        }
    }
    testing_support::SetOpenHook(nullptr);
    EXPECT_FALSE(unblocker.Fired());
    EXPECT_FALSE(fifo_opens.Opened());
    // Only the name that may be created reaches the open, which refuses it.
    EXPECT_EQ(reached, (std::vector<std::string>{dir.file("missing/x")}));
    EXPECT_FALSE(std::filesystem::exists(dir.file("nothing")));
    EXPECT_EQ(testing_support::OpenDescriptorCount(), before);
}

// A name that keeps changing between the check and the open is refused, by
// the open for reading and the open for appending alike: a FIFO, a link to a
// device or another regular file in place of the checked file at every look,
// and, where a missing file would be created, anything at all at a name that
// was free. What appeared is not written.
TEST(RegularFileOpens, RefuseANameChangedBetweenTheCheckAndTheOpen) {
    testing_support::TempDir dir;
    const std::string file = dir.file("f"), other = dir.file("other");
    using Step = std::function<void(const std::string&)>;
    const Step read = [](const std::string& path) { ubrix::OpenRegularFile(path); };
    const Step append = [](const std::string& path) { ubrix::OpenRegularFileToAppend(path); };
    const Step fifo = [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); };
    const auto link_to = [](const char* target) -> Step {
        return [target](const std::string& path) { std::filesystem::create_symlink(target, path); };
    };
    const auto file_of = [](const char* text) -> Step {
        return [text](const std::string& path) { testing_support::WriteFile(path, text); };
    };
    const struct {
        const char* what;
        Step open;
        bool existed;
        Step make;
        const char* left = nullptr;  // what the name holds afterwards, when a regular file
    } swaps[] = {
        {"read: FIFO for a file", read, true, fifo},
        {"read: device for a file", read, true, link_to("/dev/zero")},
        {"read: other file for a file", read, true, file_of("other")},
        {"append: FIFO for a file", append, true, fifo},
        {"append: device for a file", append, true, link_to("/dev/full")},
        {"append: other file for a file", append, true, file_of("other"), "other"},
        {"append: FIFO at a free name", append, false, fifo},
        {"append: file at a free name", append, false, file_of("theirs"), "theirs"},
    };
    const int before = testing_support::OpenDescriptorCount();
    for (const auto& swap : swaps) {
        SCOPED_TRACE(swap.what);
        std::filesystem::remove(file);
        if (swap.existed) testing_support::WriteFile(file, "checked");
        bool swapped = false;
        testing_support::SetOpenHook([&](ubrix::OpenStage stage, const std::string& name) {
            if (stage != ubrix::OpenStage::BeforeOpen || name != file) return;
            swap.make(other);
            std::filesystem::rename(other, file);
            swapped = true;
        });
        try {
            swap.open(file);
            ADD_FAILURE();
        } catch (const ubrix::io_error& e) {
            EXPECT_STREQ(e.what(), ubrix::io_error_message);
        }
        testing_support::SetOpenHook(nullptr);
        EXPECT_TRUE(swapped);
        if (swap.left) {
            EXPECT_EQ(testing_support::ReadFile(file), swap.left);
        }
    }
    EXPECT_EQ(testing_support::OpenDescriptorCount(), before);
}

// Another writer that renames a new file over the name between the check and
// the open (as every replacement of the program's own files does) is no
// reason to refuse: the check starts again and the new file is opened, for
// reading and for appending, and so is a file another creator made first.
TEST(RegularFileOpens, FollowAFileRenamedOverTheNameOnce) {
    testing_support::TempDir dir;
    const std::string file = dir.file("f"), other = dir.file("other");
    const struct {
        const char* what;
        bool append;
        bool existed;
    } cases[] = {
        {"read", false, true},
        {"append", true, true},
        {"append to a file made meanwhile", true, false},
    };
    const int before = testing_support::OpenDescriptorCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(file);
        if (c.existed) testing_support::WriteFile(file, "old");
        int looks = 0;
        testing_support::SetOpenHook([&](ubrix::OpenStage stage, const std::string& name) {
            if (stage != ubrix::OpenStage::BeforeOpen || name != file || looks++ != 0) return;
            testing_support::WriteFile(other, "new");
            std::filesystem::rename(other, file);
        });
        if (c.append) {
            ubrix::AppendingFile out = ubrix::OpenRegularFileToAppend(file);
            out.Write("+");
            out.Close();
            EXPECT_EQ(testing_support::ReadFile(file), "new+");
        } else {
            const ubrix::RegularFile in = ubrix::OpenRegularFile(file);
            EXPECT_EQ(in.size(), 3u);
        }
        testing_support::SetOpenHook(nullptr);
        EXPECT_EQ(looks, 2);
    }
    EXPECT_EQ(testing_support::OpenDescriptorCount(), before);
}

// A record the disk refuses (here past a file-size limit, as on a full disk)
// is taken back whole: the file keeps its length before the write, and a
// later record that fits still follows it.
TEST(OpenRegularFileToAppend, AFailedWriteLeavesNothingOfItself) {
    testing_support::TempDir dir;
    const std::string file = dir.file("rows.txt");
    testing_support::WriteFile(file, "head\n");
    const auto child = testing_support::RunInChild(
        [&] {
            platform::IgnoreFileSizeSignal();
            const rlimit limit{64, 64};
            setrlimit(RLIMIT_FSIZE, &limit);
            ubrix::AppendingFile out = ubrix::OpenRegularFileToAppend(file);
            try {
                out.Write(std::string(95, 'r') + "\n");
                return 1;
            } catch (const ubrix::io_error&) {
            }
            if (testing_support::ReadFile(file) != "head\n") return 2;
            out.Write("short\n");
            out.Close();
            return 0;
        },
        30);
    ASSERT_TRUE(child.in_time);
    EXPECT_EQ(child.exit_code, 0) << child.error_output;
    EXPECT_EQ(testing_support::ReadFile(file), "head\nshort\n");
}

// A name too long for the string's own buffer is copied after the open; an
// allocation that fails there closes the descriptor again.
TEST(OpenRegularFile, AFailedAllocationAfterTheOpenLeaksNoDescriptor) {
    testing_support::TempDir dir;
    const std::string file = dir.file(std::string(100, 'n'));
    testing_support::WriteFile(file, "xyz");
    const int before = testing_support::OpenDescriptorCount();
    {
        testing_support::FailingAllocations failing(file.size());
        EXPECT_THROW(ubrix::OpenRegularFile(file), std::bad_alloc);
    }
    EXPECT_GE(testing_support::FailedAllocations(), 1u);
    EXPECT_EQ(testing_support::OpenDescriptorCount(), before);
}

}  // namespace

namespace {

std::string PathOfDescriptor(int fd) {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string();
}

}  // namespace

// Another instance may append to the same export file. A record is written
// under the file's lock, so no instance's record gets in between its pieces;
// a record the disk refuses is taken back only while its pieces still end
// the file, so what a writer that takes no lock appended meanwhile stays.
TEST(OpenRegularFileToAppend, AFailedWriteTakesBackOnlyItsOwnBytes) {
    enum class Other { None, BeforeTheRecord, BetweenItsPieces };
    const struct {
        const char* what;
        Other other;
        std::string after;  // the file after the failed record
    } cases[] = {
        {"alone", Other::None, "head\n"},
        {"another row before the record's pieces", Other::BeforeTheRecord, "head\nother\n"},
        {"another row between the record's pieces", Other::BetweenItsPieces,
         "head\n" + std::string(10, 'r') + "other\n" + std::string(10, 'r')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir dir;
        const std::string file = std::filesystem::canonical(dir.path()).string() + "/rows.txt";
        testing_support::WriteFile(file, "head\n");
        ubrix::AppendingFile out = ubrix::OpenRegularFileToAppend(file);
        // Another instance's open of the same file: its own lock, its own offset.
        const platform::FileDescriptor other(::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
        ASSERT_TRUE(other.valid());
        int locked_out = 0;
        write_calls = 0;
        write_plan = [&](int fd, int call) -> long {
            if (PathOfDescriptor(fd) != file) return -1;
            // The record holds the lock at every piece.
            if (::flock(other.get(), LOCK_EX | LOCK_NB) == 0)
                ::flock(other.get(), LOCK_UN);
            else if (errno == EWOULDBLOCK)
                ++locked_out;
            const bool now = (c.other == Other::BeforeTheRecord && call == 0) ||
                             (c.other == Other::BetweenItsPieces && call == 1);
            if (now && __real_write(other.get(), "other\n", 6) != 6) ADD_FAILURE() << "other row";
            return call < 2 ? 10 : 0;  // two pieces of ten, then the disk is full
        };
        EXPECT_THROW(out.Write(std::string(40, 'r') + "\n"), ubrix::io_error);
        write_plan = nullptr;
        EXPECT_EQ(locked_out, 3);
        EXPECT_EQ(testing_support::ReadFile(file), c.after);
        // The lock is let go with the record: the other instance writes next.
        EXPECT_EQ(::flock(other.get(), LOCK_EX | LOCK_NB), 0);
        ::flock(other.get(), LOCK_UN);
        out.Write("next\n");
        EXPECT_EQ(testing_support::ReadFile(file), c.after + "next\n");
    }
}

// Another process that holds the file's lock and never lets go (stopped, as
// by Ctrl+Z) holds up an export about a second once, not at every record;
// every record still lands, and once the lock is free a record takes it again.
TEST(OpenRegularFileToAppend, AStoppedLockHolderHoldsUpAnExportOnce) {
    testing_support::TempDir dir;
    const std::string file = std::filesystem::canonical(dir.path()).string() + "/rows.txt";
    testing_support::WriteFile(file, "head\n");
    ubrix::AppendingFile out = ubrix::OpenRegularFileToAppend(file);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) _exit(1);
        ::raise(SIGSTOP);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, WUNTRACED), holder);
    ASSERT_TRUE(WIFSTOPPED(status));

    std::string expected = "head\n";
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) {
        const std::string row = "row" + std::to_string(i) + "\n";
        out.Write(row);
        expected += row;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 1.0);  // the first record waited its second
    EXPECT_LT(seconds, 4.0);  // and no other one did (five seconds else)
    EXPECT_EQ(testing_support::ReadFile(file), expected);

    ::kill(holder, SIGKILL);
    ::waitpid(holder, &status, 0);
    const platform::FileDescriptor other(::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    ASSERT_TRUE(other.valid());
    bool locked = false;
    write_calls = 0;
    write_plan = [&](int fd, int) -> long {
        if (PathOfDescriptor(fd) == file) locked = ::flock(other.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        return -1;
    };
    out.Write("last\n");
    write_plan = nullptr;
    EXPECT_TRUE(locked);
    EXPECT_EQ(testing_support::ReadFile(file), expected + "last\n");
}
