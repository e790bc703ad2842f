// The log console's rules: grouping of repeated commands, trimming to the
// history length, clearing, the options kept in the settings store, and the
// "mkbatch" text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "foundation/constants.h"
#include "services/registrator.h"
#include "shell/clipboard.h"
#include "shell/log_console_model.h"
#include "support/test_support.h"

namespace {

using namespace shell;

// Copies the lines into a vector so that they can be compared with a literal list.
std::vector<std::string> LinesOf(const LogConsoleModel& m) { return {m.Lines().begin(), m.Lines().end()}; }

// Keeps each text it is given, in order, so that a later copy can be compared with an earlier one.
class RecordingClipboard : public Clipboard {
public:
    void SetText(const std::string& t) override { texts.push_back(t); }
    std::vector<std::string> texts;
};

TEST(LogConsoleModel, GroupingReplacesTheLastLineOfTheSameGroupableWord) {
    // Without a settings store the model works in memory only, so these tests neither read nor
    // leave options behind.
    LogConsoleModel m(nullptr);
    m.LogCommand("zoom_to", "2", true);
    m.LogCommand("zoom_to", "3", true);    // replaces
    m.LogCommand("zoom_to", "4", false);   // not groupable: own line
    m.LogCommand("pan", "1 1", true);
    m.LogCommand("Pan", "2 2", true);      // words compare exactly
    m.AppendText("# --> Error: x\n");      // ends any sequence
    m.LogCommand("Pan", "3 3", true);
    m.LogCommand("clear", "", true);
    // A replacement needs grouping on, a groupable line and the same word as the last command,
    // with nothing appended in between. The blank after clear stays although its arguments are
    // empty.
    EXPECT_EQ(LinesOf(m), (std::vector<std::string>{"zoom_to 3", "zoom_to 4", "pan 1 1", "Pan 2 2",
                                                    "# --> Error: x", "Pan 3 3", "clear "}));

    m.SetGroupSequences(false);
    m.LogCommand("clear", "", true);
    // Seven lines were there; with grouping off the repeated clear adds an eighth.
    EXPECT_EQ(m.Lines().size(), 8u);

    // After Clear there is no line to replace, though the word repeats.
    m.SetGroupSequences(true);
    m.Clear();
    // Clear keeps the last word, so grouping must also check that a line exists before replacing
    // one.
    EXPECT_EQ(m.LastLoggedWord(), "clear");
    m.LogCommand("clear", "", true);
    EXPECT_EQ(LinesOf(m), (std::vector<std::string>{"clear "}));
}

TEST(LogConsoleModel, AppendTextSplitsAtEveryLineBreak) {
    LogConsoleModel m(nullptr);
    // CR LF counts as one break, and a lone LF or CR as one each. The blank line between two
    // breaks is kept, while a break at the end adds no empty line. Text joins the lines again with
    // CR LF after each.
    m.AppendText("# --> \r\n# a\r\n\r\n# b\n# c\rlast\r\n");
    m.AppendText("");
    m.AppendText("tail");
    EXPECT_EQ(LinesOf(m), (std::vector<std::string>{"# --> ", "# a", "", "# b", "# c", "last", "tail"}));
    EXPECT_EQ(m.Text(), "# --> \r\n# a\r\n\r\n# b\r\n# c\r\nlast\r\ntail\r\n");
}

TEST(LogConsoleModel, LineBreaksInsideACommandBecomeBlanks) {
    LogConsoleModel m(nullptr);
    // Left as it is, the line break would put clear on a line of its own, and the copied batch
    // text would then contain it as a separate command.
    m.LogCommand("load", "\"a\nclear\r\"", false);
    EXPECT_EQ(LinesOf(m), (std::vector<std::string>{"load \"a clear \""}));
}

TEST(LogConsoleModel, TrimsToTheHistoryLength) {
    LogConsoleModel m(nullptr);
    m.SetHistoryLength(3);
    for (int i = 0; i < 5; ++i) m.LogCommand(std::string("c").append(std::to_string(i)), "", false);
    EXPECT_EQ(LinesOf(m), (std::vector<std::string>{"c2 ", "c3 ", "c4 "}));
    // One append may add several lines: c2, c3, c4, x, y is cut to the last three.
    m.AppendText("x\ny\n");
    EXPECT_EQ(LinesOf(m), (std::vector<std::string>{"c4 ", "x", "y"}));

    // Zero, negative and empty lengths keep every line; an empty field changes nothing.
    for (const int keep_all : {0, -5}) {
        m.SetHistoryLength(keep_all);
        for (int i = 0; i < 4; ++i) m.AppendText("more");
        EXPECT_GT(m.Lines().size(), 3u);
    }
    const std::size_t before = m.Lines().size();
    // The undefined value stands for an empty field, so the length stays at the -5 set by the
    // loop.
    m.SetHistoryLength(UndefinedInt);
    EXPECT_EQ(m.HistoryLength(), -5);
    EXPECT_EQ(m.Lines().size(), before);
    // Lowering the length drops the oldest lines at once.
    m.SetHistoryLength(2);
    EXPECT_EQ(LinesOf(m), (std::vector<std::string>{"more", "more"}));
}

TEST(LogConsoleModel, TrimmingALongLogStaysLinear) {
    LogConsoleModel m(nullptr);
    // Zero keeps all lines, so the long log is built without trimming; lowering the length
    // afterwards drops 300000 lines before the clock starts.
    m.SetHistoryLength(0);
    const int n = 400000;
    for (int i = 0; i < n; ++i) m.AppendText("line");
    m.SetHistoryLength(100000);
    // Processor time, so a loaded machine does not count against it.
    const std::clock_t start = std::clock();
    // Each new line trims one from the front of a long log.
    for (int i = 0; i < n; ++i) m.LogCommand("w", std::to_string(i), false);
    const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    EXPECT_EQ(m.Lines().size(), 100000u);
    EXPECT_EQ(m.Lines().back(), "w " + std::to_string(n - 1));
    // Moving 100000 lines for each of the 400000 new ones would be 4e10 moves, while dropping the
    // front line in constant time stays far below the limit.
    EXPECT_LT(seconds, 10.0);  // a quadratic trim takes minutes here
}

TEST(LogConsoleModel, BatchTextIsTheHeaderAndEveryLine) {
    LogConsoleModel m(nullptr);
    RecordingClipboard clipboard;
    // The log is still empty, so this first copy is the header alone and serves as the reference
    // for the second.
    m.CopyBatchToClipboard(clipboard);
    ASSERT_EQ(clipboard.texts.size(), 1u);
    const std::string header = clipboard.texts[0];
    std::vector<std::string> lines;
    for (std::size_t pos = 0; pos < header.size();) {
        const std::size_t end = header.find("\r\n", pos);
        // Has to stop the test: npos + 2 wraps round to 1, and the loop would start over near the
        // beginning without end.
        ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
        lines.push_back(header.substr(pos, end - pos));
        pos = end + 2;
    }
    // Guards the fixed indexes below, the highest of which is 12.
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], "# Vuma!-Batch-Job");
    EXPECT_EQ(lines[2], "# The \"# Vuma!-Batch-Job\" string must be always present.");
    EXPECT_EQ(lines[3], "# Empty lines and lines starting with \"#\" are ignored.");
    EXPECT_EQ(lines[5], "# help command give you an idea about commands available");
    EXPECT_EQ(lines[6], "# for the version of Vuma! you use right now.");
    EXPECT_EQ(lines[8], "# If you have questions or suggestions, do not hesitate to contact");
    EXPECT_EQ(lines[9].rfind("# ", 0), 0u);
    EXPECT_EQ(lines[11], "#help");
    for (const int empty : {1, 4, 7, 10, 12}) EXPECT_EQ(lines[empty], "") << empty;
    // The copy is logged, but after the text was taken.
    EXPECT_EQ(LinesOf(m), (std::vector<std::string>{"# --> A batch job made out of the current log content was "
                                                    "sent to windows clipboard (to be further pasted to your "
                                                    "favourite text editor)"}));

    m.LogCommand("load", "\"/d/a.tif\"", true);
    // The message logged by the first copy is now part of the log, so it appears between the
    // header and the load command.
    m.CopyBatchToClipboard(clipboard);
    EXPECT_EQ(clipboard.texts[1],
              header +
                  "# --> A batch job made out of the current log content was sent to windows clipboard (to be "
                  "further pasted to your favourite text editor)\r\nload \"/d/a.tif\"\r\n");
}

TEST(LogConsoleModel, OptionsAndLengthPersist) {
    testing_support::TempDir dir;
    // Points the settings store to a file in the temporary directory, so the test starts from
    // defaults and leaves the user's settings alone. It has to be set before the first Registrator
    // is made.
    setenv("VUMA_SETTINGS_FILE", dir.file("VM").c_str(), 1);
    testing_support::RecordingDialogs dialogs;
    {
        Registrator settings(kAppRegistryKeyPath);
        // Nothing is stored yet, so the three values checked next are the defaults.
        LogConsoleModel fresh(&settings);
        EXPECT_TRUE(fresh.GroupSequences());
        EXPECT_FALSE(fresh.RepresentationCommandsShown());
        EXPECT_EQ(fresh.HistoryLength(), 1024);
        fresh.SetGroupSequences(false);
        fresh.SetRepresentationCommands(true);
        fresh.SetHistoryLength(77);
        fresh.SetHistoryLength(UndefinedInt);  // not stored
    }
    {
        Registrator settings(kAppRegistryKeyPath);
        // The first store and model are gone by now, so these values can only come from what was
        // saved. 77 shows that the undefined length did not overwrite it.
        LogConsoleModel again(&settings);
        EXPECT_FALSE(again.GroupSequences());
        EXPECT_TRUE(again.RepresentationCommandsShown());
        EXPECT_EQ(again.HistoryLength(), 77);
    }
    unsetenv("VUMA_SETTINGS_FILE");
    // Neither reading the absent settings nor saving them may raise a message box.
    EXPECT_TRUE(dialogs.boxes.empty());
}

}  // namespace
