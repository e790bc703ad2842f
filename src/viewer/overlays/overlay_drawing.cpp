/*
 * Paints regions of interest over the displayed image. DrawRoiOverlay picks a drawing routine by
 * the region's kind; the routine checks that there is an image and that the region is set, turns
 * image pixels into screen points and draws on the model's canvas. Pen, brush and font belong to
 * that shared canvas and are not restored afterwards, so a step that follows other drawing sets up
 * again what it needs. Positions are worked out in 64-bit integers or doubles and pass through Sat
 * on their way to the canvas, so that large coordinates or zooms do not wrap.
 */
#include "viewer/overlays/overlay_drawing.h"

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

// Converting a double outside the int range directly is undefined behaviour, which a far scrolled
// or strongly zoomed point could reach.
int Sat(double v) { return ubrix::SaturateCast<int>(v); }

// The null tests come first because the later ones dereference scope and image. Callers run this
// before they build a ScreenMap or take the canvas.
bool HasImage(const GlimmetModel* scope) {
    return scope != nullptr && scope->canvas != nullptr && scope->image != nullptr && !scope->image->empty();
}

// The screen centre of image pixel (x, y): trunc(x * zoom - offset) + trunc(zoom / 2).
struct ScreenMap {
    double zoom;
    // Half a zoomed pixel, cut to whole screen pixels: 2 at zoom 4, 0 at zoom 1 or below. With
    // zoom 4 and offset 10, image pixel 5 lands at trunc(20 - 10) + 2 = 12.
    double half;
    double offset_x;
    double offset_y;
    // Copies zoom and offsets, so a map is good for one drawing pass and must be built anew after
    // scrolling or zooming.
    explicit ScreenMap(const GlimmetModel& scope)
        : zoom(scope.zoom), half(std::trunc(double(scope.zoom) * 0.5)), offset_x(scope.offset_x),
          offset_y(scope.offset_y) {}
    int X(double x) const { return Sat(std::trunc(x * zoom - offset_x) + half); }
    int Y(double y) const { return Sat(std::trunc(y * zoom - offset_y) + half); }
    CanvasPoint At(double x, double y) const { return {X(x), Y(y)}; }
    CanvasPoint At(const ip::point<float>& p) const { return At(p.x, p.y); }
};

// Moves a screen point across a line (ex = start y - end y, fy = end x - start x)
// by t pixels: along x for a steep line, along y otherwise.
struct Perpendicular {
    // The axis is the one in which the perpendicular is longer, which keeps the ratio between -1
    // and 1. A line from (0, 0) to (30, 10) gives ex = -10 and fy = 30: not steep, ratio -1/3, so
    // t = 9 moves a point by (-3, 9), at right angles to the line. A line of no length gets ratio
    // 0 and moves points along y.
    bool steep;
    double ratio;
    Perpendicular(std::int64_t ex, std::int64_t fy) : steep(std::llabs(ex) > std::llabs(fy)) {
        if (steep)
            ratio = double(fy) / double(ex);
        else
            ratio = fy != 0 ? double(ex) / double(fy) : 0.0;
    }
    // t counts along the chosen axis and not along the perpendicular itself, so at 45 degrees the
    // real distance is about 1.4 t. A positive t goes towards greater x or y, whichever way the
    // line was drawn.
    CanvasPoint Move(CanvasPoint p, double t) const {
        if (steep) return {Sat(p.x + t), Sat(std::trunc(p.y + t * ratio))};
        return {Sat(std::trunc(p.x + t * ratio)), Sat(p.y + t)};
    }
};

void Line(platform::Canvas& canvas, CanvasPoint a, CanvasPoint b) {
    canvas.MoveTo(a.x, a.y);
    canvas.LineTo(b.x, b.y);
}

void WhiteBrushRedFont(platform::Canvas& canvas) {
    canvas.brush = {platform::ColorWhite, platform::BrushStyle::Solid};
    canvas.font_color = platform::ColorRed;
}

// "label: value", or whichever of the two is not empty.
std::string Caption(const std::string& label, const std::string& value) {
    if (!label.empty() && !value.empty()) return label + ": " + value;
    // With both empty the result is empty, which callers take as nothing to write.
    return label.empty() ? value : label;
}

void SetDottedPen(platform::Canvas& canvas, PenMode mode, platform::Color color) {
    canvas.pen.mode = mode;
    canvas.pen.style = PenStyle::Dot;
    canvas.pen.color = color;
    canvas.pen.width = 1;
}

// One undefined coordinate is enough to make the point unset; zero and negative values count as
// set.
bool CentreSet(std::int32_t x, std::int32_t y) { return x != UndefinedInt && y != UndefinedInt; }

// One square area of the densitometry region: outline and label above it.
void DrawArea(const GlimmetModel& scope, const ScreenMap& map, PenMode mode, platform::Color color,
              std::int32_t cx, std::int32_t cy, std::uint16_t size, const std::string& label) {
    const std::int64_t s = size;
    // An odd size lies evenly about the centre, an even one has its extra pixel before it: centre
    // 100 covers 98 to 102 for size 5 and 98 to 101 for size 4. The 64-bit type keeps centres near
    // the int limits from wrapping.
    const std::int64_t x0 = std::int64_t(cx) - s / 2, y0 = std::int64_t(cy) - s / 2;
    // Kept off UndefinedInt, which would read as an unset corner.
    const auto corner = [](std::int64_t v) {
        return int(std::clamp<std::int64_t>(v, std::int64_t(UndefinedInt) + 1, INT32_MAX));
    };
    DrawImageRect(&scope, mode, color, PenStyle::Dot, corner(x0), corner(y0), corner(x0 + s - 1), corner(y0 + s - 1),
                  nullptr, nullptr);
    if (label.empty()) return;
    platform::Canvas& canvas = *scope.canvas;
    WhiteBrushRedFont(canvas);
    // The label is centred on the area's centre column, and its bottom edge meets the screen
    // centre of the area's top row.
    const std::int64_t x = std::int64_t(map.X(cx)) - canvas.TextWidth(label) / 2;
    const std::int64_t y = std::int64_t(Sat(std::trunc(double(y0) * map.zoom - map.offset_y) + map.half)) -
                           canvas.TextHeight(label);
    canvas.TextOut(Sat(double(x)), Sat(double(y)), label);
}

}  // namespace

void DrawRoiOverlay(const measurement::ROI& roi, const GlimmetModel* scope, PenMode mode, platform::Color color,
                    const std::string& label, const std::string& value) {
    if (scope == nullptr) return;
    using measurement::RoiKind;
    // Only the member that matches kind is read. There is no default case, so a new kind draws
    // nothing until it gets a case here.
    switch (roi.kind) {
        case RoiKind::profiling: DrawOsd(roi.profile, scope, mode, color, label, value); break;
        case RoiKind::relative_penetrametry: DrawOsd(roi.penetro_data, scope, mode, color, label, value); break;
        case RoiKind::statistics_in_window: DrawOsd(roi.statistics_window, scope, mode, color, label, value); break;
        case RoiKind::rectangular_anotation: Draw(roi.anotation, scope, mode, color, label, value); break;
        case RoiKind::circular_anotation: Draw(roi.circ_anotation, scope, mode, color, label, value); break;
        case RoiKind::none: break;
    }
}

void DrawOsd(const measurement::Profile& profile, const GlimmetModel* scope, PenMode mode, platform::Color color,
             const std::string& label, const std::string& value) {
    const auto& grid = profile.sample_points;
    if (!HasImage(scope) || grid.width == 0 || grid.height == 0) return;
    platform::Canvas& canvas = *scope->canvas;
    const ScreenMap map(*scope);
    const std::int64_t n = grid.width, rows = grid.height;
    // Column j runs along the profile and row r across it. Nothing checks the indices, so callers
    // must keep them inside the grid.
    const auto sample = [&](std::int64_t j, std::int64_t r) { return map.At(grid.row(std::uint32_t(r))[j]); };
    const CanvasPoint s1 = map.At(profile.start_x, profile.start_y);
    const CanvasPoint s2 = map.At(profile.end_x, profile.end_y);
    // Taken from image coordinates but used on screen points; this works because zoom is the same
    // in x and y and leaves the direction unchanged.
    const Perpendicular across(std::int64_t(profile.start_y) - profile.end_y,
                               std::int64_t(profile.end_x) - profile.start_x);
    // Above zoom 5 the lines pass through every sample along them; otherwise straight lines
    // between the end points or corners stand in.
    const bool fine = scope->zoom > 5;
    // The band's width on screen between its outer rows: 5 rows at zoom 2 give 8, a single row
    // gives 0.
    const int band = RoundHalfUp(double(rows - 1) * scope->zoom);
    const std::int64_t th = canvas.TextHeight("0");
    // Length of the marker tails beyond the last row. The arrow further down sits at 2 * th, so it
    // meets the tails two thirds of the way out.
    const std::int64_t q = 3 * th;

    canvas.brush = {platform::ColorWhite, platform::BrushStyle::Solid};
    if (!label.empty()) {
        canvas.font_color = platform::ColorRed;
        canvas.TextOut(Sat(double(s1.x) - canvas.TextWidth(label)), Sat(double(s1.y) - canvas.TextHeight(label)),
                       label);
    }
    SetDottedPen(canvas, mode, color);

    // A band under 3 pixels has no outline, so the centre line stands for it. Wider bands get both
    // only above 6 pixels. Two rows are left out because (rows - 1) / 2 is then row 0, already an
    // edge of the outline, and drawing it twice in Xor mode would erase it.
    if (band < 3 || (rows != 2 && band > 6)) {
        if (fine) {
            std::vector<CanvasPoint> centre;
            centre.reserve(std::size_t(n));
            for (std::int64_t j = 0; j < n; ++j) centre.push_back(sample(j, (rows - 1) / 2));
            canvas.Polyline(centre);
        } else {
            Line(canvas, s1, s2);
        }
    }

    // A band over 2 implies at least two rows, so the first and last row differ.
    if (band > 2) {
        std::vector<CanvasPoint> outline;
        if (fine) {
            // The four loops walk the edge once round and end on the first point, which closes it.
            // Each starts one past the corner just added, so no corner is doubled; the total of 2
            // * (n + rows) - 3 points fits the reserve.
            outline.reserve(std::size_t(2 * (n + rows)));
            for (std::int64_t j = 0; j < n; ++j) outline.push_back(sample(j, 0));
            for (std::int64_t r = 1; r < rows; ++r) outline.push_back(sample(n - 1, r));
            for (std::int64_t j = n - 2; j >= 0; --j) outline.push_back(sample(j, rows - 1));
            for (std::int64_t r = rows - 2; r >= 0; --r) outline.push_back(sample(0, r));
        } else {
            outline = {sample(0, 0), sample(n - 1, 0), sample(n - 1, rows - 1), sample(0, rows - 1), sample(0, 0)};
        }
        canvas.Polyline(outline);
    }

    // The end squares reach 3 pixels each way. Ends more than 6 pixels apart on one axis keep the
    // two from overlapping, and a band over 12 leaves room for them between its long edges.
    if ((band > 12 || band < 3) &&
        (std::llabs(std::int64_t(s1.x) - s2.x) > 6 || std::llabs(std::int64_t(s1.y) - s2.y) > 6)) {
        for (CanvasPoint s : {s1, s2})
            DrawRectOutline(canvas, {Sat(s.x - 3.0), Sat(s.y - 3.0)}, {Sat(s.x + 3.0), Sat(s.y + 3.0)});
    }

    const double last = double(n - 1);
    const auto marker_line = [&](float marker) {
        // Markers on the first or last sample get no line, since the outline already runs there.
        // Negative markers and NaN fail the test too.
        if (!(marker > 0 && marker < last)) return;
        const std::int64_t j = RoundHalfUp(marker);
        std::vector<CanvasPoint> line{sample(j, 0)};
        if (fine)
            for (std::int64_t r = 1; r + 1 < rows; ++r) line.push_back(sample(j, r));
        if (rows > 1) line.push_back(sample(j, rows - 1));
        line.push_back(across.Move(line.back(), double(q)));
        canvas.Polyline(line);
    };
    if (profile.osd) {
        marker_line(profile.mark_a);
        // Equal markers are drawn once, as a second pass in Xor mode would wipe out the first.
        if (profile.mark_b != profile.mark_a) marker_line(profile.mark_b);
    }

    // Takes in both ends, unlike marker_line, so the arrow can span the whole profile.
    const auto within = [&](float m) { return m >= 0 && m <= last; };
    if (profile.osd && profile.mark_a != profile.mark_b && within(profile.mark_a) && within(profile.mark_b)) {
        const CanvasPoint pa = sample(RoundHalfUp(profile.mark_a), rows - 1);
        const CanvasPoint pb = sample(RoundHalfUp(profile.mark_b), rows - 1);
        const CanvasPoint a = across.Move(pa, double(2 * th)), b = across.Move(pb, double(2 * th));
        // Markers 10 and 12 at zoom 1 are 2 pixels apart and get no arrow, but their value is
        // still written.
        if (std::fabs(double(profile.mark_a) - profile.mark_b) * scope->zoom > 3)
            DrawDoubleArrow(canvas, a, b, std::int32_t(th));
        if (!value.empty()) {
            WhiteBrushRedFont(canvas);
            const std::int64_t x = (std::int64_t(a.x) + b.x - canvas.TextWidth(value)) / 2;
            const std::int64_t y = (std::int64_t(a.y) + b.y - canvas.TextHeight(value)) / 2;
            canvas.TextOut(Sat(double(x)), Sat(double(y)), value);
        }
    }

    // While drawing in Xor mode, a guide line is added on either side of a narrow band. An
    // unmarked band of 20 starts them at 10 + 6 = 16 pixels from the middle and ends them at 97;
    // with a marker set, the gap grows to q, the length of the marker tails.
    if (mode == PenMode::Xor && band < 81 && n > 11 && double(n) * scope->zoom > 7) {
        const CanvasPoint c = sample(n / 2, rows / 2);
        const bool marked = profile.mark_a >= 0 || profile.mark_b >= 0;
        const std::int64_t gap = marked ? q : 6;
        const double d = double(band / 2 + gap);
        // The arrow drawn in between may have left another pen.
        SetDottedPen(canvas, mode, color);
        Line(canvas, across.Move(c, d), across.Move(c, d + 81));
        Line(canvas, across.Move(c, -d), across.Move(c, -d - 81));
    }
}

void DrawOsd(const measurement::PenetroData& data, const GlimmetModel* scope, PenMode mode, platform::Color color,
             const std::string& label, const std::string& value) {
    if (!HasImage(scope)) return;
    const ScreenMap map(*scope);
    const bool ref_set = CentreSet(data.ref_x, data.ref_y), mes_set = CentreSet(data.mes_x, data.mes_y);
    // A size of 0 hides the square and its label, but not the connecting line below.
    if (ref_set && data.ref_size != 0)
        DrawArea(*scope, map, mode, color, data.ref_x, data.ref_y, data.ref_size,
                 label.empty() ? std::string() : label + " (R)");
    if (mes_set && data.mes_size != 0) {
        // Label "P1" with value "2.5" gives "P1 (R)" at the reference and "P1 (M: 2.5)" at the
        // measurement. Without a label the value stands alone at the measurement, and only when
        // osd is on.
        const bool shown = data.osd && !value.empty();
        std::string text;
        if (!label.empty())
            text = shown ? label + " (M: " + value + ")" : label + " (M)";
        else if (shown)
            text = value;
        DrawArea(*scope, map, mode, color, data.mes_x, data.mes_y, data.mes_size, text);
    }
    if (ref_set && mes_set) {
        SetDottedPen(*scope->canvas, mode, color);
        Line(*scope->canvas, map.At(data.ref_x, data.ref_y), map.At(data.mes_x, data.mes_y));
    }
}

void DrawOsd(const measurement::StatisticsWindow& window, const GlimmetModel* scope, PenMode mode,
             platform::Color color, const std::string& label, const std::string& value) {
    if (!HasImage(scope) || !window.IsSet()) return;
    // Receive the screen corners for placing the text. Start and end may come in either order,
    // hence the min calls below.
    ip::point<int> a, b;
    DrawImageRectWithHandles(scope, mode, color, PenStyle::Dot, window.start_x, window.start_y, window.end_x,
                             window.end_y, &a, &b);
    const std::string text = Caption(label, value);
    if (text.empty()) return;
    platform::Canvas& canvas = *scope->canvas;
    WhiteBrushRedFont(canvas);
    const std::int64_t h = canvas.TextHeight(text);
    // One and a half text heights up leaves half a line free above the window: 24 pixels for a
    // height of 16.
    canvas.TextOut(std::min(a.x, b.x), Sat(double(std::min(a.y, b.y)) - double((3 * h) / 2)), text);
}

void Draw(const measurement::Anotation& anotation, const GlimmetModel* scope, PenMode mode, platform::Color color,
          const std::string& label, const std::string& value) {
    if (!HasImage(scope) || !IsPointSet(anotation.frame.origin) || !IsPointSet(anotation.frame.diagonal_corner))
        return;
    RoiFrame screen;
    DrawImageFrameWithHandles(scope, mode, color, PenStyle::Dot, anotation.frame, &screen);
    const std::string text = Caption(label, value);
    if (text.empty()) return;
    platform::Canvas& canvas = *scope->canvas;
    WhiteBrushRedFont(canvas);
    const std::int64_t h = canvas.TextHeight(text);
    // The text follows the frame's origin even where that is not its upper left corner.
    canvas.TextOut(Sat(std::trunc(double(screen.origin.x))),
                   Sat(std::trunc(double(screen.origin.y) - double((3 * h) / 2))), text);
}

void Draw(const measurement::CircAnotation& circle, const GlimmetModel* scope, PenMode mode, platform::Color color,
          const std::string& label, const std::string& value) {
    if (!HasImage(scope) || !CentreSet(circle.centre_x, circle.centre_y) || circle.radius <= 0) return;
    platform::Canvas& canvas = *scope->canvas;
    const ScreenMap map(*scope);
    const CanvasPoint c = map.At(circle.centre_x, circle.centre_y);
    const float r = float(circle.radius) * scope->zoom;
    const PenStyle style = r > 8 ? PenStyle::Dot : PenStyle::Solid;
    // The white circle lies one pixel inside the coloured one: radius 10 at zoom 2 gives 19 and
    // 20.
    DrawCircle(canvas, mode, platform::ColorWhite, style, c, Sat(std::trunc(double(r) - 1)));
    const std::string text = Caption(label, value);
    const std::int32_t radius = Sat(std::trunc(double(r)));
    if (text.empty()) {
        // The cross is drawn only where there is no caption.
        DrawCircleWithCross(canvas, mode, color, style, c, radius);
        return;
    }
    DrawCircle(canvas, mode, color, style, c, radius);
    WhiteBrushRedFont(canvas);
    const std::int64_t h = canvas.TextHeight(text);
    double x = c.x;
    double y = std::trunc(double(c.y) - r - double((3 * h) / 2));
    // The text goes above the circle, else to its right, else below. With c.y = 30, r = 20 and h =
    // 16, above would be 30 - 20 - 24 = -14, so it moves to x = c.x + 28, y = 30; if that x is
    // past the control's width, it goes to y = 58 under the circle.
    if (y < 0) {
        x = std::trunc(double(r) + c.x + double(h / 2));
        y = c.y;
        if (x > scope->ControlWidth()) {
            x = c.x;
            y = std::trunc(double(r) + c.y + double(h / 2));
        }
    }
    canvas.TextOut(Sat(x), Sat(y), text);
}

}  // namespace overlays
