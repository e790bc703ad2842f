/*
 * Keeps what the profiler window is bound to, namely the image, its value LUT, the display and a
 * region index, and answers commands from the profiler's help section.
 */
#include "viewer/profiler_form.h"

#include "shell/help_text.h"
#include "shell/sub_interpreter.h"

TProfilerForm* ProfilerForm = nullptr;

TProfilerForm::TProfilerForm(roi_list::RegionAccess& regions) : ToolWindow("Profiler", 480, 260), regions_(regions) {}

void TProfilerForm::Attach(ip::RasterImage<unsigned short>* image, ip::Lut<unsigned short, unsigned short>* lut,
                           Glimmet* scope) {
    // The window keeps plain pointers and does not own them; all three are set before the
    // recalculation, so it never meets a half-changed binding.
    image_ = image;
    lut_ = lut;
    scope_ = scope;
    Recalculate();
}

void TProfilerForm::SetRoi(int index) {
    // Stored first, so the recalculation already refers to the new region.
    roi_index_ = index;
    Recalculate();
}

void TProfilerForm::Recalculate() {}
bool TProfilerForm::IsOsdShown() const { return false; }
bool TProfilerForm::ExecuteCommand(const std::string& line, std::string* reply) {
    // Until the profiler takes its words: only its help section, so help is complete.
    return shell::HelpOnlyInterpreter(shell::ProfilerHelpSection()).ExecuteCommand(line, reply);
}
void TProfilerForm::SavePlacement(Registrator*) {}
void TProfilerForm::SetMarkers(float, float) {}
void TProfilerForm::SetStartEnd(int, int, int, int) {}
void TProfilerForm::MoveStart(int, int) {}
void TProfilerForm::MoveEnd(int, int) {}
bool TProfilerForm::IsDraggingOsdMarkers() const { return false; }
