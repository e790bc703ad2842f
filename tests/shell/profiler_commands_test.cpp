// The profiler's interpreter against a recording profiler role: which lines
// are its words, what each hands on, what it refuses after logging, help, and
// the road through the main interpreter when no region is bound.
#include <gtest/gtest.h>

#include <clocale>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/constants.h"
#include "platform/c_locale.h"
#include "shell/command_interpreter.h"
#include "shell/command_log.h"
#include "shell/help_text.h"
#include "shell/profiler_commands.h"
#include "shell/tool_operations.h"
#include "help_section_words.h"

namespace {

using namespace shell;

// "U" marks a coordinate that was left out: "profile_startend 10 10" must reach the role as
// "startend 10 10 U U". A typed -2147483648 gives the same U.
std::string Num(int v) { return v == UndefinedInt ? "U" : std::to_string(v); }
// Prints at most six significant digits without trailing zeros, so 3 stays "3" and 1.5 stays
// "1.5", which keeps the expected texts close to the typed ones.
std::string Num(float v) { return ubrix::FormatC("%g", double(v)); }

// Each Apply method adds one text to `calls`, which lets a test see a missing, doubled or wrong
// call in the same comparison.
class RecordingProfiler : public ProfilerOperations {
public:
    // What HasBoundRegion answers. The tests clear it to see that words are let go while help is
    // still given.
    bool bound = true;
    std::vector<std::string> calls;
    bool HasBoundRegion() override { return bound; }
    // Coordinates are handed on as typed, with no limiting to an image: "-5 0 5000 0" arrives
    // unchanged.
    void ApplyStartEnd(int x0, int y0, int x1, int y1) override {
        calls.push_back("startend " + Num(x0) + " " + Num(y0) + " " + Num(x1) + " " + Num(y1));
    }
    // The rows allow 1 to 999: 999 arrives, while 0 and 1000 are refused, as is text that is not a
    // number.
    void ApplyWidth(std::uint16_t w) override { calls.push_back("width " + std::to_string(w)); }
    // Smoothing has no upper limit like the width's. Only 0 is refused in the rows, and a larger
    // number arrives cut to 16 bits: 70000 - 65536 = 4464.
    void ApplySmooth(std::uint16_t w) override { calls.push_back("smooth " + std::to_string(w)); }
    void ApplySwitch(ProfileSwitch which, bool on) override {
        // Indexed by the enumerator's value, so the names must stand in the order of
        // ProfileSwitch. A new switch needs its name at the matching place, or the lookup reads
        // the wrong entry or runs past the array.
        static const char* const names[] = {"derivative", "fourier", "sub_trend", "integration", "logy", "osd"};
        calls.push_back(std::string("switch ") + names[int(which)] + (on ? " on" : " off"));
    }
    // A marker left out arrives as -1, so "profile_markers 7" gives "markers 7 -1". Values that
    // are not finite are refused before this call.
    void ApplyMarkers(float a, float b) override { calls.push_back("markers " + Num(a) + " " + Num(b)); }
    // Modes 0 to 6 get here and a missing one counts as 0; -1 and 7 are refused.
    void ApplyAutomation(int mode) override { calls.push_back("automation " + std::to_string(mode)); }
};

// Commands and appended texts share one list, which is how the test through the main interpreter
// can see that the command is logged before its error.
class RecordingLog : public CommandLog {
public:
    std::vector<std::string> lines;
    // "profile_width" with "0" becomes "profile_width|0|g". The final letter tells a groupable
    // command, g, from one that is not, c.
    void LogCommand(const std::string& word, const std::string& args, bool groupable) override {
        lines.push_back(word + "|" + args + (groupable ? "|g" : "|c"));
    }
    void AppendText(const std::string& text) override { lines.push_back(text); }
    bool RepresentationCommandsShown() const override { return true; }
};

// Each row fills either `call` or `error`. The other is an empty string, never null, since the
// test reads the first character of `error` to choose its branch.
struct Case {
    const char* line;
    const char* call;   // what the role receives; "" for nothing
    const char* error;  // the refusal's text; "" for none
};

// Every accepted line is logged as its lower-case word and argument text.
const Case kCases[] = {
    {"PROFILE_WIDTH 5", "width 5", ""},
    {"profile_width 999", "width 999", ""},
    {"profile_width 0", "", "Invalid width specified."},
    {"profile_width abc", "", "Invalid width specified."},
    {"profile_width", "", "Invalid width specified."},
    {"profile_width 1000", "", "Invalid width specified."},
    {"profile_width 99999999999", "", "Invalid width specified."},
    {"profile_smooth 3", "smooth 3", ""},
    {"profile_smooth 0", "", "Invalid smooth interval specified."},
    {"profile_smooth 1000", "smooth 1000", ""},
    {"profile_smooth 70000", "smooth 4464", ""},
    {"profile_startend 10 10", "startend 10 10 U U", ""},
    {"profile_startend -5 0 5000 0", "startend -5 0 5000 0", ""},
    {"profile_startend", "startend U U U U", ""},
    {"profile_startend -2147483648 3 4 5", "startend U 3 4 5", ""},
    {"profile_derivative true", "switch derivative on", ""},
    {"profile_fourier on", "switch fourier on", ""},
    {"profile_sub_trend 1", "switch sub_trend on", ""},
    {"profile_integration false", "switch integration off", ""},
    {"profile_logy off", "switch logy off", ""},
    {"profile_osd 0", "switch osd off", ""},
    {"profile_osd on extra", "switch osd on", ""},
    {"profile_logy TRUE", "", "Invalid argument specified."},
    {"profile_osd On", "", "Invalid argument specified."},
    {"profile_derivative", "", "Invalid argument specified."},
    {"profile_fourier yes", "", "Invalid argument specified."},
    {"profile_markers", "markers -1 -1", ""},
    {"profile_markers 1.5 3", "markers 1.5 3", ""},
    {"profile_markers 7", "markers 7 -1", ""},
    {"profile_markers nan inf", "", "Invalid argument specified."},
    {"profile_markers 2 1e309", "", "Invalid argument specified."},
    {"profile_startend 1e309 2 3 4", "", "Invalid argument specified."},
    {"profile_width inf", "", "Invalid width specified."},
    {"profile_automation 3", "automation 3", ""},
    {"profile_automation", "automation 0", ""},
    {"profile_automation 6", "automation 6", ""},
    {"profile_automation 7", "", "Invalid argument specified."},
    {"profile_automation 9", "", "Invalid argument specified."},
    {"profile_automation -1", "", "Invalid argument specified."},
};

// Every row gets its own role, log and interpreter, so one row's call or log line cannot hide a
// gap in the next.
TEST(ProfilerCommands, EachWordLogsThenHandsOnOrRefuses) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        RecordingProfiler profiler;
        RecordingLog log;
        ProfilerInterpreter interpreter(profiler, &log);
        const std::string line = c.line;
        // Without a blank, find gives npos and substr then takes the whole line as the word.
        std::string word = line.substr(0, line.find(' '));
        for (char& ch : word) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        // The arguments keep their case: "profile_logy TRUE" is refused for its capitals, and the
        // log must show them as typed.
        const std::string args = line.find(' ') == std::string::npos ? "" : line.substr(line.find(' ') + 1);
        if (*c.error) {
            try {
                // No reply is passed, so the refusal has to come through the exception alone.
                interpreter.ExecuteCommand(line, nullptr);
                ADD_FAILURE() << "not refused";
            } catch (const std::invalid_argument& e) {
                EXPECT_STREQ(e.what(), c.error);
            }
            EXPECT_TRUE(profiler.calls.empty());
        } else {
            EXPECT_TRUE(interpreter.ExecuteCommand(line, nullptr));
            // An ASSERT and not an EXPECT, because the next line reads element 0, which must not
            // happen on an empty list. A failure here ends the whole test, not just this row.
            ASSERT_EQ(profiler.calls.size(), 1u);
            EXPECT_EQ(profiler.calls[0], c.call);
        }
        // Compares the whole list, so taken and refused lines alike must leave exactly one entry,
        // marked groupable.
        EXPECT_EQ(log.lines, std::vector<std::string>{word + "|" + args + "|g"});
    }
}

TEST(ProfilerCommands, NumbersReadWithPointUnderCommaLocale) {
    // Holds the name setlocale returns for the new setting, not the earlier locale, and serves
    // only to tell whether the change worked. Only the number category is changed.
    const char* old = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    if (!old) GTEST_SKIP() << "no de_DE locale";
    RecordingProfiler profiler;
    ProfilerInterpreter interpreter(profiler, nullptr);
    // The point must survive twice: when the line is read and when the recorder formats the
    // floats, as both happen before the locale is set back.
    EXPECT_TRUE(interpreter.ExecuteCommand("profile_markers 2.25 10.5", nullptr));
    // Set back ahead of the comparison, because the setting is process-wide and would carry over
    // into later tests.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(profiler.calls, std::vector<std::string>{"markers 2.25 10.5"});
}

TEST(ProfilerCommands, WithoutRegionOrForeignWordNothingIsTakenOrLogged) {
    RecordingProfiler profiler;
    RecordingLog log;
    ProfilerInterpreter interpreter(profiler, &log);
    EXPECT_FALSE(interpreter.ExecuteCommand("", nullptr));
    // One letter longer than a real word: the whole word has to match, not just its beginning.
    EXPECT_FALSE(interpreter.ExecuteCommand("profile_widths 3", nullptr));
    EXPECT_FALSE(interpreter.ExecuteCommand("penetrameter_osd true", nullptr));
    profiler.bound = false;
    EXPECT_FALSE(interpreter.ExecuteCommand("profile_width 3", nullptr));
    // A width of 0 would throw if a region were bound, so this shows that the region is checked
    // before the arguments.
    EXPECT_FALSE(interpreter.ExecuteCommand("profile_width 0", nullptr));  // not refused either
    EXPECT_TRUE(profiler.calls.empty());
    EXPECT_TRUE(log.lines.empty());
}

TEST(ProfilerCommands, HelpGivesTheSectionOnlyWithAReply) {
    RecordingProfiler profiler;
    RecordingLog log;
    ProfilerInterpreter interpreter(profiler, &log);
    std::string reply = "old";
    EXPECT_FALSE(interpreter.ExecuteCommand("help", &reply));
    EXPECT_EQ(reply, ProfilerHelpSection());
    // rfind with position 0 can match only at the very start, so this tests that the section
    // begins with the heading and its first word.
    EXPECT_EQ(reply.rfind("\r\n# Profiling:\r\n#   profile_startend <start_x> <start_y> <end_x> <end_y>\r\n", 0), 0u);
    EXPECT_NE(reply.find("#   profile_automation 0|1|2|3|4|5|6\r\n"), std::string::npos);
    // With no reply to fill, help must still return false and not write through the null pointer.
    EXPECT_FALSE(interpreter.ExecuteCommand("HELP", nullptr));
    // Without a region help still answers; a word's reply is emptied.
    profiler.bound = false;
    EXPECT_FALSE(interpreter.ExecuteCommand("help", &reply));
    EXPECT_EQ(reply, ProfilerHelpSection());
    profiler.bound = true;
    // The reply still holds the help text from above, so finding it empty afterwards shows that a
    // taken word clears it.
    EXPECT_TRUE(interpreter.ExecuteCommand("profile_osd on", &reply));
    EXPECT_EQ(reply, "");
    // Only the profile_osd line was logged: the help requests left no entry.
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(ProfilerCommands, HelpListsExactlyTheTableWordsEachTaken) {
    const std::vector<std::string> listed = shell_testing::HelpSectionWords(ProfilerHelpSection(), "\r\n# Profiling:\r\n");
    std::vector<std::string> table;
    for (const ProfilerWordRow& row : ProfilerWordRows()) table.push_back(row.word);
    // Order counts as well as content, so a word added to the table needs its help line at the
    // same place.
    EXPECT_EQ(listed, table);
    // Guards against a word vanishing from the table and the help together, when the two lists
    // would still agree. It has to change with the table.
    EXPECT_EQ(listed.size(), 11u);

    RecordingProfiler profiler;
    RecordingLog log;
    ProfilerInterpreter interpreter(profiler, &log);
    shell_testing::ExpectEachWordTaken(interpreter, log, listed);
}

// Gives the main interpreter a profiler and no penetrameter. Both ways of setting a tool end in
// `modes`, so the test does not depend on which one is used.
class Tools : public ToolOperations {
public:
    // Borrowed from the test, which keeps the interpreter alive; null until it is set.
    SubInterpreter* profiler = nullptr;
    std::vector<int> modes;
    void SetMouseMode(viewer::MouseMode mode) override { modes.push_back(viewer::MouseModeCode(mode)); }
    void ChangeTool(int code) override { modes.push_back(code); }
    void ExecuteBatch(const std::string&) override {}
    std::size_t ImageWidth() const override { return 0; }
    std::size_t ImageHeight() const override { return 0; }
    SubInterpreter* ProfilerInterpreter() override { return profiler; }
    SubInterpreter* PenetrameterInterpreter() override { return nullptr; }
};

TEST(ProfilerCommands, ThroughTheMainInterpreter) {
    RecordingProfiler profiler;
    RecordingLog log;
    // Shares its log with the main interpreter below, so the entries of both appear in the order
    // they were made.
    ProfilerInterpreter sub(profiler, &log);
    Tools tools;
    tools.profiler = &sub;
    CommandRoles roles;
    roles.tools = &tools;
    CommandInterpreter interpreter(roles, &log);

    // Taken: the tool becomes the profiler.
    EXPECT_TRUE(interpreter.ExecuteCommand("profile_smooth 5", nullptr));
    // One element with the value 3, not three elements: the tool was changed once.
    EXPECT_EQ(tools.modes, std::vector<int>{3});

    // A refusal is logged by the profiler, then as an error by the interpreter.
    log.lines.clear();
    std::string reply;
    // The main interpreter lets the exception go on to the caller after copying its text to the
    // reply and the log.
    EXPECT_THROW(interpreter.ExecuteCommand("profile_width 0", &reply), std::invalid_argument);
    EXPECT_EQ(reply, "Invalid width specified.");
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], "profile_width|0|g");
    EXPECT_EQ(log.lines[1], "# --> Error: Invalid width specified.\n");

    // No region: the line ends as an unknown word.
    profiler.bound = false;
    log.lines.clear();
    EXPECT_FALSE(interpreter.ExecuteCommand("profile_width 3", &reply));
    EXPECT_EQ(reply, "Error: unknown command.");
    // With the region gone the profiler logs nothing, so the one command entry is the main
    // interpreter's own, marked c. The extra parentheses keep the comma in the braces from
    // splitting the macro's arguments.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"profile_width|3|c", "# --> Error: unknown command."}));
    // Unchanged since the first line, so neither the refusal nor the unknown word switched the
    // tool.
    EXPECT_EQ(tools.modes, std::vector<int>{3});

    // The main help holds the profiler's section as it gave it.
    EXPECT_FALSE(interpreter.ExecuteCommand("help", &reply));
    // The region is still unbound at this point, so the main help must show the section without
    // one.
    EXPECT_NE(reply.find(ProfilerHelpSection()), std::string::npos);
}

}  // namespace
