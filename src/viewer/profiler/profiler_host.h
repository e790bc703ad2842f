// What the profiler window's model asks of the windows around it (the ROI
// list's regions by index, the display, the pixel size window, the command
// road, boxes, the settings store, the calibrator) and of its own window (the
// controls that show the model's state).
#pragma once

#include <string>

class Registrator;

namespace measurement {
struct ROI;
}

namespace profiler {

// A window's frame in screen coordinates.
struct WindowFrame {
    int left = 0, top = 0, width = 0, height = 0;
};

class ProfilerHost {
public:
    virtual ~ProfilerHost() = default;

    // The ROI list's region at index, resolved at every access; null for an
    // index outside the list (-1 included).
    virtual measurement::ROI* Region(int index) = 0;
    // Its Value cell; an index outside the list is ignored.
    virtual void SetRoiValueNumber(int index, float value, const std::string& unit) = 0;
    virtual void SetRoiValue(int index, const std::string& text) = 0;
    // A region was changed: the discard question asks again.
    virtual void MarkDatasetModified() = 0;

    // The display control: repaint it (every overlay redrawn), or draw one
    // region in red with the XOR pen and no texts (twice erases it).
    virtual void InvalidateDisplay() = 0;
    virtual void DrawRegionXor(const measurement::ROI& roi) = 0;

    // The system pixel size in mm, 0 when not given.
    virtual float PixelSizeMm() = 0;

    // The window's own lines, category "other commands": mirrored when ticked,
    // run through the interpreter (which logs); a failure is shown in an error
    // box with its text ("An unknown error occured" for anything else) and
    // never passed on.
    virtual void IssueCommand(const std::string& word, const std::string& args) = 0;
    // Mouse edits: mirrored when ticked and logged as groupable, not run.
    virtual void MirrorAndLog(const std::string& word, const std::string& args) = 0;

    virtual void Error(const std::string& text) = 0;
    virtual void Information(const std::string& text) = 0;
    // The settings store; null when there is none.
    virtual Registrator* Settings() = 0;

    // The pixel-size calibrator (the one of start-up) and the pixel size window.
    virtual bool CalibratorVisible() = 0;
    virtual void Calibrate() = 0;
    // Hiding the profiler closes both.
    virtual void CloseCalibratorAndPixelSizeWindow() = 0;
    // The calibrate button: the frames it places the two windows by, and
    // showing them at the given left edge and tops (kept in the work area;
    // the calibrator gets the focus).
    virtual WindowFrame ProfilerFrame() = 0;
    virtual int PixelSizeWindowHeight() = 0;
    virtual int CalibratorHeight() = 0;
    virtual void ShowCalibrationWindows(int left, int pixel_size_top, int calibrator_top) = 0;
};

// The profiler's edit fields, in the model's order.
enum class ProfilerEdit { StartX, StartY, EndX, EndY, ProfileWidth, ProfileSmooth, PlotYMin, PlotYMax };
// The six switches.
enum class ProfilerBox { SubTrend, Derivative, Integration, FT, LogY, OSD };
inline constexpr int kProfilerBoxCount = 6;

class ProfilerView {
public:
    virtual ~ProfilerView() = default;
    // Shows the edit's model value anew (its UpdateText, which for a float
    // edit also reads the rounded value back).
    virtual void UpdateText(ProfilerEdit edit) = 0;
    // Shows the model's switch state; runs no handler (the model runs them).
    virtual void ShowChecked(ProfilerBox box, bool on) = 0;
    // Shows an item; runs no handler (the combo boxes' "activated" rule).
    virtual void ShowAutomation(int index) = 0;
    virtual void ShowRepresentation(int index) = 0;
    // The readouts, the percentage label, DeltaX's style and the Save/Print buttons.
    virtual void ShowReadouts() = 0;
    virtual void InvalidatePlot() = 0;
    virtual void EnableCalibrateButton(bool on) = 0;
};

}  // namespace profiler
