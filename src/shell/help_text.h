// The command language's own documentation, returned by the word "help":
// the interpreter's sections and the help sections of the profiler's and the
// densitometry interpreters, which those return for their own "help".
#pragma once

#include <string>

namespace shell {

// "\r\n# Profiling:\r\n" and one line per profiler word.
const std::string& ProfilerHelpSection();
// "\r\n# Densitometry (penetrameter):\r\n" and one line per densitometry word.
const std::string& PenetrameterHelpSection();

// The whole help text, with the two sections as the sub-interpreters gave them.
std::string BuildHelpText(const std::string& profiler_section, const std::string& penetrameter_section);

}  // namespace shell
