// The handlers of the words the interpreter serves from the tools role:
// execute_batch, sizeinfo and change_tool. Rows: command_table.cpp.
#pragma once

#include "shell/command_interpreter.h"

namespace shell::tool_words {

bool ExecuteBatch(const CommandCall& call, const CommandRoles& roles);
// Replies "X:<w>, Y:<h>, Mem:<MB>Mb" in the C locale.
bool SizeInfo(const CommandCall& call, const CommandRoles& roles);
// One integer, 0 when missing; the mode's range is the viewer's to check.
bool ChangeTool(const CommandCall& call, const CommandRoles& roles);

}  // namespace shell::tool_words
