#include "shell/command_interpreter.h"

#include <cstdint>
#include <stdexcept>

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

// The one call's own values; nested calls each have theirs.
struct Call {
    std::string word;
    std::string args;
    bool not_logged = false;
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
    Call call;
    call.word = LowerAscii(SplitFirstToken(line, &call.args));
    if (call.word.empty()) return false;

    // Without a tools role there are no tool windows to offer lines to.
    ToolOperations* const tools = roles_.tools;
    const auto profiler = [&] { return tools ? tools->ProfilerInterpreter() : nullptr; };
    const auto penetrameter = [&] { return tools ? tools->PenetrameterInterpreter() : nullptr; };
    if (call.word == "help") {
        std::string profiler_help, penetrameter_help;
        if (SubInterpreter* p = profiler()) p->ExecuteCommand("help", &profiler_help);
        if (SubInterpreter* p = penetrameter()) p->ExecuteCommand("help", &penetrameter_help);
        const std::string help = BuildHelpText(profiler_help, penetrameter_help);
        if (log_) {
            log_->LogCommand(call.word, call.args, true);
            log_->AppendText("# --> " + help);
        }
        if (reply) *reply = help;
        return false;
    }

    const auto log_row = [&](const CommandRow& row) {
        if (!log_) return;
        switch (row.log) {
            case CommandLogging::NotLogged:
                return;
            case CommandLogging::GroupableRepresentation:
            case CommandLogging::CumulativeRepresentation:
                if (!log_->RepresentationCommandsShown()) {
                    call.not_logged = true;
                    return;
                }
                break;
            default:
                break;
        }
        const bool groupable =
            row.log == CommandLogging::Groupable || row.log == CommandLogging::GroupableRepresentation;
        log_->LogCommand(call.word, call.args, groupable);
    };

    const auto run_row = [&](const CommandRow& row) -> bool {
        log_row(row);
        if (!row.handler) throw std::runtime_error(kCommandNotAvailableYet);
        return row.handler(CommandCall{call.word, call.args, reply}, roles_);
    };

    // Own words first, the tool windows' words after their interpreters.
    const auto find = [&](bool after_tool_windows) -> const CommandRow* {
        for (const CommandRow& row : rows_) {
            if (row.after_tool_windows == after_tool_windows && call.word == row.word) return &row;
        }
        return nullptr;
    };

    const auto log_failure = [&](const std::string& text) {
        if (!log_) return;
        if (call.not_logged) log_->LogCommand(call.word, call.args, false);
        log_->AppendText(text);
    };

    try {
        if (const CommandRow* row = find(false)) return run_row(*row);

        // The tool windows split and log the lines they take themselves.
        if (SubInterpreter* p = profiler(); p && p->ExecuteCommand(line, reply)) {
            tools->SetMouseMode(viewer::MouseMode::Profiler);
            return true;
        }
        if (SubInterpreter* p = penetrameter(); p && p->ExecuteCommand(line, reply)) {
            tools->SetMouseMode(viewer::MouseMode::Densitometry);
            return true;
        }

        if (const CommandRow* row = find(true)) return run_row(*row);

        if (log_) {
            log_->LogCommand(call.word, call.args, false);
            log_->AppendText("# --> Error: unknown command.");
        }
        if (reply) *reply = "Error: unknown command.";
        return false;
    } catch (const std::exception& e) {
        log_failure(std::string("# --> Error: ") + e.what() + "\n");
        if (reply) *reply = e.what();
        throw;
    } catch (...) {
        log_failure("# --> Unknown error\n");
        if (reply) *reply = "Unknown error";
        throw;
    }
}

}  // namespace shell
