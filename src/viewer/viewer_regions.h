// The main window's side of the region list: the host its model works over
// (tool-window binding, the mouse mode, the pixel size, the display, boxes,
// the clipboard and the command road). Each call reaches the window it needs
// through that window's global pointer and is skipped while it does not exist.
#pragma once

#include <memory>

#include "viewer/roi_list/roi_list_host.h"

std::unique_ptr<roi_list::RoiListHost> MakeProgramRegionHost();
