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

}  // namespace platform
