// A canvas that draws nothing and records every shape with the pen and brush
// it was drawn with, so tests can check exact coordinates.
#pragma once

#include <string>
#include <vector>

#include "platform/canvas.h"

namespace platform {

class RecordingCanvas : public Canvas {
public:
    enum class Kind { Line, Rectangle, Ellipse };
    struct Shape {
        Kind kind;
        CanvasPoint a;  // line start, or the box's first corner
        CanvasPoint b;  // line end, or the box's second corner
        Pen pen;
        Brush brush;
    };

    void Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
    void Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;

    // The shapes as text, one per entry: "line 0,0 10,0", "rect 0,0 5,5",
    // "ellipse 0,0 5,5" (pens left out), which keeps expectations readable.
    std::vector<std::string> Outline() const;

    std::vector<Shape> shapes;

protected:
    void DrawLine(CanvasPoint from, CanvasPoint to) override;
};

}  // namespace platform
