#include "platform/qt_painter_canvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <QStaticText>
#include <QString>
#include <algorithm>
#include <map>
#include <tuple>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <utility>
#include <cstdint>
#include <vector>

namespace platform {
namespace {

QColor ToQColor(Color c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

// The colour as an opaque pixel of a 32-bit image.
std::uint32_t Opaque(Color c) {
    return 0xFF000000u | (std::uint32_t(RedOf(c)) << 16) | (std::uint32_t(GreenOf(c)) << 8) | BlueOf(c);
}

QPainter::CompositionMode ToComposition(PenMode mode) {
    switch (mode) {
        case PenMode::Xor: return QPainter::RasterOp_SourceXorDestination;
        case PenMode::NotXor: return QPainter::RasterOp_NotSourceXorDestination;
        case PenMode::Not: return QPainter::RasterOp_NotDestination;
        case PenMode::Copy: break;
    }
    return QPainter::CompositionMode_SourceOver;
}

// The dash lengths of the Windows cosmetic pens, in pixels: on, off, on, ...
struct Dashes {
    int length[6];
    int count;
};

Dashes DashLengths(PenStyle style) {
    switch (style) {
        case PenStyle::Dash: return {{18, 6}, 2};
        case PenStyle::Dot: return {{3, 3}, 2};
        case PenStyle::DashDot: return {{9, 6, 3, 6}, 4};
        case PenStyle::DashDotDot: return {{9, 3, 3, 3, 3, 3}, 6};
        case PenStyle::Solid:
        case PenStyle::Clear: break;
    }
    return {{}, 0};
}

// Width 0 is Qt's one-pixel cosmetic pen. Its flat cap leaves the end pixel
// out, as Windows does; wide pens end round, as Windows' do.
QPen ToQPen(const Pen& pen) {
    QPen p(ToQColor(pen.color));
    if (pen.width > 1) {
        p.setWidth(pen.width);
        p.setCapStyle(Qt::RoundCap);
        p.setJoinStyle(Qt::RoundJoin);
    } else {
        p.setWidth(0);
        p.setCapStyle(Qt::FlatCap);
        p.setJoinStyle(Qt::MiterJoin);
    }
    const Dashes dashes = DashLengths(pen.style);
    if (dashes.count > 0) p.setDashPattern(QList<qreal>(dashes.length, dashes.length + dashes.count));
    return p;
}

// The Windows box (right and bottom edge outside) as the QRect whose outline
// covers the same pixels: a QRect outline of width w covers w + 1 columns.
bool InnerBox(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, QRect& box) {
    const std::int64_t left = std::min(x1, x2), right = std::max(x1, x2);
    const std::int64_t top = std::min(y1, y2), bottom = std::max(y1, y2);
    if (right - left < 1 || bottom - top < 1) return false;
    if (right - left > std::int64_t(INT32_MAX) || bottom - top > std::int64_t(INT32_MAX)) return false;
    box = QRect(int(left), int(top), int(right - left - 1), int(bottom - top - 1));
    return true;
}


// The pixels Qt's one-pixel pen covers for the outline of a box's ellipse,
// as runs of a row relative to the box's top-left corner, made once for a
// size, style and mode: an outline in copy mode covers each of them, one in
// exclusive-or mode flips them (the pixels it flips an even number of times
// are left out).
struct OutlineRun {
    int row, from, to;  // inclusive
};

using OutlineKey = std::tuple<int, int, int, bool>;

const std::vector<OutlineRun>& OutlineRuns(const QRect& box, PenStyle style, bool xor_mode, const QPen& pen) {
    thread_local std::map<OutlineKey, std::vector<OutlineRun>> outlines;
    const OutlineKey key{box.width(), box.height(), int(style), xor_mode};
    const auto found = outlines.find(key);
    if (found != outlines.end()) return found->second;
    if (outlines.size() >= 256) outlines.clear();
    constexpr int kPad = 3;
    QImage image(box.width() + 2 * kPad + 1, box.height() + 2 * kPad + 1, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        QPen white = pen;
        white.setColor(Qt::white);
        painter.setPen(white);
        painter.setBrush(Qt::NoBrush);
        painter.setBackgroundMode(Qt::TransparentMode);
        if (xor_mode) painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.drawEllipse(QRect(kPad, kPad, box.width(), box.height()));
    }
    std::vector<OutlineRun> runs;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & 0xFFFFFFu) == 0) continue;
            if (!runs.empty() && runs.back().row == y - kPad && runs.back().to == x - kPad - 1)
                runs.back().to = x - kPad;
            else
                runs.push_back({y - kPad, x - kPad, x - kPad});
        }
    }
    return outlines.emplace(key, std::move(runs)).first->second;
}

}  // namespace

// A one-pixel line walked along its major axis, a pixel a step, its end left
// out. From the first walked step on, the minor offset of step i is
// (2 i m + s) / (2 s) rounded down, its remainder carried along; the dash is
// known by its index and the pixels left in it.
struct PainterCanvas::LineWalk {
    bool x_major;
    int major_sign, minor_sign;
    std::int64_t major_start, minor_start;
    std::int64_t minor_low, minor_high;  // the device across the major axis
    std::int64_t first, last;            // the steps walked
    std::int64_t two_s, two_m;           // twice the steps and the minor span
    std::int64_t offset, remainder;      // the minor offset at step first
    Dashes dashes;
    std::int64_t period;
    int dash;
    std::int64_t dash_left;

    // False when no step of the line has its major coordinate on the device.
    // Inlined, as WriteLine is: a short line's set-up then costs no more than
    // when DrawLine was one function (overlays draw thousands of them).
    [[gnu::always_inline]] inline bool Plan(CanvasPoint from, CanvasPoint to, const QRect& device, PenStyle style);
};

bool PainterCanvas::LineWalk::Plan(CanvasPoint from, CanvasPoint to, const QRect& device, PenStyle style) {
    if (device.isEmpty()) return false;
    const std::int64_t dx = std::int64_t(to.x) - from.x, dy = std::int64_t(to.y) - from.y;
    const std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    x_major = adx >= ady;
    const std::int64_t steps = x_major ? adx : ady;  // pixels covered: the end is left out
    const std::int64_t minor_span = x_major ? ady : adx;
    major_sign = (x_major ? dx : dy) < 0 ? -1 : 1;
    minor_sign = (x_major ? dy : dx) < 0 ? -1 : 1;
    major_start = x_major ? from.x : from.y;
    minor_start = x_major ? from.y : from.x;
    // Only the steps whose major coordinate lies on the device are walked.
    const std::int64_t major_low = x_major ? device.left() : device.top();
    const std::int64_t major_high = x_major ? device.right() : device.bottom();
    minor_low = x_major ? device.top() : device.left();
    minor_high = x_major ? device.bottom() : device.right();
    first = std::max<std::int64_t>(major_sign > 0 ? major_low - major_start : major_start - major_high, 0);
    last = std::min<std::int64_t>(major_sign > 0 ? major_high - major_start : major_start - major_low, steps - 1);
    if (first > last) return false;

    dashes = DashLengths(style);
    period = 0;
    for (int k = 0; k < dashes.count; ++k) period += dashes.length[k];
    two_s = 2 * steps;
    two_m = 2 * minor_span;
    const __int128 start_numerator = 2 * __int128(first) * minor_span + steps;
    offset = std::int64_t(start_numerator / two_s);
    remainder = std::int64_t(start_numerator % two_s);
    dash = 0;
    dash_left = 0;
    if (period > 0) {
        std::int64_t phase = first % period;
        while (phase >= dashes.length[dash]) phase -= dashes.length[dash++];
        dash_left = dashes.length[dash] - phase;
    }
    return true;
}

PainterCanvas::PainterCanvas(QPainter& painter) : painter_(painter) {
    painter_.setRenderHint(QPainter::Antialiasing, false);
}

PainterCanvas::PainterCanvas(QPainter& painter, QImage& image, const QRegion& clip) : PainterCanvas(painter) {
    const bool rgb32 = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32 ||
                       image.format() == QImage::Format_ARGB32_Premultiplied;
    if (!rgb32 || painter.device() != &image || !painter.transform().isIdentity()) return;
    const QRegion area = clip & QRect(0, 0, image.width(), image.height());
    clip_rects_.assign(area.begin(), area.end());
    clip_bounds_ = area.boundingRect();
    direct_stride_ = std::size_t(image.bytesPerLine()) / 4;
    direct_pixels_ = reinterpret_cast<std::uint32_t*>(image.bits());
    direct_ = &image;
}

CanvasRect PainterCanvas::Bounds() const {
    if (direct_ != nullptr) {
        if (clip_bounds_.isEmpty()) return {0, 0, 0, 0};
        return {clip_bounds_.left(), clip_bounds_.top(), clip_bounds_.right() + 1, clip_bounds_.bottom() + 1};
    }
    QRect area = painter_.transform().inverted().mapRect(
        QRect(0, 0, painter_.device()->width(), painter_.device()->height()));
    if (painter_.hasClipping()) area &= painter_.clipBoundingRect().toAlignedRect();
    if (area.isEmpty()) return {0, 0, 0, 0};
    return {area.left(), area.top(), area.right() + 1, area.bottom() + 1};
}

void PainterCanvas::Apply(bool fill) {
    if (pen.style == PenStyle::Clear) {
        painter_.setPen(Qt::NoPen);
    } else {
        painter_.setPen(ToQPen(pen));
    }
    const bool solid = brush.style == BrushStyle::Solid;
    painter_.setBackgroundMode(solid ? Qt::OpaqueMode : Qt::TransparentMode);
    painter_.setBackground(ToQColor(brush.color));
    if (fill && solid) {
        painter_.setBrush(ToQColor(brush.color));
    } else {
        painter_.setBrush(Qt::NoBrush);
    }
    painter_.setCompositionMode(ToComposition(pen.mode));
}

void PainterCanvas::DrawLine(CanvasPoint from, CanvasPoint to) {
    if (from == to || pen.style == PenStyle::Clear) return;
    if (direct_ != nullptr && !DirectPen()) {
        // Not written directly: through the painter, which then needs the clip.
        DirectOff off(*this);
        DrawLine(from, to);
        return;
    }
    if (pen.width > 1) {
        Apply(false);
        painter_.drawLine(from.x, from.y, to.x, to.y);
        return;
    }
    // One-pixel lines are rasterised here: Qt's cosmetic lines drop the end
    // pixel of the drawing direction it picks itself, not always of the line's
    // end, so closed XOR outlines would lose one corner and double another.
    const QRect device = direct_ != nullptr ? clip_bounds_
                                            : painter_.transform().inverted().mapRect(QRect(
                                                  0, 0, painter_.device()->width(), painter_.device()->height()));
    LineWalk walk;
    if (!walk.Plan(from, to, device, pen.style)) return;
    if (direct_ != nullptr) {
        WriteLine(walk);
        return;
    }
    CollectLineRuns(walk);
    FillLineRuns(walk.x_major);
}

// Straight into the image: what the raster engine would write for a solid
// colour in copy or exclusive-or mode. The walked pixels lie within the
// clip's bounds; a clip of several rectangles is asked pixel by pixel. One
// loop, the walk's state in locals: this is the overlays' inner loop.
void PainterCanvas::WriteLine(const LineWalk& walk) {
    const std::uint32_t ink = Opaque(pen.color), gap = Opaque(brush.color);
    const bool gaps = brush.style == BrushStyle::Solid, xor_mode = pen.mode == PenMode::Xor;
    const bool one_rect = clip_rects_.size() == 1;
    const bool x_major = walk.x_major;
    const int major_sign = walk.major_sign, minor_sign = walk.minor_sign;
    const std::int64_t minor_low = walk.minor_low, minor_high = walk.minor_high;
    const std::int64_t two_s = walk.two_s, two_m = walk.two_m, period = walk.period;
    const Dashes dashes = walk.dashes;
    const std::int64_t stride = std::int64_t(direct_stride_);
    const std::int64_t major_step = major_sign * (x_major ? 1 : stride);
    const std::int64_t minor_step = minor_sign * (x_major ? stride : 1);
    std::int64_t minor = walk.minor_start + minor_sign * walk.offset;
    std::int64_t major = walk.major_start + major_sign * walk.first;
    std::int64_t remainder = walk.remainder, dash_left = walk.dash_left;
    int dash = walk.dash;
    const auto in_clip = [&] {
        const QPoint p = x_major ? QPoint(int(major), int(minor)) : QPoint(int(minor), int(major));
        return std::any_of(clip_rects_.begin(), clip_rects_.end(), [&](const QRect& r) { return r.contains(p); });
    };
    std::int64_t at = x_major ? minor * stride + major : major * stride + minor;
    for (std::int64_t i = walk.first; i <= walk.last; ++i, at += major_step, major += major_sign) {
        const bool on = dash % 2 == 0;
        if ((on || gaps) && minor >= minor_low && minor <= minor_high && (one_rect || in_clip())) {
            const std::uint32_t c = on ? ink : gap;
            std::uint32_t& p = direct_pixels_[at];
            p = xor_mode ? (p ^ (c & 0x00FFFFFFu)) : c;
        }
        remainder += two_m;
        if (remainder >= two_s) {
            remainder -= two_s;
            minor += minor_sign;
            at += minor_step;
        }
        if (period > 0 && --dash_left == 0) {
            dash = (dash + 1) % dashes.count;
            dash_left = dashes.length[dash];
        }
    }
}

// Consecutive pixels of one dash or gap in one row (or column) make one run.
void PainterCanvas::CollectLineRuns(const LineWalk& walk) {
    const LineWalk w = walk;  // in locals: the runs' stores cannot touch it
    std::int64_t offset = w.offset, remainder = w.remainder, dash_left = w.dash_left;
    int dash = w.dash;
    runs_.clear();
    std::int64_t run_next = -1;
    for (std::int64_t i = w.first; i <= w.last; ++i) {
        const std::int64_t major = w.major_start + w.major_sign * i;
        const std::int64_t minor = w.minor_start + w.minor_sign * offset;
        const bool on = dash % 2 == 0;
        if (minor >= w.minor_low && minor <= w.minor_high) {
            if (runs_.empty() || runs_.back().on != on || runs_.back().minor != minor || i != run_next)
                runs_.push_back({major, major, minor, on});
            else
                runs_.back().to = major;
            run_next = i + 1;
        }
        remainder += w.two_m;
        if (remainder >= w.two_s) {
            remainder -= w.two_s;
            ++offset;
        }
        if (w.period > 0 && --dash_left == 0) {
            dash = (dash + 1) % w.dashes.count;
            dash_left = w.dashes.length[dash];
        }
    }
}

// The runs filled without an outline: the raster engine fills rectangles
// far faster than it strokes single points.
void PainterCanvas::FillLineRuns(bool x_major) {
    const bool gaps = brush.style == BrushStyle::Solid;
    QList<QRect> drawn, gap_rects;
    for (const Run& r : runs_) {
        const int lo = int(std::min(r.from, r.to)), hi = int(std::max(r.from, r.to));
        (r.on ? drawn : gap_rects)
            .append(x_major ? QRect(QPoint(lo, int(r.minor)), QPoint(hi, int(r.minor)))
                            : QRect(QPoint(int(r.minor), lo), QPoint(int(r.minor), hi)));
    }
    Apply(false);
    painter_.setPen(Qt::NoPen);
    if (!gap_rects.isEmpty() && gaps) {
        painter_.setBrush(ToQColor(brush.color));
        painter_.drawRects(gap_rects.constData(), int(gap_rects.size()));
    }
    if (!drawn.isEmpty()) {
        painter_.setBrush(ToQColor(pen.color));
        painter_.drawRects(drawn.constData(), int(drawn.size()));
    }
}

void PainterCanvas::Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    QRect box;
    if (!InnerBox(x1, y1, x2, y2, box)) return;
    Apply(true);
    painter_.drawRect(box);
}

void PainterCanvas::Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    QRect box;
    if (!InnerBox(x1, y1, x2, y2, box)) return;
    // An unfilled one-pixel outline wholly inside the clip's bounds is written
    // straight into the image: the pixels the painter covers for its size.
    const bool xor_mode = pen.mode == PenMode::Xor;
    if (direct_ != nullptr && DirectPen() && pen.style != PenStyle::Clear && brush.style == BrushStyle::Clear &&
        box.width() <= 512 && box.height() <= 512 &&
        clip_bounds_.contains(QRect(box.left() - 3, box.top() - 3, box.width() + 7, box.height() + 7))) {
        const std::uint32_t ink = Opaque(pen.color);
        for (const OutlineRun& r : OutlineRuns(box, pen.style, xor_mode, ToQPen(pen))) {
            const int row = box.top() + r.row, lo = box.left() + r.from, hi = box.left() + r.to;
            std::uint32_t* line = direct_pixels_ + std::size_t(row) * direct_stride_;
            for (const QRect& clip : clip_rects_) {
                if (row < clip.top() || row > clip.bottom()) continue;
                const int a = std::max(lo, clip.left()), b = std::min(hi, clip.right());
                for (int k = a; k <= b; ++k) line[k] = xor_mode ? (line[k] ^ (ink & 0x00FFFFFFu)) : ink;
            }
        }
        return;
    }
    Apply(true);
    painter_.drawEllipse(box);
}

void PainterCanvas::Polyline(const std::vector<CanvasPoint>& points) {
    if (direct_ != nullptr || pen.style != PenStyle::Solid || pen.width > 1 || pen.mode != PenMode::Copy) {
        Canvas::Polyline(points);
        return;
    }
    const QRect device = painter_.transform().inverted().mapRect(
        QRect(0, 0, painter_.device()->width(), painter_.device()->height()));
    // A run from a towards b leaves b out, as a line does; clipped to the device.
    QList<QRect> runs;
    const auto add_run = [&](std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
        x0 = std::max<std::int64_t>(x0, device.left());
        y0 = std::max<std::int64_t>(y0, device.top());
        x1 = std::min<std::int64_t>(x1, device.right());
        y1 = std::min<std::int64_t>(y1, device.bottom());
        if (x0 > x1 || y0 > y1) return;
        // A dense plot goes up and down one column many times: runs of one
        // column that touch are one rectangle (the same pixels, one colour).
        if (x0 == x1 && !runs.isEmpty()) {
            QRect& last = runs.last();
            if (last.width() == 1 && last.left() == x0 && y0 <= last.bottom() + 1 && y1 >= last.top() - 1) {
                last.setTop(int(std::min<std::int64_t>(y0, last.top())));
                last.setBottom(int(std::max<std::int64_t>(y1, last.bottom())));
                return;
            }
        }
        runs.append(QRect(QPoint(int(x0), int(y0)), QPoint(int(x1), int(y1))));
    };
    std::vector<std::pair<CanvasPoint, CanvasPoint>> slanted;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const CanvasPoint a = points[i - 1], b = points[i];
        if (a == b) continue;
        if (a.x == b.x) {
            if (b.y > a.y)
                add_run(a.x, a.y, a.x, std::int64_t(b.y) - 1);
            else
                add_run(a.x, std::int64_t(b.y) + 1, a.x, a.y);
        } else if (a.y == b.y) {
            if (b.x > a.x)
                add_run(a.x, a.y, std::int64_t(b.x) - 1, a.y);
            else
                add_run(std::int64_t(b.x) + 1, a.y, a.x, a.y);
        } else {
            slanted.emplace_back(a, b);
        }
    }
    if (!runs.isEmpty()) {
        // Filled without an outline: each rectangle covers exactly its pixels.
        painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter_.setPen(Qt::NoPen);
        painter_.setBrush(ToQColor(pen.color));
        painter_.drawRects(runs.constData(), int(runs.size()));
    }
    for (const auto& [a, b] : slanted) DrawLine(a, b);
}

void PainterCanvas::Polygon(const std::vector<CanvasPoint>& points) {
    if (points.size() < 2) return;
    QPolygon polygon;
    polygon.reserve(qsizetype(points.size()));
    for (const CanvasPoint& p : points) polygon.append(QPoint(p.x, p.y));
    Apply(true);
    painter_.drawPolygon(polygon);
}

void PainterCanvas::TextOut(std::int32_t x, std::int32_t y, const std::string& text) {
    if (text.empty()) return;
    TextLayouts::Layout* layout = layouts_ ? &layouts_->Of(text) : nullptr;
    if (layout && brush.style == BrushStyle::Solid && direct_ != nullptr) {
        if (const std::uint8_t* mask = layouts_->Mask(*layout)) {
            BlendText(x, y, *layout, mask, Opaque(font_color), Opaque(brush.color));
            return;
        }
    }
    if (layout && brush.style == BrushStyle::Solid && direct_ == nullptr) {
        // The text on its box as one picture, blended in: its box is opaque,
        // what glyphs reach beyond it is blended as the glyphs would be.
        if (const QImage* picture = layouts_->Picture(*layout, ToQColor(font_color), ToQColor(brush.color))) {
            painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter_.drawImage(QPoint(x - TextLayouts::kMargin, y - TextLayouts::kMargin), *picture);
            return;
        }
    }
    const QString t = layout ? QString() : QString::fromUtf8(text.data(), qsizetype(text.size()));
    const QFontMetrics metrics = painter_.fontMetrics();
    const QRect box(x, y, layout ? layout->width : metrics.horizontalAdvance(t), metrics.height());
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (brush.style == BrushStyle::Solid) painter_.fillRect(box, ToQColor(brush.color));
    painter_.setPen(ToQColor(font_color));
    // The box is filled above; a painter kept across shapes may still be in
    // opaque mode from a styled pen.
    painter_.setBackgroundMode(Qt::TransparentMode);
    if (layout)
        painter_.drawStaticText(QPoint(x, y), layout->glyphs);
    else
        painter_.drawText(x, y + metrics.ascent(), t);
}

namespace {

// x * a + y * (255 - a), over 255 with the raster engine's rounding, for
// each of the four channels.
std::uint32_t Interpolate255(std::uint32_t x, std::uint32_t a, std::uint32_t y) {
    const std::uint32_t b = 255 - a;
    std::uint32_t t = (x & 0xFF00FFu) * a + (y & 0xFF00FFu) * b;
    t = ((t + ((t >> 8) & 0xFF00FFu) + 0x800080u) >> 8) & 0xFF00FFu;
    std::uint32_t u = ((x >> 8) & 0xFF00FFu) * a + ((y >> 8) & 0xFF00FFu) * b;
    u = (u + ((u >> 8) & 0xFF00FFu) + 0x800080u) & 0xFF00FF00u;
    return u | t;
}

// One row of a text's mask: the coverage of column k at cover[k], the ink,
// the paper and their mix at each coverage.
struct TextRow {
    const uchar* cover;
    std::uint32_t ink, paper;
    const std::uint32_t* mix;
};

// Columns [from, to) of dst from the text's row: within [a0, a1), its box,
// every pixel its mix (opaque); beside the box the glyphs blended over what
// is there. The text's inner loop, each part of it whole.
void BlendTextRow(const TextRow& text, std::int64_t from, std::int64_t to, std::int64_t a0, std::int64_t a1,
                  std::uint32_t* dst) {
    const uchar* cover = text.cover;
    const std::uint32_t ink = text.ink;
    // The covered pixels of [lo, hi): most are not, eight at a time.
    const auto over = [&](std::int64_t lo, std::int64_t hi) {
        for (std::int64_t k = lo; k < hi;) {
            if (k + 8 <= hi) {
                std::uint64_t word;
                std::memcpy(&word, cover + k, sizeof word);
                if (word == 0) {
                    k += 8;
                    continue;
                }
            }
            if (const std::uint32_t c = cover[k]) dst[k] = Interpolate255(ink, c, dst[k]);
            ++k;
        }
    };
    over(from, std::min<std::int64_t>(a0, to));
    const std::uint32_t* mix = text.mix;
    std::int64_t k = a0;
#ifdef __SSE2__
    // Most of a box is paper: sixteen pixels without glyphs at once.
    const __m128i zero = _mm_setzero_si128(), paper4 = _mm_set1_epi32(int(text.paper));
    while (k + 16 <= a1) {
        const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cover + k));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, zero)) == 0xFFFF) {
            auto* out = reinterpret_cast<__m128i*>(dst + k);
            _mm_storeu_si128(out, paper4);
            _mm_storeu_si128(out + 1, paper4);
            _mm_storeu_si128(out + 2, paper4);
            _mm_storeu_si128(out + 3, paper4);
        } else {
            for (int j = 0; j < 16; ++j) dst[k + j] = mix[cover[k + j]];
        }
        k += 16;
    }
#endif
    for (; k < a1; ++k) dst[k] = mix[cover[k]];
    over(std::max<std::int64_t>(a1, from), to);
}

}  // namespace

void PainterCanvas::BlendText(std::int32_t x, std::int32_t y, const TextLayouts::Layout& layout,
                              const std::uint8_t* mask, std::uint32_t ink, std::uint32_t paper) {
    if (ink != mix_ink_ || paper != mix_paper_) {
        for (std::uint32_t a = 0; a < 256; ++a) mix_[a] = Interpolate255(ink, a, paper);
        mix_ink_ = ink;
        mix_paper_ = paper;
    }
    const int m = TextLayouts::kMargin;
    const std::int64_t left = std::int64_t(x) - m, top = std::int64_t(y) - m;
    const std::int64_t box_l = x, box_r = std::int64_t(x) + layout.width;  // right outside
    const std::int64_t box_t = y, box_b = std::int64_t(y) + layouts_->Height();
    const std::int64_t mask_width = layouts_->MaskWidth(layout);
    const QRect area(int(std::clamp<std::int64_t>(left, INT32_MIN / 2, INT32_MAX / 2)),
                     int(std::clamp<std::int64_t>(top, INT32_MIN / 2, INT32_MAX / 2)), int(mask_width),
                     int(layouts_->MaskHeight()));
    for (const QRect& clip : clip_rects_) {
        const QRect part = clip & area;
        if (part.isEmpty()) continue;
        const std::int64_t end = std::int64_t(part.right()) + 1;
        for (int row = part.top(); row <= part.bottom(); ++row) {
            const bool in_rows = row >= box_t && row < box_b;
            const std::int64_t a0 = in_rows ? std::max<std::int64_t>(box_l, part.left()) : end;
            const std::int64_t a1 = in_rows ? std::min<std::int64_t>(box_r, end) : a0;
            const TextRow text{mask + (row - top) * mask_width - left, ink, paper, mix_};
            BlendTextRow(text, part.left(), end, a0, a1, direct_pixels_ + std::size_t(row) * direct_stride_);
        }
    }
}

std::int32_t PainterCanvas::TextWidth(const std::string& text) {
    if (layouts_) return layouts_->Width(text);
    return painter_.fontMetrics().horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

std::int32_t PainterCanvas::TextHeight(const std::string&) {
    if (layouts_) return layouts_->Height();
    return painter_.fontMetrics().height();
}

void PainterCanvas::UseTextLayouts(TextLayouts* layouts) {
    layouts_ = layouts;
    if (layouts_) {
        layouts_->SetFont(painter_.font());
        layouts_->NextPaint();
    }
}

}  // namespace platform
