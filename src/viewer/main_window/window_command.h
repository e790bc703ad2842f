// The one way a window-side source (menu, button, dialog, mouse, panel) runs
// a command: mirror it when its category is ticked, run it through the
// interpreter, and report a failure in one error box.
#pragma once

#include <string>
#include <utility>

#include "viewer/core/command_road.h"
#include "viewer/program.h"

// The line is word, a blank and args (just word when args is empty).
// lead_in: the handler's sentence before the error text, ending in
// "due to the following error:\n\n"; null shows the error text alone.
// Returns false when the command failed (the box was shown).
bool IssueCommand(MirrorCategory category, const std::string& word, const std::string& args,
                  const char* lead_in = nullptr);

// Runs fn and reports any exception the way a slot must: nothing crosses
// Qt's event loop. A standard exception shows lead_in + its text; anything
// else lead_in + "some unknown error".
template <class Fn>
bool ReportFailures(const char* lead_in, Fn&& fn) {
    return ProgramRoad().RunReported(lead_in, std::forward<Fn>(fn));
}
