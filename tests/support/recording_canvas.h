// A canvas that draws nothing and records every shape with the pen and brush
// it was drawn with, so tests can check exact coordinates. Its text metrics
// are fixed: every byte kCharWidth wide, every text kTextHeight high.
#pragma once

#include <string>
#include <vector>

#include "platform/canvas.h"

namespace platform {

class RecordingCanvas : public Canvas {
public:
    static constexpr std::int32_t kCharWidth = 6;
    static constexpr std::int32_t kTextHeight = 13;

    enum class Kind { Line, Rectangle, Ellipse, Polygon, Text };
    struct Shape {
        Kind kind = Kind::Line;
        CanvasPoint a;  // line start, or the box's first corner
        CanvasPoint b;  // line end, or the box's second corner
        Pen pen;
        Brush brush;
        std::vector<CanvasPoint> points;  // a polygon's corners
        std::string text;                 // a text's characters
        Color font_color = ColorBlack;
    };

    void Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
    void Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
    void Polygon(const std::vector<CanvasPoint>& points) override;
    void TextOut(std::int32_t x, std::int32_t y, const std::string& text) override;
    std::int32_t TextWidth(const std::string& text) override;
    std::int32_t TextHeight(const std::string& text) override;

    // The shapes as text, one per entry: "line 0,0 10,0", "rect 0,0 5,5",
    // "ellipse 0,0 5,5", "polygon 0,0 4,0 2,3", "text 5,6 0" (pens left out),
    // which keeps expectations readable.
    std::vector<std::string> Outline() const;

    std::vector<Shape> shapes;
    // What Bounds() reports: the whole plane unless a test narrows it.
    CanvasRect bounds;
    CanvasRect Bounds() const override { return bounds; }

protected:
    void DrawLine(CanvasPoint from, CanvasPoint to) override;
};

}  // namespace platform
