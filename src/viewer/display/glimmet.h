// Glimmet: the display control of the main window. Shows the viewed 16-bit
// image through the display mapping at one zoom and two offsets, with two
// scroll bars, and raises events when it is panned or zoomed. The state and
// the rendering are GlimmetModel's; this widget sizes it in device pixels,
// mirrors its bars and puts its index buffer on the screen.
#pragma once

#include <functional>
#include <memory>

#include <QImage>
#include <QRegion>
#include <QWidget>

#include "foundation/image.h"
#include "viewer/display/glimmet_model.h"
#include "viewer/display/screen_palette.h"

class QKeyEvent;
class QMouseEvent;
class QScrollBar;
class QWheelEvent;

namespace platform {
class Canvas;
}

class GlimmetPaintBox;
class GlimmetScreenCanvas;

class Glimmet : public QWidget, public GlimmetModel {
public:
    // How a failure inside one of the control's event handlers is reported,
    // as CommandRoad::RunReported does (nothing may cross Qt's event loop):
    // the main window hands over its road's. Every display has one: an empty
    // report is std::invalid_argument.
    using FailureReport = std::function<void(const char* lead_in, const std::function<void()>& handler)>;
    Glimmet(QWidget* parent, FailureReport report_failures);
    ~Glimmet() override;

    // The overlay mask, not QWidget's window mask.
    using GlimmetModel::mask;

    // After each rendering of a rectangle (what is drawn stays until that
    // rectangle is painted again) and after each paint, with the canvas over
    // the screen image and the rectangle in device pixels.
    std::function<void(platform::Canvas* paint_to_canvas, const GlimmetRect& paint_in_rectangle)> OnBufferedPaint;
    std::function<void(platform::Canvas* paint_to_canvas, const GlimmetRect& paint_in_rectangle)> OnUnbufferedPaint;

    // Mouse, wheel and keys of the display; positions in device pixels of the
    // paint box, which are the control's own.
    std::function<void(QMouseEvent* event, int x, int y)> OnMouseDown;
    std::function<void(QMouseEvent* event, int x, int y)> OnMouseMove;
    std::function<void(QMouseEvent* event, int x, int y)> OnMouseUp;
    std::function<void(QWheelEvent* event, int x, int y)> OnMouseWheel;
    std::function<void(QKeyEvent* event)> OnKeyDown;
    std::function<void(QKeyEvent* event)> OnKeyUp;

    // Device pixels per logical pixel, and a widget position in device pixels.
    double DeviceScale() const;
    ip::point<int> ToDevice(const QPointF& logical) const;

    // What is on the screen: the bitmap in colour with the overlays drawn since.
    const QImage& ScreenImage() const { return screen_; }
    // The memory the overlay texts kept from paint to paint take.
    qsizetype OverlayTextBytes() const;
    QWidget* PaintBox() const;
    QScrollBar* HorizontalScrollBar() const { return horizontal_scroll_bar_; }
    QScrollBar* VerticalScrollBar() const { return vertical_scroll_bar_; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

    void VideoRectRendered(const GlimmetRect& rect) override;
    void GeometryChanged() override;
    void InvalidateAll() override;

private:
    friend class GlimmetPaintBox;
    friend class GlimmetScreenCanvas;

    template <class Handler>
    void ForwardMouse(QMouseEvent* event, const Handler& handler);
    void PaintBoxEvent(QPaintEvent* event);
    void ReportFailures(const char* lead_in, const std::function<void()>& handler) const;
    void CanvasDrew(const QRect& device_rect);
    void SizeToWidget();
    void SyncBars();
    void LayoutChildren();
    void ShowRegion(const QRegion& device_region);
    QRect ToDeviceRect(const QRect& logical) const;
    QRect ToLogicalRect(const QRect& device) const;

    GlimmetPaintBox* paint_box_ = nullptr;
    QScrollBar* horizontal_scroll_bar_ = nullptr;
    QScrollBar* vertical_scroll_bar_ = nullptr;
    std::unique_ptr<GlimmetScreenCanvas> screen_canvas_;
    FailureReport report_failures_;
    ScreenPalette palette_;
    // The picture on the screen, in device pixels, the bitmap's size.
    QImage screen_;
    // Rendered in the bitmap but not yet copied into the screen image.
    QRegion stale_;
    // Touched only by the canvas since the last paint: showing it needs no copy.
    QRegion canvas_only_;
    // The same areas as the canvas asked Qt to show them (logical pixels): a
    // paint that reaches beyond them was asked for by someone else as well.
    QRegion canvas_asked_;
    QRegion paint_clip_;
    bool in_paint_ = false;
    bool syncing_bars_ = false;
};
