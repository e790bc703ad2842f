// The main window state's view of the tool windows: each call goes to the
// window's global pointer and is skipped while that window does not exist.
#pragma once

#include "viewer/core/tool_window_hooks.h"

class ToolWindowLinks final : public viewer::ToolWindowHooks {
public:
    void CropEnableButton(bool on) override;
    void RoiClearRois() override;
    bool RoiDatasetModified() override;
    void RoiSetCaption(const std::string& caption) override;
    void RoiEnable(bool on) override;
    void MetaFillGrid() override;
    bool MetaDataModified() override;
    std::string PixelSizeText() override;
    std::string BasicSpatialResolutionText() override;
};
