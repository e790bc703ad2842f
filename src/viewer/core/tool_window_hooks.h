// What the main window's state logic asks of particular tool windows beyond
// the change notices (tool_window_observer.h): the dataset's caption and
// marks, the crop button and the pixel size texts. The widgets side forwards
// to the windows that exist (a missing one is skipped); tests record the calls.
#pragma once

#include <string>

namespace viewer {

class ToolWindowHooks {
public:
    virtual ~ToolWindowHooks() = default;

    // Crop window.
    virtual void CropEnableButton(bool on) = 0;
    // ROI list.
    virtual void RoiClearRois() = 0;
    virtual bool RoiDatasetModified() = 0;
    virtual void RoiSetCaption(const std::string& caption) = 0;
    virtual void RoiEnable(bool on) = 0;
    // Meta information.
    virtual void MetaFillGrid() = 0;
    virtual bool MetaDataModified() = 0;
    // The texts of the pixel size window's two fields.
    virtual std::string PixelSizeText() = 0;
    virtual std::string BasicSpatialResolutionText() = 0;
};

}  // namespace viewer
