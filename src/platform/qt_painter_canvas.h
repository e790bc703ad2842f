// The canvas on a QPainter: overlays on widgets and images. The painter is
// not owned and must be active; XOR and the other raster modes need a raster
// paint device (QImage, or a widget painted through the raster backing store).
#pragma once

#include "platform/canvas.h"
#include "platform/text_layouts.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRegion>

#include <cstddef>
#include <cstdint>
#include <vector>

class QPainter;

namespace platform {

class PainterCanvas : public Canvas {
public:
    explicit PainterCanvas(QPainter& painter);
    // The painter on image (32-bit RGB, untransformed), clipped to clip:
    // one-pixel copy and exclusive-or lines are then written straight into
    // the image, within the clip, to the same pixels, many times faster.
    // The painter's own clip must hold the same region for the other shapes.
    PainterCanvas(QPainter& painter, QImage& image, const QRegion& clip);

    // The device, within the painter's clip when it has one.
    CanvasRect Bounds() const override;

    // Texts measured and drawn through the layouts (null: laid out every
    // time), in the painter's font as it is now.
    void UseTextLayouts(TextLayouts* layouts);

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
    // The pen is one the image is written with straight: one pixel wide, in
    // copy or exclusive-or mode.
    bool DirectPen() const { return pen.width <= 1 && (pen.mode == PenMode::Copy || pen.mode == PenMode::Xor); }

    // Draws through the painter for a while.
    struct DirectOff {
        explicit DirectOff(PainterCanvas& c) : canvas(c), image(c.direct_) { c.direct_ = nullptr; }
        ~DirectOff() { canvas.direct_ = image; }
        PainterCanvas& canvas;
        QImage* image;
    };

    // The mask's text blended straight into the image within the clip, its
    // box (top-left x, y) opaque in paper, the glyphs in ink.
    void BlendText(std::int32_t x, std::int32_t y, const TextLayouts::Layout& layout, const std::uint8_t* mask,
                   std::uint32_t ink, std::uint32_t paper);

    // The steps of a one-pixel line: planned, then written into the image, or
    // gathered into runs and filled through the painter.
    struct LineWalk;
    [[gnu::always_inline]] inline void WriteLine(const LineWalk& walk);
    void CollectLineRuns(const LineWalk& walk);
    void FillLineRuns(bool x_major);

    // A line's consecutive pixels of one dash or gap in one row (or column).
    struct Run {
        std::int64_t from, to, minor;
        bool on;
    };
    std::vector<Run> runs_;  // kept: a line then allocates nothing

    QPainter& painter_;
    TextLayouts* layouts_ = nullptr;
    QImage* direct_ = nullptr;
    std::uint32_t* direct_pixels_ = nullptr;
    std::size_t direct_stride_ = 0;
    std::vector<QRect> clip_rects_;
    QRect clip_bounds_;
    // Ink and paper mixed at each coverage, for the last colours blended
    // (to begin with ink 0 on paper 0: all 0).
    std::uint32_t mix_ink_ = 0, mix_paper_ = 0;
    std::uint32_t mix_[256] = {};
};

}  // namespace platform
