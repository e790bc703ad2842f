// The display and levers words of the command language ("zoom_to" ..
// "set_latitude_warning"): their arguments and what each asks of the viewer.
// The interpreter has logged the line; failures pass on as exceptions.
#pragma once

#include <string>

#include "shell/command_interpreter.h"
#include "shell/display_operations.h"

namespace shell {

extern const char* const kInvalidZoomFactor;  // "Invalid zoom factor specified."

// The handlers: each returns the command's result (false when it had
// nothing to do) and drives the display role. Rows: command_table.cpp.
namespace display_words {

bool ZoomTo(const CommandCall& call, const CommandRoles& roles);
bool ZoomIn(const CommandCall& call, const CommandRoles& roles);
bool ZoomOut(const CommandCall& call, const CommandRoles& roles);
bool FitToView(const CommandCall& call, const CommandRoles& roles);
bool Pan(const CommandCall& call, const CommandRoles& roles);
bool Pan3D(const CommandCall& call, const CommandRoles& roles);
bool Goto(const CommandCall& call, const CommandRoles& roles);
bool ResetLevers(const CommandCall& call, const CommandRoles& roles);
bool OptimizeFull(const CommandCall& call, const CommandRoles& roles);
bool OptimizeView(const CommandCall& call, const CommandRoles& roles);
bool OptimizeWin(const CommandCall& call, const CommandRoles& roles);
bool SetBlackWhiteGamma(const CommandCall& call, const CommandRoles& roles);
bool SetBlackPoint(const CommandCall& call, const CommandRoles& roles);
bool SetWhitePoint(const CommandCall& call, const CommandRoles& roles);
bool SetGamma(const CommandCall& call, const CommandRoles& roles);
bool SetBlackWhiteRel(const CommandCall& call, const CommandRoles& roles);
bool SetNegativeRepresentation(const CommandCall& call, const CommandRoles& roles);
bool SetLatitudeWarning(const CommandCall& call, const CommandRoles& roles);

}  // namespace display_words

}  // namespace shell
