/*
 * Turns mouse, wheel and key input on the image display into zooming, panning and changes of the
 * measurement regions and of the two corner windows. A press chooses a drag state and, for a move
 * or a pan, an anchor, both kept in ViewerCore; the mouse moves that follow read them to decide
 * what to change, and the release puts the state back to None. Zoom, pan and tool changes go out
 * as named commands with text arguments, while regions and windows are changed by direct calls on
 * NavigationHost. A point may be unset, marked by UndefinedInt, so the drags of two-point objects
 * test for that before moving them.
 */
#include "viewer/navigation/navigation.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "foundation/numeric_convert.h"
#include "foundation/roi_frame.h"
#include "foundation/zoom_limits.h"
#include "measurement/roi.h"
#include "platform/c_locale.h"
#include "viewer/navigation/region_hits.h"

namespace viewer {

namespace {

// Callers widen to 64 bits before they add or subtract, so the exact result arrives here and is
// held at the nearest int instead of overflowing: INT_MAX + 1 comes back as INT_MAX.
int Saturate(std::int64_t v) {
    if (v < INT_MIN) return INT_MIN;
    if (v > INT_MAX) return INT_MAX;
    return int(v);
}

// Cropping is in this list and in IsWindowMode too: its corners are dragged on the image and it
// also has a tool window. HistogramOptimization has only the corners.
bool HasToolWindow(MouseMode mode) {
    return mode == MouseMode::Profiler || mode == MouseMode::Densitometry || mode == MouseMode::Statistics ||
           mode == MouseMode::Cropping;
}

// In these modes a left press off any handle starts a new region and a drag goes to DragRegion.
// The list shares no mode with IsWindowMode, so the order in which DisplayMouseMove tests the two
// does not matter.
bool IsRegionMode(MouseMode mode) {
    return mode == MouseMode::Profiler || mode == MouseMode::Densitometry || mode == MouseMode::Statistics ||
           mode == MouseMode::RectAnotation || mode == MouseMode::CircAnotation;
}

bool IsWindowMode(MouseMode mode) { return mode == MouseMode::HistogramOptimization || mode == MouseMode::Cropping; }

// One unset coordinate makes the whole point unset.
bool PointSet(int x, int y) { return x != UndefinedInt && y != UndefinedInt; }

// Gives the new place of a dragged object: the anchor is the pointer's offset from the object's
// reference point at the press, so taking it off keeps the object from jumping to the pointer.
ip::point<int> Minus(ip::point<int> p, int ax, int ay) {
    return {Saturate(std::int64_t(p.x) - ax), Saturate(std::int64_t(p.y) - ay)};
}

// b' = a' + (b - a), saturated.
ip::point<int> Follow(ip::point<int> moved_a, int ax, int ay, int bx, int by) {
    // The widened term comes first, so the whole sum runs in 64 bits. With a moved from x 10 to
    // 15, a b at x 30 goes to 15 + 30 - 10 = 35.
    return {Saturate(std::int64_t(moved_a.x) + bx - ax), Saturate(std::int64_t(moved_a.y) + by - ay)};
}

// Moves a two-point object by the anchor: both points kept apart and pushed
// into the image when both are set; with one point unset, only the set one
// moves, clamped into the image, and the other stays as it is; with neither,
// false. (The anchor was taken against the set point at the press.)
bool MovedPoints(const ViewerCore& core, ip::point<int> p, int ax, int ay, int x0, int y0, int x1, int y1,
                 ip::point<int>* a, ip::point<int>* b) {
    const bool first = PointSet(x0, y0), second = PointSet(x1, y1);
    if (first) {
        *a = Minus(p, ax, ay);
        *b = second ? Follow(*a, x0, y0, x1, y1) : ip::point<int>(x1, y1);
    } else if (second) {
        *a = ip::point<int>(x0, y0);
        *b = Minus(p, ax, ay);
    } else {
        // The outputs are left unwritten here, so a caller must not use them after false.
        return false;
    }
    // ClipWindow repeats the choice made above: it pushes both points together when both are set
    // and clamps the single set one otherwise. In an image 100 wide, ends at x 90 and 110 become
    // 79 and 99.
    ClipWindow(core.image.width, core.image.height, *a, *b);
    return true;
}

// Any mode but HistogramOptimization is answered with the crop window, so callers must have tested
// IsWindowMode first. SetModeWindow makes the same choice for writing.
CornerWindow ModeWindow(const NavigationHost& host, MouseMode mode) {
    return mode == MouseMode::HistogramOptimization ? host.OptimizeWindow() : host.CropWindow();
}

void SetModeWindow(NavigationHost& host, MouseMode mode, int x0, int y0, int x1, int y1) {
    if (mode == MouseMode::HistogramOptimization)
        host.SelectOptimizeWindow(x0, y0, x1, y1);
    else
        host.SetCropWindow(x0, y0, x1, y1);
}

bool CornerHit(const HitView& view, const CornerWindow& w, int X, int Y) {
    return HandleHitAt(view, w.x0, w.y0, X, Y) || HandleHitAt(view, w.x1, w.y1, X, Y);
}

// Press step 2: a handle of a region, the active one first, then the others
// from the last to the first; true when one was grabbed.
bool PressRegionHandle(ViewerCore& core, NavigationHost& host, NavButton button, int X, int Y) {
    // The search does not look at the mouse mode, so a handle can be grabbed whatever tool is in
    // force.
    const HitView view = HitViewOf(host);
    const RegionGrab grab = FindRegionGrab(host.RegionCount(), host.ActiveRegionIndex(), view, button, X, Y,
                                           [&](int i) -> const measurement::ROI* { return host.Region(i); });
    if (!grab.Hit()) return false;
    core.drag_state = grab.drag_state;
    // Only a move needs an anchor; the other drag states put the grabbed handle at the pointer
    // itself.
    if (grab.drag_state == DragState::Move) {
        core.drag_anchor_x = grab.anchor_x;
        core.drag_anchor_y = grab.anchor_y;
    }
    host.Repaint();
    // The grabbed region has to become the active one, because DragRegion changes the active
    // region only.
    host.ActivateRoi(grab.index);
    host.SetCursor(grab.drag_state == DragState::Move ? NavCursor::SizeAll : NavCursor::Cross);
    return true;
}

// Press in mode 2 (levers' window) or 8 (crop window); true when handled.
bool PressWindowCorner(ViewerCore& core, NavigationHost& host, MouseMode mode, NavButton button, int X, int Y,
                       ip::point<int> p) {
    const HitView view = HitViewOf(host);
    const CornerWindow w = ModeWindow(host, mode);
    const bool second = HandleHitAt(view, w.x1, w.y1, X, Y);
    const bool first = HandleHitAt(view, w.x0, w.y0, X, Y);
    const bool crop = mode == MouseMode::Cropping;
    if (button == NavButton::Left) {
        // The second corner is asked first, so where both lie under the pointer, as in a window
        // just started by a click, a left drag takes the second and stretches the window.
        if (second) {
            core.drag_state = DragState::SecondHandle;
        } else if (first) {
            core.drag_state = DragState::FirstHandle;
        } else {
            // No corner was hit, so a new window starts at the press and the drag pulls its second
            // corner. The crop window leaves that corner unset until the first move; the levers'
            // window gets both corners on the same point, which DisplayMouseUp recognises as a
            // plain click if no drag follows.
            core.drag_state = DragState::SecondHandle;
            if (crop)
                host.SetCropWindow(p.x, p.y, UndefinedInt, UndefinedInt);
            else
                host.SelectOptimizeWindow(p.x, p.y, p.x, p.y);
        }
        host.Repaint();
        if (crop) host.RaiseToolWindow(mode);
        host.SetCursor(NavCursor::Cross);
        return true;
    }
    // The levers' window moves with all four coordinates only; the crop
    // window also with one corner, which then moves alone.
    if (button == NavButton::Right && (first || second) && (crop || w.AllSet())) {
        core.drag_state = DragState::Move;
        const ip::point<double> ref = PointSet(w.x0, w.y0) ? ip::point<double>(w.x0, w.y0)
                                                           : ip::point<double>(w.x1, w.y1);
        // The anchor is taken against the first corner if it is set, otherwise the second.
        // MovedPoints prefers the points in the same order; if the two differed, the window would
        // jump at the first move.
        const ip::point<int> a = RegionMoveAnchor(view, X, Y, ref);
        core.drag_anchor_x = a.x;
        core.drag_anchor_y = a.y;
        host.Repaint();
        if (crop) host.RaiseToolWindow(mode);
        host.SetCursor(NavCursor::SizeAll);
        return true;
    }
    // Not handled: DisplayMouseDown then starts a pan, as for a right press away from the corners.
    return false;
}

// Press step 5: a new region of the mode's kind in place of the active one.
// Without an active region nothing is drawn (the tools have nothing bound).
void PressNewRegion(ViewerCore& core, NavigationHost& host, MouseMode mode, ip::point<int> p) {
    const int active = host.ActiveRegionIndex();
    // The drag state stays as it was, and DisplayMouseDown returns all the same, so such a press
    // does not turn into a pan.
    if (host.Region(active) == nullptr) return;
    const int x = p.x, y = p.y;
    switch (mode) {
    case MouseMode::Profiler:
        core.drag_state = DragState::SecondHandle;
        host.ProfilerSetStartEnd(x, y, x, y);
        // The region is asked for again after the tool call, which changes it, and tested for null
        // again.
        if (measurement::ROI* r = host.Region(active)) r->profile.mark_a = r->profile.mark_b = -1.0f;
        break;
    case MouseMode::Densitometry:
        // Both squares start at the press point; the drag then carries the measurement square away
        // while the reference square stays there.
        core.drag_state = DragState::MeasurementSquare;
        host.PenetrameterSetGeometry(x, y, x, y);
        break;
    case MouseMode::Statistics:
        core.drag_state = DragState::SecondHandle;
        host.StatisticsSetWindow(x, y, x, y);
        break;
    case MouseMode::RectAnotation:
        core.drag_state = DragState::SecondHandle;
        host.SetRectAnotationCorners(0, x, y, 3, x, y);
        break;
    case MouseMode::CircAnotation:
        // The press fixes the centre with radius 0, and the drag sets the radius from the
        // pointer's distance.
        core.drag_state = DragState::CircleRim;
        host.SetCircAnotation(x, y, 0);
        break;
    default:
        return;
    }
    host.Repaint();
    if (HasToolWindow(mode)) host.RaiseToolWindow(mode);
    host.SetCursor(NavCursor::Cross);
}

void DragWindow(ViewerCore& core, NavigationHost& host, MouseMode mode, ip::point<int> p) {
    // Read anew on every move: the corner that is not dragged is handed back as it stands now,
    // which may be unset for a crop window.
    const CornerWindow w = ModeWindow(host, mode);
    switch (core.drag_state) {
    case DragState::FirstHandle:
        SetModeWindow(host, mode, p.x, p.y, w.x1, w.y1);
        break;
    case DragState::SecondHandle:
        SetModeWindow(host, mode, w.x0, w.y0, p.x, p.y);
        break;
    case DragState::Move: {
        ip::point<int> a, b;
        if (mode == MouseMode::HistogramOptimization) {
            // The levers' window may leave the image.
            if (!w.AllSet()) break;
            a = Minus(p, core.drag_anchor_x, core.drag_anchor_y);
            b = Follow(a, w.x0, w.y0, w.x1, w.y1);
        } else if (!MovedPoints(core, p, core.drag_anchor_x, core.drag_anchor_y, w.x0, w.y0, w.x1, w.y1, &a, &b)) {
            // Leaves the switch before the window is written, since a and b hold nothing useful
            // after false.
            break;
        }
        SetModeWindow(host, mode, a.x, a.y, b.x, b.y);
        break;
    }
    default:
        break;
    }
}

// With Ctrl a dragged profile end makes the line horizontal or vertical
// against the other end (equal distances: vertical); an unset other end
// leaves the point as it is.
ip::point<int> AlongAxis(bool ctrl, ip::point<int> p, int other_x, int other_y) {
    if (!ctrl || !PointSet(other_x, other_y)) return p;
    // The longer distance decides the direction. With the other end at (100, 100) and the pointer
    // at (150, 120), 50 is more than 20, so y becomes 100 and the line is horizontal.
    if (std::llabs(std::int64_t(other_x) - p.x) > std::llabs(std::int64_t(other_y) - p.y))
        p.y = other_y;
    else
        p.x = other_x;
    return p;
}

// Ctrl acts only on the drag of a single end, measured against the opposite end; a move of the
// whole line ignores it.
void DragProfile(ViewerCore& core, NavigationHost& host, const measurement::Profile& pr, bool ctrl, ip::point<int> p) {
    switch (core.drag_state) {
    case DragState::FirstHandle: {
        const ip::point<int> q = AlongAxis(ctrl, p, pr.end_x, pr.end_y);
        host.ProfilerMoveStart(q.x, q.y);
        break;
    }
    case DragState::SecondHandle: {
        const ip::point<int> q = AlongAxis(ctrl, p, pr.start_x, pr.start_y);
        host.ProfilerMoveEnd(q.x, q.y);
        break;
    }
    case DragState::Move: {
        ip::point<int> s, e;
        if (MovedPoints(core, p, core.drag_anchor_x, core.drag_anchor_y, pr.start_x, pr.start_y, pr.end_x, pr.end_y,
                        &s, &e))
            host.ProfilerSetStartEnd(s.x, s.y, e.x, e.y);
        break;
    }
    default:
        break;
    }
}

void DragPenetrometry(ViewerCore& core, NavigationHost& host, const measurement::PenetroData& pd, ip::point<int> p) {
    switch (core.drag_state) {
    case DragState::Move: {
        // The move is reckoned from the reference square, so without one there is nothing to move.
        if (!PointSet(pd.ref_x, pd.ref_y)) break;
        ip::point<int> r = Minus(p, core.drag_anchor_x, core.drag_anchor_y);
        if (PointSet(pd.mes_x, pd.mes_y)) {
            // Must be worked out before ClipWindow changes r, because m keeps its distance from
            // the unclipped r. ClipWindow then shifts both together.
            ip::point<int> m = Follow(r, pd.ref_x, pd.ref_y, pd.mes_x, pd.mes_y);
            ClipWindow(core.image.width, core.image.height, r, m);
            host.PenetrameterSetGeometry(r.x, r.y, m.x, m.y);
        } else {
            // With only the reference set, the point is passed on without ClipWindow, unlike a
            // lone point in MovedPoints.
            host.PenetrameterMoveReference(r.x, r.y);
        }
        break;
    }
    case DragState::ReferenceSquare:
        host.PenetrameterMoveReference(p.x, p.y);
        break;
    case DragState::MeasurementSquare:
        host.PenetrameterMoveMeasurement(p.x, p.y);
        break;
    default:
        break;
    }
}

void DragStatistics(ViewerCore& core, NavigationHost& host, const measurement::ROI& r, ip::point<int> p) {
    switch (core.drag_state) {
    case DragState::FirstHandle:
        host.StatisticsSetWindowStart(p.x, p.y);
        break;
    case DragState::SecondHandle:
        host.StatisticsSetWindowEnd(p.x, p.y);
        break;
    case DragState::Move: {
        // Another kind's window counts as unset.
        const measurement::StatisticsWindow w = r.kind == measurement::RoiKind::statistics_in_window
                                                    ? r.statistics_window
                                                    : measurement::StatisticsWindow{};
        ip::point<int> a, b;
        if (MovedPoints(core, p, core.drag_anchor_x, core.drag_anchor_y, w.start_x, w.start_y, w.end_x, w.end_y, &a,
                        &b))
            host.StatisticsSetWindow(a.x, a.y, b.x, b.y);
        break;
    }
    default:
        break;
    }
}

void DragRectangle(ViewerCore& core, NavigationHost& host, const RoiFrame& f, ip::point<int> p) {
    switch (core.drag_state) {
    // The first argument picks the corner: 0 is the origin and 3 the one diagonally opposite, the
    // pair that the move below sets together.
    case DragState::FirstHandle: host.SetRectAnotationCorners(0, p.x, p.y, -1, 0, 0); break;
    case DragState::SecondHandle: host.SetRectAnotationCorners(3, p.x, p.y, -1, 0, 0); break;
    case DragState::FrameSideCorner: host.SetRectAnotationCorners(1, p.x, p.y, -1, 0, 0); break;
    case DragState::FrameNormalCorner: host.SetRectAnotationCorners(2, p.x, p.y, -1, 0, 0); break;
    case DragState::Move: {
        if (!IsPointSet(f.origin) || !IsPointSet(f.diagonal_corner)) break;
        // Not limited to the image; the diagonal corner follows in single precision.
        const ip::point<int> o = Minus(p, core.drag_anchor_x, core.drag_anchor_y);
        // The frame holds floats, so the diagonal corner keeps its fraction until the final
        // conversion: with the origin moved from x 10 to 25, a corner at 40.5 gives 55.5. Floats
        // hold whole numbers exactly only up to 16777216.
        const float dx = float(o.x) + f.diagonal_corner.x - f.origin.x;
        const float dy = float(o.y) + f.diagonal_corner.y - f.origin.y;
        host.SetRectAnotationCorners(0, o.x, o.y, 3, ubrix::SaturateCast<int>(dx), ubrix::SaturateCast<int>(dy));
        break;
    }
    default:
        break;
    }
}

void DragCircle(ViewerCore& core, NavigationHost& host, const measurement::CircAnotation& c, ip::point<int> p) {
    switch (core.drag_state) {
    case DragState::Move: {
        // The old centre is not needed here, as the new one follows from the pointer and the
        // anchor; the radius is carried over.
        const ip::point<int> q = Minus(p, core.drag_anchor_x, core.drag_anchor_y);
        host.SetCircAnotation(q.x, q.y, c.radius);
        break;
    }
    case DragState::CircleCentre:
        host.SetCircAnotation(p.x, p.y, c.radius);
        break;
    case DragState::CircleRim: {
        // The radius is measured from the centre, so an unset centre leaves the circle as it is.
        if (!PointSet(c.centre_x, c.centre_y)) break;
        // The distances in single precision before squaring, the root too.
        const float dx = float(std::int64_t(c.centre_x) - p.x);
        const float dy = float(std::int64_t(c.centre_y) - p.y);
        // Centre (10, 10) and pointer (13, 14) give distances of 3 and 4 and a radius of 5.
        host.SetCircAnotation(c.centre_x, c.centre_y, ubrix::SaturateCast<int>(std::sqrt(dx * dx + dy * dy)));
        break;
    }
    default:
        break;
    }
}

// A drag of the active region by the mode in force; nothing without one.
void DragRegion(ViewerCore& core, NavigationHost& host, MouseMode mode, bool ctrl, ip::point<int> p) {
    const measurement::ROI* r = host.Region(host.ActiveRegionIndex());
    if (r == nullptr) return;
    // Each drag reads what it needs before its one tool call, which changes
    // the region (no copy: a profile carries its whole sampling grid).
    const measurement::ROI& region = *r;
    switch (mode) {
    case MouseMode::Profiler: DragProfile(core, host, region.profile, ctrl, p); break;
    case MouseMode::Densitometry: DragPenetrometry(core, host, region.penetro_data, p); break;
    case MouseMode::Statistics: DragStatistics(core, host, region, p); break;
    case MouseMode::RectAnotation: DragRectangle(core, host, region.anotation.frame, p); break;
    case MouseMode::CircAnotation: DragCircle(core, host, region.circ_anotation, p); break;
    default: break;
    }
}

std::string IntPair(int a, int b) { return std::to_string(a) + " " + std::to_string(b); }

}  // namespace

namespace {

// Undoes what the old mode shows on screen. It does not change core.mouse_mode, which still holds
// the old mode while this runs; modes not listed leave nothing to undo.
void LeaveMouseMode(NavigationHost& host, MouseMode old) {
    switch (old) {
        case MouseMode::HistogramOptimization:
            host.Repaint();  // the optimisation window drawn in mode 2 goes
            break;
        case MouseMode::Profiler:
        case MouseMode::Densitometry:
        case MouseMode::Statistics:
            host.HideToolWindow(old);
            break;
        case MouseMode::Cropping:
            // The crop window does not outlive its mode: all four coordinates become unset.
            host.SetCropWindow(UndefinedInt, UndefinedInt, UndefinedInt, UndefinedInt);
            host.HideToolWindow(old);
            break;
    default:
        break;
    }
}

}  // namespace

void SwitchMouseMode(ViewerCore& core, NavigationHost& host, MouseMode mode) {
    const MouseMode old = core.mouse_mode;
    if (mode != old) LeaveMouseMode(host, old);
    // Choosing the mode already in force does nothing, unless it has a tool window that is not
    // visible; then the steps below run again and bring it back.
    if (mode == old && (!HasToolWindow(mode) || host.ToolWindowVisible(mode))) return;
    // Set before the host calls that follow, so anything they trigger reads the new mode.
    core.mouse_mode = mode;
    host.PressToolButtons(mode);
    if (HasToolWindow(mode)) host.ShowToolWindow(mode);
    host.Repaint();
    host.FocusMainWindow();
}

void SwitchMouseMode(ViewerCore& core, NavigationHost& host, int mode_code) {
    MouseMode mode;
    if (MouseModeOf(mode_code, &mode)) {
        SwitchMouseMode(core, host, mode);
        return;
    }
    // An unknown code still changes the state: the old mode is left and HistogramOptimization put
    // in force with its button pressed, and only then is the exception thrown. A caller that
    // catches it must not assume the earlier mode.
    LeaveMouseMode(host, core.mouse_mode);
    core.mouse_mode = MouseMode::HistogramOptimization;
    host.PressToolButtons(MouseMode::HistogramOptimization);
    throw std::invalid_argument(kUnknownMouseMode);
}

void RequestToolChange(NavigationHost& host, MouseMode mode) { RequestToolChange(host, MouseModeCode(mode)); }

// Only issues the command; the mode itself is not changed here.
void RequestToolChange(NavigationHost& host, int mode_code) {
    host.IssueCommand(NavMirror::OtherCommands, "change_tool", std::to_string(mode_code));
}

void RequestZoomTo(NavigationHost& host, float zoom, int x, int y) {
    // An exact comparison, so asking for the zoom already in force issues no command, even with
    // another point.
    if (zoom == host.Zoom()) return;
    // One missing coordinate discards both, and the middle is used: 400 and 300 for a host of 800
    // by 600. The argument for zoom 2 then reads "2.000000 400 300".
    if (x == UndefinedInt || y == UndefinedInt) {
        x = host.Width() / 2;
        y = host.Height() / 2;
    }
    host.IssueCommand(NavMirror::ImageMovements, "zoom_to", ubrix::FormatC("%f %i %i", double(zoom), x, y));
}

bool ExplicitZoomSetting(NavigationHost& host, float value, float min, float max) {
    // The range test is written as a negation so that NaN is refused too: its comparisons are all
    // false, and testing for "below min or above max" would let it through. True means the value
    // was accepted, even if it equals the present zoom and no command went out.
    if (value == UndefinedFloat || !(value >= min && value <= max)) return false;
    RequestZoomTo(host, value, UndefinedInt, UndefinedInt);
    return true;
}

void FitToView(NavigationHost& host, bool image_empty) {
    // The command is issued for an empty image as well; only the mirror setting differs.
    host.IssueCommand(image_empty ? NavMirror::Never : NavMirror::ImageMovements, "fittoview", "");
}

void ZoomIn(NavigationHost& host) {
    // At the largest zoom no command goes out; ZoomOut makes no such test for a lower limit.
    if (host.Zoom() < kLargestZoom) host.IssueCommand(NavMirror::ImageMovements, "zoom_in", "");
}

void ZoomOut(NavigationHost& host) { host.IssueCommand(NavMirror::ImageMovements, "zoom_out", ""); }

ip::point<int> ImagePointAt(const NavigationHost& host, int X, int Y) {
    // Display position plus scroll offset, divided by the zoom: X 100 with offset 50 at zoom 2 is
    // image x 75. The sum is made in double, so it cannot overflow an int, and the result is not
    // clipped to the image.
    const double zoom = host.Zoom();
    return {ubrix::SaturateCast<int>((double(X) + host.OffsetX()) / zoom),
            ubrix::SaturateCast<int>((double(Y) + host.OffsetY()) / zoom)};
}

void DisplayMouseDown(ViewerCore& core, NavigationHost& host, NavButton button, int X, int Y) {
    if (core.ImageEmpty()) return;
    const ip::point<int> p = ImagePointAt(host, X, Y);
    // Region handles come first, then the corners of a window mode, then a new region, and a pan
    // takes what is left. A right press in a region mode that hits no handle therefore pans.
    if (PressRegionHandle(core, host, button, X, Y)) return;
    const MouseMode mode = core.mouse_mode;
    if (IsWindowMode(mode) && PressWindowCorner(core, host, mode, button, X, Y, p)) return;
    if (button == NavButton::Left && IsRegionMode(mode)) {
        PressNewRegion(core, host, mode, p);
        return;
    }
    core.drag_state = DragState::Pan;
    // For a pan the anchor is a display position; for a move it is an offset that is subtracted
    // from an image point.
    core.drag_anchor_x = X;
    core.drag_anchor_y = Y;
    host.SetCursor(NavCursor::SizeAll);
}

void DisplayMouseMove(ViewerCore& core, NavigationHost& host, bool ctrl, int X, int Y) {
    const ip::point<int> p = ImagePointAt(host, X, Y);
    host.ShowPixelInfo(p.x, p.y);
    // The mode in force now: grabbing a region's handle may have switched it.
    const MouseMode mode = core.mouse_mode;
    if (core.drag_state == DragState::Pan) {
        // Anchor minus pointer, so dragging 10 to the right gives -10.
        const int dx = Saturate(std::int64_t(core.drag_anchor_x) - X);
        const int dy = Saturate(std::int64_t(core.drag_anchor_y) - Y);
        if (dx != 0 || dy != 0) {
            host.IssueCommand(NavMirror::Always, "pan", IntPair(dx, dy));
            // The anchor follows the pointer, so the next command carries only the step since this
            // one. It is updated after the command: one that throws leaves the anchor where it
            // was.
            core.drag_anchor_x = X;
            core.drag_anchor_y = Y;
        }
    } else if (core.drag_state == DragState::None) {
        const HitView view = HitViewOf(host);
        const RegionGrab over = HoverRegionHandle(host.RegionCount(), host.ActiveRegionIndex(), view, X, Y,
                                                  [&](int i) -> const measurement::ROI* { return host.Region(i); });
        // The mode test must come first, since ModeWindow would return the crop window for a mode
        // that has no window.
        const bool corner = IsWindowMode(mode) && CornerHit(view, ModeWindow(host, mode), X, Y);
        host.SetCursor(over.Hit() || corner ? NavCursor::Drag : NavCursor::Default);
    } else if (IsWindowMode(mode)) {
        DragWindow(core, host, mode, p);
    } else if (IsRegionMode(mode)) {
        DragRegion(core, host, mode, ctrl, p);
    }
}

void DisplayMouseUp(ViewerCore& core, NavigationHost& host) {
    auto end_drag = [&] {
        // Cleared before the repaint is asked for, because ShowsRegionRubberBand decides by the
        // drag state.
        core.drag_state = DragState::None;
        host.Repaint();
        host.SetCursor(NavCursor::Drag);
    };
    if (core.mouse_mode == MouseMode::HistogramOptimization) {
        // A press that set both corners to the same point gives 0 times 0, below the limit of 2,
        // and issues the command; corners 10 and 20 apart give 200 and do not.
        const CornerWindow w = host.OptimizeWindow();
        // A click without a drag: a window of at most one pixel.
        if (w.AllSet() &&
            std::llabs(std::int64_t(w.x1) - w.x0) * std::llabs(std::int64_t(w.y1) - w.y0) < 2) {
            try {
                host.IssueCommand(NavMirror::Never, "optimize_win", "");
            } catch (...) {
                end_drag();  // a release ends the drag whatever the command did
                throw;
            }
        }
    }
    end_drag();
}

// With no drag going on, the band shows only while on-screen markers are dragged in the profile
// mode. During a drag it shows for every state except a pan.
bool ShowsRegionRubberBand(const ViewerCore& core, bool dragging_osd_markers) {
    if (core.drag_state == DragState::None) return dragging_osd_markers && core.mouse_mode == MouseMode::Profiler;
    return core.drag_state != DragState::Pan;
}

float WheelFactor(int delta) {
    // The natural logarithm of the fourth root of 2, divided by 120, the usual delta of one wheel
    // notch. A delta of -120 multiplies the zoom by about 1.19 and four of them double it; +120
    // divides by the same factor. Computed once, on the first call.
    static const float c = float(std::log(std::sqrt(std::sqrt(2.0))) / 120.0);
    return std::exp(-float(delta) * c);
}

void MouseWheel(NavigationHost& host, int delta, int x, int y) {
    const float zoom = host.Zoom();
    float z = WheelFactor(delta) * zoom;
    // Only the upper limit is applied here. Once the zoom sits at it, a further step yields the
    // same value and the test below issues no command.
    if (z > kLargestZoom) z = kLargestZoom;
    if (z != zoom) RequestZoomTo(host, z, x, y);
}

void KeyPanStep(NavKey key, int width, int height, int* dx, int* dy) {
    // A fiftieth of the size, but at least 1, so the keys still move a small view: 1000 gives 20,
    // while 40 would give 0.
    const int sx = std::max(width / 50, 1);
    const int sy = std::max(height / 50, 1);
    // The signs match a mouse pan: Right gives a negative x, as dragging to the right does. The
    // four corner keys combine two arrows, Home being Left with Up and PageDown being Right with
    // Down.
    switch (key) {
    case NavKey::PageUp: *dx = -sx; *dy = sy; break;
    case NavKey::PageDown: *dx = -sx; *dy = -sy; break;
    case NavKey::End: *dx = sx; *dy = -sy; break;
    case NavKey::Home: *dx = sx; *dy = sy; break;
    case NavKey::Left: *dx = sx; *dy = 0; break;
    case NavKey::Up: *dx = 0; *dy = sy; break;
    case NavKey::Right: *dx = -sx; *dy = 0; break;
    case NavKey::Down: *dx = 0; *dy = -sy; break;
    }
}

void DisplayUserPan(NavigationHost& host, int x_change, int y_change) {
    if (x_change == 0 && y_change == 0) return;
    // The same command as a mouse pan, but with the ImageMovements mirror setting where the drag
    // uses Always.
    host.IssueCommand(NavMirror::ImageMovements, "pan", IntPair(x_change, y_change));
}

void ClipWindow(std::uint32_t width, std::uint32_t height, ip::point<int>& a, ip::point<int>& b) {
    const std::int64_t W = width, H = height;
    auto clamp = [](int& v, std::int64_t extent) {
        if (v == UndefinedInt) return;
        // The upper limit is applied before the lower one, so an extent of 0 first gives -1 and
        // then 0, never a negative result.
        if (v > extent - 1) v = Saturate(extent - 1);
        if (v < 0) v = 0;
    };
    // Pushes one axis: both ends move together, so the size is kept.
    auto push = [](int& p, int& q, std::int64_t extent) {
        std::int64_t a = p, b = q;
        // In an extent of 100, ends at -5 and 20 become 0 and 25.
        if (a < 0) { b -= a; a = 0; }
        if (b < 0) { a -= b; b = 0; }
        // The upper edge is treated last and so wins when the pair is larger than the image: in an
        // extent of 100, -10 and 120 first become 0 and 130, then -31 and 99. The size is kept and
        // the lower end stays outside.
        if (a >= extent) { const std::int64_t d = a - extent + 1; a -= d; b -= d; }
        if (b >= extent) { const std::int64_t d = b - extent + 1; a -= d; b -= d; }
        p = Saturate(a);
        q = Saturate(b);
    };
    // With both points unset this branch runs too, and clamp skips the coordinates that are
    // UndefinedInt.
    if (a.x == UndefinedInt || a.y == UndefinedInt) {
        clamp(b.x, W);
        clamp(b.y, H);
    } else if (b.x == UndefinedInt || b.y == UndefinedInt) {
        clamp(a.x, W);
        clamp(a.y, H);
    } else {
        push(a.x, b.x, W);
        push(a.y, b.y, H);
    }
}

bool ScreenPartPlacement(int which, const FrameRect& area, FrameRect* frame) {
    // Halves are rounded down, so an area 1001 wide gives two parts of 500 and leaves its last
    // column uncovered.
    const int w2 = area.width / 2, h2 = area.height / 2;
    const int mid_x = Saturate(std::int64_t(area.left) + w2), mid_y = Saturate(std::int64_t(area.top) + h2);
    // 0 and 1 are the left and right halves, 2 and 3 the top and bottom ones, 4 to 7 the quarters
    // row by row. Any other number returns false and leaves the frame untouched.
    switch (which) {
    case 0: *frame = {area.left, area.top, w2, area.height}; return true;
    case 1: *frame = {mid_x, area.top, w2, area.height}; return true;
    case 2: *frame = {area.left, area.top, area.width, h2}; return true;
    case 3: *frame = {area.left, mid_y, area.width, h2}; return true;
    case 4: *frame = {area.left, area.top, w2, h2}; return true;
    case 5: *frame = {mid_x, area.top, w2, h2}; return true;
    case 6: *frame = {area.left, mid_y, w2, h2}; return true;
    case 7: *frame = {mid_x, mid_y, w2, h2}; return true;
    default: return false;
    }
}

}  // namespace viewer
