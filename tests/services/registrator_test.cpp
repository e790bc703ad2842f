// Registrator over a temporary settings file: the kinds and their type rules,
// the messages of a mismatch, instances sharing one file, unusable places,
// failing writes said once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cfloat>
#include <chrono>
#include <cstdio>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include "platform/c_locale.h"
#include "platform/dialog_service.h"
#include "services/registrator.h"
#include "support/child_process.h"
#include "support/file_size_limit.h"
#include "support/test_support.h"

using testing_support::FileSizeLimit;
using testing_support::ReadFile;
using testing_support::RecordingDialogs;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

enum class Kind { Bool, Int, Float, String };

struct Outcome {
    bool ok;
    std::string value;  // the output after the call, as text
};

// Fetches with a distinct starting value, so "unchanged" shows.
Outcome Fetch(Registrator& r, Kind kind, const std::string& name) {
    switch (kind) {
    case Kind::Bool: {
        bool b = true;
        const bool ok = r.FetchBool(name, &b);
        return {ok, b ? "true" : "false"};
    }
    case Kind::Int: {
        int i = 4242;
        const bool ok = r.FetchInt(name, &i);
        return {ok, std::to_string(i)};
    }
    case Kind::Float: {
        float f = -42.5f;
        const bool ok = r.FetchFloat(name, &f);
        return {ok, ubrix::FormatC("%.9g", static_cast<double>(f))};
    }
    case Kind::String: {
        std::string s = "unchanged";
        const bool ok = r.FetchString(name, &s);
        return {ok, s};
    }
    }
    return {};
}

// The box of a failed write: the file, the reason, and what it means.
std::string WriteFailure(const std::string& file, const std::string& reason) {
    return "The settings file\n\n" + file + "\n\ncould not be written: " + reason +
           ".\n\nSettings are not kept until the cause is mended.";
}

class RegistratorTest : public ::testing::Test {
protected:
    TempDir dir;
    ScopedEnv file_env{"VUMA_SETTINGS_FILE", dir.file("VM").c_str()};
    RecordingDialogs dialogs;
};

}  // namespace

TEST_F(RegistratorTest, StoreAndFetchFollowTheKindRules) {
    struct Case {
        const char* what;
        std::function<bool(Registrator&)> store;
        Kind fetch;
        bool ok;
        std::string value;
        std::string message;  // the plain message shown, "" for none
    };
    const Case cases[] = {
        {"int as int", [](Registrator& r) { return r.StoreInt("v", -17); }, Kind::Int, true, "-17", ""},
        {"ints at once", [](Registrator& r) { return r.StoreInts({{"u", 3}, {"v", -17}, {"w", 5}}); }, Kind::Int,
         true, "-17", ""},
        {"int as float", [](Registrator& r) { return r.StoreInt("v", 5); }, Kind::Float, true, "5", ""},
        {"int 7 as bool", [](Registrator& r) { return r.StoreInt("v", 7); }, Kind::Bool, true, "true", ""},
        {"int 0 as bool", [](Registrator& r) { return r.StoreInt("v", 0); }, Kind::Bool, true, "false", ""},
        {"bool as int", [](Registrator& r) { return r.StoreBool("v", true); }, Kind::Int, true, "1", ""},
        {"bool false", [](Registrator& r) { return r.StoreBool("v", false); }, Kind::Bool, true, "false", ""},
        {"int max", [](Registrator& r) { return r.StoreInt("v", INT_MAX); }, Kind::Int, true, "2147483647", ""},
        {"float exact", [](Registrator& r) { return r.StoreFloat("v", 1.1f); }, Kind::Float, true, "1.10000002", ""},
        {"float max", [](Registrator& r) { return r.StoreFloat("v", FLT_MAX); }, Kind::Float, true,
         "3.40282347e+38", ""},
        {"float denormal", [](Registrator& r) { return r.StoreFloat("v", 1e-45f); }, Kind::Float, true,
         "1.40129846e-45", ""},
        {"float infinity",
         [](Registrator& r) { return r.StoreFloat("v", -std::numeric_limits<float>::infinity()); }, Kind::Float,
         true, "-inf", ""},
        {"text", [](Registrator& r) { return r.StoreString("v", "C:\\a \"b\"\nc"); }, Kind::String, true,
         "C:\\a \"b\"\nc", ""},
        {"empty text", [](Registrator& r) { return r.StoreString("v", ""); }, Kind::String, true, "", ""},
        {"float as int", [](Registrator& r) { return r.StoreFloat("v", 2.5f); }, Kind::Int, false, "4242",
         "Settings value 'v' holds a double, not an integer"},
        {"float as bool", [](Registrator& r) { return r.StoreFloat("v", 1.0f); }, Kind::Bool, false, "true",
         "Settings value 'v' holds a double, not an integer"},
        {"float as text", [](Registrator& r) { return r.StoreFloat("v", 1.0f); }, Kind::String, false,
         "unchanged", "Settings value 'v' holds a double, not a text"},
        {"text as float", [](Registrator& r) { return r.StoreString("v", "1.5"); }, Kind::Float, false, "-42.5",
         "Settings value 'v' holds a text, not a double or an integer"},
        {"text as int", [](Registrator& r) { return r.StoreString("v", "3"); }, Kind::Int, false, "4242",
         "Settings value 'v' holds a text, not an integer"},
        {"int as text", [](Registrator& r) { return r.StoreInt("v", 3); }, Kind::String, false, "unchanged",
         "Settings value 'v' holds an integer, not a text"},
        {"missing", [](Registrator&) { return true; }, Kind::Float, false, "-42.5", ""},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(dir.file("VM"));
        dialogs.boxes.clear();
        Registrator r(kAppRegistryKeyPath);
        ASSERT_TRUE(c.store(r)) << c.what;
        const Outcome got = Fetch(r, c.fetch, "v");
        EXPECT_EQ(got.ok, c.ok) << c.what;
        EXPECT_EQ(got.value, c.value) << c.what;
        if (c.message.empty()) {
            EXPECT_TRUE(dialogs.boxes.empty()) << c.what;
        } else {
            ASSERT_EQ(dialogs.boxes.size(), 1u) << c.what;
            EXPECT_EQ(dialogs.boxes[0].kind, platform::MessageKind::Plain) << c.what;
            EXPECT_EQ(dialogs.boxes[0].text, c.message) << c.what;
            EXPECT_FALSE(dialogs.boxes[0].waited) << c.what;
        }
    }
}

TEST_F(RegistratorTest, AStoreReplacesAValueOfAnotherKind) {
    Registrator r(kAppRegistryKeyPath);
    ASSERT_TRUE(r.StoreString("x_resize_factor", "abc"));
    ASSERT_TRUE(r.StoreFloat("x_resize_factor", 0.5f));
    EXPECT_EQ(Fetch(r, Kind::Float, "x_resize_factor").value, "0.5");
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(RegistratorTest, AHandEditedDoubleBeyondTheFloatRangeFetchesAsInfinity) {
    WriteFile(dir.file("VM"), "double big = 1e300\ndouble small = -1e300\ndouble nan = nan\n");
    Registrator r(kAppRegistryKeyPath);
    EXPECT_EQ(Fetch(r, Kind::Float, "big").value, "inf");
    EXPECT_EQ(Fetch(r, Kind::Float, "small").value, "-inf");
    EXPECT_EQ(Fetch(r, Kind::Float, "nan").value, "nan");
}

TEST_F(RegistratorTest, TwoInstancesOnOneFileSeeEachOthersValuesAtTheNextFetch) {
    Registrator first(kAppRegistryKeyPath), second(kAppRegistryKeyPath);
    ASSERT_TRUE(first.StoreInt("application_starts_counter", 1));
    EXPECT_EQ(Fetch(second, Kind::Int, "application_starts_counter").value, "1");
    ASSERT_TRUE(second.StoreInt("application_starts_counter", 2));
    ASSERT_TRUE(second.StoreString("lut_directory", "/luts"));
    EXPECT_EQ(Fetch(first, Kind::Int, "application_starts_counter").value, "2");
    EXPECT_EQ(Fetch(first, Kind::String, "lut_directory").value, "/luts");
    // A third party editing the file is seen too: nothing is cached.
    WriteFile(dir.file("VM"), "int application_starts_counter = 40\n");
    EXPECT_EQ(Fetch(first, Kind::Int, "application_starts_counter").value, "40");
    EXPECT_EQ(Fetch(second, Kind::String, "lut_directory").ok, false);
}

// A counter goes up by one from what another instance left; one held as
// another kind is said as its fetch says it, and starts again at 1.
TEST_F(RegistratorTest, ACounterStepsFromWhatTheFileHolds) {
    Registrator first(kAppRegistryKeyPath), second(kAppRegistryKeyPath);
    ASSERT_TRUE(first.IncrementInt("image_opens_counter"));
    ASSERT_TRUE(second.IncrementInt("image_opens_counter"));
    EXPECT_EQ(Fetch(first, Kind::Int, "image_opens_counter").value, "2");
    EXPECT_TRUE(dialogs.boxes.empty());

    ASSERT_TRUE(first.StoreString("application_starts_counter", "many"));
    ASSERT_TRUE(second.IncrementInt("application_starts_counter"));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Settings value 'application_starts_counter' holds a text, not an integer");
    EXPECT_FALSE(dialogs.boxes[0].waited);
    EXPECT_EQ(Fetch(first, Kind::Int, "application_starts_counter").value, "1");
}

TEST_F(RegistratorTest, AnUnwritablePlaceGivesFalseAndTheFirstStoreSaysWhy) {
    WriteFile(dir.file("file"), "");
    ScopedEnv bad("VUMA_SETTINGS_FILE", dir.file("file/Quabe/VM").c_str());
    Registrator r(kAppRegistryKeyPath);
    EXPECT_FALSE(r.StoreBool("b", true));
    EXPECT_FALSE(r.StoreInt("i", 1));
    EXPECT_FALSE(r.StoreFloat("f", 1));
    EXPECT_FALSE(r.StoreString("s", "x"));
    for (Kind k : {Kind::Bool, Kind::Int, Kind::Float, Kind::String}) {
        const Outcome before = Fetch(r, k, "missing_anyway");
        EXPECT_FALSE(before.ok);
    }
    EXPECT_EQ(Fetch(r, Kind::Int, "i").value, "4242");
    // The reads say nothing (the defaults stay); the writes, one box.
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, WriteFailure(dir.file("file/Quabe/VM"), "Not a directory"));
    // The box names no internal key of the value.
    EXPECT_EQ(dialogs.boxes[0].text.find("'b'"), std::string::npos);
}

// A full disk fails every write with a text from the store; a folder that
// cannot be written fails it before the store has anything to say. Either
// way: one box for a run of failures, none that waits, and a write that
// succeeds in between makes the next failure say so again.
TEST_F(RegistratorTest, AFailingWriteIsShownOnceUntilAWriteSucceeds) {
    struct Case {
        const char* what;
        std::string file;
        std::string reason;
        std::function<std::shared_ptr<void>()> fail;  // the failure stands while the result lives
    };
    const std::string blocked = dir.file("blocked");
    const Case cases[] = {
        {"full", dir.file("full/VM"), "File too large",
         [] { return std::make_shared<FileSizeLimit>(16); }},
        {"folder not writable", blocked + "/Quabe/VM", "Not a directory",
         [blocked] {
             // A file where the folder should be.
             std::filesystem::rename(blocked, blocked + ".away");
             WriteFile(blocked, "");
             return std::shared_ptr<void>(nullptr, [blocked](void*) {
                 std::filesystem::remove(blocked);
                 std::filesystem::rename(blocked + ".away", blocked);
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.boxes.clear();
        ScopedEnv place("VUMA_SETTINGS_FILE", c.file.c_str());
        Registrator r(kAppRegistryKeyPath);
        ASSERT_TRUE(r.StoreInt("kept", 1));
        const std::string failure = WriteFailure(c.file, c.reason);
        for (int round = 0; round < 2; ++round) {
            {
                const auto failing = c.fail();
                // The start's counter, then ten switches to another program
                // and back (the tool windows' places) and loads (the history).
                EXPECT_FALSE(r.StoreInt("first", 2));
                for (int i = 0; i < 10; ++i) {
                    EXPECT_FALSE(r.StoreInts({{"w_left", i}, {"w_top", i}}));
                    EXPECT_FALSE(r.StoreStrings({{"history0", "a.tif"}, {"history1", "b.tif"}}));
                    EXPECT_FALSE(r.StoreBool("b", true));
                    EXPECT_FALSE(r.IncrementInt("image_opens_counter"));
                }
            }
            ASSERT_EQ(dialogs.boxes.size(), size_t(round + 1));
            EXPECT_EQ(dialogs.boxes.back().text, failure);
            EXPECT_FALSE(dialogs.boxes.back().waited);
            EXPECT_EQ(Fetch(r, Kind::Int, "first").value, "4242");
            EXPECT_EQ(Fetch(r, Kind::Int, "kept").value, "1");
            // Healed: the write goes through without a word, and re-arms the box.
            ASSERT_TRUE(r.StoreInt("kept", 1));
            EXPECT_EQ(dialogs.boxes.size(), size_t(round + 1));
        }
    }
}

// A FIFO at the file's name: nothing waits, every access gives false without
// a word (the fetches leave the defaults), and only the notice says why.
TEST_F(RegistratorTest, AFileThatIsNoRegularFileIsNamedOnceInTheNotice) {
    Registrator r(kAppRegistryKeyPath);
    EXPECT_EQ(r.UnusableFileNotice(), "");  // none there yet
    WriteFile(dir.file("VM"), "int i = 1\n");
    EXPECT_EQ(r.UnusableFileNotice(), "");
    std::filesystem::remove(dir.file("VM"));
    ASSERT_EQ(mkfifo(dir.file("VM").c_str(), 0600), 0);
    EXPECT_EQ(r.UnusableFileNotice(), "The settings file\n\n" + dir.file("VM") +
                                          "\n\nis not a regular file. The default settings are used, and no "
                                          "setting is kept.");
    const auto child = testing_support::RunInChild(
        [&] {
            bool ok = r.StoreInt("i", 2) || r.StoreStrings({{"s", "x"}});
            for (Kind k : {Kind::Bool, Kind::Int, Kind::Float, Kind::String}) ok = ok || Fetch(r, k, "i").ok;
            return ok || Fetch(r, Kind::Int, "i").value != "4242" || !dialogs.boxes.empty() ? 1 : 0;
        },
        10);
    ASSERT_TRUE(child.in_time);
    EXPECT_EQ(child.exit_code, 0);
    EXPECT_TRUE(std::filesystem::is_fifo(dir.file("VM")));
}

// A FIFO or a device at the lock's name stops every write: the notice
// names what is in the way, and the settings still read. At "<file>.tmp"
// it is another program's, in nobody's way.
TEST_F(RegistratorTest, ALockInTheWayIsNamedInTheNotice) {
    for (const char* suffix : {".lock", ".tmp"}) {
        SCOPED_TRACE(suffix);
        WriteFile(dir.file("VM"), "int i = 1\n");
        const std::string name = dir.file("VM") + suffix;
        ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
        Registrator r(kAppRegistryKeyPath);
        const bool lock = std::string(suffix) == ".lock";
        EXPECT_EQ(r.UnusableFileNotice(),
                  lock ? "The settings file\n\n" + name + "\n\nis not a regular file. No setting is kept." : "");
        int i = 0;
        EXPECT_TRUE(r.FetchInt("i", &i));
        EXPECT_EQ(i, 1);
        std::filesystem::remove(name);
        EXPECT_EQ(r.UnusableFileNotice(), "");
    }
}

// Another process holding the lock: a store gives up within the bound and
// is shown once as the other failed writes are; a counter step is skipped
// and said once as a note, never in a box. Both are said again only after
// a write (or a step) went through in between.
TEST_F(RegistratorTest, ALockHeldElsewhereSkipsTheWriteAndSaysItOnce) {
    using Clock = std::chrono::steady_clock;
    Registrator r(kAppRegistryKeyPath);
    ASSERT_TRUE(r.StoreInt("kept", 4));
    std::vector<std::string> notes;
    r.note_sink = [&notes](const std::string& note) { notes.push_back(note); };
    const std::string file = dir.file("VM");
    const std::string lock = file + ".lock";
    const std::string skipped = "Settings: 'image_opens_counter' was not counted: another program holds the lock " +
                                lock + ".";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        dialogs.boxes.clear();
        notes.clear();
        const std::string before = ReadFile(file);
        {
            testing_support::FlockHolder holder(lock, 8);
            ASSERT_TRUE(holder.holding());
            const auto start = Clock::now();
            // An image load's writes: the counter, the recent lists, a switch.
            EXPECT_FALSE(r.IncrementInt("image_opens_counter"));
            EXPECT_FALSE(r.StoreStrings({{"data_history_item0", "/a.tif"}}));
            EXPECT_FALSE(r.StoreBool("negative_representation", true));
            EXPECT_FALSE(r.IncrementInt("image_opens_counter"));
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            EXPECT_LT(seconds, 1.0);
            std::printf("four writes with the lock held: %.3f s\n", seconds);
            int kept = 0;
            EXPECT_TRUE(r.FetchInt("kept", &kept));
            EXPECT_EQ(kept, 4);
        }
        EXPECT_EQ(notes, std::vector<std::string>{skipped});
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, WriteFailure(file, "another program holds its lock " + lock));
        EXPECT_EQ(ReadFile(file), before);  // whole, and as it was
        // Free again: everything is written, silently.
        EXPECT_TRUE(r.IncrementInt("image_opens_counter"));
        EXPECT_TRUE(r.StoreBool("negative_representation", true));
        int count = 0;
        EXPECT_TRUE(r.FetchInt("image_opens_counter", &count));
        EXPECT_EQ(count, round + 1);
        EXPECT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(notes.size(), 1u);
    }
}

TEST_F(RegistratorTest, AppRegistratorLivesAtTheConfigPlaceOfItsKeyPath) {
    ScopedEnv no_file("VUMA_SETTINGS_FILE", nullptr);
    ScopedEnv config("XDG_CONFIG_HOME", dir.file("config").c_str());
    ASSERT_EQ(AppRegistrator, nullptr);
    CreateAppRegistrator();
    ASSERT_NE(AppRegistrator, nullptr);
    EXPECT_EQ(AppRegistrator->key_path, "\\software\\Quabe\\VM");
    EXPECT_EQ(AppRegistrator->file(), dir.file("config/Quabe/VM"));
    // The first access on a fresh account creates the store.
    EXPECT_EQ(Fetch(*AppRegistrator, Kind::Int, "viewer_top").ok, false);
    EXPECT_TRUE(std::filesystem::exists(dir.file("config/Quabe/VM")));
    ASSERT_TRUE(AppRegistrator->StoreInt("viewer_top", 12));
    EXPECT_NE(ReadFile(dir.file("config/Quabe/VM")).find("int viewer_top = 12\n"), std::string::npos);
    DeleteAppRegistrator();
    EXPECT_EQ(AppRegistrator, nullptr);
}
