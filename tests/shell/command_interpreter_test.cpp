// The interpreter's frame against a recording host: splitting and case
// folding, the order and log category of every word, the unknown word, the
// two failure handlers and the help text.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/command_interpreter.h"
#include "shell/help_text.h"
#include "shell/log_console_model.h"
#include "shell/penetrameter_commands.h"
#include "shell/profiler_commands.h"
#include "shell/sub_interpreter.h"
#include "shell/tool_operations.h"

namespace {

using namespace shell;

// Since this is not derived from std::exception, a handler for that base does not see it. Throwing
// it drives the interpreter through its second failure path, the one that has no message to show.
struct NotStandard {};  // an exception outside the std::exception family

// Every word with its log category and where it goes, in the table's order.
enum Cat { G, C, GR, CR, N };
// Own marks the words whose handlers RecordingRows leaves in place: execute_batch, sizeinfo and
// change_tool. The other targets name the recorder that replaces the row's handler.
enum Target { File, Display, Processing, Region, Own };
// One expected row: the word, how its line is kept in the log, and which recorder receives it. The
// last two are independent: enable_mask is a file word, yet its line is hidden along with the
// representation commands.
struct Case {
    const char* word;
    Cat cat;
    Target target;
};
// The order matters, because EveryWordIsDispatchedWithItsCategory compares entry i with the
// interpreter's word i + 1, word 0 being help. A new word in the interpreter's table needs an
// entry at the matching place here, or both the count and the comparison fail.
const Case kCases[] = {
    {"close", N, File}, {"clear", G, File}, {"acquire", G, File}, {"load_image", G, File},
    {"load_dataset", G, File}, {"load", G, File}, {"load_mask", G, File}, {"enable_mask", GR, File},
    {"discard_mask", G, File}, {"save_image_as", C, File}, {"save_dataset_as", C, File},
    {"set_pixelsize", G, File}, {"set_basicspatialresolution", G, File}, {"adjust_pixels", C, File},
    {"load_lut", G, File}, {"reset_lut", G, File}, {"apply_lut", G, File}, {"pixel_arithmetics", C, File},
    {"zoom_to", GR, Display}, {"zoom_in", CR, Display}, {"zoom_out", CR, Display},
    {"fittoview", GR, Display}, {"pan", CR, Display}, {"pan3d", CR, Display}, {"goto", GR, Display},
    {"reset_levers", GR, Display}, {"optimize_full", GR, Display}, {"optimize_view", GR, Display},
    {"optimize_win", GR, Display}, {"set_black_point", GR, Display}, {"set_white_point", GR, Display},
    {"set_gamma", GR, Display}, {"set_black_white_gamma", GR, Display},
    {"set_negative_representation", GR, Display}, {"set_latitude_warning", GR, Display},
    {"set_black_white_rel", CR, Display},
    {"execute_batch", C, Own}, {"convolve", C, Processing}, {"running_mean", C, Processing},
    {"running_maskmean", C, Processing}, {"running_median", C, Processing}, {"running_maskmedian", C, Processing},
    {"pseudoplast", C, Processing}, {"bessel_fft", C, Processing}, {"enhance_details", C, Processing},
    {"extract_details", C, Processing}, {"isoadaptive_details", C, Processing}, {"anisoadaptive_details", C, Processing},
    {"spot_removal", C, Processing}, {"los_removal", C, Processing}, {"erode", C, Processing},
    {"dilate", C, Processing}, {"rotate_180", C, Processing}, {"rotate_90cw", C, Processing},
    {"rotate_90ccw", C, Processing}, {"flip_horizontal", C, Processing}, {"flip_vertical", C, Processing},
    {"sizeinfo", G, Own}, {"crop", C, Processing}, {"resize", C, Processing}, {"add_roi", C, Region},
    {"activate_roi", G, Region}, {"change_tool", G, Own}, {"del_active_roi", C, Region},
    {"statistics_win", G, Region}, {"rect_anotation_win", G, Region}, {"circ_anotation_win", G, Region},
};

// Stands in for the tool window and writes each request into calls as one line of text, so a test
// can check what was called, with which arguments and in what order by comparing one vector. The
// size and tool interpreter getters only answer from the public fields and leave no entry.
class RecordingHost : public ToolOperations {
public:
    // The call is recorded before Fail runs, so a word that is made to throw still shows up in
    // calls. The word and its arguments are split by a bar, which keeps leading blanks visible:
    // "zoom_in" with " 3 4" gives "display zoom_in| 3 4" in the display recorder.
    bool ExecuteFileCommand(const std::string& word, const std::string& args) {
        calls.push_back("file " + word + "|" + args);
        Fail(word);
        return true;
    }
    // Does not go through Fail, so fail_word and nested_in have no effect on processing words; the
    // same holds for region words. Tests of failures and nesting have to use a file or display
    // word.
    bool ExecuteProcessingCommand(const std::string& word, const std::string& args) {
        calls.push_back("processing " + word + "|" + args);
        return true;
    }
    bool ExecuteRegionCommand(const std::string& word, const std::string& args) {
        calls.push_back("region " + word + "|" + args);
        return true;
    }
    // Unlike the other recorders this one returns a settable result, which lets a test see whether
    // the interpreter hands the handler's false back to its caller.
    bool ExecuteDisplayCommand(const std::string& word, const std::string& args) {
        calls.push_back("display " + word + "|" + args);
        Fail(word);
        return display_result;
    }
    // Converts the mode to its numeric code and writes the same "mode" text as ChangeTool. The
    // expected vectors therefore check the code that arrives, not which of the two methods brought
    // it.
    void SetMouseMode(viewer::MouseMode mode) override {
        calls.push_back("mode " + std::to_string(viewer::MouseModeCode(mode)));
    }
    void ChangeTool(int code) override { calls.push_back("mode " + std::to_string(code)); }
    void ExecuteBatch(const std::string& name) override { calls.push_back("batch " + name); }
    std::size_t ImageWidth() const override { return width; }
    std::size_t ImageHeight() const override { return height; }
    // Null, the default, means that there is no such tool window. The tests set these pointers
    // after the interpreter is built, so the interpreter has to ask the host when a command runs
    // and not keep an answer from its construction.
    SubInterpreter* ProfilerInterpreter() override { return profiler; }
    SubInterpreter* PenetrameterInterpreter() override { return penetrameter; }

    // Runs the nested command first and throws afterwards, so one word can do both: the inner
    // command completes, then the outer one fails. A word that matches neither field simply
    // returns.
    void Fail(const std::string& word) {
        // A progress window runs events: another command arrives inside this one.
        if (nested && word == nested_in) {
            CommandInterpreter* inner = nested;
            // Cleared before the inner call, so the nested command is sent once. If it stayed set,
            // a nested line with the same word would come back here and recurse without end.
            nested = nullptr;
            inner->ExecuteCommand(nested_line, nullptr);
        }
        if (word != fail_word) return;
        // The text is fixed and does not depend on the arguments: whatever follows the word in
        // fail_word, the tests expect this message in the reply and, after "# --> Error: ", in the
        // log.
        if (fail_standard) throw std::invalid_argument("Invalid zoom factor specified.");
        throw NotStandard{};
    }

    std::vector<std::string> calls;
    // Interpreter that receives nested_line while the word nested_in is being handled. Fail resets
    // it to null after one use, so a test that wants a second nested call must set it again.
    CommandInterpreter* nested = nullptr;
    std::string nested_in, nested_line;
    // Word whose handler throws, compared after case folding, so it must be given in lower case.
    // Empty matches none of the table's words. fail_standard picks between a std::invalid_argument
    // and NotStandard.
    std::string fail_word;
    bool fail_standard = true;
    bool display_result = true;
    std::size_t width = 0, height = 0;
    SubInterpreter* profiler = nullptr;
    SubInterpreter* penetrameter = nullptr;
};

// Takes lines whose word is its own; logs them as the tool windows do.
class FakeToolInterpreter : public SubInterpreter {
public:
    // Keeps a reference to the log, so the log must outlive this object. In these tests the log
    // belongs to the fixture and the fake is a local of the test body, which ends first.
    FakeToolInterpreter(std::string word, std::string help, CommandLog& log)
        : word_(std::move(word)), help_(std::move(help)), log_(log) {}
    // Returns true only for a line that begins with its own word, which ends the search for a
    // taker. The comparison is by prefix and case-sensitive, and the line is noted in seen before
    // any decision, so refused lines and help requests are counted too.
    bool ExecuteCommand(const std::string& line, std::string* reply) override {
        if (reply) reply->clear();
        seen.push_back(line);
        // Help hands over this window's section of the text but returns false, because the line is
        // not claimed.
        if (line.rfind("help", 0) == 0) {
            if (reply) *reply = help_;
            return false;
        }
        if (line.rfind(word_, 0) != 0) return false;
        // The arguments start one past the blank after the word: for "profile_width 5" the word
        // has 13 characters, so substr(14) gives "5". The min covers a line that is the word
        // alone, where 14 would lie beyond the end and substr would throw std::out_of_range;
        // substr(13) gives an empty string.
        log_.LogCommand(word_, line.substr(std::min(line.size(), word_.size() + 1)), true);
        if (reply) *reply = "taken";
        return true;
    }
    // Lines offered so far, exactly as received, including those not taken. This is how the tests
    // see the order of the offers and the words that were not offered at all.
    std::vector<std::string> seen;

private:
    std::string word_, help_;
    CommandLog& log_;
};

// The file and display handlers replaced by the host's recorders, the
// others as they are: the log categories and the order stay the table's.
RecordingHost* recording = nullptr;

// A handler gets the call and the roles but not the fixture, so the recorders find the host
// through the global pointer. The roles are ignored, which is why the fixture can leave two of
// them null.
bool RecordFile(const CommandCall& call, const CommandRoles&) {
    return recording->ExecuteFileCommand(call.word, call.args);
}
bool RecordDisplay(const CommandCall& call, const CommandRoles&) {
    return recording->ExecuteDisplayCommand(call.word, call.args);
}
bool RecordProcessing(const CommandCall& call, const CommandRoles&) {
    return recording->ExecuteProcessingCommand(call.word, call.args);
}
bool RecordRegion(const CommandCall& call, const CommandRoles&) {
    return recording->ExecuteRegionCommand(call.word, call.args);
}

// Works on a copy, so the table returned by CommandRows stays untouched for other tests and for
// the static lookups. Only the handler changes; word, log category and position are kept, so
// dispatch and logging still follow the real table.
std::vector<CommandRow> RecordingRows() {
    std::vector<CommandRow> rows(CommandRows().begin(), CommandRows().end());
    for (CommandRow& row : rows) {
        for (const Case& c : kCases) {
            // Matches by text and not by index, so a difference in order between the two tables
            // cannot attach a recorder to the wrong word. Rows without an entry in kCases, such as
            // help, keep their real handler.
            if (std::string(c.word) != row.word) continue;
            if (c.target == File) row.handler = RecordFile;
            if (c.target == Display) row.handler = RecordDisplay;
            if (c.target == Processing) row.handler = RecordProcessing;
            if (c.target == Region) row.handler = RecordRegion;
        }
    }
    return rows;
}

class InterpreterTest : public ::testing::Test {
protected:
    // Copies the log's lines into a vector, so they can be compared with a literal vector in one
    // step. It is a snapshot: call it again after further commands.
    std::vector<std::string> Log() const { return {log.Lines().begin(), log.Lines().end()}; }

    // Points the free recorder functions at this test's host, and the destructor resets the
    // pointer. As there is one pointer for the process, two fixtures cannot be alive at the same
    // time.
    InterpreterTest() { recording = &host; }
    ~InterpreterTest() override { recording = nullptr; }

    // The order of these members matters. The interpreter is built from host, log and rows, and
    // members are initialised in the order of declaration, so it has to stay below all three;
    // destruction runs the other way and removes it first.
    RecordingHost host;
    LogConsoleModel log{nullptr};
    std::vector<CommandRow> rows = RecordingRows();
    // The two null roles are enough because the recorders ignore roles, and the words that keep
    // their own handlers are served here by the host alone.
    CommandInterpreter interpreter{CommandRoles{nullptr, nullptr, &host}, &log, rows};
    // Starts with text that no command produces, so a test that expects an empty reply shows that
    // the interpreter cleared the string and did not just leave it alone.
    std::string reply = "stale";
};

TEST_F(InterpreterTest, EmptyAndBlankLinesDoNothing) {
    // A quoted empty token and a quote that is not closed also give no word. They count as blank
    // lines, not as unknown commands: no reply, no log line, and nothing reaches the host even
    // though zoom_in appears in the last one.
    for (const char* line : {"", "   ", "\t \r\n", "\"\"", "\"unterminated zoom_in"}) {
        reply = "stale";
        EXPECT_FALSE(interpreter.ExecuteCommand(line, &reply)) << line;
        EXPECT_EQ(reply, "") << line;
    }
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(host.calls.empty());
}

// A NUL would cut the file name the word hands to the system ("small.tif\0junk"
// opens small.tif): the line is refused before any word runs, wherever the NUL is.
TEST_F(InterpreterTest, LineWithANulByteIsRefusedBeforeAnyWordRuns) {
    using namespace std::string_literals;
    // The s suffix keeps the full length of each literal. Converted from a plain character
    // pointer, the strings would end at the first NUL and the byte under test would be lost.
    for (const std::string& line : {"load_image small.tif\0junk"s, "save_image_as out/nul\0evil.tif tiff"s,
                                    "\0load_image a.tif"s, "zoom_in\0"s, "help\0"s, "\0"s}) {
        reply = "stale";
        try {
            interpreter.ExecuteCommand(line, &reply);
            ADD_FAILURE() << "no failure";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "The line holds a NUL byte.");
        }
        EXPECT_EQ(reply, "The line holds a NUL byte.");
    }
    EXPECT_TRUE(host.calls.empty());
    // Six refused lines leave six log entries, one error each. The command line itself is not
    // echoed, unlike with other failures.
    EXPECT_EQ(Log().size(), 6u);
    EXPECT_EQ(Log().front(), "# --> Error: The line holds a NUL byte.");
}

TEST_F(InterpreterTest, WordIsTheFirstTokenFoldedToLowerCase) {
    // zoom_in and pan are representation commands, whose successful calls are hidden by default;
    // without this switch the log would hold only the load_image line.
    log.SetRepresentationCommands(true);
    EXPECT_TRUE(interpreter.ExecuteCommand("  LOAD_Image \"/data/a b.tif\" extra  ", &reply));
    // The word ends at the closing quote, so the blank after it stays in the arguments: " 3 4".
    // The log joins word and arguments with a blank of its own, hence the two blanks in "zoom_in
    // 3 4" and the trailing one in "pan ".
    EXPECT_TRUE(interpreter.ExecuteCommand("\"zoom_IN\" 3 4", nullptr));
    EXPECT_TRUE(interpreter.ExecuteCommand("pan", nullptr));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"file load_image|\"/data/a b.tif\" extra",
                                                    "display zoom_in| 3 4", "display pan|"}));
    // The log shows the folded word and the arguments as given.
    EXPECT_EQ(Log(), (std::vector<std::string>{"load_image \"/data/a b.tif\" extra", "zoom_in  3 4", "pan "}));
}

TEST_F(InterpreterTest, OnlyTheBlankSeparatesTheWord) {
    // The tab does not end the token, so the whole text "zoom_to\t2" becomes the word and is found
    // in no table. The log then shows it followed by the joining blank and empty arguments.
    EXPECT_FALSE(interpreter.ExecuteCommand("zoom_to\t2", &reply));
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(reply, "Error: unknown command.");
    EXPECT_EQ(Log(), (std::vector<std::string>{"zoom_to\t2 ", "# --> Error: unknown command."}));
}

TEST_F(InterpreterTest, UnknownWordIsLoggedAndRepliedButNoFailure) {
    // The help text lists exit and quit, but this interpreter has no such words and treats them
    // like any other unknown one: false and an error reply, without an exception.
    for (const char* line : {"frobnicate 1 2", "exit", "QUIT"}) {
        reply = "stale";
        EXPECT_FALSE(interpreter.ExecuteCommand(line, &reply));
        EXPECT_EQ(reply, "Error: unknown command.");
    }
    EXPECT_EQ(Log(), (std::vector<std::string>{"frobnicate 1 2", "# --> Error: unknown command.", "exit ",
                                               "# --> Error: unknown command.", "quit ",
                                               "# --> Error: unknown command."}));
}

// Every word of the table reaches its group with its log category.
TEST_F(InterpreterTest, EveryWordIsDispatchedWithItsCategory) {
    const auto& cases = kCases;
    // The table covers the interpreter's words exactly, in its order (help first).
    ASSERT_EQ(CommandInterpreter::WordCount(), std::size(cases) + 1);
    EXPECT_STREQ(CommandInterpreter::Word(0), "help");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_STREQ(CommandInterpreter::Word(i + 1), cases[i].word);
        // FindCommandRow looks in the shared table and not in the fixture's rows, so this checks
        // the real handlers that the recorders replace everywhere else in the test.
        EXPECT_NE(FindCommandRow(cases[i].word)->handler, nullptr) << cases[i].word;
    }

    for (const bool representation : {false, true}) {
        log.SetRepresentationCommands(representation);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.word) + (representation ? " shown" : " hidden"));
            log.Clear();
            host.calls.clear();
            // Two calls in a row show whether the word groups.
            const std::string w = c.word;
            // A groupable word replaces its previous line, so only "2" is left; a cumulative one
            // keeps both. With representation commands shown, zoom_to leaves "zoom_to 2", while
            // zoom_in leaves "zoom_in 1" and "zoom_in 2".
            for (const char* args : {"1", "2"}) interpreter.ExecuteCommand(w + " " + args, nullptr);
            std::vector<std::string> expected;
            // Hiding affects the log only. The checks of host.calls below run in both passes, so a
            // hidden word must still reach its handler.
            const bool hidden = (c.cat == GR || c.cat == CR) && !representation;
            if (c.cat == N || hidden) {
                expected = {};
            } else if (c.cat == G || c.cat == GR) {
                expected = {w + " 2"};
            } else {
                expected = {w + " 1", w + " 2"};
            }
            EXPECT_EQ(Log(), expected);
            if (c.target == File) {
                // Looks at the first of the two calls, hence the argument 1. Using at() turns a
                // missing call into an exception instead of an undefined read of an empty vector.
                EXPECT_EQ(host.calls.at(0), "file " + w + "|1");
            } else if (c.target == Display) {
                EXPECT_EQ(host.calls.at(0), "display " + w + "|1");
            } else if (c.target == Processing) {
                EXPECT_EQ(host.calls.at(0), "processing " + w + "|1");
            } else if (c.target == Region) {
                EXPECT_EQ(host.calls.at(0), "region " + w + "|1");
            }
        }
    }
}

TEST_F(InterpreterTest, RepresentationCommandFailingIsLoggedAsCumulative) {
    // zoom_to is hidden and groupable when it succeeds. When it fails, its line must appear so
    // that the error below has a context, and the second failure must not replace the first: both
    // pairs stay in the log.
    host.fail_word = "zoom_to";
    EXPECT_THROW(interpreter.ExecuteCommand("zoom_to 0", &reply), std::invalid_argument);
    EXPECT_EQ(reply, "Invalid zoom factor specified.");
    EXPECT_THROW(interpreter.ExecuteCommand("zoom_to -1", nullptr), std::invalid_argument);
    EXPECT_TRUE(interpreter.ExecuteCommand("fittoview", nullptr));  // succeeds: no line
    EXPECT_EQ(Log(), (std::vector<std::string>{"zoom_to 0", "# --> Error: Invalid zoom factor specified.",
                                               "zoom_to -1", "# --> Error: Invalid zoom factor specified."}));
}

TEST_F(InterpreterTest, NestedCallKeepsTheOuterCallsWordAndMark) {
    host.nested = &interpreter;
    host.nested_in = "zoom_to";
    host.nested_line = "CLEAR now";
    host.fail_word = "zoom_to";
    // The outer zoom_to is hidden, so the inner clear is logged first; the outer line appears only
    // once the throw reaches the outer call. If the word or the hidden mark were shared between
    // calls, the inner call would have overwritten them and the error would follow the wrong
    // command.
    EXPECT_THROW(interpreter.ExecuteCommand("zoom_to 0", &reply), std::invalid_argument);
    EXPECT_EQ(reply, "Invalid zoom factor specified.");
    EXPECT_EQ(Log(), (std::vector<std::string>{"clear now", "zoom_to 0", "# --> Error: Invalid zoom factor specified."}));
}

TEST_F(InterpreterTest, ShownRepresentationCommandFailingIsLoggedOnce) {
    // With the line already shown as a normal command, the failure handler must not add it a
    // second time; only the error line follows.
    log.SetRepresentationCommands(true);
    host.fail_word = "zoom_to";
    EXPECT_THROW(interpreter.ExecuteCommand("zoom_to 0", nullptr), std::invalid_argument);
    EXPECT_EQ(Log(), (std::vector<std::string>{"zoom_to 0", "# --> Error: Invalid zoom factor specified."}));
}

TEST_F(InterpreterTest, FailureOutsideTheStandardFamilyIsAnUnknownError) {
    host.fail_word = "clear";
    host.fail_standard = false;
    // The original exception type has to reach the caller, so the interpreter passes it on after
    // logging. The log line here has no "Error: " part, unlike failures that carry a message.
    EXPECT_THROW(interpreter.ExecuteCommand("clear", &reply), NotStandard);
    EXPECT_EQ(reply, "Unknown error");
    EXPECT_EQ(Log(), (std::vector<std::string>{"clear ", "# --> Unknown error"}));

    // pan is hidden by default, so this covers the other branch: the second failure path must also
    // bring out the command's line, directly above the error.
    host.fail_word = "pan";
    EXPECT_THROW(interpreter.ExecuteCommand("pan 1 1", nullptr), NotStandard);
    EXPECT_EQ(Log().back(), "# --> Unknown error");
    EXPECT_EQ(Log().at(Log().size() - 2), "pan 1 1");
}

TEST_F(InterpreterTest, DisplayResultIsPassedBack) {
    host.display_result = false;
    EXPECT_FALSE(interpreter.ExecuteCommand("zoom_in", nullptr));
}

TEST_F(InterpreterTest, ExecuteBatchNeedsAFileName) {
    // The file name is the first token with its quotes removed, and the rest of the line is
    // dropped. The log still keeps the arguments as typed, including the unused word.
    EXPECT_TRUE(interpreter.ExecuteCommand("execute_batch \"/jobs/a b.vmb\" ignored", nullptr));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"batch /jobs/a b.vmb"}));
    EXPECT_THROW(interpreter.ExecuteCommand("execute_batch", &reply), std::invalid_argument);
    EXPECT_EQ(reply, "Filename is not specified.");
    EXPECT_EQ(Log(), (std::vector<std::string>{"execute_batch \"/jobs/a b.vmb\" ignored", "execute_batch ",
                                               "# --> Error: Filename is not specified."}));
}

TEST_F(InterpreterTest, SizeInfoRepliesTheImageSize) {
    struct Case {
        std::size_t w, h;
        const char* text;
    };
    // The reply is read by scripts: '.' whatever the process locale.
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        if (!std::setlocale(LC_ALL, locale)) continue;
        // The expected figures fit two bytes per pixel divided by 1048576: 1000 x 1000 gives
        // 2000000 / 1048576 = 1.907, shown as 1.9, and 10000 x 10000 gives 190.73, shown as 190.7.
        // An empty image is answered with zeros and is not an error.
        for (const Case& c : {Case{1000, 1000, "X:1000, Y:1000, Mem:1.9Mb"}, Case{0, 0, "X:0, Y:0, Mem:0.0Mb"},
                              Case{10000, 10000, "X:10000, Y:10000, Mem:190.7Mb"}}) {
            host.width = c.w;
            host.height = c.h;
            EXPECT_TRUE(interpreter.ExecuteCommand("sizeinfo", &reply));
            EXPECT_EQ(reply, c.text) << locale;
        }
    }
    // The locale belongs to the whole process, so it is put back before later tests run. A locale
    // that is not installed is skipped by the continue above.
    std::setlocale(LC_ALL, "C");
    EXPECT_TRUE(interpreter.ExecuteCommand("sizeinfo", nullptr));
    EXPECT_EQ(Log(), (std::vector<std::string>{"sizeinfo "}));  // groupable
}

TEST_F(InterpreterTest, ChangeToolReadsOneIntegerDefaultingToZero) {
    interpreter.ExecuteCommand("change_tool 5", nullptr);
    interpreter.ExecuteCommand("change_tool", nullptr);
    // The prefix 0x is understood, so 0x3 gives 3, and the second number is ignored. The next call
    // saturates: 9999999999 does not fit in an int and becomes 2147483647.
    interpreter.ExecuteCommand("change_tool 0x3 9", nullptr);
    interpreter.ExecuteCommand("change_tool 9999999999", nullptr);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"mode 5", "mode 0", "mode 3", "mode 2147483647"}));
}

TEST_F(InterpreterTest, ToolInterpretersAreOfferedTheWholeLineInOrder) {
    FakeToolInterpreter profiler("profile_width", ProfilerHelpSection(), log);
    FakeToolInterpreter penetrameter("penetrameter_osd", PenetrameterHelpSection(), log);
    host.profiler = &profiler;
    host.penetrameter = &penetrameter;

    EXPECT_TRUE(interpreter.ExecuteCommand("profile_width 5", &reply));
    EXPECT_EQ(reply, "taken");
    EXPECT_TRUE(interpreter.ExecuteCommand("penetrameter_osd true", nullptr));
    // Own words are never offered; an unknown word is offered to both, as received.
    interpreter.ExecuteCommand("clear", nullptr);
    EXPECT_FALSE(interpreter.ExecuteCommand("Nothing Here", &reply));
    EXPECT_EQ(reply, "Error: unknown command.");
    // The profiler comes first, so it also sees the penetrameter's line, while the penetrameter
    // does not see "profile_width 5" because that was already taken. Both receive "Nothing Here"
    // with its capitals, although the log shows the folded word.
    EXPECT_EQ(profiler.seen, (std::vector<std::string>{"profile_width 5", "penetrameter_osd true", "Nothing Here"}));
    EXPECT_EQ(penetrameter.seen, (std::vector<std::string>{"penetrameter_osd true", "Nothing Here"}));
    // A taken line also switches the tool: mode 3 when the profiler took it, mode 4 for the
    // penetrameter. The unknown line leaves no entry, so the switch depends on the line being
    // taken.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"mode 3", "mode 4", "file clear|"}));
    EXPECT_EQ(Log(), (std::vector<std::string>{"profile_width 5", "penetrameter_osd true", "clear ",
                                               "nothing Here", "# --> Error: unknown command."}));
}

TEST_F(InterpreterTest, ToolInterpretersComeBeforeTheWindowWords) {
    // A profiler that claimed a window word would get it: the offer comes first.
    FakeToolInterpreter profiler("statistics_win", "", log);
    host.profiler = &profiler;
    // The region recorder is not called, as its entry is missing below: once the profiler returns
    // true the search ends, and the only trace in the host is the switch to mode 3.
    EXPECT_TRUE(interpreter.ExecuteCommand("statistics_win 1 2 3 4", nullptr));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"mode 3"}));
    // add_roi comes before the offer.
    EXPECT_TRUE(interpreter.ExecuteCommand("add_roi", nullptr));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"mode 3", "region add_roi|"}));
    EXPECT_EQ(profiler.seen.size(), 1u);
}

TEST_F(InterpreterTest, WithoutToolWindowsTheirWordsAreUnknown) {
    EXPECT_FALSE(interpreter.ExecuteCommand("profile_width 5", &reply));
    EXPECT_EQ(reply, "Error: unknown command.");
}

TEST_F(InterpreterTest, NoLogConsoleStillRuns) {
    CommandInterpreter bare(CommandRoles{nullptr, nullptr, &host}, nullptr, rows);
    EXPECT_TRUE(bare.ExecuteCommand("clear", nullptr));
    // Help returns false even though it fills the reply, so a caller cannot take false to mean
    // that the command was unknown. It also works here with no tool interpreters set.
    EXPECT_FALSE(bare.ExecuteCommand("help", &reply));
    EXPECT_FALSE(reply.empty());
    host.fail_word = "clear";
    // A failure has to reach the caller without a log to write to, so the failure handlers must
    // cope with the null console as well.
    EXPECT_THROW(bare.ExecuteCommand("clear", &reply), std::invalid_argument);
}

// Written out as a user reads it, independent of the tables that build it.
const char* const kExpectedHelp =
    "\r\n# Available commands are:\r\n"
    "#  exit|quit - exit from remote shell, i.e. break connection to Vuma! (only meaningful for telnet interface "
    "/ remote controller)\r\n"
    "#  close - close Vuma! itself\r\n"
    "\r\n# Image Input, Output, Description:\r\n"
    "#   clear - clear Vuma! (close image)\r\n"
    "#   acquire - acquire image via TWAIN interface\r\n"
    "#   load_image <filename>\r\n"
    "#   load_dataset <filename>\r\n"
    "#   load <filename> - load either a dataset or an image\r\n"
    "#   load_mask <filename> - load binary mask overlay\r\n"
    "#   enable_mask <true|false> - show/hide overlay mask\r\n"
    "#   discard_mask - discard currect overlay mask\r\n"
    "#   save_image_as <filename> <format>\r\n"
    "#   save_dataset_as <filename>\r\n"
    "#   set_pixelsize <pixelsize>\r\n"
    "#   set_basicspatialresolution <basic_spatial_resolution>\r\n"
    "#   adjust_pixels <configfilename>\r\n"
    "\r\n# LUT and other local transformations:\r\n"
    "#   load_lut <filename>\r\n"
    "#   reset_lut\r\n"
    "#   apply_lut\r\n"
    "#   pixel_arithmetics [add|substract|multiply|divide|min|max|difference] [scalar|image|random] <2nd operand> "
    "[<normalization_scale> [<normalization_offset>]]\r\n"
    "\r\n# Zooming/Panning:\r\n"
    "#   zoom_to <zoomfactor>\r\n"
    "#   zoom_in\r\n"
    "#   zoom_out\r\n"
    "#   fittoview\r\n"
    "#   pan <dx> <dy>\r\n"
    "#   pan3d <dx> <dy> <zoom_factor>\r\n"
    "#   goto <x> <y>\r\n"
    "\r\n# Brigtness/Contrast/Gamma ajustments:\r\n"
    "#   reset_levers\r\n"
    "#   optimize_full\r\n"
    "#   optimize_view\r\n"
    "#   optimize_win <winstart_x> <winstart_y> <winend_x> <winend_y>\r\n"
    "#   set_black_point <gv>\r\n"
    "#   set_white_point <gv>\r\n"
    "#   set_gamma <gamma>\r\n"
    "#   set_black_white_gamma <gv> <gv> <gamma>\r\n"
    "#   set_negative_representation true|false|on|off|1|0\r\n"
    "#   set_latitude_warning true|false|on|off|1|0\r\n"
    "\r\n# Filtering:\r\n"
    "#   execute_batch <filename>\r\n"
    "#   convolve <filename>\r\n"
    "#   running_mean <win_x_size> <win_y_size> [lowpass|highpass|highboost] [<highpass_offset>|<highboost_boost>]\r\n"
    "#   running_maskmean <filename>  [lowpass|highpass|highboost] [<highpass_offset>|<highboost_boost>]\r\n"
    "#   running_median <win_x_size> <win_y_size>  [lowpass|highpass|highboost] "
    "[<highpass_offset>|<highboost_boost>]\r\n"
    "#   running_maskmedian <filename>  [lowpass|highpass|highboost] [<highpass_offset>|<highboost_boost>]\r\n"
    "#   pseudoplast <dx> <dy>\r\n"
    "#   bessel_fft<dimensions (1|2)> lowpass|highpass|highboost <filtersize> <highpass_scale>|<highboost_boost> "
    "<highpass_offset>\r\n"
    "#   enhance_details\r\n"
    "#   extract_details\r\n"
    "#   isoadaptive_details\r\n"
    "#   anisoadaptive_details\r\n"
    "#   los_removal <type> <polarity> <min_spot_size> <bkg_size> <threshold> <detect_only (1|0)> "
    "<restoration_basis>\r\n"
    "\r\n# Morphological operations (binary):\r\n"
    "#   erode\r\n"
    "#   dilate\r\n"
    "\r\n# Geometry transforms:\r\n"
    "#   rotate_180\r\n"
    "#   rotate_90cw\r\n"
    "#   rotate_90ccw\r\n"
    "#   flip_horizontal\r\n"
    "#   flip_vertical\r\n"
    "#   sizeinfo\r\n"
    "#   crop <winstart_x> <winstart_y> <winend_x> <winend_y>\r\n"
    "#   resize <x_factor> <y_factor> <reduce_method> <enlarge_method>\r\n"
    "\r\n# ROI management:\r\n"
    "#   add_roi\r\n"
    "#   activate_roi <roi_number>\r\n"
    "#   change_tool <tool_code>\r\n"
    "#   del_active_roi\r\n"
    "\r\n# Profiling:\r\n"
    "#   profile_startend <start_x> <start_y> <end_x> <end_y>\r\n"
    "#   profile_width <width>\r\n"
    "#   profile_smooth <winsize>\r\n"
    "#   profile_derivative true|false|on|off|1|0\r\n"
    "#   profile_fourier true|false|on|off|1|0\r\n"
    "#   profile_sub_trend true|false|on|off|1|0\r\n"
    "#   profile_integration true|false|on|off|1|0\r\n"
    "#   profile_logy true|false|on|off|1|0\r\n"
    "#   profile_osd true|false|on|off|1|0\r\n"
    "#   profile_markers <marker_a> <marker_b>\r\n"
    "#   profile_automation 0|1|2|3|4|5|6\r\n"
    "\r\n# Densitometry (penetrameter):\r\n"
    "#   penetrameter_mue <effective_linear_absorption_k> [<absorption_k_precision>]\r\n"
    "#   penetrameter_mue_estimation true|false\r\n"
    "#   penetrameter_geometry <ref_x> <ref_y> <ref_size> <mes_x> <mes_y> <mes_size>\r\n"
    "#   penetrameter_ref_th <thickness_at_ref_point> [ref_thickness_precision]\r\n"
    "#   penetrameter_mes_th <thickness_at_mes_point> [mes_thickness_precision]\r\n"
    "#   penetrameter_osd true|false\r\n"
    "\r\n# Statistic window:\r\n"
    "#   statistics_win <winstart_x> <winstart_y> <winend_x> <winend_y>\r\n"
    "\r\n# Rectangular anotation:\r\n"
    "#   rect_anotation_win<what1 (0|1|2|3)> <value1_x> <value1_y> [<what2 (0|1|2|3)> <value2_x> <value2_y>]\r\n"
    "\r\n# Circular anotation:\r\n"
    "#   circ_anotation_win<centre_x> <centre_y> <radius>\r\n";

TEST_F(InterpreterTest, HelpGivesTheWholeTextByteForByte) {
    // The profiling and densitometry sections come from the tool interpreters, so both have to be
    // present for the complete text; these two answer help and stand in for the windows.
    HelpOnlyInterpreter profiler(ProfilerHelpSection());
    HelpOnlyInterpreter penetrameter(PenetrameterHelpSection());
    host.profiler = &profiler;
    host.penetrameter = &penetrameter;
    for (const char* line : {"help", "HELP", "Help me please"}) {
        reply.clear();
        EXPECT_FALSE(interpreter.ExecuteCommand(line, &reply));
        EXPECT_EQ(reply, kExpectedHelp) << line;
    }
    // Without a reply the text still goes to the log, after the command's own line.
    log.Clear();
    EXPECT_FALSE(interpreter.ExecuteCommand("help", nullptr));
    const std::vector<std::string> lines = Log();
    ASSERT_GT(lines.size(), 3u);
    EXPECT_EQ(lines[0], "help ");
    // The help text begins with a line break, so the prefix ends up alone on its line and the
    // heading follows on the next. The comparison with lines.back() shows that the final line
    // break adds no empty line.
    EXPECT_EQ(lines[1], "# --> ");
    EXPECT_EQ(lines[2], "# Available commands are:");
    EXPECT_EQ(lines.back(), "#   circ_anotation_win<centre_x> <centre_y> <radius>");
    // Asking the two tool interpreters for their sections must not count as taking a line: no mode
    // switch is recorded.
    EXPECT_TRUE(host.calls.empty());
}

}  // namespace
