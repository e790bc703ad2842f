// The command interpreter: one line of the command language is split into its
// word and argument text, logged by the word's category and handed to the
// operation that owns the word; failures are logged and passed on.
#pragma once

#include <cstddef>
#include <string>

namespace shell {

class CommandLog;
class SubInterpreter;

extern const char* const kCommandNotAvailableYet;  // "Command not available yet."
// A line holding a NUL byte is refused before its word is looked at: a file
// name would be cut at the NUL by every system call after it.
extern const char* const kLineHoldsNul;  // "The line holds a NUL byte."

// What the interpreter drives. The main window implements it by calling one
// handler function per word group (owned with the group's operations):
//   bool ExecuteXxxCommand(XxxOperations& ops, const std::string& word, const std::string& args);
// A handler parses its words' arguments (shell/command_args.h), checks them
// and calls the operations, returning the command's result. The interpreter
// has logged the line by its category before it calls the handler, and logs
// and passes on whatever the handler throws: handlers do not log.
class CommandHost {
public:
    virtual ~CommandHost() = default;
    // Words of files, image, LUT, calibration and pixel arithmetic ("close" ..
    // "set_basicspatialresolution") but execute_batch, which the interpreter runs itself.
    virtual bool ExecuteFileCommand(const std::string& word, const std::string& args) = 0;
    // Display and levers words ("zoom_to" .. "set_latitude_warning").
    virtual bool ExecuteDisplayCommand(const std::string& word, const std::string& args) = 0;
    virtual void SetMouseMode(int mode) = 0;
    virtual void ExecuteBatch(const std::string& name) = 0;
    // Width and height of the viewed image, for sizeinfo.
    virtual std::size_t ImageWidth() const = 0;
    virtual std::size_t ImageHeight() const = 0;
    // The tool windows' interpreters; null when the window does not exist.
    virtual SubInterpreter* ProfilerInterpreter() = 0;
    virtual SubInterpreter* PenetrameterInterpreter() = 0;
};

class CommandInterpreter {
public:
    // log may be null (before the log console exists): nothing is logged then.
    CommandInterpreter(CommandHost& host, CommandLog* log) : host_(host), log_(log) {}

    // Runs one line. reply, when given, is emptied first and receives the
    // help text, sizeinfo's text, the unknown-word reply or a failure's message.
    // False for an empty line, help, an unknown word and display commands
    // that had nothing to do. Failures pass on as the exception that was raised;
    // a line with a NUL byte fails with std::invalid_argument kLineHoldsNul.
    bool ExecuteCommand(const std::string& line, std::string* reply);

    // The words of the dispatch table in the order they are tried (for tests and help).
    static std::size_t WordCount();
    static const char* Word(std::size_t i);

private:
    CommandHost& host_;
    CommandLog* log_;
};

}  // namespace shell
