// The tools role: what the mouse-mode, batch and size words and the offer to
// the tool windows' interpreters ask of the viewer. Processing and region
// words get roles of their own as their windows arrive.
#pragma once

#include <cstddef>
#include <string>

#include "foundation/mouse_mode.h"

namespace shell {

class SubInterpreter;

class ToolOperations {
public:
    virtual ~ToolOperations() = default;

    virtual void SetMouseMode(viewer::MouseMode mode) = 0;
    // change_tool's number: one outside 1..8 leaves the tool for histogram
    // optimisation and throws std::invalid_argument.
    virtual void ChangeTool(int code) = 0;
    virtual void ExecuteBatch(const std::string& name) = 0;
    // Width and height of the viewed image, for sizeinfo.
    virtual std::size_t ImageWidth() const = 0;
    virtual std::size_t ImageHeight() const = 0;
    // The tool windows' interpreters; null when the window does not exist.
    virtual SubInterpreter* ProfilerInterpreter() = 0;
    virtual SubInterpreter* PenetrameterInterpreter() = 0;
};

}  // namespace shell
