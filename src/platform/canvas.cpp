/*
 * Builds lines, polylines and polygon outlines from the surface's own DrawLine, and gives surfaces
 * without text support empty text defaults.
 */
#include "platform/canvas.h"

namespace platform {

void Canvas::LineTo(std::int32_t x, std::int32_t y) {
    const CanvasPoint to{x, y};
    DrawLine(position_, to);
    position_ = to;
}

void Canvas::Polyline(const std::vector<CanvasPoint>& points) {
    for (std::size_t i = 1; i < points.size(); ++i) DrawLine(points[i - 1], points[i]);
}

void Canvas::Polygon(const std::vector<CanvasPoint>& points) {
    if (points.size() < 2) return;
    Polyline(points);
    // The last point, left uncovered by Polyline, starts this edge and so gets its pixel here.
    DrawLine(points.back(), points.front());
}

void Canvas::TextOut(std::int32_t, std::int32_t, const std::string&) {}
std::int32_t Canvas::TextWidth(const std::string&) { return 0; }
std::int32_t Canvas::TextHeight(const std::string&) { return 0; }

}  // namespace platform
