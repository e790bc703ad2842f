// The penetrameter's interpreter against a recording densitometry role: which
// lines are its words, how their numbers and truth values are read, what it
// refuses after logging, help, and the road through the main interpreter.
#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/constants.h"
#include "platform/c_locale.h"
#include "shell/command_interpreter.h"
#include "shell/command_log.h"
#include "shell/help_text.h"
#include "shell/penetrameter_commands.h"
#include "shell/tool_operations.h"
#include "help_section_words.h"

namespace {

using namespace shell;

// Prints UndefinedInt as "U", so a coordinate that was never given stands apart from a typed 0:
// "penetrameter_geometry 100 100" is expected as "geometry 100 100 0 U U 0". A typed -2147483648
// also comes out as U.
std::string Num(int v) { return v == UndefinedInt ? "U" : std::to_string(v); }
// Six significant digits hide the rounding of a float widened to double, so 0.05 prints as 0.05.
// The comma-locale test formats its values here while that locale is still set, so the text must
// keep the point whatever the locale.
std::string Num(float v) { return ubrix::FormatC("%g", double(v)); }

// Turns each Apply call into one text in `calls`, so a single comparison covers which operation
// ran, with what values and how often. It judges nothing itself: a wrong value shows up as a wrong
// text.
class RecordingPenetrameter : public PenetrameterOperations {
public:
    // The answer to HasBoundRegion, true at the start. Tests turn it off halfway to see the same
    // interpreter stop taking its words.
    bool bound = true;
    std::vector<std::string> calls;
    bool HasBoundRegion() override { return bound; }
    void ApplyAttenuation(float mu, float s) override { calls.push_back("mue " + Num(mu) + " " + Num(s)); }
    void ApplyEstimationMode(bool on) override { calls.push_back(std::string("estimation ") + (on ? "on" : "off")); }
    // The six numbers form two triples, each an x, a y and a size. A coordinate left out arrives
    // as UndefinedInt and a size left out as 0, so the bare word gives "geometry U U 0 U U 0". An
    // integer too large is held at the limit: 99999999999 arrives as 2147483647.
    void ApplyGeometry(int rx, int ry, int rs, int mx, int my, int ms) override {
        calls.push_back("geometry " + Num(rx) + " " + Num(ry) + " " + Num(rs) + " " + Num(mx) + " " + Num(my) + " " +
                        Num(ms));
    }
    void ApplyReferenceThickness(float t, float s) override { calls.push_back("ref " + Num(t) + " " + Num(s)); }
    void ApplyMeasuredThickness(float t, float s) override { calls.push_back("mes " + Num(t) + " " + Num(s)); }
    void ApplyOsd(bool on) override { calls.push_back(std::string("osd ") + (on ? "on" : "off")); }
};

// Puts commands and free text into one list, so a test can check their order as well as their
// content.
class RecordingLog : public CommandLog {
public:
    std::vector<std::string> lines;
    // Joins the three parts with bars: "penetrameter_mue" with "-0.1" becomes
    // "penetrameter_mue|-0.1|g". The last letter is g for a groupable command and c for one that
    // is not.
    void LogCommand(const std::string& word, const std::string& args, bool groupable) override {
        lines.push_back(word + "|" + args + (groupable ? "|g" : "|c"));
    }
    void AppendText(const std::string& text) override { lines.push_back(text); }
    bool RepresentationCommandsShown() const override { return true; }
};

// In each row just one of `call` and `error` is filled, and the test takes its branch by the first
// character of `error`. The unused one must be "" and not null, because both are dereferenced.
struct Case {
    const char* line;
    const char* call;   // what the role receives; "" for nothing
    const char* error;  // the refusal's text; "" for none
};

// Every accepted line is logged as its lower-case word and argument text.
const Case kCases[] = {
    {"PENETRAMETER_MUE 0.05", "mue 0.05 -1", ""},
    {"penetrameter_mue", "mue 0 -1", ""},
    {"penetrameter_mue 0.05 0.005", "mue 0.05 0.005", ""},
    {"penetrameter_mue 0.05 abc", "mue 0.05 -1", ""},
    {"penetrameter_mue -0.1", "", "Invalid value specified."},
    {"penetrameter_mue nan", "", "Invalid value specified."},
    {"penetrameter_mue inf", "", "Invalid value specified."},
    {"penetrameter_mue 1e309 0.01", "", "Invalid value specified."},
    {"penetrameter_mue 1e38 1e309", "", "Invalid value specified."},
    {"penetrameter_ref_th inf", "", "Invalid value specified."},
    {"penetrameter_mes_th 1 -inf", "", "Invalid value specified."},
    {"penetrameter_geometry 1 nan 3", "", "Invalid value specified."},
    {"penetrameter_mue abc", "mue 0 -1", ""},
    {"penetrameter_mue_estimation true", "estimation on", ""},
    {"penetrameter_mue_estimation false", "estimation off", ""},
    {"penetrameter_mue_estimation TRUE", "", "Invalid argument specified."},
    {"penetrameter_mue_estimation on", "", "Invalid argument specified."},
    {"penetrameter_mue_estimation", "", "Invalid argument specified."},
    {"penetrameter_geometry 100 100", "geometry 100 100 0 U U 0", ""},
    {"penetrameter_geometry 010 0x10 31 5 5 11", "geometry 8 16 31 5 5 11", ""},
    {"penetrameter_geometry -2147483648 -2147483648 31 7 8 11", "geometry U U 31 7 8 11", ""},
    {"penetrameter_geometry 1 2 65536 3 4 99999999999", "geometry 1 2 65536 3 4 2147483647", ""},
    {"penetrameter_geometry", "geometry U U 0 U U 0", ""},
    {"penetrameter_ref_th 10 0.1", "ref 10 0.1", ""},
    {"penetrameter_ref_th", "ref 0 -1", ""},
    {"penetrameter_mes_th 20", "mes 20 -1", ""},
    {"Penetrameter_Mes_Th 1.5e1 2", "mes 15 2", ""},
    {"penetrameter_osd true", "osd on", ""},
    {"penetrameter_osd false rest", "osd off", ""},
    {"penetrameter_osd TRUE", "", "Invalid argument specified."},
    {"penetrameter_osd 1", "", "Invalid argument specified."},
};

// Role, log and interpreter are built anew for each row, so the calls and log lines counted below
// belong to that row alone.
TEST(PenetrameterCommands, WordsArgumentsAndRefusals) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        RecordingPenetrameter role;
        RecordingLog log;
        PenetrameterInterpreter interpreter(role, &log);
        // A text left over from before shows that the interpreter empties the reply itself, even
        // when it then refuses the line by throwing.
        std::string reply = "stale";
        if (*c.error) {
            try {
                interpreter.ExecuteCommand(c.line, &reply);
                // Reached only if no exception came. It marks the test as failed without leaving
                // it, so the checks below still run for this row.
                ADD_FAILURE() << "accepted";
            } catch (const std::invalid_argument& e) {
                EXPECT_STREQ(e.what(), c.error);
            }
        } else {
            EXPECT_TRUE(interpreter.ExecuteCommand(c.line, &reply));
        }
        EXPECT_EQ(reply, "");
        // For a refused row the expected list is empty, which proves that the refusal comes before
        // anything reaches the role.
        EXPECT_EQ(role.calls, *c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
        // Logged before the arguments are read: a refused line is logged too.
        ASSERT_EQ(log.lines.size(), 1u);
        std::string args;
        std::string word;
        const std::string line = c.line;
        // The expected log line is worked out from the input: the first blank parts word from
        // arguments, and only the word is lowered. "Penetrameter_Mes_Th 1.5e1 2" must be logged as
        // "penetrameter_mes_th|1.5e1 2|g".
        const std::size_t blank = line.find(' ');
        word = line.substr(0, blank);
        // std::tolower is undefined for negative values other than EOF, hence the step through
        // unsigned char.
        for (char& ch : word) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        // The npos case needs its own branch: npos + 1 wraps to 0, and substr would then give the
        // whole line as the arguments.
        args = blank == std::string::npos ? "" : line.substr(blank + 1);
        EXPECT_EQ(log.lines[0], word + "|" + args + "|g");
    }
}

// A reader that followed the locale would stop at the point and take 2.5 as 2.
TEST(PenetrameterCommands, NumbersAreReadWithAPointUnderACommaLocale) {
    // setlocale gives null when the locale is not installed. The test then fails and ends here,
    // since under the old locale the rest would prove nothing.
    ASSERT_TRUE(std::setlocale(LC_ALL, "de_DE.UTF-8"));
    RecordingPenetrameter role;
    // Neither a log nor a reply is passed in this test, and the line must still be taken.
    PenetrameterInterpreter interpreter(role, nullptr);
    EXPECT_TRUE(interpreter.ExecuteCommand("penetrameter_ref_th 2.5 0.25", nullptr));
    // The C locale holds for the whole process, so it is set back before the result is compared,
    // and later tests do not inherit the comma.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(role.calls, std::vector<std::string>{"ref 2.5 0.25"});
}

// One role and one log serve all lines of this test, so the two checks at its end cover every line
// above them.
TEST(PenetrameterCommands, HelpOtherWordsAndNoBoundRegion) {
    RecordingPenetrameter role;
    RecordingLog log;
    PenetrameterInterpreter interpreter(role, &log);
    std::string reply;
    // Help fills the reply and still returns false, so false from this interpreter does not mean
    // that the reply is empty.
    EXPECT_FALSE(interpreter.ExecuteCommand("HELP", &reply));
    EXPECT_EQ(reply, PenetrameterHelpSection());
    EXPECT_FALSE(interpreter.ExecuteCommand("help", nullptr));
    EXPECT_FALSE(interpreter.ExecuteCommand("", &reply));
    EXPECT_FALSE(interpreter.ExecuteCommand("penetrameter_other 1", &reply));
    EXPECT_FALSE(interpreter.ExecuteCommand("profile_osd true", &reply));
    // Without a region even a well-formed word is not taken, while help goes on answering.
    role.bound = false;
    EXPECT_FALSE(interpreter.ExecuteCommand("penetrameter_mue 0.05", &reply));
    EXPECT_FALSE(interpreter.ExecuteCommand("help", &reply));
    EXPECT_EQ(reply, PenetrameterHelpSection());
    EXPECT_TRUE(role.calls.empty());
    EXPECT_TRUE(log.lines.empty());
}

TEST(PenetrameterCommands, HelpListsExactlyTheTableWordsEachTaken) {
    const std::vector<std::string> listed =
        shell_testing::HelpSectionWords(PenetrameterHelpSection(), "\r\n# Densitometry (penetrameter):\r\n");
    std::vector<std::string> table;
    for (const PenetrameterWordRow& row : PenetrameterWordRows()) table.push_back(row.word);
    // Vectors compare element by element, so the help must list the words in the table's order,
    // not merely hold the same set.
    EXPECT_EQ(listed, table);
    // The fixed count catches a word dropped from both the table and the help, which the
    // comparison above would let through. Adding a word means raising it.
    EXPECT_EQ(listed.size(), 6u);

    RecordingPenetrameter penetrameter;
    RecordingLog log;
    PenetrameterInterpreter interpreter(penetrameter, &log);
    shell_testing::ExpectEachWordTaken(interpreter, log, listed);
}

// SetMouseMode and ChangeTool write to the same list, so the tests see the resulting mode code
// whichever of the two the main interpreter calls.
class Tools : public ToolOperations {
public:
    // Not owned: it points at an interpreter local to the test, and stays null until the test sets
    // it.
    SubInterpreter* penetrameter = nullptr;
    std::vector<int> modes;
    void SetMouseMode(viewer::MouseMode mode) override { modes.push_back(viewer::MouseModeCode(mode)); }
    void ChangeTool(int code) override { modes.push_back(code); }
    void ExecuteBatch(const std::string&) override {}
    std::size_t ImageWidth() const override { return 0; }
    std::size_t ImageHeight() const override { return 0; }
    SubInterpreter* ProfilerInterpreter() override { return nullptr; }
    SubInterpreter* PenetrameterInterpreter() override { return penetrameter; }
};

TEST(PenetrameterCommands, ThroughTheMainInterpreter) {
    RecordingPenetrameter role;
    RecordingLog log;
    // The sub-interpreter and the main one share this log, so the order of their entries can be
    // compared.
    PenetrameterInterpreter sub(role, &log);
    Tools tools;
    tools.penetrameter = &sub;
    CommandRoles roles;
    roles.tools = &tools;
    CommandInterpreter interpreter(roles, &log);

    // Taken: the tool becomes densitometry.
    EXPECT_TRUE(interpreter.ExecuteCommand("penetrameter_osd false", nullptr));
    // The braces make a list with the single element 4, not four elements, so the tool must have
    // been changed exactly once.
    EXPECT_EQ(tools.modes, std::vector<int>{4});

    std::string reply;
    log.lines.clear();
    // The exception passes on to the caller, but the main interpreter has by then put its text
    // into the reply. The sub-interpreter on its own leaves the reply empty.
    EXPECT_THROW(interpreter.ExecuteCommand("penetrameter_mue -0.1", &reply), std::invalid_argument);
    EXPECT_EQ(reply, "Invalid value specified.");
    // The outer parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"penetrameter_mue|-0.1|g",
                                                   "# --> Error: Invalid value specified.\n"}));

    // No region: the line ends as an unknown word.
    role.bound = false;
    log.lines.clear();
    EXPECT_FALSE(interpreter.ExecuteCommand("penetrameter_osd true", &reply));
    EXPECT_EQ(reply, "Error: unknown command.");
    // This entry ends in c, not g, and the error text has no line feed, unlike the one after a
    // refusal.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"penetrameter_osd|true|c", "# --> Error: unknown command."}));
    // Still one entry: neither the refused line nor the unknown one changed the tool.
    EXPECT_EQ(tools.modes, std::vector<int>{4});

    // The main help holds the section once, as the interpreter gives it.
    EXPECT_FALSE(interpreter.ExecuteCommand("help", &reply));
    // A second search, begun one character past the first hit, must find nothing. The region is
    // still unbound here, so the section does not depend on it.
    const std::size_t at = reply.find(PenetrameterHelpSection());
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(reply.find(PenetrameterHelpSection(), at + 1), std::string::npos);
}

}  // namespace
