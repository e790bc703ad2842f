// The start-up argument loop with a recording interpreter: the empty
// argument, a batch job, a missing file, failures of each kind and the port.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "viewer/core/startup_arguments.h"

namespace {

// Each command line answers as scripted: "ok", "mismatch", "io", "bad_alloc" or "int".
class RecordingTarget final : public viewer::StartupTarget {
public:
    // Plays the interpreter: notes the line, then returns or throws as scripted for it. A line
    // without a script succeeds, so a test names just the commands that shall fail.
    void ExecuteCommand(const std::string& line) override {
        // Logged before any throw, so a command that fails still shows in the log at its place.
        log.push_back(line);
        // count comes first because operator[] would insert an empty outcome for an unscripted
        // line. The conditional yields a temporary string, which the const reference keeps alive
        // to the end of the function.
        const std::string& outcome = outcomes.count(line) ? outcomes[line] : std::string("ok");
        if (outcome == "mismatch") throw ubrix::format_mismatch("no");
        if (outcome == "io") throw ubrix::io_error("Input/Output error");
        // An int is no std::exception, so it takes a catch-all handler to stop it; this drives the
        // "unknown error" box.
        if (outcome == "int") throw 42;
    }
    void EmptyImage() override { log.push_back("empty"); }
    void ClearImage() override { log.push_back("clear"); }
    // Reports success for whatever port it gets, so the log shows the number as it was parsed.
    bool Listen(int port) override {
        log.push_back("listen " + std::to_string(port));
        return true;
    }
    void Error(const std::string& text) override { errors.push_back(text); }

    std::map<std::string, std::string> outcomes;
    std::vector<std::string> log;
    std::vector<std::string> errors;
};

}  // namespace

// The empty argument ends the loop without an error: a.tif is loaded, b.tif behind it is not, and
// no box appears.
TEST(StartupArguments, TheLoopStopsAtTheFirstEmptyArgument) {
    RecordingTarget t;
    viewer::TakeStartupArguments({"a.tif", "", "b.tif"}, t);
    EXPECT_EQ(t.log, (std::vector<std::string>{"load \"a.tif\""}));
    EXPECT_TRUE(t.errors.empty());
}

// The load is tried first, and its format mismatch is what turns the argument into a batch job.
// Since job.txt is the last argument, the image is emptied and cleared before execute_batch runs.
TEST(StartupArguments, ABatchJobAsLastArgumentRunsAfterTheImageIsCleared) {
    RecordingTarget t;
    t.outcomes["load \"job.txt\""] = "mismatch";
    viewer::TakeStartupArguments({"a.tif", "job.txt"}, t);
    EXPECT_EQ(t.log, (std::vector<std::string>{"load \"a.tif\"", "load \"job.txt\"", "empty", "clear",
                                               "execute_batch \"job.txt\""}));
    EXPECT_TRUE(t.errors.empty());
}

// Each row runs twice: with f followed by g, where the loop must reach g and clear nothing, and
// with f alone, where a clear must be in the log. The batch outcome matters once the load has
// answered mismatch.
TEST(StartupArguments, EachFailureHasItsBoxAndTheLoopGoesOn) {
    const std::string product = "Vuma!";
    const struct {
        const char* load;
        const char* batch;
        bool cleared_before_box;
        std::string box;
    } cases[] = {
        {"mismatch", "mismatch", true,
         "Failed to load/execute provided file:\n\nf\n\nsince it does not look like a valid Vuma! dataset, an "
         "image\nin one of the supported formats or a correctly build Vuma! batch job."},
        {"mismatch", "io", true, "Failed to execute\n\nf\n\ndue to the following error:\n\nInput/Output error"},
        {"io", "ok", true, "Failed to load\n\nf\n\ndue to the following error:\n\nInput/Output error"},
        {"int", "ok", true, "Failed to load\n\nf\n\ndue to some unknown error."},
        {"mismatch", "int", true, "Failed to load\n\nf\n\ndue to some unknown error."},
    };
    for (const auto& c : cases) {
        RecordingTarget t;
        t.outcomes["load \"f\""] = c.load;
        t.outcomes["execute_batch \"f\""] = c.batch;
        viewer::TakeStartupArguments({"f", "g"}, t);  // f is not last: no clear
        // An assertion, since errors[0] below needs an element to read.
        ASSERT_EQ(t.errors.size(), 1u);
        EXPECT_EQ(t.errors[0], c.box);
        EXPECT_EQ(t.log.back(), "load \"g\"") << "the next argument still runs";
        for (const auto& l : t.log) EXPECT_NE(l, "clear");

        RecordingTarget last;
        last.outcomes["load \"f\""] = c.load;
        last.outcomes["execute_batch \"f\""] = c.batch;
        viewer::TakeStartupArguments({"f"}, last);
        EXPECT_NE(std::find(last.log.begin(), last.log.end(), "clear"), last.log.end()) << c.box;
    }
}

// The number's prefix picks its base: 0x10 is 16 and 010 is octal 8. Zero, text, a negative number
// and 70000, which is above the 16-bit limit of 65535, give the error box.
TEST(StartupArguments, PortArgumentsAreReadLikeCIntegers) {
    const struct {
        const char* arg;
        int port;  // -1: the error box
    } cases[] = {{"--listen=4000", 4000}, {"--listen=0x10", 16}, {"--listen=010", 8},
                 {"--listen=0", -1},      {"--listen=abc", -1},  {"--listen=-5", -1}, {"--listen=70000", -1}};
    for (const auto& c : cases) {
        RecordingTarget t;
        viewer::TakeStartupArguments({c.arg}, t);
        if (c.port > 0) {
            EXPECT_EQ(t.log, (std::vector<std::string>{"listen " + std::to_string(c.port)})) << c.arg;
            EXPECT_TRUE(t.errors.empty());
        } else {
            // A bad port must neither reach Listen nor fall through to a load of the argument as a
            // file name.
            EXPECT_TRUE(t.log.empty()) << c.arg;
            EXPECT_EQ(t.errors, (std::vector<std::string>{
                                    "Wrong port number provided, remotely controlled operation disabled!"}));
        }
    }
}

// The name holds a double quote, which would close the quoted argument of load and leave clear to
// run as a command of its own. It must be refused before ExecuteCommand sees it, so the log holds
// the load of b alone.
TEST(StartupArguments, ANameTheCommandLanguageCannotHoldIsReportedNotSplit) {
    RecordingTarget t;
    viewer::TakeStartupArguments({"a\"; clear", "b"}, t);
    EXPECT_EQ(t.log, (std::vector<std::string>{"load \"b\""}));
    ASSERT_EQ(t.errors.size(), 1u);
    // rfind from position 0 can match at the start alone, so this is a prefix test; the reason
    // that follows is left open.
    EXPECT_EQ(t.errors[0].rfind("Failed to load\n\na\"; clear\n\ndue to the following error:\n\n", 0), 0u);
}
