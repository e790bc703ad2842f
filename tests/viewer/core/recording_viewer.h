// A ViewerCore whose hooks and tool windows write one line per call into a
// shared log, so a test sees the order in which the state logic drives them.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "viewer/core/viewer_core.h"

namespace testing_support {

// Two test doubles for the viewer's state logic that write into one log in the order they are
// called. RecordingViewer overrides the core's hooks, owns the log and registers a RecordingTools
// as observer, so a notice to the tool windows lands between the hook calls around it. Several
// hooks also keep the value they were given, so the getters hand it back and a test can read the
// last state. Queries such as HoldsDatasetChanges answer from public flags that the test sets, and
// leave no line.
class RecordingTools final : public viewer::ToolWindowObserver {
public:
    explicit RecordingTools(std::vector<std::string>& log) : log_(log) {}
    // The notices, as the windows that hear them act.
    void ImageReplaced() override {
        Log({"levers.ImageChanged", "levers.OptimizeFull", "crop.ResetWindow", "crop.UpdateLimits", "roi.ClearRois",
             "meta.FillGrid"});
    }
    void PixelValuesChanged() override {
        log_.push_back("levers.ImageChanged");
        // The flag is the test's to set: ImageGeometryChanged logs "levers.ForgetOptimizeWindow"
        // but does not change it.
        if (optimize_window_unset) log_.push_back("levers.OptimizeView");
        Log({"profiler.Recalculate", "penetrameter.Recalculate", "statistics.Calculate"});
    }
    void ImageGeometryChanged() override {
        Log({"levers.ForgetOptimizeWindow", "crop.ResetWindow", "crop.UpdateLimits", "roi.ClearRois"});
    }
    void EnableWindow(bool on) override { log_.push_back(std::string("tools.Enable ") + (on ? "1" : "0")); }

    void ImageMenuEnabled(bool on) override { log_.push_back(std::string("crop.Enable ") + (on ? "1" : "0")); }
    bool HoldsDatasetChanges() const override { return roi_modified; }
    void DatasetNamed(const std::string& caption) override { log_.push_back("roi.Caption " + caption); }
    void ImageOperationsAllowed(bool on) override { log_.push_back(std::string("roi.Enable ") + (on ? "1" : "0")); }
    bool HoldsImageDataChanges() const override { return meta_modified; }

    bool optimize_window_unset = true;
    bool roi_modified = false;
    bool meta_modified = false;
    std::string pixel_size_text;
    std::string srb_text;

private:
    void Log(std::initializer_list<const char*> lines) {
        // The literals are copied into strings one by one, so a notice leaves its lines in the
        // order written.
        for (const char* l : lines) log_.push_back(l);
    }
    // A reference to the owner's log, which must outlive this object.
    std::vector<std::string>& log_;
};

class RecordingViewer final : public viewer::ViewerCore {
public:
    // observers belongs to the base class, which is complete by now, and tool_fakes is already
    // built when its address is taken.
    RecordingViewer() : tool_fakes(log) { observers.Add(&tool_fakes); }

    void SetPixelSize(float mm) override {
        pixel_size = mm;
        // std::to_string writes a float with six decimals, so 0.5 is logged as "0.500000";
        // expected lines must match that.
        log.push_back("SetPixelSize " + std::to_string(mm));
    }
    void SetBasicSpatialResolution(float mm) override {
        srb = mm;
        log.push_back("SetBasicSpatialResolution " + std::to_string(mm));
    }
    float GetPixelSize() override { return pixel_size; }
    float GetBasicSpatialResolution() override { return srb; }
    // The text is set by the test by itself and does not follow pixel_size, so the two can
    // disagree.
    std::string PixelSizeText() override { return tool_fakes.pixel_size_text; }
    std::string BasicSpatialResolutionText() override { return tool_fakes.srb_text; }
    void ShowPixelInfo(int x, int y) override { log.push_back("ShowPixelInfo " + std::to_string(x) + " " + std::to_string(y)); }
    void SetMouseMode(viewer::MouseMode mode) override {
        // The mode is stored as well as logged, since this override replaces the base class's hook
        // and the state logic may read it back.
        mouse_mode = mode;
        log.push_back("SetMouseMode " + std::to_string(viewer::MouseModeCode(mode)));
    }
    void DiscardOverlayMask() override { log.push_back("DiscardOverlayMask"); }
    void ShowCaption(const std::string& c) override {
        caption = c;
        log.push_back("caption " + c);
    }
    void ShowStatusText(int panel, const std::string& text) override {
        // panel indexes an array of three without a check, so it must be 0, 1 or 2.
        status[panel] = text;
        log.push_back("status" + std::to_string(panel) + " " + text);
    }
    void DisplayImageAtZoom(float zoom) override { log.push_back("display " + std::to_string(zoom)); }
    void EnableFileControls(bool on) override { log.push_back(std::string("file.Enable ") + (on ? "1" : "0")); }
    void EnableImageMenuControl(bool on) override {
        image_menu_enabled = on;
        log.push_back(std::string("imagemenu.Enable ") + (on ? "1" : "0"));
    }
    void EnableZoomControls(bool on) override {
        zoom_enabled = on;
        log.push_back(std::string("zoom.Enable ") + (on ? "1" : "0"));
    }
    void EnableMainControls(bool on) override { log.push_back(std::string("main.Enable ") + (on ? "1" : "0")); }

    // Must stay above tool_fakes: members are built in the order declared, and tool_fakes takes a
    // reference to the log.
    std::vector<std::string> log;
    RecordingTools tool_fakes;
    float pixel_size = 0;
    float srb = 0;
    std::string caption;
    std::string status[3];
    // Starts as true, so a test that finds false knows the control was switched off by a call.
    bool image_menu_enabled = true;
    bool zoom_enabled = true;
};

}  // namespace testing_support
