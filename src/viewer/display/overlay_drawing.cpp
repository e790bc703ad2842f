#include "viewer/display/overlay_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "controls/drawing_primitives.h"
#include "foundation/constants.h"
#include "foundation/numeric_convert.h"
#include "foundation/rounding.h"
#include "viewer/display/image_drawing.h"

namespace overlays {
namespace {

using platform::CanvasPoint;
using platform::PenMode;
using platform::PenStyle;

int Sat(double v) { return ubrix::SaturateCast<int>(v); }

bool HasImage(const GlimmetModel* display) {
    return display != nullptr && display->canvas != nullptr && display->image != nullptr && !display->image->empty();
}

// The screen centre of image pixel (x, y): trunc(x * zoom - offset) + trunc(zoom / 2).
struct ScreenMap {
    double zoom;
    double half;
    double offset_x;
    double offset_y;
    explicit ScreenMap(const GlimmetModel& display)
        : zoom(display.zoom), half(std::trunc(double(display.zoom) * 0.5)), offset_x(display.offset_x),
          offset_y(display.offset_y) {}
    int X(double x) const { return Sat(std::trunc(x * zoom - offset_x) + half); }
    int Y(double y) const { return Sat(std::trunc(y * zoom - offset_y) + half); }
    CanvasPoint At(double x, double y) const { return {X(x), Y(y)}; }
    CanvasPoint At(const ip::point<float>& p) const { return At(p.x, p.y); }
};

// Moves a screen point across a line (ex = start y - end y, fy = end x - start x)
// by t pixels: along x for a steep line, along y otherwise.
struct Perpendicular {
    bool steep;
    double ratio;
    Perpendicular(std::int64_t ex, std::int64_t fy) : steep(std::llabs(ex) > std::llabs(fy)) {
        if (steep)
            ratio = double(fy) / double(ex);
        else
            ratio = fy != 0 ? double(ex) / double(fy) : 0.0;
    }
    CanvasPoint Move(CanvasPoint p, double t) const {
        if (steep) return {Sat(p.x + t), Sat(std::trunc(p.y + t * ratio))};
        return {Sat(std::trunc(p.x + t * ratio)), Sat(p.y + t)};
    }
};

void Line(platform::Canvas& canvas, CanvasPoint a, CanvasPoint b) {
    canvas.MoveTo(a.x, a.y);
    canvas.LineTo(b.x, b.y);
}

// The canvas pixels a drawing can change, widened by the pen's reach: a shape
// whose box misses them leaves every pixel as it was.
struct Visible {
    double left, top, right, bottom;  // inclusive
    explicit Visible(const platform::Canvas& canvas) {
        const platform::CanvasRect b = canvas.Bounds();
        const double m = double(std::max(canvas.pen.width, 1)) + 1;
        left = double(b.left) - m;
        top = double(b.top) - m;
        right = double(b.right) - 1 + m;
        bottom = double(b.bottom) - 1 + m;
    }
    bool Rows(double y0, double y1) const { return std::max(y0, y1) >= top && std::min(y0, y1) <= bottom; }
    bool Meets(double x0, double y0, double x1, double y1) const {
        return std::max(x0, x1) >= left && std::min(x0, x1) <= right && Rows(y0, y1);
    }
    bool Meets(CanvasPoint a, CanvasPoint b) const { return Meets(a.x, a.y, b.x, b.y); }
};

// A polyline without the segments that miss the visible pixels: each segment
// covers its own pixels (its end left out), so the runs that remain are drawn
// as separate polylines to the same result.
void ClippedPolyline(platform::Canvas& canvas, const Visible& visible, const std::vector<CanvasPoint>& points) {
    std::size_t missing = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        if (!visible.Meets(points[i - 1], points[i])) ++missing;
    if (missing == 0) {
        canvas.Polyline(points);
        return;
    }
    std::vector<CanvasPoint> run;
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (visible.Meets(points[i - 1], points[i])) {
            if (run.empty()) run.push_back(points[i - 1]);
            run.push_back(points[i]);
        } else if (!run.empty()) {
            canvas.Polyline(run);
            run.clear();
        }
    }
    if (!run.empty()) canvas.Polyline(run);
}

void WhiteBrushRedFont(platform::Canvas& canvas) {
    canvas.brush = {platform::ColorWhite, platform::BrushStyle::Solid};
    canvas.font_color = platform::ColorRed;
}

// "label: value", or whichever of the two is not empty.
std::string Caption(const std::string& label, const std::string& value) {
    if (!label.empty() && !value.empty()) return label + ": " + value;
    return label.empty() ? value : label;
}

void SetDottedPen(platform::Canvas& canvas, PenMode mode, platform::Color color) {
    canvas.pen.mode = mode;
    canvas.pen.style = PenStyle::Dot;
    canvas.pen.color = color;
    canvas.pen.width = 1;
}

bool CentreSet(std::int32_t x, std::int32_t y) { return x != UndefinedInt && y != UndefinedInt; }

// One square area of the densitometry region: outline and label above it.
void DrawArea(const GlimmetModel& display, const ScreenMap& map, PenMode mode, platform::Color color,
              std::int32_t cx, std::int32_t cy, std::uint16_t size, const std::string& label) {
    const std::int64_t s = size;
    const std::int64_t x0 = std::int64_t(cx) - s / 2, y0 = std::int64_t(cy) - s / 2;
    // Kept off UndefinedInt, which would read as an unset corner.
    const auto corner = [](std::int64_t v) {
        return int(std::clamp<std::int64_t>(v, std::int64_t(UndefinedInt) + 1, INT32_MAX));
    };
    DrawImageRect(&display, mode, color, PenStyle::Dot, corner(x0), corner(y0), corner(x0 + s - 1), corner(y0 + s - 1),
                  nullptr, nullptr);
    if (label.empty()) return;
    platform::Canvas& canvas = *display.canvas;
    WhiteBrushRedFont(canvas);
    const std::int64_t x = std::int64_t(map.X(cx)) - canvas.TextWidth(label) / 2;
    const std::int64_t y = std::int64_t(Sat(std::trunc(double(y0) * map.zoom - map.offset_y) + map.half)) -
                           canvas.TextHeight(label);
    canvas.TextOut(Sat(double(x)), Sat(double(y)), label);
}


// A profile's band of sample rows on the screen, drawn in steps: what they
// share is worked out once. Made once the dotted pen is set.
class ProfileBand {
public:
    ProfileBand(const measurement::Profile& profile, const GlimmetModel& display)
        : profile_(profile), grid_(profile.sample_points), canvas_(*display.canvas), map_(display),
          zoom_(display.zoom), n_(grid_.width), rows_(grid_.height), s1_(map_.At(profile.start_x, profile.start_y)),
          s2_(map_.At(profile.end_x, profile.end_y)),
          across_(std::int64_t(profile.start_y) - profile.end_y, std::int64_t(profile.end_x) - profile.start_x),
          fine_(display.zoom > 5), band_(RoundHalfUp(double(rows_ - 1) * display.zoom)),
          th_(canvas_.TextHeight("0")), q_(3 * th_), visible_(canvas_) {}

    // The centre line of a thin band, or of a wide one of more than two rows:
    // through the samples when zoomed in, else from start to end.
    void DrawCentreLine() const {
        if (!(band_ < 3 || (rows_ != 2 && band_ > 6))) return;
        if (!fine_) {
            Line(canvas_, s1_, s2_);
            return;
        }
        std::vector<CanvasPoint> centre;
        centre.reserve(std::size_t(n_));
        for (std::int64_t j = 0; j < n_; ++j) centre.push_back(Sample(j, (rows_ - 1) / 2));
        ClippedPolyline(canvas_, visible_, centre);
    }

    // The band's outline, through every edge sample when zoomed in.
    void DrawOutline() const {
        if (band_ <= 2) return;
        std::vector<CanvasPoint> outline;
        if (fine_) {
            outline.reserve(std::size_t(2 * (n_ + rows_)));
            for (std::int64_t j = 0; j < n_; ++j) outline.push_back(Sample(j, 0));
            for (std::int64_t r = 1; r < rows_; ++r) outline.push_back(Sample(n_ - 1, r));
            for (std::int64_t j = n_ - 2; j >= 0; --j) outline.push_back(Sample(j, rows_ - 1));
            for (std::int64_t r = rows_ - 2; r >= 0; --r) outline.push_back(Sample(0, r));
        } else {
            outline = {Sample(0, 0), Sample(n_ - 1, 0), Sample(n_ - 1, rows_ - 1), Sample(0, rows_ - 1), Sample(0, 0)};
        }
        ClippedPolyline(canvas_, visible_, outline);
    }

    // Small squares on the start and end of a thin or wide band not too short.
    void DrawEndSquares() const {
        if (!(band_ > 12 || band_ < 3)) return;
        if (std::llabs(std::int64_t(s1_.x) - s2_.x) <= 6 && std::llabs(std::int64_t(s1_.y) - s2_.y) <= 6) return;
        for (CanvasPoint s : {s1_, s2_})
            DrawRectOutline(canvas_, {Sat(s.x - 3.0), Sat(s.y - 3.0)}, {Sat(s.x + 3.0), Sat(s.y + 3.0)});
    }

    // A line across the band at each marker within it, standing off its far edge.
    void DrawMarkerLines() const {
        MarkerLine(profile_.mark_a);
        if (profile_.mark_b != profile_.mark_a) MarkerLine(profile_.mark_b);
    }

    // The arrow between two markers off the band, and value on it.
    void DrawMarkedSpan(const std::string& value) const {
        const double last = double(n_ - 1);
        const auto within = [&](float m) { return m >= 0 && m <= last; };
        if (profile_.mark_a == profile_.mark_b || !within(profile_.mark_a) || !within(profile_.mark_b)) return;
        const CanvasPoint pa = Sample(RoundHalfUp(profile_.mark_a), rows_ - 1);
        const CanvasPoint pb = Sample(RoundHalfUp(profile_.mark_b), rows_ - 1);
        const CanvasPoint a = across_.Move(pa, double(2 * th_)), b = across_.Move(pb, double(2 * th_));
        if (std::fabs(double(profile_.mark_a) - profile_.mark_b) * zoom_ > 3)
            DrawDoubleArrow(canvas_, a, b, std::int32_t(th_));
        if (value.empty()) return;
        WhiteBrushRedFont(canvas_);
        const std::int64_t x = (std::int64_t(a.x) + b.x - canvas_.TextWidth(value)) / 2;
        const std::int64_t y = (std::int64_t(a.y) + b.y - canvas_.TextHeight(value)) / 2;
        canvas_.TextOut(Sat(double(x)), Sat(double(y)), value);
    }

    // While dragged (exclusive-or): guide lines on both sides of a band not
    // too wide, off its middle.
    void DrawDragGuides(PenMode mode, platform::Color color) const {
        if (!(band_ < 81 && n_ > 11 && double(n_) * zoom_ > 7)) return;
        const CanvasPoint c = Sample(n_ / 2, rows_ / 2);
        const bool marked = profile_.mark_a >= 0 || profile_.mark_b >= 0;
        const std::int64_t gap = marked ? q_ : 6;
        const double d = double(band_ / 2 + gap);
        SetDottedPen(canvas_, mode, color);
        Line(canvas_, across_.Move(c, d), across_.Move(c, d + 81));
        Line(canvas_, across_.Move(c, -d), across_.Move(c, -d - 81));
    }

private:
    CanvasPoint Sample(std::int64_t j, std::int64_t r) const { return map_.At(grid_.row(std::uint32_t(r))[j]); }

    void MarkerLine(float marker) const {
        if (!(marker > 0 && marker < double(n_ - 1))) return;
        const std::int64_t j = RoundHalfUp(marker);
        std::vector<CanvasPoint> line{Sample(j, 0)};
        if (fine_)
            for (std::int64_t r = 1; r + 1 < rows_; ++r) line.push_back(Sample(j, r));
        if (rows_ > 1) line.push_back(Sample(j, rows_ - 1));
        line.push_back(across_.Move(line.back(), double(q_)));
        ClippedPolyline(canvas_, visible_, line);
    }

    const measurement::Profile& profile_;
    const ubrix::array2d<ip::point<float>>& grid_;
    platform::Canvas& canvas_;
    const ScreenMap map_;
    const double zoom_;
    const std::int64_t n_, rows_;
    const CanvasPoint s1_, s2_;
    const Perpendicular across_;
    const bool fine_;
    const int band_;  // the band's width on the screen
    const std::int64_t th_, q_;
    const Visible visible_;
};

// A box of screen positions, in double so that far regions cannot overflow.
struct Box {
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    void Add(double x, double y) {
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    void Add(CanvasPoint p) { Add(p.x, p.y); }
    void Grow(double d) { x0 -= d, y0 -= d, x1 += d, y1 += d; }
    bool Empty() const { return x0 > x1; }
};

// The boxes of each kind's shapes, in screen positions.

Box ProfileBox(const measurement::Profile& p, const GlimmetModel& display, const ScreenMap& map, PenMode mode) {
    Box box;
    const auto& grid = p.sample_points;
    if (grid.width == 0 || grid.height == 0) return box;
    const std::uint32_t last_row = grid.height - 1, last = grid.width - 1;
    box.Add(map.At(p.start_x, p.start_y));
    box.Add(map.At(p.end_x, p.end_y));
    for (std::uint32_t r : {0u, last_row})
        for (std::uint32_t j : {0u, last}) box.Add(map.At(grid.row(r)[j]));
    // Markers and the arrow stand off the band by up to four text
    // heights; the drag's guide lines up to 81 pixels beyond half the band.
    const double th = display.canvas->TextHeight("0");
    double reach = 4 * th + 4;
    if (mode == PenMode::Xor)
        reach = std::max(reach, double(RoundHalfUp(double(last_row) * map.zoom)) / 2 + std::max(3 * th, 6.0) + 83);
    box.Grow(reach);
    return box;
}

Box PenetroBox(const measurement::PenetroData& d, const ScreenMap& map) {
    Box box;
    const double z = map.zoom;
    const auto area = [&](std::int32_t cx, std::int32_t cy, std::uint16_t size) {
        if (!CentreSet(cx, cy) || size == 0) return;
        const double x0 = double(cx) - size / 2, y0 = double(cy) - size / 2;
        box.Add(x0 * z - map.offset_x, y0 * z - map.offset_y);
        box.Add((x0 + size) * z - map.offset_x, (y0 + size) * z - map.offset_y);
    };
    area(d.ref_x, d.ref_y, d.ref_size);
    area(d.mes_x, d.mes_y, d.mes_size);
    if (CentreSet(d.ref_x, d.ref_y) && CentreSet(d.mes_x, d.mes_y)) {
        box.Add(map.At(d.ref_x, d.ref_y));
        box.Add(map.At(d.mes_x, d.mes_y));
    }
    box.Grow(2);
    return box;
}

Box StatisticsBox(const measurement::StatisticsWindow& w, const ScreenMap& map) {
    Box box;
    if (!w.IsSet()) return box;
    const double z = map.zoom;
    box.Add(double(std::min(w.start_x, w.end_x)) * z - map.offset_x,
            double(std::min(w.start_y, w.end_y)) * z - map.offset_y);
    box.Add((double(std::max(w.start_x, w.end_x)) + 1) * z - map.offset_x,
            (double(std::max(w.start_y, w.end_y)) + 1) * z - map.offset_y);
    box.Grow(5);  // the corner handles
    return box;
}

Box FrameBox(const RoiFrame& f, const ScreenMap& map) {
    Box box;
    if (!IsPointSet(f.origin) || !IsPointSet(f.diagonal_corner)) return box;
    const double z = map.zoom;
    // Every corner of a rectangle lies on the circle over its diagonal.
    const double mx = (double(f.origin.x) + f.diagonal_corner.x) / 2;
    const double my = (double(f.origin.y) + f.diagonal_corner.y) / 2;
    const double r = std::hypot(double(f.diagonal_corner.x) - f.origin.x, double(f.diagonal_corner.y) - f.origin.y) / 2;
    box.Add((mx - r) * z - map.offset_x, (my - r) * z - map.offset_y);
    box.Add((mx + r) * z - map.offset_x, (my + r) * z - map.offset_y);
    // The screen corners are taken up to a pixel on (far edges), which
    // moves that circle by up to 2 zoom; then the handles and rounding.
    box.Grow(2 * z + 6);
    return box;
}

Box CircleBox(const measurement::CircAnotation& c, const ScreenMap& map) {
    Box box;
    if (!CentreSet(c.centre_x, c.centre_y) || c.radius <= 0) return box;
    box.Add(map.At(c.centre_x, c.centre_y));
    box.Grow(double(c.radius) * map.zoom + 6);
    return box;
}

// A box that holds every pixel of the region's shapes, texts left out; empty
// when its drawer draws nothing. Generous where exactness would cost.
Box ShapeBox(const measurement::ROI& roi, const GlimmetModel& display, PenMode mode) {
    const ScreenMap map(display);
    using measurement::RoiKind;
    switch (roi.kind) {
        case RoiKind::profiling: return ProfileBox(roi.profile, display, map, mode);
        case RoiKind::relative_penetrametry: return PenetroBox(roi.penetro_data, map);
        case RoiKind::statistics_in_window: return StatisticsBox(roi.statistics_window, map);
        case RoiKind::rectangular_anotation: return FrameBox(roi.anotation.frame, map);
        case RoiKind::circular_anotation: return CircleBox(roi.circ_anotation, map);
        case RoiKind::none: break;
    }
    return {};
}

// False when nothing the region's drawer would draw reaches a visible pixel.
// Its texts lie within two text heights above or below its shapes and within
// their width beside them.
bool ReachesScreen(const measurement::ROI& roi, const GlimmetModel& display, PenMode mode, const std::string& label,
                   const std::string& value) {
    const Box box = ShapeBox(roi, display, mode);
    if (box.Empty()) return false;
    platform::Canvas& canvas = *display.canvas;
    const Visible visible(canvas);
    if (visible.Meets(box.x0, box.y0, box.x1, box.y1)) return true;
    if (label.empty() && value.empty()) return false;
    // At least as wide as any text the drawers compose of the two.
    const std::string widest = label + " (M: " + value + ")";
    const double h = canvas.TextHeight(widest);
    if (!visible.Rows(box.y0 - 2 * h - 2, box.y1 + 2 * h + 2)) return false;
    const double w = canvas.TextWidth(widest);
    return visible.Meets(box.x0 - w - h, box.y0 - 2 * h - 2, box.x1 + w + h, box.y1 + 2 * h + 2);
}

}  // namespace

void DrawRoiOverlay(const measurement::ROI& roi, const GlimmetModel* display, PenMode mode, platform::Color color,
                    const std::string& label, const std::string& value) {
    if (!HasImage(display)) return;
    display->canvas->pen.width = 1;
    // A region wholly outside the visible pixels is left out. Every drawer
    // sets the pen and brush it uses, so the next one draws the same.
    if (!ReachesScreen(roi, *display, mode, label, value)) return;
    using measurement::RoiKind;
    switch (roi.kind) {
        case RoiKind::profiling: DrawOsd(roi.profile, display, mode, color, label, value); break;
        case RoiKind::relative_penetrametry: DrawOsd(roi.penetro_data, display, mode, color, label, value); break;
        case RoiKind::statistics_in_window: DrawOsd(roi.statistics_window, display, mode, color, label, value); break;
        case RoiKind::rectangular_anotation: Draw(roi.anotation, display, mode, color, label, value); break;
        case RoiKind::circular_anotation: Draw(roi.circ_anotation, display, mode, color, label, value); break;
        case RoiKind::none: break;
    }
}

void DrawOsd(const measurement::Profile& profile, const GlimmetModel* display, PenMode mode, platform::Color color,
             const std::string& label, const std::string& value) {
    const auto& grid = profile.sample_points;
    if (!HasImage(display) || grid.width == 0 || grid.height == 0) return;
    platform::Canvas& canvas = *display->canvas;
    canvas.brush = {platform::ColorWhite, platform::BrushStyle::Solid};
    if (!label.empty()) {
        const CanvasPoint s1 = ScreenMap(*display).At(profile.start_x, profile.start_y);
        canvas.font_color = platform::ColorRed;
        canvas.TextOut(Sat(double(s1.x) - canvas.TextWidth(label)), Sat(double(s1.y) - canvas.TextHeight(label)),
                       label);
    }
    SetDottedPen(canvas, mode, color);
    const ProfileBand band(profile, *display);
    band.DrawCentreLine();
    band.DrawOutline();
    band.DrawEndSquares();
    if (profile.osd) {
        band.DrawMarkerLines();
        band.DrawMarkedSpan(value);
    }
    if (mode == PenMode::Xor) band.DrawDragGuides(mode, color);
}

void DrawOsd(const measurement::PenetroData& data, const GlimmetModel* display, PenMode mode, platform::Color color,
             const std::string& label, const std::string& value) {
    if (!HasImage(display)) return;
    const ScreenMap map(*display);
    const bool ref_set = CentreSet(data.ref_x, data.ref_y), mes_set = CentreSet(data.mes_x, data.mes_y);
    if (ref_set && data.ref_size != 0)
        DrawArea(*display, map, mode, color, data.ref_x, data.ref_y, data.ref_size,
                 label.empty() ? std::string() : label + " (R)");
    if (mes_set && data.mes_size != 0) {
        const bool shown = data.osd && !value.empty();
        std::string text;
        if (!label.empty())
            text = shown ? label + " (M: " + value + ")" : label + " (M)";
        else if (shown)
            text = value;
        DrawArea(*display, map, mode, color, data.mes_x, data.mes_y, data.mes_size, text);
    }
    if (ref_set && mes_set) {
        // Its gaps white, as the squares' are, whatever was drawn before.
        display->canvas->brush = {platform::ColorWhite, platform::BrushStyle::Solid};
        SetDottedPen(*display->canvas, mode, color);
        Line(*display->canvas, map.At(data.ref_x, data.ref_y), map.At(data.mes_x, data.mes_y));
    }
}

void DrawOsd(const measurement::StatisticsWindow& window, const GlimmetModel* display, PenMode mode,
             platform::Color color, const std::string& label, const std::string& value) {
    if (!HasImage(display) || !window.IsSet()) return;
    ip::point<int> a, b;
    DrawImageRectWithHandles(display, mode, color, PenStyle::Dot, window.start_x, window.start_y, window.end_x,
                             window.end_y, &a, &b);
    const std::string text = Caption(label, value);
    if (text.empty()) return;
    platform::Canvas& canvas = *display->canvas;
    WhiteBrushRedFont(canvas);
    const std::int64_t h = canvas.TextHeight(text);
    canvas.TextOut(std::min(a.x, b.x), Sat(double(std::min(a.y, b.y)) - double((3 * h) / 2)), text);
}

void Draw(const measurement::Anotation& anotation, const GlimmetModel* display, PenMode mode, platform::Color color,
          const std::string& label, const std::string& value) {
    if (!HasImage(display) || !IsPointSet(anotation.frame.origin) || !IsPointSet(anotation.frame.diagonal_corner))
        return;
    RoiFrame screen;
    DrawImageFrameWithHandles(display, mode, color, PenStyle::Dot, anotation.frame, &screen);
    const std::string text = Caption(label, value);
    if (text.empty()) return;
    platform::Canvas& canvas = *display->canvas;
    WhiteBrushRedFont(canvas);
    const std::int64_t h = canvas.TextHeight(text);
    canvas.TextOut(Sat(std::trunc(double(screen.origin.x))),
                   Sat(std::trunc(double(screen.origin.y) - double((3 * h) / 2))), text);
}

void Draw(const measurement::CircAnotation& circle, const GlimmetModel* display, PenMode mode, platform::Color color,
          const std::string& label, const std::string& value) {
    if (!HasImage(display) || !CentreSet(circle.centre_x, circle.centre_y) || circle.radius <= 0) return;
    platform::Canvas& canvas = *display->canvas;
    const ScreenMap map(*display);
    const CanvasPoint c = map.At(circle.centre_x, circle.centre_y);
    const float r = float(circle.radius) * display->zoom;
    const PenStyle style = r > 8 ? PenStyle::Dot : PenStyle::Solid;
    DrawCircle(canvas, mode, platform::ColorWhite, style, c, Sat(std::trunc(double(r) - 1)));
    const std::string text = Caption(label, value);
    const std::int32_t radius = Sat(std::trunc(double(r)));
    if (text.empty()) {
        DrawCircleWithCross(canvas, mode, color, style, c, radius);
        return;
    }
    DrawCircle(canvas, mode, color, style, c, radius);
    WhiteBrushRedFont(canvas);
    const std::int64_t h = canvas.TextHeight(text);
    double x = c.x;
    double y = std::trunc(double(c.y) - r - double((3 * h) / 2));
    if (y < 0) {
        x = std::trunc(double(r) + c.x + double(h / 2));
        y = c.y;
        if (x > display->ControlWidth()) {
            x = c.x;
            y = std::trunc(double(r) + c.y + double(h / 2));
        }
    }
    canvas.TextOut(Sat(x), Sat(y), text);
}

}  // namespace overlays
