/*
 * Carries out six region and measurement-window words in two layers. The handlers in region_words
 * turn the call's role pointers into references through Present, then pass the arguments to the
 * matching Word function, which reads the numbers it needs and calls the role. Failures leave as
 * exceptions, so a normal return is always true.
 */
#include "shell/region_commands.h"

#include <stdexcept>

#include "foundation/constants.h"
#include "shell/command_args.h"
#include "shell/tool_operations.h"

namespace shell {

bool AddRoiWord(RegionOperations& regions, const std::string&) {
    regions.AddRoi();
    return true;
}

// SetActiveRoi's result is dropped, so the word returns true even for an index outside the list,
// which leaves no region active.
bool ActivateRoiWord(RegionOperations& regions, const std::string& args) {
    int index = -1;
    ScanFiniteInts(args, {&index, 1}, kInvalidArgument);
    regions.SetActiveRoi(index);
    return true;
}

bool DelActiveRoiWord(RegionOperations& regions, const std::string&) {
    regions.DeleteActiveRoi();
    return true;
}

bool StatisticsWinWord(ToolOperations& tools, StatisticsWindowOperations& statistics, const std::string& args) {
    int v[4] = {UndefinedInt, UndefinedInt, UndefinedInt, UndefinedInt};
    // Read before the mouse mode changes, so refused arguments leave the current tool in place.
    ScanFiniteInts(args, v, kInvalidArgument);
    tools.SetMouseMode(viewer::MouseMode::Statistics);
    statistics.ApplyWindowCommand(v[0], v[1], v[2], v[3]);
    return true;
}

bool RectAnotationWinWord(ToolOperations& tools, RegionOperations& regions, const std::string& args) {
    // These presets stand for numbers left out: given 0, 10 and 20, the first corner is code 0 at
    // (10, 20) and the second code stays -1, which names no corner.
    int v[6] = {-1, UndefinedInt, UndefinedInt, -1, UndefinedInt, UndefinedInt};
    ScanFiniteInts(args, v, kInvalidArgument);
    tools.SetMouseMode(viewer::MouseMode::RectAnotation);
    regions.ApplyRectAnotationCommand(v[0], v[1], v[2], v[3], v[4], v[5]);
    return true;
}

bool CircAnotationWinWord(ToolOperations& tools, RegionOperations& regions, const std::string& args) {
    int v[3] = {UndefinedInt, UndefinedInt, UndefinedInt};
    ScanFiniteInts(args, v, kInvalidArgument);
    tools.SetMouseMode(viewer::MouseMode::CircAnotation);
    regions.ApplyCircAnotationCommand(v[0], v[1], v[2]);
    return true;
}

}  // namespace shell

namespace shell::region_words {
namespace {

// Throws on a null role. Arguments are evaluated before the call, so statistics_win without a
// statistics window fails before the mouse mode is touched.
template <class Role>
Role& Present(Role* role) {
    if (!role) throw std::runtime_error(kCommandNotAvailableYet);
    return *role;
}

}  // namespace

bool AddRoi(const CommandCall& call, const CommandRoles& roles) { return AddRoiWord(Present(roles.regions), call.args); }
bool ActivateRoi(const CommandCall& call, const CommandRoles& roles) {
    return ActivateRoiWord(Present(roles.regions), call.args);
}
bool DelActiveRoi(const CommandCall& call, const CommandRoles& roles) {
    return DelActiveRoiWord(Present(roles.regions), call.args);
}
bool StatisticsWin(const CommandCall& call, const CommandRoles& roles) {
    return StatisticsWinWord(Present(roles.tools), Present(roles.statistics), call.args);
}
bool RectAnotationWin(const CommandCall& call, const CommandRoles& roles) {
    return RectAnotationWinWord(Present(roles.tools), Present(roles.regions), call.args);
}
bool CircAnotationWin(const CommandCall& call, const CommandRoles& roles) {
    return CircAnotationWinWord(Present(roles.tools), Present(roles.regions), call.args);
}

}  // namespace shell::region_words
