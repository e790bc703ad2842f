#include "viewer/display/glimmet.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include "platform/qt_painter_canvas.h"

// The area beside and above the bars. It paints every pixel itself and lets
// the mouse through to the control, whose coordinates it shares.
class GlimmetPaintBox : public QWidget {
public:
    // Not marked opaque: Qt skips the updates of a widget that opaque children
    // cover, so the control's own update() would never repaint the image.
    explicit GlimmetPaintBox(Glimmet* owner) : QWidget(owner), owner_(owner) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        owner_->ReportFailures(nullptr, [&] { owner_->PaintBoxEvent(event); });
    }

private:
    Glimmet* owner_;
};

// The overlay canvas: draws on the screen image in device pixels. Outside a
// paint the touched area is shown at once; inside one it is clipped to the
// area being painted, through one painter held for the whole paint (a painter
// a shape would cost more than most shapes).
class GlimmetScreenCanvas : public platform::Canvas {
public:
    explicit GlimmetScreenCanvas(Glimmet& owner) : owner_(owner) {}

    void BeginPaint() {
        painter_ = std::make_unique<QPainter>(&owner_.screen_);
        painter_->setClipRegion(owner_.paint_clip_);
        painter_->setFont(owner_.font());
        canvas_ = std::make_unique<platform::PainterCanvas>(*painter_, owner_.screen_, owner_.paint_clip_);
        canvas_->UseTextLayouts(&layouts_);
    }
    qsizetype TextBytes() const { return layouts_.PictureBytes(); }

    void EndPaint() {
        // A paint of the whole picture without a text: the texts are gone
        // (the regions were cleared), and so go their pictures.
        if (canvas_ && !layouts_.Used() && owner_.paint_clip_ == QRegion(0, 0, owner_.screen_.width(), owner_.screen_.height()))
            layouts_.Clear();
        canvas_.reset();
        painter_.reset();
    }

    // The screen image; inside a paint, the part being painted.
    platform::CanvasRect Bounds() const override {
        QRect area(0, 0, owner_.screen_.width(), owner_.screen_.height());
        if (owner_.in_paint_) area &= owner_.paint_clip_.boundingRect();
        if (area.isEmpty()) return {0, 0, 0, 0};
        return {area.left(), area.top(), area.right() + 1, area.bottom() + 1};
    }

    void Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override {
        Draw(Bounds(x1, y1, x2, y2), [&](platform::PainterCanvas& c) { c.Rectangle(x1, y1, x2, y2); });
    }
    void Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override {
        Draw(Bounds(x1, y1, x2, y2), [&](platform::PainterCanvas& c) { c.Ellipse(x1, y1, x2, y2); });
    }
    void TextOut(std::int32_t x, std::int32_t y, const std::string& text) override {
        const std::int64_t w = TextWidth(text), h = TextHeight(text);
        Draw(Bounds(x, y, std::int64_t(x) + w, std::int64_t(y) + h),
             [&](platform::PainterCanvas& c) { c.TextOut(x, y, text); });
    }
    std::int32_t TextWidth(const std::string& text) override {
        if (canvas_) return canvas_->TextWidth(text);
        return QFontMetrics(owner_.font()).horizontalAdvance(QString::fromStdString(text));
    }
    std::int32_t TextHeight(const std::string& text) override {
        if (canvas_) return canvas_->TextHeight(text);
        return QFontMetrics(owner_.font()).height();
    }
    void Polygon(const std::vector<platform::CanvasPoint>& points) override {
        if (points.empty()) return;
        std::int64_t l = points[0].x, r = l, t = points[0].y, b = t;
        for (platform::CanvasPoint p : points) {
            l = std::min<std::int64_t>(l, p.x), r = std::max<std::int64_t>(r, p.x);
            t = std::min<std::int64_t>(t, p.y), b = std::max<std::int64_t>(b, p.y);
        }
        Draw(Bounds(l, t, r, b), [&](platform::PainterCanvas& c) { c.Polygon(points); });
    }

protected:
    void DrawLine(platform::CanvasPoint from, platform::CanvasPoint to) override {
        Draw(Bounds(from.x, from.y, to.x, to.y), [&](platform::PainterCanvas& c) {
            c.MoveTo(from.x, from.y);
            c.LineTo(to.x, to.y);
        });
    }

private:
    // The shape's box with room for the pen, limited to the screen image.
    QRect Bounds(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) const {
        const std::int64_t margin = std::max<std::int64_t>(pen.width, 1) + 1;
        const std::int64_t w = owner_.screen_.width(), h = owner_.screen_.height();
        auto lim = [](std::int64_t v, std::int64_t hi) { return int(std::clamp<std::int64_t>(v, 0, hi)); };
        const int l = lim(std::min(x1, x2) - margin, w), t = lim(std::min(y1, y2) - margin, h);
        const int r = lim(std::max(x1, x2) + margin + 1, w), b = lim(std::max(y1, y2) + margin + 1, h);
        return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
    }

    template <class F>
    void Draw(const QRect& bounds, F&& draw) {
        if (owner_.screen_.isNull() || bounds.isEmpty()) return;
        if (canvas_) {
            canvas_->pen = pen;
            canvas_->brush = brush;
            canvas_->font_color = font_color;
            draw(*canvas_);
            return;
        }
        {
            QPainter painter(&owner_.screen_);
            if (owner_.in_paint_) painter.setClipRegion(owner_.paint_clip_);
            painter.setFont(owner_.font());
            platform::PainterCanvas canvas(painter);
            canvas.pen = pen;
            canvas.brush = brush;
            canvas.font_color = font_color;
            draw(canvas);
        }
        if (!owner_.in_paint_) owner_.CanvasDrew(bounds);
    }

    Glimmet& owner_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<platform::PainterCanvas> canvas_;
    // The regions' texts, kept from paint to paint.
    platform::TextLayouts layouts_;
};

Glimmet::Glimmet(QWidget* parent, FailureReport report_failures)
    : QWidget(parent),
      screen_canvas_(std::make_unique<GlimmetScreenCanvas>(*this)),
      report_failures_(std::move(report_failures)),
      palette_(MakeScreenPalette()) {
    if (!report_failures_) throw std::invalid_argument("Glimmet: a display needs a failure report");
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    horizontal_scroll_bar_ = new QScrollBar(Qt::Horizontal, this);
    vertical_scroll_bar_ = new QScrollBar(Qt::Vertical, this);
    paint_box_ = new GlimmetPaintBox(this);
    canvas = screen_canvas_.get();
    background_index = NearestPaletteIndex(palette().color(QPalette::Window).red(),
                                           palette().color(QPalette::Window).green(),
                                           palette().color(QPalette::Window).blue());
    for (QScrollBar* bar : {horizontal_scroll_bar_, vertical_scroll_bar_}) {
        bar->setFocusPolicy(Qt::NoFocus);
        bar->hide();
        const bool horizontal = bar == horizontal_scroll_bar_;
        // The view moves only when the owner answers with a pan; the bars are
        // set with their signals blocked, so that answer raises nothing.
        connect(bar, &QAbstractSlider::valueChanged, this, [this, horizontal](int value) {
            ReportFailures(nullptr, [&] {
                if (syncing_bars_) return;
                if (horizontal)
                    OnHorizontalScrollChange(value);
                else
                    OnVerticalScrollChange(value);
            });
        });
        // A click in the trough moves half a page.
        connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar, horizontal](int action) {
            const int step = (horizontal ? horizontal_bar : vertical_bar).large_change;
            if (action == QAbstractSlider::SliderPageStepAdd) bar->setSliderPosition(bar->value() + step);
            if (action == QAbstractSlider::SliderPageStepSub) bar->setSliderPosition(bar->value() - step);
        });
    }
}

Glimmet::~Glimmet() = default;

void Glimmet::ReportFailures(const char* lead_in, const std::function<void()>& handler) const {
    report_failures_(lead_in, handler);
}

QWidget* Glimmet::PaintBox() const { return paint_box_; }

double Glimmet::DeviceScale() const { return devicePixelRatioF(); }

ip::point<int> Glimmet::ToDevice(const QPointF& logical) const {
    const double s = DeviceScale();
    return {ubrix::SaturateCast<int>(std::floor(logical.x() * s)), ubrix::SaturateCast<int>(std::floor(logical.y() * s))};
}

QRect Glimmet::ToDeviceRect(const QRect& r) const {
    const double s = DeviceScale();
    const int l = int(std::floor(r.left() * s)), t = int(std::floor(r.top() * s));
    const int rr = int(std::ceil((r.right() + 1) * s)), b = int(std::ceil((r.bottom() + 1) * s));
    return QRect(QPoint(l, t), QPoint(rr - 1, b - 1));
}

QRect Glimmet::ToLogicalRect(const QRect& r) const {
    const double s = DeviceScale();
    const int l = int(std::floor(r.left() / s)), t = int(std::floor(r.top() / s));
    const int rr = int(std::ceil((r.right() + 1) / s)), b = int(std::ceil((r.bottom() + 1) / s));
    return QRect(QPoint(l, t), QPoint(rr - 1, b - 1));
}

void Glimmet::SizeToWidget() {
    const double s = DeviceScale();
    SetBarThickness(int(std::lround(horizontal_scroll_bar_->sizeHint().height() * s)),
                    int(std::lround(vertical_scroll_bar_->sizeHint().width() * s)));
    Resize(int(std::lround(width() * s)), int(std::lround(height() * s)));
}

bool Glimmet::event(QEvent* e) {
    if (e->type() == QEvent::ScreenChangeInternal) ReportFailures(nullptr, [&] { SizeToWidget(); });
    return QWidget::event(e);
}

void Glimmet::resizeEvent(QResizeEvent*) {
    ReportFailures(nullptr, [&] { SizeToWidget(); });
}

void Glimmet::changeEvent(QEvent* e) {
    if (e->type() == QEvent::PaletteChange) {
        ReportFailures(nullptr, [&] {
            const QColor c = palette().color(QPalette::Window);
            const std::uint8_t index = NearestPaletteIndex(c.red(), c.green(), c.blue());
            if (index != background_index) {
                background_index = index;
                UpdateVideo();
            }
        });
    }
    QWidget::changeEvent(e);
}

void Glimmet::GeometryChanged() {
    if (screen_.width() != int(bitmap.width) || screen_.height() != int(bitmap.height)) {
        screen_ = bitmap.empty() ? QImage() : QImage(int(bitmap.width), int(bitmap.height), QImage::Format_RGB32);
        if (!screen_.isNull()) screen_.fill(palette_[background_index]);
        stale_ = QRegion(0, 0, screen_.width(), screen_.height());
        canvas_only_ = QRegion();
        canvas_asked_ = QRegion();
    }
    SyncBars();
    LayoutChildren();
}

void Glimmet::SyncBars() {
    syncing_bars_ = true;
    struct Pair {
        QScrollBar* widget;
        const ScrollBarState& state;
    };
    for (const Pair& p : {Pair{horizontal_scroll_bar_, horizontal_bar}, Pair{vertical_scroll_bar_, vertical_bar}}) {
        const QSignalBlocker block(p.widget);
        if (p.state.visible) {
            // The control's bar runs to max - page; Qt's range ends there.
            p.widget->setRange(0, std::max(0, int(std::clamp<std::int64_t>(
                                                  std::int64_t(p.state.max) - p.state.page_size, 0, INT32_MAX))));
            p.widget->setPageStep(std::max(p.state.page_size, 0));
            p.widget->setSingleStep(std::max(p.state.small_change, 1));
            p.widget->setValue(p.state.position);
        }
        p.widget->setVisible(p.state.visible);
    }
    syncing_bars_ = false;
}

void Glimmet::LayoutChildren() {
    const double s = DeviceScale();
    const int w = int(std::lround(PaintBoxWidth() / s)), h = int(std::lround(PaintBoxHeight() / s));
    paint_box_->setGeometry(0, 0, w, h);
    if (horizontal_bar.visible) horizontal_scroll_bar_->setGeometry(0, h, w, height() - h);
    if (vertical_bar.visible) vertical_scroll_bar_->setGeometry(w, 0, width() - w, h);
}

void Glimmet::VideoRectRendered(const GlimmetRect& rect) {
    const QRect device(rect.left, rect.top, rect.Width(), rect.Height());
    stale_ += device;
    canvas_only_ -= device;
    if (OnBufferedPaint && !screen_.isNull()) {
        ConvertIndexRect(bitmap, rect, palette_, reinterpret_cast<std::uint32_t*>(screen_.bits()),
                         std::size_t(screen_.bytesPerLine()) / 4);
        stale_ -= device;
        OnBufferedPaint(canvas, rect);
    }
    // Pan shows the whole box once its strips are rendered.
    if (!scrolling_) ShowRegion(QRegion(device));
}

void Glimmet::InvalidateAll() {
    stale_ = QRegion(0, 0, screen_.width(), screen_.height());
    canvas_only_ = QRegion();
    canvas_asked_ = QRegion();
    ShowRegion(stale_);
}

// On screen when the call returns, so that frames drawn next in exclusive-or
// land on the new picture.
void Glimmet::ShowRegion(const QRegion& device_region) {
    QRegion logical;
    for (const QRect& r : device_region) logical += ToLogicalRect(r);
    if (in_paint_ || !paint_box_->isVisible())
        paint_box_->update(logical);
    else
        paint_box_->repaint(logical);
}

qsizetype Glimmet::OverlayTextBytes() const { return screen_canvas_->TextBytes(); }

void Glimmet::CanvasDrew(const QRect& device_rect) {
    canvas_only_ += device_rect;
    const QRect logical = ToLogicalRect(device_rect);
    canvas_asked_ += logical;
    paint_box_->update(logical);
}

void Glimmet::PaintBoxEvent(QPaintEvent* event) {
    if (screen_.isNull()) return;
    QRegion device;
    for (const QRect& r : event->region()) device += ToDeviceRect(r);
    device &= QRect(0, 0, screen_.width(), screen_.height());
    // A paint only the canvas asked for shows what it drew as it is; any
    // other (an update of the control, an expose, which Qt merges with the
    // canvas's) copies the bitmap in everywhere and the owner draws its
    // overlays afresh, so nothing drawn in exclusive-or on the way is left.
    const bool canvas_alone = (event->region() - canvas_asked_).isEmpty();
    const QRegion copy = canvas_alone ? device - (canvas_only_ - stale_) : device;
    canvas_only_ -= device;
    canvas_asked_ -= event->region();
    if (!copy.isEmpty()) {
        auto* pixels = reinterpret_cast<std::uint32_t*>(screen_.bits());
        const auto stride = std::size_t(screen_.bytesPerLine()) / 4;
        for (const QRect& r : copy)
            ConvertIndexRect(bitmap, {r.left(), r.top(), r.right() + 1, r.bottom() + 1}, palette_, pixels, stride);
        stale_ -= copy;
        if (OnUnbufferedPaint) {
            const QRect b = copy.boundingRect();
            in_paint_ = true;
            paint_clip_ = copy;
            screen_canvas_->BeginPaint();
            try {
                OnUnbufferedPaint(canvas, {b.left(), b.top(), b.right() + 1, b.bottom() + 1});
            } catch (...) {
                screen_canvas_->EndPaint();
                in_paint_ = false;
                throw;
            }
            screen_canvas_->EndPaint();
            in_paint_ = false;
        }
    }
    // The image has device pixels; drawn into the logical rectangle of its
    // size it lands one to one on the device.
    QPainter painter(paint_box_);
    const double s = DeviceScale();
    painter.drawImage(QRectF(0, 0, screen_.width() / s, screen_.height() / s), screen_,
                      QRectF(0, 0, screen_.width(), screen_.height()));
}

void Glimmet::paintEvent(QPaintEvent* event) {
    // Only the corner between the two bars shows the control itself; the
    // paint box covers its own part with the whole picture.
    QPainter painter(this);
    const QColor background = palette().color(QPalette::Window);
    for (const QRect& r : event->region() - paint_box_->geometry()) painter.fillRect(r, background);
}

// Mouse events reach the owner in device pixels.
template <class Handler>
void Glimmet::ForwardMouse(QMouseEvent* event, const Handler& handler) {
    ReportFailures(nullptr, [&] {
        const ip::point<int> p = ToDevice(event->position());
        if (handler) handler(event, p.x, p.y);
    });
}

void Glimmet::mousePressEvent(QMouseEvent* event) { ForwardMouse(event, OnMouseDown); }
void Glimmet::mouseMoveEvent(QMouseEvent* event) { ForwardMouse(event, OnMouseMove); }
void Glimmet::mouseReleaseEvent(QMouseEvent* event) { ForwardMouse(event, OnMouseUp); }

void Glimmet::wheelEvent(QWheelEvent* event) {
    ReportFailures(nullptr, [&] {
        const ip::point<int> p = ToDevice(event->position());
        if (OnMouseWheel)
            OnMouseWheel(event, p.x, p.y);
        else
            event->ignore();
    });
}

void Glimmet::keyPressEvent(QKeyEvent* event) {
    ReportFailures(nullptr, [&] {
        if (OnKeyDown)
            OnKeyDown(event);
        else
            QWidget::keyPressEvent(event);
    });
}

void Glimmet::keyReleaseEvent(QKeyEvent* event) {
    ReportFailures(nullptr, [&] {
        if (OnKeyUp)
            OnKeyUp(event);
        else
            QWidget::keyReleaseEvent(event);
    });
}
