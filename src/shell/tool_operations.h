// The tools role: what the mouse-mode, batch and size words and the offer to
// the tool windows' interpreters ask of the viewer. Processing and region
// words get roles of their own as their windows arrive.
#pragma once

#include <cstddef>
#include <string>

namespace shell {

class SubInterpreter;

class ToolOperations {
public:
    virtual ~ToolOperations() = default;

    // Throws std::invalid_argument for a mode outside 1..8.
    virtual void SetMouseMode(int mode) = 0;
    virtual void ExecuteBatch(const std::string& name) = 0;
    // Width and height of the viewed image, for sizeinfo.
    virtual std::size_t ImageWidth() const = 0;
    virtual std::size_t ImageHeight() const = 0;
    // The tool windows' interpreters; null when the window does not exist.
    virtual SubInterpreter* ProfilerInterpreter() = 0;
    virtual SubInterpreter* PenetrameterInterpreter() = 0;
};

}  // namespace shell
