// The main window state's view of the tool windows: each call goes to the
// window's global pointer and is skipped while that window does not exist.
#pragma once

#include "viewer/core/tool_window_hooks.h"

class ToolWindowLinks final : public viewer::ToolWindowHooks {
public:
    void LeversImageChanged() override;
    void LeversOptimizeFull() override;
    void LeversOptimizeView() override;
    bool LeversOptimizeWindowUnset() override;
    void LeversForgetOptimizeWindow() override;
    void CropResetWindow() override;
    void CropUpdateLimits() override;
    void CropEnableButton(bool on) override;
    void RoiClearRois() override;
    bool RoiDatasetModified() override;
    void RoiSetCaption(const std::string& caption) override;
    void RoiEnable(bool on) override;
    void MetaFillGrid() override;
    bool MetaDataModified() override;
    void ProfilerRecalculate() override;
    void PenetrameterRecalculate() override;
    void StatisticsCalculate() override;
    void EnableToolWindows(bool on) override;
    std::string PixelSizeText() override;
    std::string BasicSpatialResolutionText() override;
};
