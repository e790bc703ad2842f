/*
 * Tests a display point against a region's handles and prepares what a drag needs from the hit.
 * RegionHandleAt picks the handle by the region's kind, DragStateOfHandle turns it into a drag
 * state, and MoveReferencePoint with RegionMoveAnchor gives the distance a move keeps. Every hit
 * test goes through ScreenCentre, so handles, rim and the bare points of HandleHitAt share one
 * rounding. Nothing here keeps state or changes a region.
 */
#include "viewer/navigation/region_hits.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "foundation/constants.h"
#include "foundation/numeric_convert.h"
#include "foundation/roi_frame.h"

namespace viewer {

namespace {

// The unset mark as a double, which holds every 32-bit int exactly, so comparing with == is
// reliable after the conversion.
constexpr double kUnset = double(UndefinedInt);

// The handle's centre on the screen: trunc(v * zoom - offset) + trunc(zoom / 2).
// In double, exact for every int coordinate at every zoom the display takes.
double ScreenCentre(double v, double zoom, double offset) {
    // The two parts are truncated apart, so the half pixel adds nothing below zoom 2. With v = 10,
    // zoom 4 and offset 5 the centre is 35 + 2 = 37, and a hit needs X from 18 to 56.
    return std::trunc(v * zoom - offset) + std::trunc(zoom * 0.5);
}

bool PointHit(const HitView& view, double x, double y, int X, int Y) {
    return std::fabs(X - ScreenCentre(x, view.zoom, view.offset_x)) < kRegionHitDistance &&
           std::fabs(Y - ScreenCentre(y, view.zoom, view.offset_y)) < kRegionHitDistance;
}

bool IntPointHit(const HitView& view, std::int32_t x, std::int32_t y, int X, int Y) {
    return x != UndefinedInt && y != UndefinedInt && PointHit(view, x, y, X, Y);
}

bool FramePointHit(const HitView& view, const ip::point<float>& p, int X, int Y) {
    return IsPointSet(p) && PointHit(view, p.x, p.y, X, Y);
}

bool RimHit(const measurement::CircAnotation& c, const HitView& view, int X, int Y) {
    if (c.radius <= 0 || c.centre_x == UndefinedInt || c.centre_y == UndefinedInt) return false;
    const double dx = X - ScreenCentre(c.centre_x, view.zoom, view.offset_x);
    const double dy = Y - ScreenCentre(c.centre_y, view.zoom, view.offset_y);
    // The root in single precision; the sum is bounded first so the narrowing stays defined.
    const float distance = std::sqrt(float(std::min(dx * dx + dy * dy, double(FLT_MAX))));
    return std::fabs(double(distance) - double(c.radius) * view.zoom) < kRegionHitDistance;
}

// A point counts as set when both its coordinates are; with one missing, the second pair is tried,
// and a half-set pair is never returned.
ip::point<double> Either(double x0, double y0, double x1, double y1) {
    if (x0 != kUnset && y0 != kUnset) return {x0, y0};
    if (x1 != kUnset && y1 != kUnset) return {x1, y1};
    return {kUnset, kUnset};
}

}  // namespace

// Profile, statistics window and frame share FirstHandle and SecondHandle, so the state alone does
// not tell which kind is being dragged. There is no default label, so a compiler can warn when a
// new handle is not mapped.
DragState DragStateOfHandle(RegionHandle handle) {
    switch (handle) {
    case RegionHandle::ProfileEnd:
    case RegionHandle::WindowSecond:
    case RegionHandle::FrameDiagonal:
        return DragState::SecondHandle;
    case RegionHandle::ProfileStart:
    case RegionHandle::WindowFirst:
    case RegionHandle::FrameOrigin:
        return DragState::FirstHandle;
    case RegionHandle::PenetroMeasurement:
        return DragState::MeasurementSquare;
    case RegionHandle::PenetroReference:
        return DragState::ReferenceSquare;
    case RegionHandle::FrameSide:
        return DragState::FrameSideCorner;
    case RegionHandle::FrameNormal:
        return DragState::FrameNormalCorner;
    case RegionHandle::CircleRim:
        return DragState::CircleRim;
    case RegionHandle::CircleCentre:
        return DragState::CircleCentre;
    case RegionHandle::None:
        break;
    }
    return DragState::None;
}

bool HandleHitAt(const HitView& view, int x, int y, int X, int Y) { return IntPointHit(view, x, y, X, Y); }

RegionHandle RegionHandleAt(const measurement::ROI& roi, const HitView& view, int X, int Y) {
    using measurement::RoiKind;
    switch (roi.kind) {
    case RoiKind::profiling: {
        const measurement::Profile& p = roi.profile;
        // The end goes before the start: while both lie on the same spot, a press takes the end
        // and can draw the profile out from its start. The window's second corner and the frame's
        // diagonal corner come first in the same way.
        if (IntPointHit(view, p.end_x, p.end_y, X, Y)) return RegionHandle::ProfileEnd;
        if (IntPointHit(view, p.start_x, p.start_y, X, Y)) return RegionHandle::ProfileStart;
        break;
    }
    case RoiKind::relative_penetrametry: {
        const measurement::PenetroData& d = roi.penetro_data;
        if (IntPointHit(view, d.mes_x, d.mes_y, X, Y)) return RegionHandle::PenetroMeasurement;
        if (IntPointHit(view, d.ref_x, d.ref_y, X, Y)) return RegionHandle::PenetroReference;
        break;
    }
    case RoiKind::statistics_in_window: {
        const measurement::StatisticsWindow& w = roi.statistics_window;
        if (IntPointHit(view, w.end_x, w.end_y, X, Y)) return RegionHandle::WindowSecond;
        if (IntPointHit(view, w.start_x, w.start_y, X, Y)) return RegionHandle::WindowFirst;
        break;
    }
    case RoiKind::rectangular_anotation: {
        const RoiFrame& f = roi.anotation.frame;
        if (FramePointHit(view, f.diagonal_corner, X, Y)) return RegionHandle::FrameDiagonal;
        if (FramePointHit(view, f.origin, X, Y)) return RegionHandle::FrameOrigin;
        if (FramePointHit(view, f.side_corner, X, Y)) return RegionHandle::FrameSide;
        if (FramePointHit(view, f.normal_corner, X, Y)) return RegionHandle::FrameNormal;
        break;
    }
    case RoiKind::circular_anotation: {
        const measurement::CircAnotation& c = roi.circ_anotation;
        // The rim is tested first and reaches inwards too: with radius 5 at zoom 2, a press on the
        // centre is 10 pixels from the rim and grabs it. A press on the exact centre reaches
        // CircleCentre once radius * zoom is 20 or more.
        if (RimHit(c, view, X, Y)) return RegionHandle::CircleRim;
        if (IntPointHit(view, c.centre_x, c.centre_y, X, Y)) return RegionHandle::CircleCentre;
        break;
    }
    case RoiKind::none:
        break;
    }
    return RegionHandle::None;
}

ip::point<double> MoveReferencePoint(const measurement::ROI& roi) {
    using measurement::RoiKind;
    switch (roi.kind) {
    case RoiKind::profiling: {
        const measurement::Profile& p = roi.profile;
        return Either(p.start_x, p.start_y, p.end_x, p.end_y);
    }
    case RoiKind::relative_penetrametry: {
        const measurement::PenetroData& d = roi.penetro_data;
        return Either(d.ref_x, d.ref_y, d.mes_x, d.mes_y);
    }
    case RoiKind::statistics_in_window: {
        const measurement::StatisticsWindow& w = roi.statistics_window;
        return Either(w.start_x, w.start_y, w.end_x, w.end_y);
    }
    case RoiKind::rectangular_anotation: {
        const RoiFrame& f = roi.anotation.frame;
        if (IsPointSet(f.origin)) return {f.origin.x, f.origin.y};
        if (IsPointSet(f.diagonal_corner)) return {f.diagonal_corner.x, f.diagonal_corner.y};
        return {kUnset, kUnset};
    }
    case RoiKind::circular_anotation: {
        const measurement::CircAnotation& c = roi.circ_anotation;
        return Either(c.centre_x, c.centre_y, kUnset, kUnset);
    }
    case RoiKind::none:
        break;
    }
    return {kUnset, kUnset};
}

ip::point<int> RegionMoveAnchor(const HitView& view, int X, int Y, const ip::point<double>& reference) {
    if (reference.x == kUnset || reference.y == kUnset) return {0, 0};
    // Truncation comes after the subtraction: X = 50, offset 10, zoom 2 and reference 12.5 give 30
    // - 12.5 = 17.5 and so 17, where truncating first would give 18. The zoom must not be 0.
    return {ubrix::SaturateCast<int>((double(X) + view.offset_x) / view.zoom - reference.x),
            ubrix::SaturateCast<int>((double(Y) + view.offset_y) / view.zoom - reference.y)};
}

}  // namespace viewer
