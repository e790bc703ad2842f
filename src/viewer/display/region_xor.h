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

// What the drawing needs of the main window: its display, the state holding
// the drag and the mouse mode, and whether the profiler's plot drags the
// markers (null: never).
struct RegionXorParts {
    Glimmet* scope = nullptr;
    const viewer::ViewerCore* core = nullptr;
    std::function<bool()> dragging_osd_markers;
};

// Set by the program once its windows are wired; the default parts (no
// display) before they go.
void SetRegionXorParts(RegionXorParts parts);

// While the display shows the dragged region in exclusive-or (a region drag
// or a marker drag is under way) the region is drawn so, red and without
// texts, and a second call erases it. Otherwise the display is repainted,
// which draws every region afresh: the same picture after the change.
void DrawRegionXorOnDisplay(const measurement::ROI& roi);

// Whether the display's paint draws the dragged frame of a window (the crop
// rectangle, the levers' window) in exclusive-or now: during a drag of it,
// not while panning or with no drag. False without a display.
bool DisplayDrawsDraggedFrameInXor();
