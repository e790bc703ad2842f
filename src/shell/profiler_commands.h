// The profiler's own interpreter: the eleven words beginning with "profile_",
// offered every line the main interpreter's own words did not take. It logs
// the lines it takes, reads and checks their arguments and hands them to the
// profiler role; refusals are std::invalid_argument after the log line.
#pragma once

#include <span>
#include <string>

#include "shell/profiler_operations.h"
#include "shell/sub_interpreter.h"

namespace shell {

class CommandLog;

extern const char* const kInvalidWidthSpecified;           // "Invalid width specified."
extern const char* const kInvalidSmoothIntervalSpecified;  // "Invalid smooth interval specified."
extern const char* const kInvalidArgumentSpecified;        // "Invalid argument specified."

// The widest integration and the largest automation mode a word accepts.
inline constexpr int kMaxProfileWidth = 999;
inline constexpr int kMaxMarksAutomation = 6;

// The profiler's on/off argument: the shell's on/off word (ParseOnOff),
// refused with the profiler's "Invalid argument specified.".
bool ParseProfileSwitch(const std::string& args);

// One profiler word: its help line is "#   " word synopsis.
struct ProfilerWordRow {
    const char* word;
    const char* synopsis;
    void (*handler)(ProfilerOperations& profiler, const std::string& args);
};

// Every profiler word once, in the order they are compared and listed in help.
std::span<const ProfilerWordRow> ProfilerWordRows();

// "\r\n# Profiling:\r\n" and one line per row, in table order.
const std::string& ProfilerHelpSection();

class ProfilerInterpreter final : public SubInterpreter {
public:
    // log may be null: nothing is logged then.
    ProfilerInterpreter(ProfilerOperations& profiler, CommandLog* log) : profiler_(profiler), log_(log) {}

    // True when the word is a profiler word and a region is bound; "help"
    // gives the profiler's help section in reply and false.
    bool ExecuteCommand(const std::string& line, std::string* reply) override;

private:
    ProfilerOperations& profiler_;
    CommandLog* log_;
};

}  // namespace shell
