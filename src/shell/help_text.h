// The command language's own documentation, returned by the word "help":
// the interpreter's sections around the help sections the profiler's and the
// densitometry interpreters return for their own "help".
#pragma once

#include <string>

namespace shell {

// The whole help text, with the two sections as the sub-interpreters gave them.
std::string BuildHelpText(const std::string& profiler_section, const std::string& penetrameter_section);

}  // namespace shell
