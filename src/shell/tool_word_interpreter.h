// The interpreter of a tool window's own words (profiler, densitometry),
// written once over the window's table of words and its role.
#pragma once

#include <span>
#include <string>

#include "foundation/text_helpers.h"
#include "shell/command_args.h"
#include "shell/command_log.h"
#include "shell/sub_interpreter.h"

namespace shell {

// One word of a tool window: its help line is "#   " word synopsis.
template <class Role>
struct ToolWordRow {
    const char* word;
    const char* synopsis;
    void (*handler)(Role& role, const std::string& args);
};

// title, then one help line per row in table order.
template <class Role>
std::string ToolHelpSection(const char* title, std::span<const ToolWordRow<Role>> rows) {
    std::string text = title;
    for (const ToolWordRow<Role>& row : rows) {
        text += "#   ";
        text += row.word;
        text += row.synopsis;
    }
    return text;
}

// Takes a line whose first word (in any case) is one of the rows' while the
// role has a bound region: logs it, then runs the row's handler, whose
// refusals (std::invalid_argument) pass on after the log line. "help" gives
// the help section in reply and false. Role provides HasBoundRegion().
template <class Role>
class ToolWordInterpreter : public SubInterpreter {
public:
    // rows and help outlive the interpreter; log may be null: nothing is logged then.
    ToolWordInterpreter(Role& role, CommandLog* log, std::span<const ToolWordRow<Role>> rows, const std::string& help)
        : role_(role), log_(log), rows_(rows), help_(help) {}

    bool ExecuteCommand(const std::string& line, std::string* reply) override {
        if (reply) reply->clear();
        std::string args;
        const std::string word = LowerAscii(SplitFirstToken(line, &args));
        if (word.empty()) return false;
        if (word == "help") {
            if (reply) *reply = help_;
            return false;
        }
        if (!role_.HasBoundRegion()) return false;
        for (const ToolWordRow<Role>& row : rows_) {
            if (word != row.word) continue;
            // Logged before the arguments are read, so a refused line is logged too.
            if (log_) log_->LogCommand(word, args, true);
            row.handler(role_, args);
            return true;
        }
        return false;
    }

private:
    Role& role_;
    CommandLog* log_;
    std::span<const ToolWordRow<Role>> rows_;
    const std::string& help_;
};

}  // namespace shell
