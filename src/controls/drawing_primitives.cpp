/*
 * Draws overlay shapes with the canvas pen. The styled functions set the pen first, and for
 * rectangles and frames the brush too, then call an outline function that uses whatever pen is
 * current; the variants with handles or a cross build on those. Float corners are rounded to
 * pixels, while integer offsets are added in 64 bits and clamped before drawing.
 */
#include "controls/drawing_primitives.h"

#include <cmath>
#include <cstdlib>

#include "foundation/numeric_convert.h"

using platform::Canvas;
using platform::CanvasPoint;

namespace {

// Coordinates are computed in 64 bits (unset points sit at the bottom of the
// 32-bit range) and clamped back onto the canvas's 32-bit plane.
std::int32_t Clamp32(std::int64_t v) {
    if (v < INT32_MIN) return INT32_MIN;
    if (v > INT32_MAX) return INT32_MAX;
    return std::int32_t(v);
}

CanvasPoint At(std::int64_t x, std::int64_t y) { return {Clamp32(x), Clamp32(y)}; }

// Halves up: floor(v), plus 1 when v - floor(v) is at least 0.5.
std::int32_t RoundHalfUp(float v) { return ubrix::SaturateRound<std::int32_t>(v); }

CanvasPoint Rounded(const ip::point<float>& p) { return {RoundHalfUp(p.x), RoundHalfUp(p.y)}; }

bool SamePoint(const ip::point<float>& a, const ip::point<float>& b) { return a.x == b.x && a.y == b.y; }

// a * b / c truncated toward zero, with the product formed first and exact.
std::int64_t MulDiv(std::int64_t a, std::int64_t b, std::int64_t c) {
    // Multiplying first keeps the fraction: 50 * 2 / 100 is 1, whereas 50 / 100 would already be
    // 0. Callers must pass a non-zero c.
    return std::int64_t(__int128(a) * b / c);
}

void SetPen(Canvas& canvas, platform::PenMode mode, platform::Color color, platform::PenStyle style) {
    canvas.pen.mode = mode;
    canvas.pen.style = style;
    canvas.pen.color = color;
}

void SetPenAndGapBrush(Canvas& canvas, platform::PenMode mode, platform::Color color, platform::PenStyle style) {
    SetPen(canvas, mode, color, style);
    // A solid brush paints the gaps of dashed and dotted pens white.
    canvas.brush.color = platform::ColorWhite;
    canvas.brush.style = platform::BrushStyle::Solid;
}

void Handle(Canvas& canvas, CanvasPoint centre) {
    DrawRectOutline(canvas, At(std::int64_t(centre.x) - 3, std::int64_t(centre.y) - 3),
                    At(std::int64_t(centre.x) + 3, std::int64_t(centre.y) + 3));
}

void FrameHandle(Canvas& canvas, const ip::point<float>& p) {
    // The offset is added before rounding and the square still stays six units across: p.x = 2.5
    // gives 0 and 6, around the rounded corner 3.
    DrawRectOutline(canvas, {RoundHalfUp(p.x - 3), RoundHalfUp(p.y - 3)}, {RoundHalfUp(p.x + 3), RoundHalfUp(p.y + 3)});
}

// Polyline from, tip, to.
void Head(Canvas& canvas, CanvasPoint from, CanvasPoint tip, CanvasPoint to) {
    canvas.MoveTo(from.x, from.y);
    canvas.LineTo(tip.x, tip.y);
    canvas.LineTo(to.x, to.y);
}

}  // namespace

void DrawRectOutline(Canvas& canvas, CanvasPoint a, CanvasPoint b) {
    canvas.MoveTo(a.x, a.y);
    // With equal x or y the four sides would run along one line and back again, so one stroke
    // replaces them.
    if (a.x == b.x || a.y == b.y) {
        canvas.LineTo(b.x, b.y);
        return;
    }
    canvas.LineTo(b.x, a.y);
    canvas.LineTo(b.x, b.y);
    canvas.LineTo(a.x, b.y);
    canvas.LineTo(a.x, a.y);
}

void DrawStyledRect(Canvas& canvas, platform::PenMode mode, platform::Color color, platform::PenStyle style,
                    CanvasPoint a, CanvasPoint b) {
    SetPenAndGapBrush(canvas, mode, color, style);
    DrawRectOutline(canvas, a, b);
}

void DrawStyledRectWithHandles(Canvas& canvas, platform::PenMode mode, platform::Color color,
                               platform::PenStyle style, CanvasPoint a, CanvasPoint b) {
    DrawStyledRect(canvas, mode, color, style, a, b);
    // A handle reaches 3 pixels from its corner, so corners at 0 and 6 would have handles that
    // touch at 3. Exceeding 6 on one axis is enough to keep them apart.
    if (std::llabs(std::int64_t(b.x) - a.x) > 6 || std::llabs(std::int64_t(b.y) - a.y) > 6) {
        Handle(canvas, a);
        Handle(canvas, b);
    }
}

void DrawFrameOutline(Canvas& canvas, const RoiFrame& frame) {
    const CanvasPoint origin = Rounded(frame.origin);
    const CanvasPoint diagonal = Rounded(frame.diagonal_corner);
    canvas.MoveTo(origin.x, origin.y);
    // The unrounded corners are compared, so a side from 10.0 to 10.3 still takes the four-stroke
    // path although both ends round to 10.
    if (SamePoint(frame.origin, frame.side_corner) || SamePoint(frame.origin, frame.normal_corner)) {
        canvas.LineTo(diagonal.x, diagonal.y);
        return;
    }
    const CanvasPoint side = Rounded(frame.side_corner);
    const CanvasPoint normal = Rounded(frame.normal_corner);
    canvas.LineTo(side.x, side.y);
    canvas.LineTo(diagonal.x, diagonal.y);
    canvas.LineTo(normal.x, normal.y);
    canvas.LineTo(origin.x, origin.y);
}

void DrawStyledFrame(Canvas& canvas, platform::PenMode mode, platform::Color color, platform::PenStyle style,
                     const RoiFrame& frame) {
    SetPenAndGapBrush(canvas, mode, color, style);
    DrawFrameOutline(canvas, frame);
}

void DrawStyledFrameWithHandles(Canvas& canvas, platform::PenMode mode, platform::Color color,
                                platform::PenStyle style, const RoiFrame& frame) {
    DrawStyledFrame(canvas, mode, color, style, frame);
    if (std::fabs(frame.origin.x - frame.diagonal_corner.x) > 6 ||
        std::fabs(frame.origin.y - frame.diagonal_corner.y) > 6) {
        FrameHandle(canvas, frame.origin);
        FrameHandle(canvas, frame.diagonal_corner);
    }
}

void DrawCircle(Canvas& canvas, platform::PenMode mode, platform::Color color, platform::PenStyle style,
                CanvasPoint centre, std::int32_t r) {
    SetPen(canvas, mode, color, style);
    // Only the brush style changes; its colour stays as it was. Centre 10 with r 5 gives a box
    // from 5 to 15.
    canvas.brush.style = platform::BrushStyle::Clear;
    canvas.Ellipse(Clamp32(std::int64_t(centre.x) - r), Clamp32(std::int64_t(centre.y) - r),
                   Clamp32(std::int64_t(centre.x) + r), Clamp32(std::int64_t(centre.y) + r));
}

void DrawCircleWithCross(Canvas& canvas, platform::PenMode mode, platform::Color color, platform::PenStyle style,
                         CanvasPoint centre, std::int32_t r) {
    DrawCircle(canvas, mode, color, style, centre, r);
    if (r > 12) {
        // The cross is solid even when the circle is dashed, and the pen remains solid after the
        // call.
        canvas.pen.style = platform::PenStyle::Solid;
        const std::int64_t x = centre.x, y = centre.y;
        canvas.MoveTo(centre.x, Clamp32(y - 3));
        canvas.LineTo(centre.x, Clamp32(y + 4));
        canvas.MoveTo(Clamp32(x - 3), centre.y);
        canvas.LineTo(Clamp32(x + 4), centre.y);
    }
}

void DrawDoubleArrow(Canvas& canvas, CanvasPoint p1, CanvasPoint p2, std::int32_t L) {
    canvas.MoveTo(p1.x, p1.y);
    canvas.LineTo(p2.x, p2.y);

    const std::int64_t dx = std::int64_t(p2.x) - p1.x, dy = std::int64_t(p2.y) - p1.y;
    const std::int64_t h = L / 4;
    const std::int64_t adx = std::llabs(dx), ady = std::llabs(dy);
    // The longer axis decides: with L = 8 the limit is 20, so an extent of 21 gives 1 and puts the
    // barbs between the ends, while 20 gives -1 and puts them beyond.
    const std::int64_t dir = double(adx > ady ? adx : ady) > 2.5 * L ? 1 : -1;

    if (adx > ady) {
        // (s, -h) is the barb offset at right angles to the line: dx 100, dy 50 and h 2 give (1,
        // -2). dx cannot be zero here because adx exceeds ady.
        const std::int64_t s = MulDiv(dy, h, dx);
        // t is the x direction from p1 to its head's base. For p1 (0, 0), p2 (100, 0) and L = 8
        // the base is (8, 0) and the barbs end at (8, -2) and (8, 2).
        const std::int64_t t = (p1.x < p2.x ? 1 : -1) * dir;
        const std::int64_t b1x = p1.x + t * L, b1y = p1.y + MulDiv(dy, std::int64_t(L) * t, dx);
        Head(canvas, At(b1x + s, b1y - h), p1, At(b1x - s, b1y + h));
        const std::int64_t b2x = p2.x - t * L, b2y = p2.y - MulDiv(dy, std::int64_t(L) * t, dx);
        Head(canvas, At(b2x + s, b2y - h), p2, At(b2x - s, b2y + h));
    } else if (dy != 0) {
        // The same construction with x and y exchanged, for steep lines and exact diagonals. Equal
        // end points reach neither branch, which avoids a division by zero.
        const std::int64_t s = MulDiv(dx, h, dy);
        const std::int64_t t = (p1.y < p2.y ? 1 : -1) * dir;
        const std::int64_t b1x = p1.x + MulDiv(dx, std::int64_t(L) * t, dy), b1y = p1.y + t * L;
        Head(canvas, At(b1x + h, b1y - s), p1, At(b1x - h, b1y + s));
        const std::int64_t b2x = p2.x - MulDiv(dx, std::int64_t(L) * t, dy), b2y = p2.y - t * L;
        Head(canvas, At(b2x + h, b2y - s), p2, At(b2x - h, b2y + s));
    }
}
