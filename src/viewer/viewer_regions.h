// The program's side of the region list: the host its model works over
// (tool-window binding, the main window's mouse mode, pixel size and display,
// boxes, the clipboard and the command road). The main window's parts are
// the ones the program hands over (their road must be set); a tool window is
// reached through its global pointer and skipped while it does not exist.
#pragma once

#include <memory>

#include "viewer/roi_list/roi_list_host.h"

struct MainWindowParts;

std::unique_ptr<roi_list::RoiListHost> MakeProgramRegionHost(const MainWindowParts& main);
