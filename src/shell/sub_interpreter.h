// A tool window's own command interpreter (profiler, densitometry): it is
// offered every line the main interpreter's own words did not take.
#pragma once

#include <string>

namespace shell {

class SubInterpreter {
public:
    virtual ~SubInterpreter() = default;
    // True when the line was one of its words and it carried it out; it logs
    // its own lines. "help" puts its help section into reply and gives false.
    virtual bool ExecuteCommand(const std::string& line, std::string* reply) = 0;
};

// Stands in for a tool window that does not take commands yet: answers help
// with its section and declines everything else.
class HelpOnlyInterpreter : public SubInterpreter {
public:
    explicit HelpOnlyInterpreter(std::string help_section) : help_(std::move(help_section)) {}
    bool ExecuteCommand(const std::string& line, std::string* reply) override;

private:
    std::string help_;
};

}  // namespace shell
