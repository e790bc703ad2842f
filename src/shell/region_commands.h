// The region and measurement-window words of the command language: add_roi,
// activate_roi, del_active_roi, statistics_win, rect_anotation_win and
// circ_anotation_win, their arguments and what each asks of the region role.
// The interpreter has logged the line; failures pass on as exceptions.
#pragma once

#include <string>

#include "shell/command_interpreter.h"
#include "shell/region_operations.h"

namespace shell {

class ToolOperations;

// Every one returns true: the words take any arguments.
bool AddRoiWord(RegionOperations& regions, const std::string& args);
// "%i": the region number, -1 when missing (no region active then).
bool ActivateRoiWord(RegionOperations& regions, const std::string& args);
bool DelActiveRoiWord(RegionOperations& regions, const std::string& args);
// The window words switch the tool first (5, 6, 7), then pass their numbers
// on unchecked; missing ones are UndefinedInt (the corner codes -1).
bool StatisticsWinWord(ToolOperations& tools, StatisticsWindowOperations& statistics, const std::string& args);
bool RectAnotationWinWord(ToolOperations& tools, RegionOperations& regions, const std::string& args);
bool CircAnotationWinWord(ToolOperations& tools, RegionOperations& regions, const std::string& args);

}  // namespace shell

// The six rows' handlers (command_table.cpp): the words above over
// roles.regions, roles.statistics and roles.tools. A role that does not exist
// (no list, no statistics window yet) gives "Command not available yet.".
namespace shell::region_words {

bool AddRoi(const CommandCall& call, const CommandRoles& roles);
bool ActivateRoi(const CommandCall& call, const CommandRoles& roles);
bool DelActiveRoi(const CommandCall& call, const CommandRoles& roles);
bool StatisticsWin(const CommandCall& call, const CommandRoles& roles);
bool RectAnotationWin(const CommandCall& call, const CommandRoles& roles);
bool CircAnotationWin(const CommandCall& call, const CommandRoles& roles);

}  // namespace shell::region_words
