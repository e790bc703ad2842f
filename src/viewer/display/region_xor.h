// What the tool windows draw in exclusive-or on the main window's display: a
// region, for their erase, change and redraw, and when a dragged frame is so.
#pragma once

#include <functional>

class Glimmet;
namespace measurement {
struct ROI;
}
namespace viewer {
struct ViewerCore;
}

// Made by the program over the main window's display and the state holding
// the drag and the mouse mode, handed to the tool windows that draw so; both
// outlive it.
class RegionXor {
public:
    // dragging_osd_markers: whether the profiler's plot drags the markers
    // (empty: never).
    RegionXor(Glimmet* display, const viewer::ViewerCore* core, std::function<bool()> dragging_osd_markers);

    // While the display shows the dragged region in exclusive-or (a region
    // drag or a marker drag is under way) the region is drawn so, red and
    // without texts, and a second call erases it. Otherwise the display is
    // repainted, which draws every region afresh: the same picture after the
    // change.
    void DrawRegion(const measurement::ROI& roi) const;

    // Whether the display's paint draws the dragged frame of a window (the
    // crop rectangle, the levers' window) in exclusive-or now: during a drag
    // of it, not while panning or with no drag. False without a display.
    bool DrawsDraggedFrame() const;

private:
    Glimmet* display_;
    const viewer::ViewerCore* core_;
    std::function<bool()> dragging_osd_markers_;
};
