// The program's tool windows by role, for the main window and the parts of it
// that need a particular window. The program owns the windows and the set;
// each pointer is null while its window does not exist.
#pragma once

class TCropForm;
class TLeversForm;
class TMetaInfoForm;
class TPenetrameterForm;
class TPixelSizeForm;
class TPixelsizeCalibratorForm;
class TProfilerForm;
class TRemoteControllerForm;
class TRoiListForm;
class TStatisticsForm;
class TTextConsoleForm;

struct ToolWindowSet {
    TTextConsoleForm* console = nullptr;
    TRemoteControllerForm* remote = nullptr;
    TPixelSizeForm* pixel_size = nullptr;
    TPixelsizeCalibratorForm* calibrator = nullptr;
    TMetaInfoForm* meta_info = nullptr;
    TLeversForm* levers = nullptr;
    TRoiListForm* roi_list = nullptr;
    TProfilerForm* profiler = nullptr;
    TPenetrameterForm* penetrameter = nullptr;
    TStatisticsForm* statistics = nullptr;
    TCropForm* crop = nullptr;

    // The set of a main window made without tool windows (a test's): always empty.
    static const ToolWindowSet& None() {
        static const ToolWindowSet none;
        return none;
    }
};
