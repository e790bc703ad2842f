// The command-line arguments of start-up: each one opened by itself, in
// order, up to the first empty one, a failure never stopping the loop.
#pragma once

#include <string>
#include <vector>

namespace viewer {

class StartupTarget {
public:
    virtual ~StartupTarget() = default;
    // Runs one command line through the interpreter (no reply).
    virtual void ExecuteCommand(const std::string& line) = 0;
    // The image becomes 0 x 0 with no pixel size and no metadata.
    virtual void EmptyImage() = 0;
    virtual void ClearImage() = 0;
    // Shows the remote controller and starts its server; false when there is no such window.
    virtual bool Listen(int port) = 0;
    virtual void Error(const std::string& text) = 0;
};

// args: the arguments after the program name, as bytes.
void TakeStartupArguments(const std::vector<std::string>& args, StartupTarget& target);

// The port of a "--listen=" argument (decimal, 0 octal, 0x hexadecimal), -1 when none is readable.
int ListenPort(const std::string& argument);

}  // namespace viewer
