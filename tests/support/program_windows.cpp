/*
 * Holds the program under test behind one pointer. Making, starting and ending go through it, so a
 * fixture owns one program at a time, and it ends at the latest with the fixture.
 */
#include "support/program_windows.h"

#include <stdexcept>

#include "services/messaging.h"

namespace testing_support {

WithProgram::WithProgram() = default;

WithProgram::~WithProgram() { EndProgram(); }

void WithProgram::MakeProgram() {
    // The old program must be gone first: the assignment below would construct the new one while
    // the old still lived.
    EndProgram();
    program_ = std::make_unique<Program>();
}

void WithProgram::StartProgram(const std::vector<std::string>& args) {
    MakeProgram();
    program_->Start(args);
}

void WithProgram::EndProgram() { program_.reset(); }

TViewerForm& WithProgram::Main() const {
    if (!program_) throw std::logic_error("no program is made");
    return program_->MainWindow();
}

const ToolWindowSet& WithProgram::Windows() const {
    return program_ ? program_->ToolWindows() : ToolWindowSet::None();
}

viewer::CommandRoad& WithProgram::Road() const {
    if (!program_) throw std::logic_error("no program is made");
    return program_->Road();
}

LoneRoad::LoneRoad() : road_(lines_, lines_, *AppMessaging) {}

bool LoneRoad::Lines::ExecuteCommand(const std::string& line, std::string* reply) {
    return form && form->ExecuteCommand(line, reply);
}

}  // namespace testing_support
