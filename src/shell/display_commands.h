// The display and levers words of the command language ("zoom_to" ..
// "set_latitude_warning"): their arguments and what each asks of the viewer.
// The interpreter has logged the line; failures pass on as exceptions.
#pragma once

#include <string>

#include "shell/display_operations.h"

namespace shell {

extern const char* const kInvalidZoomFactor;  // "Invalid zoom factor specified."

// word is lower case. Returns the command's result; false for a word of
// another group.
bool ExecuteDisplayCommand(DisplayOperations& ops, const std::string& word, const std::string& args);

}  // namespace shell
