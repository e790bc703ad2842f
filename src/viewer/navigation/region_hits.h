// Which measurement region and which of its handles lies under a display
// point: the press's search (the active region first, then the others from the
// last to the first) and the hover's, as pure functions over the regions.
// Screen positions are computed in double and saturated, so regions set far
// outside the image (by command or dataset) never overflow.
#pragma once

#include <cstdint>

#include "foundation/image.h"
#include "measurement/roi.h"
#include "viewer/navigation/navigation.h"

namespace viewer {

// A handle is hit less than this many device pixels from its centre, on both axes.
inline constexpr double kRegionHitDistance = 20.0;

// The display's mapping: screen x = image x * zoom - offset_x (y likewise).
struct HitView {
    double zoom = 1.0;
    double offset_x = 0.0;
    double offset_y = 0.0;
};
inline HitView HitViewOf(const NavigationHost& host) {
    return {double(host.Zoom()), double(host.OffsetX()), double(host.OffsetY())};
}

// The handles of every kind; within a kind they are listed in the order in
// which they win when two of them are hit at once.
enum class RegionHandle : std::uint8_t {
    None,
    ProfileEnd,
    ProfileStart,
    PenetroMeasurement,  // the measurement square's centre
    PenetroReference,    // the reference square's centre
    WindowSecond,        // the statistics window's second corner
    WindowFirst,
    FrameDiagonal,       // the annotation rectangle's diagonal corner
    FrameOrigin,
    FrameSide,           // the first side corner (side_corner)
    FrameNormal,         // the second side corner (normal_corner)
    CircleRim,
    CircleCentre,
};

// The drag state a left press on the handle starts (DragState::None for None).
DragState DragStateOfHandle(RegionHandle handle);

// What a press grabs among the regions.
struct RegionGrab {
    int index = -1;  // the region's list index; -1: nothing grabbed
    RegionHandle handle = RegionHandle::None;
    // Left button: the handle's drag state; right button: DragState::Move.
    DragState drag_state = DragState::None;
    // Right button: the press point's image position minus the region's
    // reference point, truncated after the subtraction and saturated.
    int anchor_x = 0;
    int anchor_y = 0;
    bool Hit() const { return index >= 0; }
};

// |X - (trunc(x * zoom - offset_x) + trunc(zoom / 2))| < 20, and the same for
// y; a point with an UndefinedInt coordinate is never hit. The same rule holds
// for the levers' and the crop window's corners.
bool HandleHitAt(const HitView& view, int x, int y, int X, int Y);

// The handle of the region hit at (X, Y), the first in its kind's order, or
// None. Unset handles are never hit; a circle's rim is hit within 20 pixels of
// radius * zoom from the centre's handle position (the root in single
// precision) and only for a radius above 0; a kind none region is never hit.
RegionHandle RegionHandleAt(const measurement::ROI& roi, const HitView& view, int X, int Y);

// The point a move keeps the press's distance to: profile start, reference
// square centre, statistics first corner, annotation origin, circle centre.
// Where that point is unset and the region has a second point that is set
// (profile end, measurement centre, statistics second corner, diagonal
// corner), the second point: a move then carries the point it can move.
// Unset both: (UndefinedInt, UndefinedInt).
ip::point<double> MoveReferencePoint(const measurement::ROI& roi);

// The anchor of a move: trunc((X + offset_x) / zoom - reference x), y likewise,
// saturated; (0, 0) for an unset reference.
ip::point<int> RegionMoveAnchor(const HitView& view, int X, int Y, const ip::point<double>& reference);

// The press's search. region_at(i) gives a const measurement::ROI* (null
// skips). The active region (when inside 0..count-1) comes first, then every
// other region from count - 1 down to 0. A left press grabs the hit handle,
// a right press moves the region of the hit handle, and any other button
// grabs nothing (the press goes on to its other steps).
template <class RegionAt>
RegionGrab FindRegionGrab(int count, int active, const HitView& view, NavButton button, int X, int Y,
                          RegionAt&& region_at);

// The hover's search: the handle a left press at (X, Y) would grab, found in
// the same order as the press's, so the cursor promises what a press does.
template <class RegionAt>
RegionGrab HoverRegionHandle(int count, int active, const HitView& view, int X, int Y, RegionAt&& region_at);

// The hover cursor over the regions: drag over a handle, default elsewhere.
inline NavCursor HoverCursor(const RegionGrab& hover) { return hover.Hit() ? NavCursor::Drag : NavCursor::Default; }

// ---------------------------------------------------------------------------

namespace region_hits_detail {

template <class RegionAt>
RegionGrab SearchHandle(int count, int active, const HitView& view, int X, int Y, RegionAt& region_at) {
    RegionGrab grab;
    const auto Try = [&](int i) {
        const measurement::ROI* roi = region_at(i);
        if (roi == nullptr) return false;
        const RegionHandle h = RegionHandleAt(*roi, view, X, Y);
        if (h == RegionHandle::None) return false;
        grab.index = i;
        grab.handle = h;
        grab.drag_state = DragStateOfHandle(h);
        return true;
    };
    const bool has_active = active >= 0 && active < count;
    if (has_active && Try(active)) return grab;
    for (int i = count - 1; i >= 0; --i)
        if (i != active && Try(i)) return grab;
    return grab;
}

}  // namespace region_hits_detail

template <class RegionAt>
RegionGrab HoverRegionHandle(int count, int active, const HitView& view, int X, int Y, RegionAt&& region_at) {
    return region_hits_detail::SearchHandle(count, active, view, X, Y, region_at);
}

template <class RegionAt>
RegionGrab FindRegionGrab(int count, int active, const HitView& view, NavButton button, int X, int Y,
                          RegionAt&& region_at) {
    if (button != NavButton::Left && button != NavButton::Right) return {};
    RegionGrab grab = region_hits_detail::SearchHandle(count, active, view, X, Y, region_at);
    if (grab.Hit() && button == NavButton::Right) {
        grab.drag_state = DragState::Move;
        const ip::point<int> a = RegionMoveAnchor(view, X, Y, MoveReferencePoint(*region_at(grab.index)));
        grab.anchor_x = a.x;
        grab.anchor_y = a.y;
    }
    return grab;
}

}  // namespace viewer
