// The main window's command road with the real log console: the console's
// widget mirrors its model through grouping, trimming and clearing; help is
// complete with the tool windows' sections; batch jobs run and show the
// console; the Misc menu item toggles the console.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/visual_editable_int.h"
#include "services/registrator.h"
#include "shell/clipboard.h"
#include "shell/help_text.h"
#include "shell/penetrameter_commands.h"
#include "shell/profiler_commands.h"
#include "support/program_windows.h"
#include "support/test_support.h"
#include "viewer/console/text_console_form.h"
#include "viewer/main_window/tool_windows.h"
#include "viewer/main_window/viewer_form.h"
#include "viewer/program.h"

namespace {

class RecordingClipboard : public shell::Clipboard {
public:
    void SetText(const std::string& t) override { text = t; }
    std::string text;
};

class ViewerCommandsTest : public ::testing::Test, protected testing_support::WithProgram {
protected:
    ViewerCommandsTest() {
        setenv("VUMA_SETTINGS_FILE", dir.file("VM").c_str(), 1);
        CreateAppRegistrator();
        MakeProgram();
    }
    ~ViewerCommandsTest() override {
        EndProgram();
        DeleteAppRegistrator();
        unsetenv("VUMA_SETTINGS_FILE");
    }
    // The widget shows exactly the model's lines.
    void ExpectMirrored() {
        const QString shown = Windows().console->Console->toPlainText();
        std::string model;
        bool first = true;
        for (const std::string& line : Windows().console->model.Lines()) {
            if (!first) model += "\n";
            model += line;
            first = false;
        }
        EXPECT_EQ(shown.toStdString(), model);
    }

    testing_support::TempDir dir;
    testing_support::RecordingDialogs dialogs;
};

TEST_F(ViewerCommandsTest, ConsoleWidgetFollowsItsModel) {
    TTextConsoleForm& c = *Windows().console;
    c.show();
    c.LogCommand("zoom_to", "2", true);
    c.LogCommand("zoom_to", "3", true);
    ExpectMirrored();
    // The boxes drive the model, however they change.
    c.RepresentationCommandsCheckBox->setChecked(true);
    EXPECT_TRUE(c.RepresentationCommandsShown());
    c.GroupSequencesCheckBox->click();
    EXPECT_FALSE(c.model.GroupSequences());
    c.GroupSequencesCheckBox->click();
    c.AppendText("# --> a\r\n\r\nb\n");
    c.LogCommand("clear", "", true);
    ExpectMirrored();
    c.HistoryLength->SetValue(3);
    c.OnHistoryLengthChange();
    EXPECT_EQ(c.model.Lines().size(), 3u);
    ExpectMirrored();
    for (int i = 0; i < 10; ++i) c.LogCommand("pan", std::to_string(i), false);
    ExpectMirrored();
    c.OnClearButtonClick();
    EXPECT_TRUE(c.Console->toPlainText().isEmpty());
    c.LogCommand("pan", "x", true);
    ExpectMirrored();

    RecordingClipboard clipboard;
    c.clipboard = &clipboard;
    c.OnCopyToClipboardButtonClick();
    EXPECT_EQ(clipboard.text.rfind("# Vuma!-Batch-Job\r\n", 0), 0u);
    EXPECT_NE(clipboard.text.find("\r\n#help\r\n\r\npan x\r\n"), std::string::npos);
    ExpectMirrored();
}

// A console trimmed line by line for a long session holds its lines and
// nothing more: no history of the edits grows behind them.
TEST_F(ViewerCommandsTest, ConsoleMemoryFollowsItsLinesAlone) {
    TTextConsoleForm& c = *Windows().console;
    c.show();
    c.HistoryLength->SetValue(50);
    c.OnHistoryLengthChange();
    const std::string args(100, 'x');
    for (int i = 0; i < 500; ++i) {
        c.LogCommand("unknown_" + std::to_string(i), args, false);
        c.LogCommand("zoom_to", std::to_string(i), true);
        c.LogCommand("zoom_to", std::to_string(i + 1), true);  // replaces the line before
    }
    ExpectMirrored();
    const QTextDocument* doc = c.Console->document();
    EXPECT_EQ(doc->blockCount(), 50);
    EXPECT_EQ(doc->availableUndoSteps(), 0);
    EXPECT_LT(doc->characterCount(), 50 * 150);
}

// A hidden console lays out no line: it shows the model's lines, every
// change made meanwhile included, once it is shown.
TEST_F(ViewerCommandsTest, AHiddenConsoleCatchesUpWhenShown) {
    TTextConsoleForm& c = *Windows().console;
    c.show();
    c.LogCommand("load", "a.tif", false);
    c.hide();
    c.HistoryLength->SetValue(3);
    c.OnHistoryLengthChange();
    for (int i = 0; i < 100; ++i) c.LogCommand("no_such_word", std::to_string(i), false);
    c.LogCommand("zoom_to", "2", true);
    c.LogCommand("zoom_to", "3", true);
    EXPECT_EQ(c.Console->document()->blockCount(), 1) << "nothing laid out while hidden";
    c.show();
    ExpectMirrored();
    EXPECT_EQ(c.Console->document()->blockCount(), 3);
    EXPECT_EQ(c.Console->textCursor().block(), c.Console->document()->lastBlock());
    EXPECT_EQ(c.Console->document()->availableUndoSteps(), 0);
    // Cleared while hidden: shown empty.
    c.hide();
    c.OnClearButtonClick();
    c.show();
    ExpectMirrored();
}

// A new line brings the caret to the start of the newest line and shows every
// line from its first column, also after a line wider than the console and
// with a wide line last (a long error): the view never scrolls sideways by
// itself, so no line shows from its middle.
TEST_F(ViewerCommandsTest, EveryLineIsShownFromItsFirstColumn) {
    TTextConsoleForm& c = *Windows().console;
    c.resize(550, 200);
    c.show();
    QApplication::processEvents();
    // Wider than the view by a few letters (the scroll that would keep the
    // next line's first letters hidden), and far wider.
    const QFontMetrics metrics = c.Console->fontMetrics();
    const int view = c.Console->viewport()->width();
    std::string barely = "w";
    while (metrics.horizontalAdvance(QString::fromStdString("load " + barely)) < view + metrics.horizontalAdvance("ww"))
        barely += 'w';
    const std::string wide(400, 'w');
    const std::string error = "# --> Error: the file \"/data/" + wide + "/weld.tif\" is no image";
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string appended;  // a text appended after the lines, "" for none
    } cases[] = {
        {"short lines", {"a.tif", "b.tif"}, ""},
        {"a short line after a barely wider one", {"a.tif", barely, "b.tif"}, ""},
        {"a short line after a wide one", {"a.tif", wide, "b.tif"}, ""},
        {"a wide line last", {"a.tif", wide}, ""},
        {"a barely wider line last", {"a.tif", barely}, ""},
        {"a long error last", {"a.tif"}, error},
        {"lines after a long error", {"a.tif"}, error + "\r\n# next\r\n"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        c.OnClearButtonClick();
        for (const std::string& a : t.args) c.LogCommand("load", a, false);
        if (!t.appended.empty()) c.AppendText(t.appended);
        QApplication::processEvents();
        ExpectMirrored();
        const QTextCursor caret = c.Console->textCursor();
        EXPECT_EQ(caret.block(), c.Console->document()->lastBlock());
        EXPECT_TRUE(caret.atBlockStart());
        EXPECT_EQ(c.Console->horizontalScrollBar()->value(), c.Console->horizontalScrollBar()->minimum());
        EXPECT_EQ(c.Console->cursorRect().left(), c.Console->cursorRect(QTextCursor(c.Console->document())).left())
            << "the newest line's first character where the first line's is";
    }
    // The scroll bar still lets the user see the rest of a wide line.
    EXPECT_GT(c.Console->horizontalScrollBar()->maximum(), 0);
}

// The newest line is within the view after every way lines arrive: one by
// one, several in one text, a grouped repetition, trimmed at the front, and
// while the console was hidden.
TEST_F(ViewerCommandsTest, TheNewestLineIsAlwaysInView) {
    TTextConsoleForm& c = *Windows().console;
    c.resize(550, 200);
    c.show();
    QApplication::processEvents();
    const auto expect_last_line_in_view = [&](const char* what) {
        SCOPED_TRACE(what);
        ExpectMirrored();
        const QTextDocument* doc = c.Console->document();
        QTextCursor last(doc->lastBlock());
        last.movePosition(QTextCursor::EndOfBlock);
        const QRect line = c.Console->cursorRect(last);
        EXPECT_TRUE(c.Console->viewport()->rect().contains(line))
            << "line " << line.top() << ".." << line.bottom() << " view 0.." << c.Console->viewport()->height();
    };
    for (int i = 0; i < 60; ++i) {
        c.LogCommand("load", "image_" + std::to_string(i) + ".tif", false);
        if (i % 7 == 0) expect_last_line_in_view("one by one, checked at once");
    }
    expect_last_line_in_view("one by one");
    QApplication::processEvents();
    expect_last_line_in_view("one by one, after the events");
    c.AppendText("# first\r\n# second\r\n# third\r\n");
    expect_last_line_in_view("several in one text");
    c.LogCommand("zoom_to", "2", true);
    c.LogCommand("zoom_to", "3", true);
    expect_last_line_in_view("a grouped repetition");
    c.HistoryLength->SetValue(40);
    c.OnHistoryLengthChange();
    for (int i = 0; i < 30; ++i) c.LogCommand("pan", std::to_string(i), false);
    expect_last_line_in_view("trimmed at the front");
    c.hide();
    for (int i = 0; i < 30; ++i) c.LogCommand("load", std::to_string(i), false);
    c.show();
    expect_last_line_in_view("shown after lines came while hidden");
    QApplication::processEvents();
    expect_last_line_in_view("shown after lines came while hidden, after the events");
    c.resize(550, 300);
    QApplication::processEvents();
    c.LogCommand("load", "after a resize", false);
    expect_last_line_in_view("after a resize");
}

TEST_F(ViewerCommandsTest, HelpHoldsTheToolWindowsSections) {
    std::string reply;
    EXPECT_FALSE(Main().ExecuteCommand("help", &reply));
    EXPECT_NE(reply.find("\r\n# ROI management:\r\n"), std::string::npos);
    EXPECT_NE(reply.find(shell::ProfilerHelpSection() + shell::PenetrameterHelpSection() + "\r\n# Statistic window:"),
              std::string::npos);
    EXPECT_EQ(Windows().console->model.Lines().front(), "help ");
}

TEST_F(ViewerCommandsTest, BatchJobRunsAndShowsTheConsole) {
    const std::string job = dir.file("job.vmb");
    testing_support::WriteFile(job, "# Vuma!-Batch-Job\nsizeinfo\nhelp\nno_such_word 1\n");
    EXPECT_FALSE(Windows().console->isVisible());
    EXPECT_TRUE(Main().ExecuteCommand("execute_batch \"" + job + "\""));
    EXPECT_TRUE(Windows().console->isVisible());
    EXPECT_TRUE(Main().TextConsoleMenuItem->isChecked());
    EXPECT_EQ(Main().batch_nesting, 0);
    const auto& lines = Windows().console->model.Lines();
    EXPECT_EQ(lines.front(), "execute_batch \"" + job + "\"");
    EXPECT_EQ(lines.back(), "# --> Error: unknown command.");

    // The menu item toggles the console and its check mark.
    Main().TextConsoleMenuItem->trigger();
    EXPECT_FALSE(Windows().console->isVisible());
    EXPECT_FALSE(Main().TextConsoleMenuItem->isChecked());
    Main().TextConsoleMenuItem->trigger();
    EXPECT_TRUE(Windows().console->isVisible());
    EXPECT_TRUE(Main().TextConsoleMenuItem->isChecked());
}

TEST_F(ViewerCommandsTest, ChangeToolReachesTheMouseMode) {
    EXPECT_TRUE(Main().ExecuteCommand("CHANGE_TOOL 5"));
    EXPECT_EQ(Main().mouse_mode, viewer::MouseMode::Statistics);
}

}  // namespace
