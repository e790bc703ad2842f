// The canvas on a QPainter: overlays on widgets and images. The painter is
// not owned and must be active; XOR and the other raster modes need a raster
// paint device (QImage, or a widget painted through the raster backing store).
#pragma once

#include "platform/canvas.h"

#include <QFont>
#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QStaticText>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <string>
#include <unordered_map>
#include <vector>

class QPainter;

namespace platform {

// Texts laid out once for one font and kept, with their widths: drawing a
// text is then a matter of placing its glyphs. The owner keeps it from paint
// to paint; a change of font starts it afresh.
class TextLayouts {
public:
    struct Layout {
        std::int32_t width;
        QStaticText glyphs;  // laid out when drawn, not when only measured
        bool laid_out;
        // The text drawn on its box in ink on paper, kMargin pixels around.
        QImage picture;
        QColor ink, paper;
        std::uint64_t last_paint;  // the paint that last drew it as its picture or mask
        // The glyphs' coverage (8 bits), kMargin pixels around the box: a
        // quarter of a picture's memory, and good for any colours.
        QImage mask;
    };
    static constexpr int kMargin = 3;

    void SetFont(const QFont& font);
    // SetFont first. Of lays the text out for drawing; Width only measures.
    Layout& Of(const std::string& text);
    std::int32_t Width(const std::string& text);
    std::int32_t Height() const { return metrics_->height(); }
    // The layout's picture in these colours, made when missing; null once
    // the pictures have taken their share of memory.
    const QImage* Picture(Layout& layout, const QColor& ink, const QColor& paper);
    // The layout's coverage mask, made when missing; null once the pictures
    // and masks have taken their share of memory.
    const QImage* Mask(Layout& layout);
    // A canvas begins with the layouts (one per paint).
    void NextPaint();
    // Every layout, picture and mask goes (the texts they were for are gone).
    void Clear();
    // The memory the pictures and masks take.
    qsizetype PictureBytes() const { return picture_bytes_; }
    // Whether a text was measured or drawn since NextPaint.
    bool Used() const { return used_; }

private:
    // Room for bytes more within the share: false when there is none, even
    // after the pictures and masks of texts not drawn lately went.
    bool Reserve(qsizetype bytes);

    static constexpr std::size_t kMaxLayouts = 65536;
    static constexpr qsizetype kMaxPictureBytes = qsizetype(48) << 20;
    qsizetype picture_bytes_ = 0;
    std::uint64_t paint_ = 2;
    bool swept_ = false;
    bool used_ = false;
    QFont font_;
    std::unique_ptr<QFontMetrics> metrics_;
    // One entry a text, measured or laid out: one look-up finds both.
    std::unordered_map<std::string, Layout> layouts_;
    // The text looked up last: a text is measured, then drawn.
    std::pair<const std::string, Layout>* last_ = nullptr;
    Layout& Entry(const std::string& text);
};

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

    // Draws through the painter for a while.
    struct DirectOff {
        explicit DirectOff(PainterCanvas& c) : canvas(c), image(c.direct_) { c.direct_ = nullptr; }
        ~DirectOff() { canvas.direct_ = image; }
        PainterCanvas& canvas;
        QImage* image;
    };

    // The mask's text blended straight into the image within the clip, its
    // box (top-left x, y) opaque in paper, the glyphs in ink.
    void BlendText(std::int32_t x, std::int32_t y, const TextLayouts::Layout& layout, const QImage& mask,
                   std::uint32_t ink, std::uint32_t paper);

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
    // Ink and paper mixed at each coverage, for the last colours blended.
    std::uint32_t mix_ink_ = 0, mix_paper_ = 0;
    bool mix_made_ = false;
    std::uint32_t mix_[256] = {};
};

}  // namespace platform
