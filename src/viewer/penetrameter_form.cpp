/*
 * Stores the image, value LUT, display and region index it is handed, and answers command lines
 * through a help-only interpreter built on the penetrameter help section. Attach and SetRoi assign
 * their members first and call Recalculate last, so that it runs on the new state.
 */
#include "viewer/penetrameter_form.h"

#include "shell/help_text.h"
#include "shell/sub_interpreter.h"

TPenetrameterForm* PenetrameterForm = nullptr;

TPenetrameterForm::TPenetrameterForm(roi_list::RegionAccess& regions)
    : ToolWindow("Densitometry", 420, 240), regions_(regions) {}

void TPenetrameterForm::Attach(ip::RasterImage<unsigned short>* image, ip::Lut<unsigned short, unsigned short>* lut,
                               Glimmet* scope) {
    image_ = image;
    lut_ = lut;
    scope_ = scope;
    Recalculate();
}

void TPenetrameterForm::SetRoi(int index) {
    roi_index_ = index;
    Recalculate();
}

void TPenetrameterForm::Recalculate() {}
bool TPenetrameterForm::ExecuteCommand(const std::string& line, std::string* reply) {
    // The interpreter is a temporary built for this one line, so the window keeps no interpreter
    // between commands.
    return shell::HelpOnlyInterpreter(shell::PenetrameterHelpSection()).ExecuteCommand(line, reply);
}
void TPenetrameterForm::SavePlacement(Registrator*) {}
void TPenetrameterForm::SetGeometry(int, int, int, int) {}
void TPenetrameterForm::MoveReference(int, int) {}
void TPenetrameterForm::MoveMeasurement(int, int) {}
