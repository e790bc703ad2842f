// The program's side of the region list: the host its model works over
// (tool-window binding, the main window's mouse mode, pixel size and display,
// boxes, the clipboard and the command road). The main window's parts are
// the ones the program hands over (their road must be set); the measurement
// windows are the ones the program links, each skipped while it does not exist.
#pragma once

#include <memory>

#include "viewer/roi_list/roi_list_host.h"

struct MainWindowParts;
class TPenetrameterForm;
class TProfilerForm;
class TStatisticsForm;

std::unique_ptr<roi_list::RoiListHost> MakeProgramRegionHost(const MainWindowParts& main);
// The windows bound to the list's regions, made after the list; a host that
// MakeProgramRegionHost did not make is left as it is.
void LinkRegionBoundWindows(roi_list::RoiListHost& host, TProfilerForm* profiler, TPenetrameterForm* penetrameter,
                            TStatisticsForm* statistics);
