// The one way a file name goes into a command line: between double quotes.
// The command language has no escape, so a name that holds a double quote or a
// line break cannot be expressed and is refused rather than split into other commands.
#pragma once

#include <string>

namespace shell {

extern const char* const kUnquotableFileNameMessage;

// '"' + name + '"'. Throws std::invalid_argument (kUnquotableFileNameMessage)
// when name holds a double quote, a carriage return, a line feed or a NUL.
std::string QuoteFileName(const std::string& name);

// True when QuoteFileName accepts name.
bool IsQuotableFileName(const std::string& name);

}  // namespace shell

using shell::QuoteFileName;
