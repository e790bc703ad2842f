/*
 * Turns rectangles and rotated frames given in image pixels into screen corners and passes those
 * to the styled drawing primitives. Each drawer checks its input first, maps both corners with the
 * display's zoom and offsets, draws if there is a canvas, and then returns the mapped corners
 * through the optional out pointers.
 */
#include "viewer/display/image_drawing.h"

#include <cmath>
#include <cstdint>

#include "controls/drawing_primitives.h"
#include "foundation/constants.h"
#include "foundation/numeric_convert.h"

namespace {

// One screen coordinate of an image edge; the + 1 and the product are taken
// wide, so corners near the int range saturate instead of overflowing.
int ScreenOf(std::int64_t image_coordinate, bool far_edge, float zoom, int offset) {
    const std::int64_t c = far_edge ? image_coordinate + 1 : image_coordinate;
    return ubrix::SaturateCast<int>(double(c) * zoom - offset);
}

// Computed in double and cut toward zero, so the float result is a whole pixel: 2.5 at zoom 3 and
// offset 0 gives 7.5, then 7.
float ScreenOf(float image_coordinate, bool far_edge, float zoom, int offset) {
    const double c = far_edge ? double(image_coordinate) + 1 : double(image_coordinate);
    return static_cast<float>(std::trunc(c * zoom - offset));
}

// On each axis exactly one corner is the far edge, and a tie goes to the second. With zoom 2 and
// offset 0, x1 = x2 = 4 gives 8 and 10, so a single pixel still has width.
bool RectCorners(const GlimmetModel* display, int x1, int y1, int x2, int y2, platform::CanvasPoint* a,
                 platform::CanvasPoint* b) {
    if (display == nullptr || x1 == UndefinedInt || y1 == UndefinedInt || x2 == UndefinedInt || y2 == UndefinedInt)
        return false;
    // The int64 casts below select the integer ScreenOf; a plain int would be ambiguous between
    // the two overloads.
    const float z = display->zoom;
    *a = {ScreenOf(std::int64_t(x1), x1 > x2, z, display->offset_x),
          ScreenOf(std::int64_t(y1), y1 > y2, z, display->offset_y)};
    *b = {ScreenOf(std::int64_t(x2), x2 >= x1, z, display->offset_x),
          ScreenOf(std::int64_t(y2), y2 >= y1, z, display->offset_y)};
    return true;
}

// Either pointer may be null on its own, for callers that don't need that corner.
void HandBack(platform::CanvasPoint a, platform::CanvasPoint b, ip::point<int>* first, ip::point<int>* second) {
    if (first) *first = {a.x, a.y};
    if (second) *second = {b.x, b.y};
}

}  // namespace

void DrawImageRect(const GlimmetModel* display, platform::PenMode mode, platform::Color color,
                   platform::PenStyle style, int x1, int y1, int x2, int y2, ip::point<int>* first_corner,
                   ip::point<int>* second_corner) {
    platform::CanvasPoint a, b;
    // On false, a and b hold no usable values, so nothing after this may run.
    if (!RectCorners(display, x1, y1, x2, y2, &a, &b)) return;
    if (display->canvas) DrawStyledRect(*display->canvas, mode, color, style, a, b);
    HandBack(a, b, first_corner, second_corner);
}

void DrawImageRectWithHandles(const GlimmetModel* display, platform::PenMode mode, platform::Color color,
                              platform::PenStyle style, int x1, int y1, int x2, int y2,
                              ip::point<int>* first_corner, ip::point<int>* second_corner) {
    platform::CanvasPoint a, b;
    if (!RectCorners(display, x1, y1, x2, y2, &a, &b)) return;
    if (display->canvas) DrawStyledRectWithHandles(*display->canvas, mode, color, style, a, b);
    HandBack(a, b, first_corner, second_corner);
}

void DrawImageFrameWithHandles(const GlimmetModel* display, platform::PenMode mode, platform::Color color,
                               platform::PenStyle style, const RoiFrame& image_frame, RoiFrame* screen_frame) {
    if (display == nullptr || !IsPointSet(image_frame.origin) || !IsPointSet(image_frame.diagonal_corner)) return;
    const ip::point<float>& o = image_frame.origin;
    const ip::point<float>& d = image_frame.diagonal_corner;
    const float z = display->zoom;
    RoiFrame frame;
    // Far edges are chosen from the two stored corners alone, without regard to the angle.
    frame.origin = {ScreenOf(o.x, o.x > d.x, z, display->offset_x), ScreenOf(o.y, o.y > d.y, z, display->offset_y)};
    frame.diagonal_corner = {ScreenOf(d.x, d.x >= o.x, z, display->offset_x),
                             ScreenOf(d.y, d.y >= o.y, z, display->offset_y)};
    frame.angle = image_frame.angle;
    // Called once corners and angle are in place, since it has only the frame's own fields to work
    // from.
    frame.Update();
    if (display->canvas) DrawStyledFrameWithHandles(*display->canvas, mode, color, style, frame);
    if (screen_frame) *screen_frame = frame;
}
