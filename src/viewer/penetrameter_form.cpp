#include "viewer/penetrameter_form.h"

#include "shell/help_text.h"
#include "shell/sub_interpreter.h"

TPenetrameterForm* PenetrameterForm = nullptr;

TPenetrameterForm::TPenetrameterForm() : ToolWindow("Densitometry", 420, 240) {}
void TPenetrameterForm::Attach(ip::RasterImage<unsigned short>*, ip::Lut<unsigned short, unsigned short>*, Glimmet*,
                               measurement::ROI*) {}
void TPenetrameterForm::Recalculate() {}
bool TPenetrameterForm::ExecuteCommand(const std::string& line, std::string* reply) {
    return shell::HelpOnlyInterpreter(shell::PenetrameterHelpSection()).ExecuteCommand(line, reply);
}
void TPenetrameterForm::SavePlacement(Registrator*) {}
