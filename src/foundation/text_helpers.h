// Text helpers of the command language and the windows: taking the first
// token off a command line, and turning a number typed in the user's locale
// into the '.' form that command lines use.
#pragma once

#include <string>

// The first token of line (blank-separated, or in double quotes); rest, when
// not null, receives what follows it, untrimmed.
std::string SplitFirstToken(const std::string& line, std::string* rest);

// Replaces every occurrence of the user's decimal separator by '.'.
void DecimalSeparatorToPoint(std::string& text);
