#include "platform/qt_painter_canvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <QString>
#include <algorithm>
#include <utility>
#include <cstdint>
#include <vector>

namespace platform {
namespace {

QColor ToQColor(Color c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

QPainter::CompositionMode ToComposition(PenMode mode) {
    switch (mode) {
        case PenMode::Xor: return QPainter::RasterOp_SourceXorDestination;
        case PenMode::NotXor: return QPainter::RasterOp_NotSourceXorDestination;
        case PenMode::Not: return QPainter::RasterOp_NotDestination;
        case PenMode::Copy: break;
    }
    return QPainter::CompositionMode_SourceOver;
}

// The dash lengths of the Windows cosmetic pens, in pixels.
std::vector<int> DashLengths(PenStyle style) {
    switch (style) {
        case PenStyle::Dash: return {18, 6};
        case PenStyle::Dot: return {3, 3};
        case PenStyle::DashDot: return {9, 6, 3, 6};
        case PenStyle::DashDotDot: return {9, 3, 3, 3, 3, 3};
        case PenStyle::Solid:
        case PenStyle::Clear: break;
    }
    return {};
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

}  // namespace

PainterCanvas::PainterCanvas(QPainter& painter) : painter_(painter) {
    painter_.setRenderHint(QPainter::Antialiasing, false);
}

void PainterCanvas::Apply(bool fill) {
    if (pen.style == PenStyle::Clear) {
        painter_.setPen(Qt::NoPen);
    } else {
        // Width 0 is Qt's one-pixel cosmetic pen. Its flat cap leaves the end
        // pixel out, as Windows does; wide pens end round, as Windows' do.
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
        const std::vector<int> dashes = DashLengths(pen.style);
        if (!dashes.empty()) p.setDashPattern(QList<qreal>(dashes.begin(), dashes.end()));
        painter_.setPen(p);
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
    if (pen.width > 1) {
        Apply(false);
        painter_.drawLine(from.x, from.y, to.x, to.y);
        return;
    }
    // One-pixel lines are rasterised here: Qt's cosmetic lines drop the end
    // pixel of the drawing direction it picks itself, not always of the line's
    // end, so closed XOR outlines would lose one corner and double another.
    const std::int64_t dx = std::int64_t(to.x) - from.x, dy = std::int64_t(to.y) - from.y;
    const std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const bool x_major = adx >= ady;
    const std::int64_t steps = x_major ? adx : ady;  // pixels covered: the end is left out
    const std::int64_t minor_span = x_major ? ady : adx;
    const int major_sign = (x_major ? dx : dy) < 0 ? -1 : 1;
    const int minor_sign = (x_major ? dy : dx) < 0 ? -1 : 1;
    const std::int64_t major_start = x_major ? from.x : from.y;
    const std::int64_t minor_start = x_major ? from.y : from.x;

    // Only the steps whose major coordinate lies on the device are walked.
    const QRect device = painter_.transform().inverted().mapRect(
        QRect(0, 0, painter_.device()->width(), painter_.device()->height()));
    const std::int64_t major_low = x_major ? device.left() : device.top();
    const std::int64_t major_high = x_major ? device.right() : device.bottom();
    const std::int64_t minor_low = x_major ? device.top() : device.left();
    const std::int64_t minor_high = x_major ? device.bottom() : device.right();
    std::int64_t first = major_sign > 0 ? major_low - major_start : major_start - major_high;
    std::int64_t last = major_sign > 0 ? major_high - major_start : major_start - major_low;
    first = std::max<std::int64_t>(first, 0);
    last = std::min<std::int64_t>(last, steps - 1);

    const std::vector<int> dashes = DashLengths(pen.style);
    std::int64_t period = 0;
    for (int d : dashes) period += d;
    QPolygon drawn, gaps;
    for (std::int64_t i = first; i <= last; ++i) {
        // Minor offset rounded to the nearest pixel, halves away from the start.
        const auto offset = std::int64_t((2 * __int128(i) * minor_span + steps) / (2 * __int128(steps)));
        const std::int64_t major = major_start + major_sign * i;
        const std::int64_t minor = minor_start + minor_sign * offset;
        if (minor < minor_low || minor > minor_high) continue;
        bool on = true;
        if (period > 0) {
            std::int64_t phase = i % period;
            for (std::size_t k = 0; k < dashes.size(); ++k) {
                const std::int64_t length = dashes[k];
                if (phase < length) {
                    on = k % 2 == 0;
                    break;
                }
                phase -= length;
            }
        }
        const QPoint pixel = x_major ? QPoint(int(major), int(minor)) : QPoint(int(minor), int(major));
        (on ? drawn : gaps).append(pixel);
    }
    Apply(false);
    const QPen line_pen = painter_.pen();
    if (!gaps.isEmpty() && brush.style == BrushStyle::Solid) {
        QPen gap_pen(ToQColor(brush.color));
        gap_pen.setWidth(0);
        painter_.setPen(gap_pen);
        painter_.drawPoints(gaps);
        painter_.setPen(line_pen);
    }
    if (!drawn.isEmpty()) {
        QPen solid = line_pen;
        solid.setStyle(Qt::SolidLine);
        painter_.setPen(solid);
        painter_.drawPoints(drawn);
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
    Apply(true);
    painter_.drawEllipse(box);
}

void PainterCanvas::Polyline(const std::vector<CanvasPoint>& points) {
    if (pen.style != PenStyle::Solid || pen.width > 1 || pen.mode != PenMode::Copy) {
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
    const QString t = QString::fromUtf8(text.data(), qsizetype(text.size()));
    const QFontMetrics metrics = painter_.fontMetrics();
    const QRect box(x, y, metrics.horizontalAdvance(t), metrics.height());
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (brush.style == BrushStyle::Solid) painter_.fillRect(box, ToQColor(brush.color));
    painter_.setPen(ToQColor(font_color));
    painter_.drawText(x, y + metrics.ascent(), t);
}

std::int32_t PainterCanvas::TextWidth(const std::string& text) {
    return painter_.fontMetrics().horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

std::int32_t PainterCanvas::TextHeight(const std::string&) { return painter_.fontMetrics().height(); }

}  // namespace platform
