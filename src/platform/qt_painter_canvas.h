// The canvas on a QPainter: overlays on widgets and images. The painter is
// not owned and must be active; XOR and the other raster modes need a raster
// paint device (QImage, or a widget painted through the raster backing store).
#pragma once

#include "platform/canvas.h"

class QPainter;

namespace platform {

class PainterCanvas : public Canvas {
public:
    explicit PainterCanvas(QPainter& painter);

    void Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
    void Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
    // Long solid polylines (plots) in one batch: their axis-parallel runs are
    // filled as rectangles, covering the pixels LineTo would.
    void Polyline(const std::vector<CanvasPoint>& points) override;
    void Polygon(const std::vector<CanvasPoint>& points) override;
    // The painter's font; the text's box is its advance by the font's height.
    void TextOut(std::int32_t x, std::int32_t y, const std::string& text) override;
    std::int32_t TextWidth(const std::string& text) override;
    std::int32_t TextHeight(const std::string& text) override;

protected:
    void DrawLine(CanvasPoint from, CanvasPoint to) override;

private:
    void Apply(bool fill);

    QPainter& painter_;
};

}  // namespace platform
