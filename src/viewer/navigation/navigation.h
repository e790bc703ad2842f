// The main window's navigation without widgets: the mouse-mode switch, the
// display's press, drag and release over the regions and windows, the wheel,
// the key pan, the scroll-bar pan and the zoom requests. State lives in
// ViewerCore (mouse_mode, drag_state, the anchor); everything the window does
// is asked of a NavigationHost, so tests record it.
#pragma once

#include <string>

#include "foundation/constants.h"
#include "foundation/image.h"
#include "foundation/mouse_mode.h"
#include "viewer/core/viewer_core.h"

namespace measurement {
struct ROI;
}

namespace viewer {

// How a line is mirrored to a controlled instance before it runs.
enum class NavMirror {
    ImageMovements,  // when "image scrolling / zooming" is ticked
    OtherCommands,   // when "other commands" is ticked
    Always,          // a drag's pan: whatever is ticked
    Never,
};

enum class NavCursor { Default, Cross, SizeAll, Drag };
enum class NavButton { Left, Right, Middle, Other };

// Two corners of a window in image pixels; UndefinedInt = unset.
struct CornerWindow {
    int x0 = UndefinedInt, y0 = UndefinedInt, x1 = UndefinedInt, y1 = UndefinedInt;
    bool AllSet() const {
        return x0 != UndefinedInt && y0 != UndefinedInt && x1 != UndefinedInt && y1 != UndefinedInt;
    }
};

class NavigationHost {
public:
    virtual ~NavigationHost() = default;

    // Mirrors word and args by the rule, then runs word + " " + args (just
    // word when args is empty). Failures propagate to the caller.
    virtual void IssueCommand(NavMirror mirror, const std::string& word, const std::string& args) = 0;

    // The display: zoom, offsets and size in device pixels.
    virtual float Zoom() const = 0;
    virtual int OffsetX() const = 0;
    virtual int OffsetY() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void Repaint() = 0;
    virtual void SetCursor(NavCursor cursor) = 0;
    // Pans the display directly: nothing logged or mirrored.
    virtual void PanDirect(int dx, int dy) = 0;
    virtual void ShowPixelInfo(int x, int y) = 0;

    // The levers' optimisation window and the crop window.
    virtual CornerWindow OptimizeWindow() const = 0;
    virtual void SelectOptimizeWindow(int x0, int y0, int x1, int y1) = 0;
    virtual CornerWindow CropWindow() const = 0;
    virtual void SetCropWindow(int x0, int y0, int x1, int y1) = 0;

    // The mouse modes' windows and buttons (profiler, penetrameter,
    // statistics, crop; the other modes have no window).
    virtual bool ToolWindowVisible(MouseMode mode) const = 0;
    virtual void HideToolWindow(MouseMode mode) = 0;
    // Recalculates (crop: resets) and shows the mode's window.
    virtual void ShowToolWindow(MouseMode mode) = 0;
    // Shows the mode's window as it is, for a press that edits its region.
    virtual void RaiseToolWindow(MouseMode mode) = 0;
    virtual void PressToolButtons(MouseMode mode) = 0;
    virtual void FocusMainWindow() = 0;

    // The ROI list's regions by index, resolved at every call: null outside
    // the list. The active region is the list's current row (-1: none); the
    // tool windows are bound to it.
    virtual int RegionCount() const = 0;
    virtual int ActiveRegionIndex() const = 0;
    virtual measurement::ROI* Region(int index) = 0;
    // A press grabbed the region's handle: the list makes it active, which
    // switches the mouse mode to its kind's unless a measurement tool already
    // has it active.
    virtual void ActivateRoi(int index) = 0;

    // The tool windows' mouse sides, in image pixels, on their bound region:
    // they clamp, log, mirror and redraw it themselves.
    virtual void ProfilerSetStartEnd(int x0, int y0, int x1, int y1) = 0;
    virtual void ProfilerMoveStart(int x, int y) = 0;
    virtual void ProfilerMoveEnd(int x, int y) = 0;
    virtual void PenetrameterSetGeometry(int ref_x, int ref_y, int mes_x, int mes_y) = 0;
    virtual void PenetrameterMoveReference(int x, int y) = 0;
    virtual void PenetrameterMoveMeasurement(int x, int y) = 0;
    virtual void StatisticsSetWindow(int x0, int y0, int x1, int y1) = 0;
    virtual void StatisticsSetWindowStart(int x, int y) = 0;
    virtual void StatisticsSetWindowEnd(int x, int y) = 0;
    // The list's annotation sides (corner codes: 0 origin, 1 side, 2 normal,
    // 3 diagonal corner, -1 none).
    virtual void SetRectAnotationCorners(int corner_a, int xa, int ya, int corner_b, int xb, int yb) = 0;
    virtual void SetCircAnotation(int x, int y, int radius) = 0;
};

inline constexpr const char* kUnknownMouseMode = "Try to change to unknown mouse mode!";

// Leaves the old mode and enters the new one; the mode in force returns early
// unless its window was closed.
void SwitchMouseMode(ViewerCore& core, NavigationHost& host, MouseMode mode);
// change_tool's number, converted here: a known one as above; for a number
// outside 1..8 the old mode is left, mode 2 is in force and it throws
// std::invalid_argument(kUnknownMouseMode).
void SwitchMouseMode(ViewerCore& core, NavigationHost& host, int mode_code);
// The user's request: a change_tool line, mirrored as "other commands".
void RequestToolChange(NavigationHost& host, MouseMode mode);
// The line of any number, as a controlled instance would receive it.
void RequestToolChange(NavigationHost& host, int mode_code);

// A zoom about the display point (x, y); UndefinedInt = the display's centre.
void RequestZoomTo(NavigationHost& host, float zoom, int x, int y);
// The zoom field's value, when valid: false leaves the focus in the field.
bool ExplicitZoomSetting(NavigationHost& host, float value, float min, float max);
void FitToView(NavigationHost& host, bool image_empty);
void ZoomIn(NavigationHost& host);
void ZoomOut(NavigationHost& host);

// The image point under a display point: trunc((X + offset) / zoom).
ip::point<int> ImagePointAt(const NavigationHost& host, int X, int Y);

// The display's mouse, in client pixels. What a host call throws passes on
// (the display reports it); a drag state set before it stays until the release.
void DisplayMouseDown(ViewerCore& core, NavigationHost& host, NavButton button, int X, int Y);
void DisplayMouseMove(ViewerCore& core, NavigationHost& host, bool ctrl, int X, int Y);
void DisplayMouseUp(ViewerCore& core, NavigationHost& host);

// True while the display draws the dragged region in exclusive-or without
// texts: a region or window drag (not a pan), or, in the profiler's mode, a
// drag of the markers on its plot.
bool ShowsRegionRubberBand(const ViewerCore& core, bool dragging_osd_markers);

// The wheel's zoom factor for a delta (120 a notch, positive away from the user).
float WheelFactor(int delta);
void MouseWheel(NavigationHost& host, int delta, int x, int y);

enum class NavKey { PageUp, PageDown, End, Home, Left, Up, Right, Down };
// The pan of a key for a display of width x height device pixels.
void KeyPanStep(NavKey key, int width, int height, int* dx, int* dy);

// A scroll bar moved by the user.
void DisplayUserPan(NavigationHost& host, int x_change, int y_change);

// Pushes a two-corner window into the image keeping its size; with a corner
// unset, only the other one's set coordinates are clamped.
void ClipWindow(std::uint32_t width, std::uint32_t height, ip::point<int>& a, ip::point<int>& b);

// The half- and quarter-screen placements of the main window's frame in a
// work area (its left and top count: a panel there is not covered). which:
// 0..3 left, right, top, bottom half; 4..7 top-left, top-right, bottom-left,
// bottom-right quarter. False for any other value.
struct FrameRect {
    int left = 0, top = 0, width = 0, height = 0;
};
bool ScreenPartPlacement(int which, const FrameRect& work_area, FrameRect* frame);

}  // namespace viewer
