#include "shell/region_commands.h"

#include "foundation/constants.h"
#include "shell/command_args.h"
#include "shell/tool_operations.h"

namespace shell {

bool AddRoiWord(RegionOperations& regions, const std::string&) {
    regions.AddRoi();
    return true;
}

bool ActivateRoiWord(RegionOperations& regions, const std::string& args) {
    int index = -1;
    ScanInts(args, {&index, 1});
    regions.SetActiveRoi(index);
    return true;
}

bool DelActiveRoiWord(RegionOperations& regions, const std::string&) {
    regions.DeleteActiveRoi();
    return true;
}

bool StatisticsWinWord(ToolOperations& tools, StatisticsWindowOperations& statistics, const std::string& args) {
    int v[4] = {UndefinedInt, UndefinedInt, UndefinedInt, UndefinedInt};
    ScanInts(args, v);
    tools.SetMouseMode(5);
    statistics.ApplyWindowCommand(v[0], v[1], v[2], v[3]);
    return true;
}

bool RectAnotationWinWord(ToolOperations& tools, RegionOperations& regions, const std::string& args) {
    int v[6] = {-1, UndefinedInt, UndefinedInt, -1, UndefinedInt, UndefinedInt};
    ScanInts(args, v);
    tools.SetMouseMode(6);
    regions.ApplyRectAnotationCommand(v[0], v[1], v[2], v[3], v[4], v[5]);
    return true;
}

bool CircAnotationWinWord(ToolOperations& tools, RegionOperations& regions, const std::string& args) {
    int v[3] = {UndefinedInt, UndefinedInt, UndefinedInt};
    ScanInts(args, v);
    tools.SetMouseMode(7);
    regions.ApplyCircAnotationCommand(v[0], v[1], v[2]);
    return true;
}

}  // namespace shell
