#include "viewer/navigation/navigation.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "foundation/numeric_convert.h"
#include "platform/c_locale.h"
#include "foundation/zoom_limits.h"

namespace viewer {

namespace {

// A handle is hit within this many device pixels of its centre, in both directions.
constexpr std::int64_t kHitDistance = 20;

int Saturate(std::int64_t v) {
    if (v < INT_MIN) return INT_MIN;
    if (v > INT_MAX) return INT_MAX;
    return int(v);
}

bool HasToolWindow(int mode) { return mode == 3 || mode == 4 || mode == 5 || mode == 8; }

// |X - (screen position of the point + half a pixel)| < 20 on both axes.
bool HandleHit(const NavigationHost& host, int x, int y, int X, int Y) {
    if (x == UndefinedInt || y == UndefinedInt) return false;
    const double zoom = host.Zoom();
    const std::int64_t half = ubrix::TruncateToInt64(zoom * 0.5);
    const std::int64_t sx = ubrix::TruncateToInt64(x * zoom - host.OffsetX()) + half;
    const std::int64_t sy = ubrix::TruncateToInt64(y * zoom - host.OffsetY()) + half;
    return std::llabs(X - sx) < kHitDistance && std::llabs(Y - sy) < kHitDistance;
}

// The press point's image position minus a reference point, truncated after the subtraction.
ip::point<int> MoveAnchor(const NavigationHost& host, int X, int Y, int ref_x, int ref_y) {
    const double zoom = host.Zoom();
    return {ubrix::SaturateCast<int>((double(X) + host.OffsetX()) / zoom - ref_x),
            ubrix::SaturateCast<int>((double(Y) + host.OffsetY()) / zoom - ref_y)};
}

CornerWindow ModeWindow(const NavigationHost& host, int mode) {
    return mode == 2 ? host.OptimizeWindow() : host.CropWindow();
}

void SetModeWindow(NavigationHost& host, int mode, int x0, int y0, int x1, int y1) {
    if (mode == 2)
        host.SelectOptimizeWindow(x0, y0, x1, y1);
    else
        host.SetCropWindow(x0, y0, x1, y1);
}

bool CornerHit(const NavigationHost& host, const CornerWindow& w, int X, int Y) {
    return HandleHit(host, w.x0, w.y0, X, Y) || HandleHit(host, w.x1, w.y1, X, Y);
}

// Press in mode 2 (levers' window) or 8 (crop window); true when handled.
bool PressWindowCorner(ViewerCore& core, NavigationHost& host, NavButton button, int X, int Y, ip::point<int> p) {
    const int mode = core.mouse_mode;
    const CornerWindow w = ModeWindow(host, mode);
    const bool second = HandleHit(host, w.x1, w.y1, X, Y);
    const bool first = HandleHit(host, w.x0, w.y0, X, Y);
    if (button == NavButton::Left) {
        if (second) {
            core.drag_state = 2;
        } else if (first) {
            core.drag_state = 1;
        } else {
            core.drag_state = 2;
            if (mode == 2)
                host.SelectOptimizeWindow(p.x, p.y, p.x, p.y);
            else
                host.SetCropWindow(p.x, p.y, UndefinedInt, UndefinedInt);
        }
        host.Repaint();
        if (mode == 8) host.ShowCropWindow();
        host.SetCursor(NavCursor::Cross);
        return true;
    }
    // A move needs both corners: the second one follows the first by the window's size.
    if (button == NavButton::Right && (first || second) && w.AllSet()) {
        core.drag_state = 3;
        const ip::point<int> a = MoveAnchor(host, X, Y, w.x0, w.y0);
        core.drag_anchor_x = a.x;
        core.drag_anchor_y = a.y;
        host.Repaint();
        if (mode == 8) host.ShowCropWindow();
        host.SetCursor(NavCursor::SizeAll);
        return true;
    }
    return false;
}

void DragWindow(ViewerCore& core, NavigationHost& host, ip::point<int> p) {
    const int mode = core.mouse_mode;
    const CornerWindow w = ModeWindow(host, mode);
    switch (core.drag_state) {
    case 1:
        SetModeWindow(host, mode, p.x, p.y, w.x1, w.y1);
        break;
    case 2:
        SetModeWindow(host, mode, w.x0, w.y0, p.x, p.y);
        break;
    case 3: {
        if (!w.AllSet()) break;
        ip::point<int> a(Saturate(std::int64_t(p.x) - core.drag_anchor_x),
                         Saturate(std::int64_t(p.y) - core.drag_anchor_y));
        ip::point<int> b(Saturate(std::int64_t(a.x) + w.x1 - w.x0), Saturate(std::int64_t(a.y) + w.y1 - w.y0));
        // The levers' window may leave the image; the crop window may not.
        if (mode == 8) ClipWindow(core.image.width, core.image.height, a, b);
        SetModeWindow(host, mode, a.x, a.y, b.x, b.y);
        break;
    }
    default:
        break;
    }
}

std::string IntPair(int a, int b) { return std::to_string(a) + " " + std::to_string(b); }

}  // namespace

void SwitchMouseMode(ViewerCore& core, NavigationHost& host, int mode) {
    const int old = core.mouse_mode;
    if (mode != old) {
        if (old == 2) {
            host.Repaint();  // the optimisation window drawn in mode 2 goes
        } else if (old >= 3 && old <= 5) {
            host.HideToolWindow(old);
        } else if (old == 8) {
            host.SetCropWindow(UndefinedInt, UndefinedInt, UndefinedInt, UndefinedInt);
            host.HideToolWindow(8);
        }
    }
    if (mode == old && (!HasToolWindow(mode) || host.ToolWindowVisible(mode))) return;
    if (mode < 1 || mode > 8) {
        core.mouse_mode = 2;
        host.PressToolButtons(2);
        throw std::invalid_argument(kUnknownMouseMode);
    }
    core.mouse_mode = mode;
    host.PressToolButtons(mode);
    if (HasToolWindow(mode)) host.ShowToolWindow(mode);
    host.Repaint();
    host.FocusMainWindow();
}

void RequestToolChange(NavigationHost& host, int mode) {
    host.IssueCommand(NavMirror::OtherCommands, "change_tool", std::to_string(mode));
}

void RequestZoomTo(NavigationHost& host, float zoom, int x, int y) {
    if (zoom == host.Zoom()) return;
    if (x == UndefinedInt || y == UndefinedInt) {
        x = host.Width() / 2;
        y = host.Height() / 2;
    }
    host.IssueCommand(NavMirror::ImageMovements, "zoom_to", ubrix::FormatC("%f %i %i", double(zoom), x, y));
}

bool ExplicitZoomSetting(NavigationHost& host, float value, float min, float max) {
    if (value == UndefinedFloat || !(value >= min && value <= max)) return false;
    RequestZoomTo(host, value, UndefinedInt, UndefinedInt);
    return true;
}

void FitToView(NavigationHost& host, bool image_empty) {
    host.IssueCommand(image_empty ? NavMirror::Never : NavMirror::ImageMovements, "fittoview", "");
}

void ZoomIn(NavigationHost& host) {
    if (host.Zoom() < kLargestZoom) host.IssueCommand(NavMirror::ImageMovements, "zoom_in", "");
}

void ZoomOut(NavigationHost& host) { host.IssueCommand(NavMirror::ImageMovements, "zoom_out", ""); }

ip::point<int> ImagePointAt(const NavigationHost& host, int X, int Y) {
    const double zoom = host.Zoom();
    return {ubrix::SaturateCast<int>((double(X) + host.OffsetX()) / zoom),
            ubrix::SaturateCast<int>((double(Y) + host.OffsetY()) / zoom)};
}

void ScopeMouseDown(ViewerCore& core, NavigationHost& host, NavButton button, int X, int Y) {
    if (core.ImageEmpty()) return;
    const ip::point<int> p = ImagePointAt(host, X, Y);
    // The measurement regions' handles come first once their windows exist.
    const int mode = core.mouse_mode;
    if ((mode == 2 || mode == 8) && PressWindowCorner(core, host, button, X, Y, p)) return;
    // Modes 3 to 7 draw a new region with the left button: nothing until their tools exist.
    if (button == NavButton::Left && mode >= 3 && mode <= 7) return;
    core.drag_state = 10;
    core.drag_anchor_x = X;
    core.drag_anchor_y = Y;
    host.SetCursor(NavCursor::SizeAll);
}

void ScopeMouseMove(ViewerCore& core, NavigationHost& host, bool /*ctrl*/, int X, int Y) {
    const ip::point<int> p = ImagePointAt(host, X, Y);
    host.ShowPixelInfo(p.x, p.y);
    const int mode = core.mouse_mode;
    if (core.drag_state == 10) {
        const int dx = Saturate(std::int64_t(core.drag_anchor_x) - X);
        const int dy = Saturate(std::int64_t(core.drag_anchor_y) - Y);
        if (dx != 0 || dy != 0) {
            host.IssueCommand(NavMirror::Always, "pan", IntPair(dx, dy));
            core.drag_anchor_x = X;
            core.drag_anchor_y = Y;
        }
    } else if (core.drag_state == 0) {
        const bool over = (mode == 2 || mode == 8) && CornerHit(host, ModeWindow(host, mode), X, Y);
        host.SetCursor(over ? NavCursor::Drag : NavCursor::Default);
    } else if (mode == 2 || mode == 8) {
        DragWindow(core, host, p);
    }
}

void ScopeMouseUp(ViewerCore& core, NavigationHost& host) {
    auto end_drag = [&] {
        core.drag_state = 0;
        host.Repaint();
        host.SetCursor(NavCursor::Drag);
    };
    if (core.mouse_mode == 2) {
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

float WheelFactor(int delta) {
    static const float c = float(std::log(std::sqrt(std::sqrt(2.0))) / 120.0);
    return std::exp(-float(delta) * c);
}

void MouseWheel(NavigationHost& host, int delta, int x, int y) {
    const float zoom = host.Zoom();
    float z = WheelFactor(delta) * zoom;
    if (z > kLargestZoom) z = kLargestZoom;
    if (z != zoom) RequestZoomTo(host, z, x, y);
}

void KeyPanStep(NavKey key, int width, int height, int* dx, int* dy) {
    const int sx = std::max(width / 50, 1);
    const int sy = std::max(height / 50, 1);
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

void ScopeUserPan(NavigationHost& host, int x_change, int y_change) {
    if (x_change == 0 && y_change == 0) return;
    host.IssueCommand(NavMirror::ImageMovements, "pan", IntPair(x_change, y_change));
}

void ClipWindow(std::uint32_t width, std::uint32_t height, ip::point<int>& a, ip::point<int>& b) {
    const std::int64_t W = width, H = height;
    auto clamp = [](int& v, std::int64_t extent) {
        if (v == UndefinedInt) return;
        if (v > extent - 1) v = Saturate(extent - 1);
        if (v < 0) v = 0;
    };
    // Pushes one axis: both ends move together, so the size is kept.
    auto push = [](int& p, int& q, std::int64_t extent) {
        std::int64_t a = p, b = q;
        if (a < 0) { b -= a; a = 0; }
        if (b < 0) { a -= b; b = 0; }
        if (a >= extent) { const std::int64_t d = a - extent + 1; a -= d; b -= d; }
        if (b >= extent) { const std::int64_t d = b - extent + 1; a -= d; b -= d; }
        p = Saturate(a);
        q = Saturate(b);
    };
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
    const int w2 = area.width / 2, h2 = area.height / 2;
    const int mid_x = Saturate(std::int64_t(area.left) + w2), mid_y = Saturate(std::int64_t(area.top) + h2);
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
