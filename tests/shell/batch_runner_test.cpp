// Batch jobs through the real interpreter with a recording host: the magic
// line, comments and blank lines, whole long lines, help, a nested job refused,
// an interruption through the progress sink and the failure text.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/progress_interface.h"
#include "shell/batch_runner.h"
#include "shell/command_interpreter.h"
#include "shell/tool_operations.h"
#include "shell/log_console_model.h"
#include "support/test_support.h"

namespace {

using namespace shell;
using testing_support::TempDir;
using testing_support::WriteFile;

// Runs job files written to a temporary folder through shell::ExecuteBatch and the real
// CommandInterpreter, with Host standing in for the main window. A command line goes from the
// runner to Host::ExecuteCommand, on to the interpreter, and through the replaced table rows to
// Record, which finds the Host by a global pointer and notes the command. Host also owns the
// nesting counter and hands out the scripted progress, which writes back into Host's fields. The
// tests then compare commands, progress counts, nesting and the console log. Only one Host may
// live at a time, because of that pointer.
class ScriptedProgress : public ubrix::ProgressInterface {
public:
    ScriptedProgress(std::vector<unsigned>& reports, int stop_at, bool& alive)
        : reports_(reports), stop_at_(stop_at), alive_(alive) {
        alive_ = true;
    }
    ~ScriptedProgress() override { alive_ = false; }
    bool ReportBytes(const char*, const char*, unsigned, unsigned) override { return true; }
    bool ReportPixels(const char*, const char*, unsigned, unsigned) override { return true; }
    bool ReportPercent(const char*, const char*, float, float) override { return true; }
    // Returning false asks the job to stop. The default stop_at of -1 matches no count from these
    // jobs, so it lets them run to the end.
    bool ReportCount(const char* line1, const char* line2, unsigned done, unsigned total) override {
        EXPECT_STREQ(line1, "Executing batch job...");
        EXPECT_STREQ(line2, "");
        reports_.push_back(done);
        last_total = total;
        return static_cast<int>(done) != stop_at_;
    }
    bool ReportUnknown(const char*, const char*) override { return true; }
    unsigned last_total = 0;

private:
    std::vector<unsigned>& reports_;
    int stop_at_;
    bool& alive_;
};

class Host;
// Record captures nothing and so needs a global to reach the Host. It is set only while a Host
// lives; a command run outside that time would dereference null.
Host* recording = nullptr;
bool Record(const CommandCall& call, const CommandRoles&);

// The table with the file and display words recorded instead; the tools
// role's words (execute_batch runs a nested job) run as they are.
std::vector<CommandRow> RecordingRows() {
    // A copy, so the interpreter's own table stays as it is for other tests.
    std::vector<CommandRow> rows(CommandRows().begin(), CommandRows().end());
    for (CommandRow& row : rows) {
        const std::string word = row.word;
        // Rows without a handler keep none; giving them Record would make the interpreter treat
        // them differently from the real table.
        if (row.handler && word != "execute_batch" && word != "sizeinfo" && word != "change_tool")
            row.handler = Record;
    }
    return rows;
}

// The main window's part: lines go through the interpreter; execute_batch runs
// a nested job as the file command would.
class Host : public BatchHost, public ToolOperations {
public:
    void ExecuteCommand(const std::string& line) override { interpreter.ExecuteCommand(line, nullptr); }
    std::unique_ptr<ubrix::ProgressInterface> CreateBatchProgress() override {
        ++windows;
        // The count vector and the alive flag go in by reference, so they can be read after the
        // job has destroyed its progress object. stop_at is copied here and must be set before the
        // job starts.
        return std::make_unique<ScriptedProgress>(reports, stop_at, progress_alive);
    }
    void ShowLogConsole() override { ++console_shown; }

    Host() { recording = this; }
    ~Host() override { recording = nullptr; }

    bool ExecuteFileCommand(const std::string& word, const std::string& args) {
        // Noted before the throw below, so a failing command still shows in ran. A word without
        // arguments leaves a trailing blank, as in "clear ".
        ran.push_back(word + " " + args);
        nesting_during.push_back(nesting);
        // A std::invalid_argument is no std::runtime_error, so a test that catches the latter
        // proves that the error was wrapped on its way out.
        if (word == "clear" && args == "fail") throw std::invalid_argument("Invalid argument.");
        return true;
    }
    void SetMouseMode(viewer::MouseMode) override {}
    void ChangeTool(int) override {}
    void ExecuteBatch(const std::string& name) override {
        ran.push_back("execute_batch " + name);
        // The same counter serves the outer and the nested job; that is how the inner one learns
        // that a job is already running.
        shell::ExecuteBatch(name, *this, nesting);
    }
    std::size_t ImageWidth() const override { return 0; }
    std::size_t ImageHeight() const override { return 0; }
    SubInterpreter* ProfilerInterpreter() override { return nullptr; }
    SubInterpreter* PenetrameterInterpreter() override { return nullptr; }

    LogConsoleModel log{nullptr};
    std::vector<CommandRow> rows = RecordingRows();
    // Declared after log and rows because its initializer uses both. Only the tools role is
    // filled, with this Host; the other two are null, which is why their words must go to Record.
    CommandInterpreter interpreter{CommandRoles{nullptr, nullptr, this}, &log, rows};
    int nesting = 0;
    int windows = 0;
    int console_shown = 0;
    int stop_at = -1;
    bool progress_alive = false;
    std::vector<unsigned> reports;
    std::vector<int> nesting_during;
    std::vector<std::string> ran;
};

bool Record(const CommandCall& call, const CommandRoles&) {
    return recording->ExecuteFileCommand(call.word, call.args);
}

class BatchTest : public ::testing::Test {
protected:
    std::string Job(const std::string& name, const std::string& text) {
        const std::string path = dir.file(name);
        WriteFile(path, text);
        return path;
    }
    // Starts the job directly, not by a command line, so the log holds only the job's own lines.
    void Run(const std::string& path) { shell::ExecuteBatch(path, host, host.nesting); }

    TempDir dir;
    Host host;
};

TEST_F(BatchTest, RunsTheLinesAfterTheMagicLine) {
    const std::string path = Job("job.vmb",
                                 "clear before the magic is ignored\n"
                                 "xx # Vuma!-Batch-Job xx\r\n"
                                 "# a comment\n"
                                 "\n"
                                 " \t \r\n"
                                 "clear\r\n"
                                 "load_image \"/data/a b.tif\"\n"
                                 "  # blanks first: a command\n"
                                 "acquire");  // no final line end
    Run(path);
    EXPECT_EQ(host.ran, (std::vector<std::string>{"clear ", "load_image \"/data/a b.tif\"", "acquire "}));
    // Four lines reach the interpreter, and the count of finished ones is reported before each: 0,
    // 1, 2, 3. No report follows the last. ran has just three entries because the unknown word has
    // no handler.
    EXPECT_EQ(host.reports, (std::vector<unsigned>{0, 1, 2, 3}));
    EXPECT_EQ(host.nesting_during, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(host.nesting, 0);
    EXPECT_EQ(host.windows, 1);
    EXPECT_FALSE(host.progress_alive);
    // The line with blanks before '#' went to the interpreter as an unknown word.
    const std::vector<std::string> log(host.log.Lines().begin(), host.log.Lines().end());
    // An unknown command is logged but does not throw, so "acquire" still runs after it. The log
    // also shows the leading blanks and the carriage returns gone.
    EXPECT_EQ(log, (std::vector<std::string>{"clear ", "load_image \"/data/a b.tif\"", "# blanks first: a command",
                                             "# --> Error: unknown command.", "acquire "}));
}

TEST_F(BatchTest, NoCommandsMeansNoWindowAndNoNestingTest) {
    const std::string path = Job("empty.vmb", "# Vuma!-Batch-Job\n#help\n\n# nothing\n");
    // With a command in the file this value would get the job refused; without one the counter is
    // neither tested nor changed.
    host.nesting = 1;  // a job is running
    Run(path);
    EXPECT_EQ(host.windows, 0);
    EXPECT_EQ(host.nesting, 1);
    Run("");  // an empty name does nothing
    EXPECT_EQ(host.windows, 0);
}

TEST_F(BatchTest, MissingFileAndMissingMagicFail) {
    // A named file that cannot be found throws, unlike the empty name, which returns quietly.
    EXPECT_THROW(Run(dir.file("absent.vmb")), ubrix::io_error);
    const std::string path = Job("plain.txt", "clear\nload x\n");
    try {
        Run(path);
        FAIL();
    } catch (const ubrix::format_mismatch& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The file " + path + " is not a correctly build Vuma! batch job (magic sequence test failed).");
    }
    EXPECT_TRUE(host.ran.empty());
}

TEST_F(BatchTest, HelpInLowerCaseShowsTheConsole) {
    Run(Job("help.vmb", "# Vuma!-Batch-Job\nHELP\nhelp\n"));
    // One, not two: the upper-case line does not open the console, and it does not end the job
    // either.
    EXPECT_EQ(host.console_shown, 1);
}

TEST_F(BatchTest, InterruptionStopsBeforeTheNextLine) {
    // The report of 0 lets "clear a" run; the report of 1 comes before "clear b" and returns
    // false. Run then returns normally: an interruption is no error.
    host.stop_at = 1;
    Run(Job("stop.vmb", "# Vuma!-Batch-Job\nclear a\nclear b\nclear c\n"));
    EXPECT_EQ(host.ran, (std::vector<std::string>{"clear a"}));
    EXPECT_EQ(host.nesting, 0);
    EXPECT_FALSE(host.progress_alive);
}

TEST_F(BatchTest, FailingLineEndsTheJobWithItsText) {
    const std::string path = Job("fail.vmb", "# Vuma!-Batch-Job\nclear a\nclear fail\nclear c\n");
    try {
        Run(path);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "\"clear fail\" caused: Invalid argument.");
    }
    EXPECT_EQ(host.ran, (std::vector<std::string>{"clear a", "clear fail"}));
    // The counter must drop and the progress must go on the exception path too, or every later job
    // would be refused as nested.
    EXPECT_EQ(host.nesting, 0);
    EXPECT_FALSE(host.progress_alive);
}

TEST_F(BatchTest, NestedJobIsRefusedAtItsLine) {
    // The inner job needs a command line: one without any would return before the nesting test and
    // nothing would be refused.
    const std::string inner = Job("inner.vmb", "# Vuma!-Batch-Job\nclear inner\n");
    const std::string outer = Job("outer.vmb", "# Vuma!-Batch-Job\nclear a\nexecute_batch \"" + inner + "\"\nclear c\n");
    try {
        // The outer job itself starts from a command line, as the menu does.
        host.interpreter.ExecuteCommand("execute_batch \"" + outer + "\"", nullptr);
        FAIL();
    } catch (const std::runtime_error& e) {
        // The text is wrapped once, by the outer job around its failing line. The interpreter that
        // started the outer job passes the exception on without adding to it.
        EXPECT_EQ(std::string(e.what()),
                  "\"execute_batch \"" + inner +
                      "\"\" caused: Nesting of batches is not allowed for the moment.  Contact developer if you "
                      "think you really need this feature.");
    }
    EXPECT_EQ(host.nesting, 0);
    const std::vector<std::string> log(host.log.Lines().begin(), host.log.Lines().end());
    // The outer command, "clear a", the inner command, then two errors: the interpreter logs the
    // refusal at the inner line, and logs the wrapped text again as the outer command fails.
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0], "execute_batch \"" + outer + "\"");
    EXPECT_EQ(log[2], "execute_batch \"" + inner + "\"");
    EXPECT_EQ(log[3].rfind("# --> Error: Nesting of batches", 0), 0u);
    EXPECT_EQ(log[4].rfind("# --> Error: \"execute_batch", 0), 0u);
}

TEST_F(BatchTest, LongLineRunsAsOneCommand) {
    const std::string name(1490, 'n');
    Run(Job("long.vmb", "# Vuma!-Batch-Job\nload_image " + name + "\r\n"));
    EXPECT_EQ(host.ran, (std::vector<std::string>{"load_image " + name}));
    // "load_image " is 11 characters and the name 1490, so 1501 in all; a carriage return left on
    // the line would make it 1502.
    EXPECT_EQ(host.ran[0].size(), 1501u);
}

}  // namespace
