// What the remaining commands ask of the viewer beyond the interpreter's
// CommandHost (which carries the image size and SetMouseMode): processing,
// region and measurement operations join here as their windows arrive.
#pragma once

#include <string>

namespace shell {

class ToolOperations {
public:
    virtual ~ToolOperations() = default;

    virtual bool ImageOperationsAllowed() const = 0;
    // Throws std::invalid_argument for a mode outside 1..8.
    virtual void SetMouseMode(int mode) = 0;
    virtual void ExecuteBatch(const std::string& name) = 0;
};

}  // namespace shell
