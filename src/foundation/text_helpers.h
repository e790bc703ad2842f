// Text helpers of the command language and the windows: taking the first
// token off a command line, turning a number typed in the user's locale
// into the '.' form that command lines use, and the folder of a file name.
#pragma once

#include <string>

// The first token of line (blank-separated, or in double quotes); rest, when
// not null, receives what follows it, untrimmed.
std::string SplitFirstToken(const std::string& line, std::string* rest);

// Replaces every occurrence of the user's decimal separator by '.'.
void DecimalSeparatorToPoint(std::string& text);

// The folder of a file name up to and including its last '/' ("" for a bare
// name): the form the recent directories and the remembered folders keep.
std::string FolderOf(const std::string& file_name);

bool IsAbsolute(const std::string& name);
// A stored name as it is found on this system: as written, or with '\'
// separators as '/' when the name as written does not exist.
std::string NameOnDisk(const std::string& name);
