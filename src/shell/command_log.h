// The log that every command goes into: the interpreter, the levers window and
// the measurement windows write through this; the log console implements it.
#pragma once

#include <string>

namespace shell {

class CommandLog {
public:
    virtual ~CommandLog() = default;
    // One command as the line word + " " + args; groupable lines may replace
    // the previous line of the same word.
    virtual void LogCommand(const std::string& word, const std::string& args, bool groupable) = 0;
    // Raw text as one or more new lines (help and "# --> " lines).
    virtual void AppendText(const std::string& text) = 0;
    // Whether commands that only change the representation are logged.
    virtual bool RepresentationCommandsShown() const = 0;
};

}  // namespace shell
