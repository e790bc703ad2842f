#include "viewer/profiler_form.h"

#include "shell/help_text.h"
#include "shell/sub_interpreter.h"

TProfilerForm* ProfilerForm = nullptr;

TProfilerForm::TProfilerForm() : ToolWindow("Profiler", 480, 260) {}
void TProfilerForm::Attach(ip::RasterImage<unsigned short>*, ip::Lut<unsigned short, unsigned short>*, Glimmet*,
                           measurement::ROI*) {}
void TProfilerForm::Recalculate() {}
bool TProfilerForm::IsOsdShown() const { return false; }
bool TProfilerForm::ExecuteCommand(const std::string& line, std::string* reply) {
    // Until the profiler takes its words: only its help section, so help is complete.
    return shell::HelpOnlyInterpreter(shell::ProfilerHelpSection()).ExecuteCommand(line, reply);
}
void TProfilerForm::SavePlacement(Registrator*) {}
