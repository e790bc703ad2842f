// The command interpreter: one line of the command language is split into its
// word and argument text, logged by its row's category and handed to the row's
// handler; failures are logged and passed on. Every word is one row of the
// table in command_table.cpp: word, log category, help line and handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace shell {

class CommandLog;
class DisplayOperations;
class FileOperations;
class ProcessingOperations;
class RegionOperations;
class StatisticsWindowOperations;
class SubInterpreter;
class ToolOperations;

extern const char* const kCommandNotAvailableYet;  // "Command not available yet."
extern const char* const kLineHoldsNul;            // "The line holds a NUL byte."

// The role interfaces the handlers drive, each its own object. A role a
// handler needs is present whenever its word can run. A new role is one more
// pointer here, filled where the viewer builds the roles (viewer_commands.cpp).
struct CommandRoles {
    FileOperations* files = nullptr;
    DisplayOperations* display = nullptr;
    ToolOperations* tools = nullptr;
    // The image operations (processing_operations.h).
    ProcessingOperations* processing = nullptr;
    // The region list and the statistics window (region_operations.h).
    RegionOperations* regions = nullptr;
    StatisticsWindowOperations* statistics = nullptr;
};

// One parsed line: the word folded to lower case, the rest as received.
struct CommandCall {
    const std::string& word;
    const std::string& args;
    std::string* reply;  // may be null; sizeinfo's text goes here
};

// Parses its word's arguments (shell/command_args.h), checks them and drives
// the roles, returning the command's result. The interpreter has logged the
// line before, and logs and passes on whatever the handler throws: handlers
// do not log.
using CommandHandler = bool (*)(const CommandCall& call, const CommandRoles& roles);

enum class CommandLogging : std::uint8_t {
    Groupable,                 // may replace the previous line of the same word
    Cumulative,                // always a line of its own
    GroupableRepresentation,   // as Groupable, only when representation commands are shown
    CumulativeRepresentation,  // as Cumulative, likewise
    NotLogged,                 // close
};

// Where help lists the word; None: not listed.
enum class HelpSection : std::uint8_t {
    None,
    Top,
    ImageIo,
    Lut,
    Zoom,
    Levers,
    Filtering,
    Morphology,
    Geometry,
    Roi,
    Statistics,
    RectAnotation,
    CircAnotation,
};

struct CommandRow {
    const char* word;
    CommandLogging log;
    // A word of the tool windows: looked up only after the tool windows'
    // interpreters declined the line.
    bool after_tool_windows;
    HelpSection help;
    const char* synopsis;    // what follows the word on its help line
    CommandHandler handler;  // null: "Command not available yet." after the log line
};

// The table, in help order within each section.
std::span<const CommandRow> CommandRows();
// The row of a lower-case word, or null.
const CommandRow* FindCommandRow(const std::string& word);

// Runs one word's handler without logging (for callers that hold the roles
// and have logged, or need no log). False for a word without a row; a row
// without a handler raises kCommandNotAvailableYet.
bool RunCommandRow(const std::string& word, const std::string& args, const CommandRoles& roles,
                   std::string* reply = nullptr);

class CommandInterpreter {
public:
    // log may be null (before the log console exists): nothing is logged then.
    // rows: the table to dispatch from (tests give a recording copy).
    CommandInterpreter(const CommandRoles& roles, CommandLog* log, std::span<const CommandRow> rows = CommandRows())
        : roles_(roles), log_(log), rows_(rows) {}

    // Runs one line. reply, when given, is emptied first and receives the
    // help text, sizeinfo's text, the unknown-word reply or a failure's message.
    // False for an empty line, help, an unknown word and display commands
    // that had nothing to do. Failures pass on as the exception that was raised.
    bool ExecuteCommand(const std::string& line, std::string* reply);

    // The words in the order they are listed, help first (for tests).
    static std::size_t WordCount();
    static const char* Word(std::size_t i);

private:
    CommandRoles roles_;
    CommandLog* log_;
    std::span<const CommandRow> rows_;
};

}  // namespace shell
