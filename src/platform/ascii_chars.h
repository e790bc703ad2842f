// Character tests of the C locale for parsers of file and command text: they
// never depend on the process locale and never see a negative char as an index.
#pragma once

namespace platform {

// The C locale's white space: blank, tab, line feed, vertical tab, form feed, return.
inline bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

}  // namespace platform
