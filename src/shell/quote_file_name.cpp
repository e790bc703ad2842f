#include "shell/quote_file_name.h"

#include <stdexcept>

namespace shell {

const char* const kUnquotableFileNameMessage =
    "The file name contains a double quote or a line break and cannot be used in a command.";

bool IsQuotableFileName(const std::string& name) {
    // std::string may hold NULs that a C-string view would hide; look at every byte.
    for (const char c : name) {
        if (c == '"' || c == '\r' || c == '\n' || c == '\0') return false;
    }
    return true;
}

std::string QuoteFileName(const std::string& name) {
    if (!IsQuotableFileName(name)) throw std::invalid_argument(kUnquotableFileNameMessage);
    return '"' + name + '"';
}

}  // namespace shell
