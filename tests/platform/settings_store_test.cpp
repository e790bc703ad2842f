// The settings file: its line format, the key-path mapping, and that the file
// is replaced atomically under a lock (killed writers, concurrent writers).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include "platform/file_size_signal.h"
#include "platform/settings_store.h"
#include "support/child_process.h"
#include "support/test_support.h"

using platform::SettingKind;
using platform::SettingsStore;
using platform::SettingValue;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

bool SameValue(const SettingValue& a, const SettingValue& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
    case SettingKind::Integer: return a.integer == b.integer;
    case SettingKind::Double:
        return (std::isnan(a.real) && std::isnan(b.real)) ||
               (a.real == b.real && std::signbit(a.real) == std::signbit(b.real));
    case SettingKind::Text: return a.text == b.text;
    }
    return false;
}

std::optional<SettingValue> FetchOrFail(const SettingsStore& store, const std::string& name) {
    std::optional<SettingValue> v;
    EXPECT_TRUE(store.Fetch(name, &v)) << name;
    return v;
}

}  // namespace

TEST(SettingsLine, RoundTripsEveryKindAndAwkwardNamesExactly) {
    const std::string awkward_text = std::string("a \"quoted\" \\ back\nslash\ttab\r\x01\x7f end ") + "\xc3\xa4";
    const struct {
        std::string name;
        SettingValue value;
    } cases[] = {
        {"viewer_top", SettingValue::Integer(-120)},
        {"min", SettingValue::Integer(std::numeric_limits<std::int32_t>::min())},
        {"max", SettingValue::Integer(std::numeric_limits<std::int32_t>::max())},
        {"x_resize_factor", SettingValue::Double(0.1)},
        {"tiny", SettingValue::Double(4.9406564584124654e-324)},
        {"huge", SettingValue::Double(-1.7976931348623157e308)},
        {"float_widened", SettingValue::Double(static_cast<double>(1.1f))},
        {"negative_zero", SettingValue::Double(-0.0)},
        {"infinite", SettingValue::Double(std::numeric_limits<double>::infinity())},
        {"not_a_number", SettingValue::Double(std::numeric_limits<double>::quiet_NaN())},
        {"lut_directory", SettingValue::Text("/home/u/LUTs with blanks/")},
        {"empty_text", SettingValue::Text("")},
        {"awkward", SettingValue::Text(awkward_text)},
        {"", SettingValue::Integer(1)},
        {"name with = and \"quotes\"", SettingValue::Text("x")},
        {"#not_a_comment", SettingValue::Integer(2)},
    };
    for (const auto& c : cases) {
        const std::string line = platform::FormatSettingLine(c.name, c.value);
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        std::string name;
        SettingValue back;
        ASSERT_TRUE(platform::ParseSettingLine(line, &name, &back)) << line;
        EXPECT_EQ(name, c.name) << line;
        EXPECT_TRUE(SameValue(back, c.value)) << line;
    }
}

TEST(SettingsLine, IsReadableAndWrittenInTheCLocaleWhateverTheProcessLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 not installed";
    EXPECT_EQ(platform::FormatSettingLine("f", SettingValue::Double(1.5)), "double f = 1.5");
    EXPECT_EQ(platform::FormatSettingLine("i", SettingValue::Integer(-7)), "int i = -7");
    EXPECT_EQ(platform::FormatSettingLine("t", SettingValue::Text("a\"b")), "text t = \"a\\\"b\"");
    std::string name;
    SettingValue v;
    ASSERT_TRUE(platform::ParseSettingLine("  double   x_resize_factor=2.25  ", &name, &v));
    EXPECT_EQ(v.real, 2.25);
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(SettingsLine, RefusesWhatIsNotAValue) {
    const char* lines[] = {
        "", "# comment", "; comment", "int", "int x", "int x =", "int x = 12abc", "int x = 2147483648",
        "int x = -2147483649", "double x = 1,5", "text x = unquoted", "text x = \"open", "text x = \"a\" b",
        "text x = \"bad \\q escape\"", "float x = 1", "Int x = 1", "intx = 1", "int = 1",
    };
    for (const char* line : lines) {
        std::string name;
        SettingValue v;
        EXPECT_FALSE(platform::ParseSettingLine(line, &name, &v)) << line;
    }
}

TEST(SettingsFileForKey, MapsTheKeyPathBelowTheConfigFolderUnlessTheVariableNamesAFile) {
    const char* saved_file = std::getenv(platform::kSettingsFileVariable);
    const char* saved_xdg = std::getenv("XDG_CONFIG_HOME");
    const char* saved_home = std::getenv("HOME");
    const std::string keep_file = saved_file ? saved_file : "", keep_xdg = saved_xdg ? saved_xdg : "",
                      keep_home = saved_home ? saved_home : "";

    unsetenv(platform::kSettingsFileVariable);
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(platform::SettingsFileForKey("\\software\\Quabe\\VM"), "/cfg/Quabe/VM");
    EXPECT_EQ(platform::SettingsFileForKey("\\SOFTWARE\\Quabe\\VM"), "/cfg/Quabe/VM");
    EXPECT_EQ(platform::SettingsFileForKey("\\Quabe\\..\\VM\\"), "/cfg/Quabe/VM");
    setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    EXPECT_EQ(platform::SettingsFileForKey("\\software\\Quabe\\VM"), "/home/u/.config/Quabe/VM");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(platform::SettingsFileForKey("\\software\\Quabe\\VM"), "/home/u/.config/Quabe/VM");
    unsetenv("HOME");
    EXPECT_EQ(platform::SettingsFileForKey("\\software\\Quabe\\VM"), "");
    setenv(platform::kSettingsFileVariable, "/tmp/other.settings", 1);
    EXPECT_EQ(platform::SettingsFileForKey("\\software\\Quabe\\VM"), "/tmp/other.settings");

    auto restore = [](const char* var, const char* was, const std::string& value) {
        if (was)
            setenv(var, value.c_str(), 1);
        else
            unsetenv(var);
    };
    restore(platform::kSettingsFileVariable, saved_file, keep_file);
    restore("XDG_CONFIG_HOME", saved_xdg, keep_xdg);
    restore("HOME", saved_home, keep_home);
}

TEST(SettingsStore, FirstAccessCreatesTheFolderAndAnEmptyStore) {
    TempDir dir;
    const SettingsStore store(dir.file("Quabe/VM"));
    EXPECT_FALSE(FetchOrFail(store, "viewer_top").has_value());
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("Quabe/VM")));
}

TEST(SettingsStore, ReplacesInPlaceIgnoringCaseAndKeepsHandEditedLines) {
    TempDir dir;
    const std::string file = dir.file("VM");
    WriteFile(file,
              "# my notes\n"
              "int Viewer_Top = 5\n"
              "this line is broken\n"
              "int viewer_top = 99\n"
              "text lut_directory = \"/luts\"\n");
    const SettingsStore store(file);
    EXPECT_EQ(FetchOrFail(store, "VIEWER_TOP")->integer, 5);  // the first match wins
    ASSERT_TRUE(store.Store("viewer_top", SettingValue::Double(2.5)));  // another kind replaces it
    ASSERT_TRUE(store.Store("new_value", SettingValue::Text("x")));
    EXPECT_EQ(ReadFile(file),
              "# my notes\n"
              "double Viewer_Top = 2.5\n"
              "this line is broken\n"
              "int viewer_top = 99\n"
              "text lut_directory = \"/luts\"\n"
              "text new_value = \"x\"\n");
    EXPECT_EQ(FetchOrFail(store, "viewer_top")->real, 2.5);
}

// Several values at once land as the same values stored one by one would.
TEST(SettingsStore, SeveralValuesAtOnceAsOneByOne) {
    TempDir dir;
    const std::string file = dir.file("VM");
    WriteFile(file, "# my notes\nint Viewer_Top = 5\n");
    const SettingsStore store(file);
    ASSERT_TRUE(store.Store({{"viewer_top", SettingValue::Integer(7)},
                             {"item0", SettingValue::Text("a")},
                             {"ITEM0", SettingValue::Text("b")},  // a later value of a name wins
                             {"item1", SettingValue::Text("")}}));
    EXPECT_EQ(ReadFile(file),
              "# my notes\n"
              "int Viewer_Top = 7\n"
              "text item0 = \"b\"\n"
              "text item1 = \"\"\n");
}

// A counter steps from what the file holds, in place; what is no integer
// starts again at 1, and the largest integer stays.
TEST(SettingsStore, IncrementStepsTheCounterTheFileHolds) {
    const struct {
        const char* what;
        std::string held;  // the file's lines before
        std::string after;
        std::optional<SettingKind> before;
    } cases[] = {
        {"no value yet", "# notes\n", "# notes\nint image_opens_counter = 1\n", std::nullopt},
        {"an integer, first spelling kept, hand edits kept",
         "broken line\nint Image_Opens_Counter = 41\nint image_opens_counter = 7\n",
         "broken line\nint Image_Opens_Counter = 42\nint image_opens_counter = 7\n", SettingKind::Integer},
        {"a negative integer", "int image_opens_counter = -1\n", "int image_opens_counter = 0\n",
         SettingKind::Integer},
        {"the largest integer", "int image_opens_counter = 2147483647\n", "int image_opens_counter = 2147483647\n",
         SettingKind::Integer},
        {"a text", "text image_opens_counter = \"12\"\n", "int image_opens_counter = 1\n", SettingKind::Text},
        {"a double", "double image_opens_counter = 3.5\n", "int image_opens_counter = 1\n", SettingKind::Double},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string file = dir.file("VM");
        WriteFile(file, c.held);
        const SettingsStore store(file);
        std::optional<SettingValue> before;
        int error = -1;
        ASSERT_TRUE(store.Increment("image_opens_counter", &before, &error));
        EXPECT_EQ(error, 0);
        EXPECT_EQ(ReadFile(file), c.after);
        ASSERT_EQ(before.has_value(), c.before.has_value());
        if (before) {
            EXPECT_EQ(before->kind, *c.before);
        }
    }
    // A store that cannot be made counts nothing, and says why.
    TempDir dir;
    WriteFile(dir.file("plain_file"), "");
    int error = 0;
    EXPECT_FALSE(SettingsStore(dir.file("plain_file/VM")).Increment("image_opens_counter", nullptr, &error));
    EXPECT_NE(error, 0);
}

TEST(SettingsStore, AnUnusablePlaceGivesFalseForEveryAccess) {
    TempDir dir;
    WriteFile(dir.file("plain_file"), "not a folder");
    // A path below a regular file can never be created, whoever runs the test.
    // The store says why, for the caller to tell.
    const struct {
        std::string place;
        int error;
    } places[] = {{dir.file("plain_file/Quabe/VM"), ENOTDIR}, {dir.file("plain_file/VM"), ENOTDIR}, {"", ENOENT}};
    for (const auto& [place, reason] : places) {
        const SettingsStore store(place);
        std::optional<SettingValue> v = SettingValue::Integer(3);
        EXPECT_FALSE(store.Fetch("x", &v)) << place;
        EXPECT_EQ(v->integer, 3) << place;
        int error = -1;
        EXPECT_FALSE(store.Store("x", SettingValue::Integer(1), &error)) << place;
        EXPECT_EQ(error, reason) << place;
    }
    // A folder where the file should be cannot be read as a store either.
    std::filesystem::create_directory(dir.file("VM"));
    const SettingsStore store(dir.file("VM"));
    std::optional<SettingValue> v;
    EXPECT_FALSE(store.Fetch("x", &v));
    int error = 0;
    EXPECT_FALSE(store.Store("x", SettingValue::Integer(1), &error));
    EXPECT_EQ(error, EINVAL);
    // A write that succeeds has no reason.
    const SettingsStore good(dir.file("good"));
    error = -1;
    EXPECT_TRUE(good.Store("x", SettingValue::Integer(1), &error));
    EXPECT_EQ(error, 0);
}

TEST(SettingsStore, AFailedWriteLeavesTheOldStoreAndNamesTheValue) {
    TempDir dir;
    const std::string file = dir.file("VM");
    const SettingsStore store(file);
    ASSERT_TRUE(store.Store("kept", SettingValue::Integer(1)));
    const std::string before = ReadFile(file);
    // A file-size limit makes the write fail half-way, as a full disk does;
    // the child ignores the limit's signal as the program does.
    const auto child = testing_support::RunInChild(
        [&] {
            platform::IgnoreFileSizeSignal();
            const rlimit limit{4096, 4096};
            setrlimit(RLIMIT_FSIZE, &limit);
            const int descriptors = testing_support::OpenDescriptorCount();
            try {
                store.Store("lost", SettingValue::Text(std::string(100000, 'x')));
            } catch (const platform::settings_error& e) {
                if (std::string(e.what()).find("Settings value 'lost' could not be written to " + file +
                                               ": File too large") != 0 ||
                    e.error() != EFBIG)
                    return 2;
                return testing_support::OpenDescriptorCount() == descriptors ? 0 : 4;
            }
            return 3;
        },
        30);
    ASSERT_TRUE(child.in_time);
    EXPECT_EQ(child.exit_code, 0);
    EXPECT_EQ(ReadFile(file), before);
    EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));
}

// A FIFO at the store's name would hold the open until a writer came, a
// link to a device would be read for ever: neither is opened, and every
// access gives false at once. At the lock's name they stop the writes only.
// Each is named as what is in the way. At "<file>.tmp" they are another
// program's, and stay while the store is written.
TEST(SettingsStore, AFifoOrADeviceAtItsNamesNeverWaits) {
    enum class Thing { Fifo, LinkToDevFull };
    struct Case {
        const char* what;
        const char* suffix;
        Thing thing;
    };
    const Case cases[] = {
        {"FIFO as the store", "", Thing::Fifo},
        {"link to /dev/full as the store", "", Thing::LinkToDevFull},
        {"FIFO as the lock", ".lock", Thing::Fifo},
        {"link to /dev/full as the lock", ".lock", Thing::LinkToDevFull},
        {"FIFO at <file>.tmp", ".tmp", Thing::Fifo},
        {"link to /dev/full at <file>.tmp", ".tmp", Thing::LinkToDevFull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string file = dir.file("VM");
        const bool at_store = *c.suffix == '\0';
        if (!at_store) WriteFile(file, "int kept = 4\n");
        const std::string name = file + c.suffix;
        const bool in_the_way = std::string(c.suffix) != ".tmp";
        if (c.thing == Thing::Fifo)
            ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
        else
            std::filesystem::create_symlink("/dev/full", name);
        const SettingsStore store(file);
        EXPECT_EQ(store.UnusableName(), in_the_way ? name : "");
        const auto child = testing_support::RunInChild(
            [&] {
                const int descriptors = testing_support::OpenDescriptorCount();
                std::optional<SettingValue> v = SettingValue::Integer(3);
                const bool fetched = store.Fetch("kept", &v);
                // Beside a store of its own the read needs no lock: only the write fails.
                if (fetched != !at_store || (fetched ? v->integer != 4 : v->integer != 3)) return 1;
                if (store.Store("x", SettingValue::Integer(1)) != !in_the_way) return 2;
                return testing_support::OpenDescriptorCount() == descriptors ? 0 : 3;
            },
            10);
        EXPECT_TRUE(child.in_time) << "killed after " << child.seconds << " s";
        EXPECT_EQ(child.exit_code, 0);
        // What stood at the name stays, and the store is untouched.
        if (c.thing == Thing::Fifo)
            EXPECT_TRUE(std::filesystem::is_fifo(name));
        else
            EXPECT_EQ(std::filesystem::read_symlink(name), "/dev/full");
        if (!at_store) {
            EXPECT_EQ(ReadFile(file), in_the_way ? "int kept = 4\n" : "int kept = 4\nint x = 1\n");
        }
    }
}

// Another program's "<file>.tmp" is no leftover of ours: a store leaves it
// as it was, and no temporary of the store's own stays beside the file.
TEST(SettingsStore, AnotherProgramsTmpFileSurvivesAStore) {
    TempDir dir;
    const std::string file = dir.file("VM");
    WriteFile(file + ".tmp", "another program's work");
    const SettingsStore store(file);
    ASSERT_TRUE(store.Store("x", SettingValue::Integer(1)));
    ASSERT_TRUE(store.Increment("n"));
    EXPECT_EQ(ReadFile(file + ".tmp"), "another program's work");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"VM", "VM.lock", "VM.tmp"}));
}

// Another process holding the lock (an instance stopped inside a write)
// holds up no write for longer than the bound: the write is not made and
// says so (EWOULDBLOCK), the next ones glance at the lock only, reads go on,
// and the file stays whole. Once the lock is free every write goes through.
TEST(SettingsStore, ALockHeldElsewhereIsTriedForABoundedTimeOnly) {
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    TempDir dir;
    const std::string file = dir.file("VM");
    const SettingsStore store(file);
    ASSERT_TRUE(store.Store("kept", SettingValue::Integer(4)));
    const std::string before = ReadFile(file);
    {
        testing_support::FlockHolder holder(file + ".lock", 8);
        ASSERT_TRUE(holder.holding());
        int error = 0;
        auto start = Clock::now();
        EXPECT_FALSE(store.Store("x", SettingValue::Integer(1), &error));
        const double first = ms(Clock::now() - start);
        EXPECT_EQ(error, EWOULDBLOCK);
        EXPECT_GE(first, 0.9 * ms(SettingsStore::kLockBound));
        EXPECT_LT(first, ms(SettingsStore::kLockBound) + 400);

        start = Clock::now();
        std::optional<SettingValue> held;
        error = 0;
        EXPECT_FALSE(store.Increment("image_opens_counter", &held, &error));
        EXPECT_EQ(error, EWOULDBLOCK);
        EXPECT_FALSE(store.Store({{"a", SettingValue::Integer(1)}, {"b", SettingValue::Integer(2)}}, &error));
        EXPECT_EQ(error, EWOULDBLOCK);
        const double next_two = ms(Clock::now() - start);
        EXPECT_LT(next_two, 2 * ms(SettingsStore::kLockRetryBound) + 400);

        EXPECT_EQ(FetchOrFail(store, "kept")->integer, 4);
        EXPECT_FALSE(FetchOrFail(store, "x").has_value());
        EXPECT_EQ(ReadFile(file), before);
        std::printf("with the lock held: first write gave up after %.0f ms, the next two after %.0f ms\n", first,
                    next_two);
    }
    // The holder is gone: a write goes through, and later ones wait the whole bound again.
    EXPECT_TRUE(store.Store("x", SettingValue::Integer(1)));
    EXPECT_TRUE(store.Increment("image_opens_counter"));
    EXPECT_EQ(FetchOrFail(store, "x")->integer, 1);
    EXPECT_EQ(FetchOrFail(store, "image_opens_counter")->integer, 1);
    testing_support::FlockHolder again(file + ".lock", 8);
    const auto start = Clock::now();
    EXPECT_FALSE(store.Store("y", SettingValue::Integer(1)));
    EXPECT_GE(ms(Clock::now() - start), 0.9 * ms(SettingsStore::kLockBound));
}

// A link at the lock's name to nothing would make every write fail as well;
// a link at the lock's name to a regular file is a lock like any other.
TEST(SettingsStore, ALinkAtTheLockIsInTheWayOnlyWhenItNamesNoRegularFile) {
    TempDir dir;
    const std::string file = dir.file("VM");
    WriteFile(file, "int kept = 4\n");
    std::filesystem::create_symlink(dir.file("nowhere"), file + ".lock");
    const SettingsStore store(file);
    EXPECT_EQ(store.UnusableName(), file + ".lock");
    EXPECT_FALSE(store.Store("x", SettingValue::Integer(1)));
    EXPECT_FALSE(std::filesystem::exists(dir.file("nowhere")));
    std::filesystem::remove(file + ".lock");
    WriteFile(dir.file("shared.lock"), "");
    std::filesystem::create_symlink(dir.file("shared.lock"), file + ".lock");
    EXPECT_EQ(store.UnusableName(), "");
    EXPECT_TRUE(store.Store("x", SettingValue::Integer(1)));
    EXPECT_EQ(FetchOrFail(store, "x")->integer, 1);
}

// A store keeps what the file's owner set: the mode (a private file stays
// private), the owner and group where this process may give them (root
// here), and a link to the file (into a dotfiles folder, say) stays a link,
// its target rewritten beside it. A new file gets the umask's mode.
TEST(SettingsStore, AStoreKeepsTheFilesModeOwnerAndLink) {
    TempDir dir;
    const std::string file = dir.file("VM");
    std::filesystem::create_directory(dir.file("dotfiles"));
    const std::string target = dir.file("dotfiles/VM");
    struct Case {
        const char* what;
        bool linked;
        mode_t mode;
        bool other_owner;
    } cases[] = {
        {"a private file", false, 0600, false},
        {"a file others may read", false, 0644, false},
        {"a link to a private file", true, 0600, false},
        {"a link to a group-writable file", true, 0664, false},
        {"a private file of another owner", false, 0600, true},  // last: skipped without root
    };
    const uid_t other = 4321;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(file);
        std::filesystem::remove(target);
        const std::string real = c.linked ? target : file;
        WriteFile(real, "int starts_counter = 41\n");
        ASSERT_EQ(::chmod(real.c_str(), c.mode), 0);
        if (c.other_owner && (::geteuid() != 0 || ::chown(real.c_str(), other, other) != 0))
            GTEST_SKIP() << "giving a file another owner needs root";
        if (c.linked) std::filesystem::create_symlink("dotfiles/VM", file);
        const SettingsStore store(file);
        ASSERT_TRUE(store.Store("starts_counter", SettingValue::Integer(42)));
        struct stat st {};
        ASSERT_EQ(::lstat(file.c_str(), &st), 0);
        EXPECT_EQ(S_ISLNK(st.st_mode), c.linked);
        ASSERT_EQ(::stat(real.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        if (c.other_owner) {
            EXPECT_EQ(st.st_uid, other);
            EXPECT_EQ(st.st_gid, other);
        }
        EXPECT_EQ(ReadFile(real), "int starts_counter = 42\n");
        // No temporary is left beside the file.
        EXPECT_FALSE(std::filesystem::exists(real + ".tmp"));
    }
    std::filesystem::remove(file);
    const mode_t mask = ::umask(027);
    const SettingsStore store(file);
    EXPECT_TRUE(store.Store("x", SettingValue::Integer(1)));
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A child that writes for ever: killed and reaped when the guard goes, so a
// failing assertion of the parent never leaves it running.
class EndlessChild {
public:
    explicit EndlessChild(pid_t pid) : pid_(pid) {}
    ~EndlessChild() { Kill(); }
    EndlessChild(const EndlessChild&) = delete;
    EndlessChild& operator=(const EndlessChild&) = delete;
    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
    }

private:
    pid_t pid_;
};

// A writer killed at any moment leaves either the old or the new store, whole.
TEST(SettingsStore, AKilledWriterNeverLeavesAHalfWrittenStore) {
    TempDir dir;
    const std::string file = dir.file("VM");
    const size_t blob_size = 200000;
    for (int round = 0; round < 10; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            const SettingsStore store(file);
            for (unsigned i = 0;; ++i) {
                store.Store("blob", SettingValue::Text(std::string(blob_size, char('a' + i % 26))));
                store.Store("counter", SettingValue::Integer(static_cast<std::int32_t>(i)));
                if (i == 0 && write(ready[1], "r", 1) != 1) _exit(1);
            }
        }
        EndlessChild writer(child);
        close(ready[1]);
        char byte;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);  // the writer has stored once
        close(ready[0]);
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * round));
        // Readers meanwhile always see a complete value.
        const SettingsStore reader(file);
        std::optional<SettingValue> v;
        ASSERT_TRUE(reader.Fetch("blob", &v));
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(v->text.size(), blob_size);
        EXPECT_EQ(v->text.find_first_not_of(v->text[0]), std::string::npos);
        writer.Kill();

        const std::string content = ReadFile(file);
        ASSERT_FALSE(content.empty());
        ASSERT_EQ(content.back(), '\n');
        bool have_blob = false, have_counter = false;
        for (size_t start = 0; start < content.size();) {
            const size_t end = content.find('\n', start);
            const std::string line = content.substr(start, end - start);
            std::string name;
            SettingValue value;
            if (platform::ParseSettingLine(line, &name, &value)) {
                if (name == "blob") {
                    have_blob = true;
                    EXPECT_EQ(value.text.size(), blob_size);
                }
                have_counter = have_counter || name == "counter";
            } else {
                EXPECT_EQ(line[0], '#') << "round " << round << ": " << line.substr(0, 60);
            }
            start = end + 1;
        }
        EXPECT_TRUE(have_blob && have_counter) << "round " << round;
    }
}

// Each store is a locked read-modify-write: four processes writing different
// names at once (and making the lock file together) lose none of them.
TEST(SettingsStore, ConcurrentWritersLoseNoValue) {
    TempDir dir;
    const std::string file = dir.file("VM");
    const int per_writer = 60;
    const int writers = 4;
    pid_t children[writers];
    for (int w = 0; w < writers; ++w) {
        children[w] = fork();
        ASSERT_GE(children[w], 0);
        if (children[w] == 0) {
            const SettingsStore store(file);
            bool ok = true;
            for (int i = 0; i < per_writer; ++i)
                ok = store.Store(std::string(1, char('a' + w)) + std::to_string(i), SettingValue::Integer(i)) && ok;
            _exit(ok ? 0 : 1);
        }
    }
    for (pid_t c : children) {
        int status = 0;
        waitpid(c, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const SettingsStore store(file);
    for (int w = 0; w < writers; ++w)
        for (int i = 0; i < per_writer; ++i) {
            const auto v = FetchOrFail(store, std::string(1, char('a' + w)).append(std::to_string(i)));
            ASSERT_TRUE(v.has_value()) << w << " " << i;
            EXPECT_EQ(v->integer, i);
        }
}

// An increment is one locked read-modify-write: four processes counting
// one counter at once, beside a writer of other values, lose no step.
TEST(SettingsStore, ConcurrentIncrementsLoseNoStep) {
    TempDir dir;
    const std::string file = dir.file("VM");
    WriteFile(file, "int image_opens_counter = 5\n");
    const int per_counter = 200;
    const int counters = 4;
    std::vector<pid_t> children;
    for (int w = 0; w <= counters; ++w) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const SettingsStore store(file);
            bool ok = true;
            for (int i = 0; i < per_counter; ++i)
                ok = (w < counters ? store.Increment("image_opens_counter")
                                   : store.Store("x" + std::to_string(i), SettingValue::Integer(i))) &&
                     ok;
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t c : children) {
        int status = 0;
        waitpid(c, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const SettingsStore store(file);
    EXPECT_EQ(FetchOrFail(store, "image_opens_counter")->integer, 5 + counters * per_counter);
    for (int i = 0; i < per_counter; ++i) EXPECT_EQ(FetchOrFail(store, "x" + std::to_string(i))->integer, i);
}

// Two instances of one file, one through a link (or a chain of them, one
// relative from another folder) and one through the file's own name, lock
// one lock beside the file: every write goes through, no value is lost, and
// no lock appears beside a link.
TEST(SettingsStore, ALinkAndTheFilesOwnNameShareOneLock) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // (name, what it holds), in order of making
        std::string other_name;                                    // the second instance's name of the file
    };
    const Case cases[] = {
        {"a link beside the file", {{"link.ini", "vm.ini"}}, "link.ini"},
        {"a chain of links, one from another folder",
         {{"sub/second.ini", "../vm.ini"}, {"first.ini", "sub/second.ini"}}, "first.ini"},
    };
    const int per_writer = 80;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::filesystem::create_directory(dir.file("sub"));
        WriteFile(dir.file("vm.ini"), "int kept = 4\n");
        for (const auto& [name, target] : c.links) std::filesystem::create_symlink(target, dir.file(name));
        const std::string names[] = {dir.file("vm.ini"), dir.file(c.other_name)};
        pid_t children[2];
        for (int w = 0; w < 2; ++w) {
            children[w] = fork();
            ASSERT_GE(children[w], 0);
            if (children[w] == 0) {
                const SettingsStore store(names[w]);
                bool ok = true;
                try {
                    // Each its own switch toggled, and a value of its own each time.
                    for (int i = 0; i < per_writer; ++i)
                        ok = store.Store({{w == 0 ? "latitude_warning" : "negative_representation",
                                           SettingValue::Integer(i % 2)},
                                          {std::string(1, char('a' + w)) + std::to_string(i),
                                           SettingValue::Integer(i)}}) &&
                             ok;
                } catch (const platform::settings_error&) {
                    ok = false;
                }
                _exit(ok ? 0 : 1);
            }
        }
        for (pid_t child : children) {
            int status = 0;
            waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        const SettingsStore store(dir.file(c.other_name));
        EXPECT_EQ(FetchOrFail(store, "kept")->integer, 4);
        EXPECT_EQ(FetchOrFail(store, "latitude_warning")->integer, (per_writer - 1) % 2);
        EXPECT_EQ(FetchOrFail(store, "negative_representation")->integer, (per_writer - 1) % 2);
        for (int w = 0; w < 2; ++w)
            for (int i = 0; i < per_writer; ++i) {
                const auto v = FetchOrFail(store, std::string(1, char('a' + w)).append(std::to_string(i)));
                ASSERT_TRUE(v.has_value()) << w << " " << i;
                EXPECT_EQ(v->integer, i);
            }
        // The links stay links; the one lock is the file's, no temporary is left.
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
            if (!entry.is_symlink() && entry.is_regular_file())
                left.push_back(std::filesystem::relative(entry.path(), dir.path()).string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"vm.ini", "vm.ini.lock"}));
        for (const auto& [name, target] : c.links) EXPECT_EQ(std::filesystem::read_symlink(dir.file(name)), target);
    }
}
