/*
 * Turns each drawing call into a Shape with the coordinates as passed and copies of the pen and
 * brush current at that moment, appended in call order. Outline() later writes that list as short
 * strings to compare. The calls neither clip to bounds nor clear the list, so a reused canvas
 * still holds its earlier shapes.
 */
#include "support/recording_canvas.h"

#include <utility>

namespace platform {
namespace {

RecordingCanvas::Shape MakeShape(RecordingCanvas::Kind kind, CanvasPoint a, CanvasPoint b, const Pen& pen,
                                 const Brush& brush) {
    RecordingCanvas::Shape s;
    s.kind = kind;
    s.a = a;
    s.b = b;
    s.pen = pen;
    s.brush = brush;
    return s;
}

}  // namespace

void RecordingCanvas::DrawLine(CanvasPoint from, CanvasPoint to) {
    shapes.push_back(MakeShape(Kind::Line, from, to, pen, brush));
}

void RecordingCanvas::Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    shapes.push_back(MakeShape(Kind::Rectangle, {x1, y1}, {x2, y2}, pen, brush));
}

void RecordingCanvas::Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    shapes.push_back(MakeShape(Kind::Ellipse, {x1, y1}, {x2, y2}, pen, brush));
}

void RecordingCanvas::Polygon(const std::vector<CanvasPoint>& points) {
    // A polygon leaves a and b at their defaults; its corners are in points.
    Shape s = MakeShape(Kind::Polygon, {}, {}, pen, brush);
    s.points = points;
    shapes.push_back(std::move(s));
}

void RecordingCanvas::TextOut(std::int32_t x, std::int32_t y, const std::string& text) {
    // The box comes from the fixed metrics: "abc" at 5,6 ends at 23,19, which is 5 + 3 * 6 and 6 +
    // 13.
    Shape s = MakeShape(Kind::Text, {x, y}, {x + TextWidth(text), y + kTextHeight}, pen, brush);
    s.text = text;
    s.font_color = font_color;
    shapes.push_back(std::move(s));
}

// Counts bytes, not characters: a letter of two bytes in UTF-8 is 12 wide.
std::int32_t RecordingCanvas::TextWidth(const std::string& text) { return std::int32_t(text.size()) * kCharWidth; }
std::int32_t RecordingCanvas::TextHeight(const std::string&) { return kTextHeight; }

std::vector<std::string> RecordingCanvas::Outline() const {
    std::vector<std::string> lines;
    for (const Shape& s : shapes) {
        const auto point = [](CanvasPoint p) { return std::to_string(p.x) + "," + std::to_string(p.y); };
        if (s.kind == Kind::Polygon) {
            std::string line = "polygon";
            for (CanvasPoint p : s.points) line += " " + point(p);
            lines.push_back(line);
            continue;
        }
        if (s.kind == Kind::Text) {
            lines.push_back("text " + point(s.a) + " " + s.text);
            continue;
        }
        const char* word = s.kind == Kind::Line ? "line " : s.kind == Kind::Rectangle ? "rect " : "ellipse ";
        lines.push_back(word + std::to_string(s.a.x) + "," + std::to_string(s.a.y) + " " + std::to_string(s.b.x) +
                        "," + std::to_string(s.b.y));
    }
    return lines;
}

}  // namespace platform
