// The main window state's view of the tool windows: each call goes to the
// window in the program's set and is skipped while that window does not exist.
#pragma once

#include "viewer/core/tool_window_hooks.h"
#include "viewer/main_window/tool_window_set.h"

class ToolWindowLinks final : public viewer::ToolWindowHooks {
public:
    explicit ToolWindowLinks(const ToolWindowSet& windows) : windows_(windows) {}
    void CropEnableButton(bool on) override;
    void RoiClearRois() override;
    bool RoiDatasetModified() override;
    void RoiSetCaption(const std::string& caption) override;
    void RoiEnable(bool on) override;
    void MetaFillGrid() override;
    bool MetaDataModified() override;
    std::string PixelSizeText() override;
    std::string BasicSpatialResolutionText() override;

private:
    const ToolWindowSet& windows_;
};
