// The profiler's own interpreter: the eleven words beginning with "profile_",
// offered every line the main interpreter's own words did not take. It logs
// the lines it takes, reads and checks their arguments and hands them to the
// profiler role; refusals are std::invalid_argument after the log line.
#pragma once

#include <span>
#include <string>

#include "shell/profiler_operations.h"
#include "shell/tool_word_interpreter.h"

namespace shell {

extern const char* const kInvalidWidthSpecified;           // "Invalid width specified."
extern const char* const kInvalidSmoothIntervalSpecified;  // "Invalid smooth interval specified."
extern const char* const kInvalidArgumentSpecified;        // "Invalid argument specified."

// The widest integration and the largest automation mode a word accepts.
inline constexpr int kMaxProfileWidth = 999;
inline constexpr int kMaxMarksAutomation = 6;

// The profiler's on/off argument: the shell's on/off word (ParseOnOff),
// refused with the profiler's "Invalid argument specified.".
bool ParseProfileSwitch(const std::string& args);

using ProfilerWordRow = ToolWordRow<ProfilerOperations>;

// Every profiler word once, in the order they are compared and listed in help.
std::span<const ProfilerWordRow> ProfilerWordRows();

// "\r\n# Profiling:\r\n" and one line per row, in table order.
const std::string& ProfilerHelpSection();

// Takes a profiler word while a region is bound; "help" gives the profiler's
// help section in reply and false.
class ProfilerInterpreter final : public ToolWordInterpreter<ProfilerOperations> {
public:
    // log may be null: nothing is logged then.
    ProfilerInterpreter(ProfilerOperations& profiler, CommandLog* log)
        : ToolWordInterpreter(profiler, log, ProfilerWordRows(), ProfilerHelpSection()) {}
};

}  // namespace shell
