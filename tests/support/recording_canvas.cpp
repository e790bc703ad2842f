#include "support/recording_canvas.h"

namespace platform {

void RecordingCanvas::DrawLine(CanvasPoint from, CanvasPoint to) {
    shapes.push_back({Kind::Line, from, to, pen, brush});
}

void RecordingCanvas::Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    shapes.push_back({Kind::Rectangle, {x1, y1}, {x2, y2}, pen, brush});
}

void RecordingCanvas::Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    shapes.push_back({Kind::Ellipse, {x1, y1}, {x2, y2}, pen, brush});
}

std::vector<std::string> RecordingCanvas::Outline() const {
    std::vector<std::string> lines;
    for (const Shape& s : shapes) {
        const char* word = s.kind == Kind::Line ? "line " : s.kind == Kind::Rectangle ? "rect " : "ellipse ";
        lines.push_back(word + std::to_string(s.a.x) + "," + std::to_string(s.a.y) + " " + std::to_string(s.b.x) +
                        "," + std::to_string(s.b.y));
    }
    return lines;
}

}  // namespace platform
