// What the main window's state logic asks of the tool windows. The widgets
// side forwards to the windows that exist (a missing one is skipped); tests
// record the calls.
#pragma once

#include <string>

namespace viewer {

class ToolWindowHooks {
public:
    virtual ~ToolWindowHooks() = default;

    // Levers window.
    virtual void LeversImageChanged() = 0;
    virtual void LeversOptimizeFull() = 0;
    virtual void LeversOptimizeView() = 0;
    // True when one of the four corners of the remembered optimisation window is unset.
    virtual bool LeversOptimizeWindowUnset() = 0;
    // OptimizeWindow with four unset corners: the remembered window is forgotten.
    virtual void LeversForgetOptimizeWindow() = 0;
    // Crop window.
    virtual void CropResetWindow() = 0;
    virtual void CropUpdateLimits() = 0;
    virtual void CropEnableButton(bool on) = 0;
    // ROI list.
    virtual void RoiClearRois() = 0;
    virtual bool RoiDatasetModified() = 0;
    virtual void RoiSetCaption(const std::string& caption) = 0;
    virtual void RoiEnable(bool on) = 0;
    // Meta information.
    virtual void MetaFillGrid() = 0;
    virtual bool MetaDataModified() = 0;
    // Measurement windows.
    virtual void ProfilerRecalculate() = 0;
    virtual void PenetrameterRecalculate() = 0;
    virtual void StatisticsCalculate() = 0;
    // Levers, ROI list, profiler, penetrameter, statistics and crop windows, one by one.
    virtual void EnableToolWindows(bool on) = 0;
    // The texts of the pixel size window's two fields.
    virtual std::string PixelSizeText() = 0;
    virtual std::string BasicSpatialResolutionText() = 0;
};

}  // namespace viewer
