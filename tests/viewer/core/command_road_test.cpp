// The command road against a recording interpreter and mirror: what is
// forwarded for each way in, what runs, and the one box of a failure.
#include "viewer/core/command_road.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/messaging_interface.h"

namespace {

// Stands in for the three partners a CommandRoad talks to and writes one line per forwarded, run,
// logged or error-boxed command into a single list, so the order between them can be compared. The
// tests pass one recorder in all three roles, send a command in by one of the road's entries and
// compare the whole list. The command word steers the outcome: a line starting with "fail" throws
// a standard exception, one starting with "odd" throws an int, and a word equal to refused_mirror
// throws while being forwarded. A call is recorded before it throws, so a refused command still
// leaves its line.
struct Recorder : viewer::CommandRoad::Interpreter, viewer::CommandRoad::Mirror, ubrix::MessagingInterface {
    bool ExecuteCommand(const std::string& line, std::string*) override {
        events.push_back("run " + line);
        // rfind with position 0 is a prefix test, so "fail x" matches as well as "fail".
        if (line.rfind("fail", 0) == 0) throw std::invalid_argument("Invalid argument.");
        // An int is not derived from std::exception, so a handler for that type does not catch it.
        if (line.rfind("odd", 0) == 0) throw 7;
        return true;
    }
    void LogCommand(const std::string& word, const std::string& args, bool groupable) override {
        // The bar keeps the two arguments apart as the road passed them, so empty arguments stay
        // visible: "clear|".
        events.push_back("log " + word + "|" + args + (groupable ? " G" : ""));
    }
    bool CategoryTicked(MirrorCategory category) const override { return category == ticked; }
    void ForwardCommand(const std::string& word, const std::string& args) override {
        events.push_back("send " + word + "|" + args);
        if (word == refused_mirror) throw std::invalid_argument("Not mirrorable.");
    }
    void Error(const char* text) override { events.push_back(std::string("box ") + text); }
    // Leaves no line, so the comparisons of events do not notice a warning.
    void Warning(const char*) override {}
    void Information(const char*) override {}

    // One category is ticked at a time. The cases below count on this start value: LoadSave is
    // forwarded, ImageMovements and OtherCommands are not.
    MirrorCategory ticked = MirrorCategory::LoadSave;
    std::string refused_mirror;  // the word whose forwarding throws
    std::vector<std::string> events;
};

TEST(CommandRoad, EachWayInMirrorsAndRunsAsItSays) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas cannot capture; what they need comes through
        // the road.
        void (*go)(viewer::CommandRoad&);
        std::vector<std::string> events;
    } cases[] = {
        {"ticked", [](viewer::CommandRoad& r) { r.Issue(MirrorCategory::LoadSave, "load", "\"/a b\""); },
         {"send load|\"/a b\"", "run load \"/a b\""}},
        {"not ticked", [](viewer::CommandRoad& r) { r.Issue(MirrorCategory::ImageMovements, "zoom_in", ""); },
         {"run zoom_in"}},
        {"always", [](viewer::CommandRoad& r) { r.IssueAlwaysMirrored("pan", "1 2"); }, {"send pan|1 2", "run pan 1 2"}},
        {"mirror only", [](viewer::CommandRoad& r) { r.MirrorOnly(MirrorCategory::LoadSave, "clear", ""); },
         {"send clear|"}},
        {"mirror only, not ticked",
         [](viewer::CommandRoad& r) { r.MirrorOnly(MirrorCategory::OtherCommands, "clear", ""); }, {}},
        {"run", [](viewer::CommandRoad& r) { r.Run("fittoview"); }, {"run fittoview"}},
        {"log", [](viewer::CommandRoad& r) { r.Log("set_gamma", "1.5", true); }, {"log set_gamma|1.5 G"}},
        {"failure with lead-in",
         [](viewer::CommandRoad& r) {
             // The return value is checked here and the events in the loop below. The lead-in is
             // expected directly before the exception's own text, in one box.
             EXPECT_FALSE(r.IssueReported(MirrorCategory::LoadSave, "fail", "x", "Failed due to the following error:\n\n"));
         },
         {"send fail|x", "run fail x", "box Failed due to the following error:\n\nInvalid argument."}},
        {"unknown failure",
         [](viewer::CommandRoad& r) { EXPECT_FALSE(r.IssueReported(MirrorCategory::OtherCommands, "odd", "")); },
         {"run odd", "box some unknown error"}},
        {"success reported",
         [](viewer::CommandRoad& r) { EXPECT_TRUE(r.IssueReported(MirrorCategory::OtherCommands, "clear", "")); },
         {"run clear"}},
    };
    for (const Case& c : cases) {
        // A new recorder for each case, so events starts empty and no ticked category carries
        // over.
        Recorder rec;
        viewer::CommandRoad road(rec, rec, rec);
        c.go(road);
        EXPECT_EQ(rec.events, c.events) << c.name;
    }
}

TEST(CommandRoad, PlainIssueLetsTheFailurePass) {
    Recorder rec;
    viewer::CommandRoad road(rec, rec, rec);
    EXPECT_THROW(road.Issue(MirrorCategory::OtherCommands, "fail", ""), std::invalid_argument);
    // No box line: the exception reaches the caller unshown. With empty arguments the line is
    // "fail", without a trailing space.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"run fail"}));
}

}  // namespace

TEST(CommandRoad, RunFailureShownMirrorFailurePassesBeforeTheRun) {
    {
        Recorder rec;
        viewer::CommandRoad road(rec, rec, rec);
        // Set after the road is built, so the expected send line requires the road to ask for the
        // category when the command is issued.
        rec.ticked = MirrorCategory::ImageProcessing;
        EXPECT_TRUE(road.IssueRunFailureShown(MirrorCategory::ImageProcessing, "crop", "1 2 3 4"));
        EXPECT_EQ(rec.events, (std::vector<std::string>{"send crop|1 2 3 4", "run crop 1 2 3 4"}));
    }
    {
        // The run's refusal: shown once, false.
        Recorder rec;
        viewer::CommandRoad road(rec, rec, rec);
        rec.ticked = MirrorCategory::ImageProcessing;
        EXPECT_FALSE(road.IssueRunFailureShown(MirrorCategory::ImageProcessing, "fail", "1"));
        EXPECT_EQ(rec.events, (std::vector<std::string>{"send fail|1", "run fail 1", "box Invalid argument."}));
    }
    {
        // The mirror's refusal: nothing runs, nothing is shown here, the caller gets it.
        Recorder rec;
        viewer::CommandRoad road(rec, rec, rec);
        rec.ticked = MirrorCategory::ImageProcessing;
        rec.refused_mirror = "crop";
        EXPECT_THROW(road.IssueRunFailureShown(MirrorCategory::ImageProcessing, "crop", "1 2 3 4"),
                     std::invalid_argument);
        EXPECT_EQ(rec.events, (std::vector<std::string>{"send crop|1 2 3 4"}));
    }
    {
        // A failure of the run that is no standard exception is not shown here either.
        Recorder rec;
        viewer::CommandRoad road(rec, rec, rec);
        // IssueReported turns the same int into a box and false; here it must reach the caller.
        // ImageProcessing is not ticked in this block, so no send line comes first.
        EXPECT_THROW(road.IssueRunFailureShown(MirrorCategory::ImageProcessing, "odd", ""), int);
        EXPECT_EQ(rec.events, (std::vector<std::string>{"run odd"}));
    }
}
