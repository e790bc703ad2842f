// Everything the command interpreter drives: one interface per command group,
// joined for the interpreter's one reference to the viewer.
#pragma once

#include "shell/display_operations.h"
#include "shell/file_operations.h"
#include "shell/tool_operations.h"

namespace shell {

class ViewerOperations : public FileOperations, public DisplayOperations, public ToolOperations {
public:
    ~ViewerOperations() override = default;
};

}  // namespace shell
