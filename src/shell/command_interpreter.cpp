#include "shell/command_interpreter.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "foundation/exceptions.h"
#include "foundation/text_helpers.h"
#include "platform/c_locale.h"
#include "shell/command_args.h"
#include "shell/command_log.h"
#include "shell/help_text.h"
#include "shell/sub_interpreter.h"
#include "shell/tool_operations.h"

namespace shell {

const char* const kCommandNotAvailableYet = "Command not available yet.";
const char* const kLineHoldsNul = "The line holds a NUL byte.";

namespace {

// One line's run: the interpreter's parts it uses and the line's own values
// (nested calls each have theirs).
class LineRun {
public:
    LineRun(const CommandRoles& roles, CommandLog* log, std::span<const CommandRow> rows, const std::string& line,
            std::string* reply)
        : roles_(roles), log_(log), rows_(rows), line_(line), reply_(reply) {
        word_ = LowerAscii(SplitFirstToken(line, &args_));
    }

    const std::string& Word() const { return word_; }

    // help: the interpreter's text with the tool windows' own, logged and replied.
    bool Help() {
        std::string profiler_help, penetrameter_help;
        if (SubInterpreter* p = Profiler()) p->ExecuteCommand("help", &profiler_help);
        if (SubInterpreter* p = Penetrameter()) p->ExecuteCommand("help", &penetrameter_help);
        const std::string help = BuildHelpText(profiler_help, penetrameter_help);
        if (log_) {
            log_->LogCommand(word_, args_, true);
            log_->AppendText("# --> " + help);
        }
        if (reply_) *reply_ = help;
        return false;
    }

    // Own words first, the tool windows' words after their interpreters; the
    // tool windows split and log the lines they take themselves.
    bool Dispatch() {
        if (const CommandRow* row = Find(false)) return RunRow(*row);
        if (SubInterpreter* p = Profiler(); p && p->ExecuteCommand(line_, reply_)) {
            roles_.tools->SetMouseMode(viewer::MouseMode::Profiler);
            return true;
        }
        if (SubInterpreter* p = Penetrameter(); p && p->ExecuteCommand(line_, reply_)) {
            roles_.tools->SetMouseMode(viewer::MouseMode::Densitometry);
            return true;
        }
        if (const CommandRow* row = Find(true)) return RunRow(*row);
        if (log_) {
            log_->LogCommand(word_, args_, false);
            log_->AppendText("# --> Error: unknown command.");
        }
        if (reply_) *reply_ = "Error: unknown command.";
        return false;
    }

    // A failure's text in the log, after the line when it was not logged
    // yet, and as the reply.
    void Failed(const std::string& log_text, const std::string& reply_text) {
        if (log_) {
            if (not_logged_) log_->LogCommand(word_, args_, false);
            log_->AppendText(log_text);
        }
        if (reply_) *reply_ = reply_text;
    }

private:
    // Without a tools role there are no tool windows to offer lines to.
    SubInterpreter* Profiler() const { return roles_.tools ? roles_.tools->ProfilerInterpreter() : nullptr; }
    SubInterpreter* Penetrameter() const { return roles_.tools ? roles_.tools->PenetrameterInterpreter() : nullptr; }

    const CommandRow* Find(bool after_tool_windows) const {
        for (const CommandRow& row : rows_) {
            if (row.after_tool_windows == after_tool_windows && word_ == row.word) return &row;
        }
        return nullptr;
    }

    // By the row's category; a representation line while those are hidden
    // is logged only should it fail.
    void LogRow(const CommandRow& row) {
        if (!log_) return;
        switch (row.log) {
            case CommandLogging::NotLogged:
                return;
            case CommandLogging::GroupableRepresentation:
            case CommandLogging::CumulativeRepresentation:
                if (!log_->RepresentationCommandsShown()) {
                    not_logged_ = true;
                    return;
                }
                break;
            default:
                break;
        }
        const bool groupable =
            row.log == CommandLogging::Groupable || row.log == CommandLogging::GroupableRepresentation;
        log_->LogCommand(word_, args_, groupable);
    }

    bool RunRow(const CommandRow& row) {
        LogRow(row);
        if (!row.handler) throw std::runtime_error(kCommandNotAvailableYet);
        return row.handler(CommandCall{word_, args_, reply_}, roles_);
    }

    const CommandRoles& roles_;
    CommandLog* const log_;
    const std::span<const CommandRow> rows_;
    const std::string& line_;
    std::string* const reply_;
    std::string word_;
    std::string args_;
    bool not_logged_ = false;
};

}  // namespace

const CommandRow* FindCommandRow(const std::string& word) {
    for (const CommandRow& row : CommandRows()) {
        if (word == row.word) return &row;
    }
    return nullptr;
}

bool RunCommandRow(const std::string& word, const std::string& args, const CommandRoles& roles, std::string* reply) {
    const CommandRow* row = FindCommandRow(word);
    if (!row) return false;
    if (!row->handler) throw std::runtime_error(kCommandNotAvailableYet);
    return row->handler(CommandCall{word, args, reply}, roles);
}

std::size_t CommandInterpreter::WordCount() { return 1 + CommandRows().size(); }

const char* CommandInterpreter::Word(std::size_t i) {
    if (i == 0) return "help";
    --i;
    return i < CommandRows().size() ? CommandRows()[i].word : nullptr;
}

bool CommandInterpreter::ExecuteCommand(const std::string& line_in, std::string* reply) {
    if (reply) reply->clear();
    // A copy: the caller's text may live in a buffer that a nested call changes.
    const std::string line = line_in;
    if (line.find('\0') != std::string::npos) {
        if (log_) log_->AppendText(std::string("# --> Error: ") + kLineHoldsNul + "\n");
        if (reply) *reply = kLineHoldsNul;
        throw std::invalid_argument(kLineHoldsNul);
    }
    LineRun run(roles_, log_, rows_, line, reply);
    if (run.Word().empty()) return false;
    if (run.Word() == "help") return run.Help();
    try {
        return run.Dispatch();
    } catch (const std::exception& e) {
        run.Failed(std::string("# --> Error: ") + ubrix::FailureText(e) + "\n", ubrix::FailureText(e));
        throw;
    } catch (...) {
        run.Failed("# --> Unknown error\n", "Unknown error");
        throw;
    }
}

}  // namespace shell
