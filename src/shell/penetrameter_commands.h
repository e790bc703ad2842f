// The penetrameter's own interpreter: the six words beginning with
// "penetrameter_", offered every line the main interpreter and the profiler
// did not take. It logs the lines it takes, reads and checks their arguments
// and hands them to the densitometry role; refusals are std::invalid_argument
// after the log line.
#pragma once

#include <span>
#include <string>

#include "shell/penetrameter_operations.h"
#include "shell/tool_word_interpreter.h"

namespace shell {

extern const char* const kInvalidValueSpecified;  // "Invalid value specified."

// A truth value: the first token of args, exactly "true" or "false";
// anything else throws std::invalid_argument "Invalid argument specified.".
bool ParsePenetrameterTruth(const std::string& args);

using PenetrameterWordRow = ToolWordRow<PenetrameterOperations>;

// Every penetrameter word once, in the order they are compared and listed in help.
std::span<const PenetrameterWordRow> PenetrameterWordRows();

// "\r\n# Densitometry (penetrameter):\r\n" and one line per row, in table order.
const std::string& PenetrameterHelpSection();

// Takes a penetrameter word while a region is bound; "help" gives the
// penetrameter's help section in reply and false.
class PenetrameterInterpreter final : public ToolWordInterpreter<PenetrameterOperations> {
public:
    // log may be null: nothing is logged then.
    PenetrameterInterpreter(PenetrameterOperations& penetrameter, CommandLog* log)
        : ToolWordInterpreter(penetrameter, log, PenetrameterWordRows(), PenetrameterHelpSection()) {}
};

}  // namespace shell
