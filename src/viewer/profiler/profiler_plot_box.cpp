/*
 * Connects the Qt widget to the profiler model: paint and mouse events are translated to the
 * model's canvas, button and coordinate types and passed on through Guard. Guard drops them while
 * no model is set and runs the rest inside RunReported. The double-click helper works apart from
 * this, on whichever widget it is given.
 */
#include "viewer/profiler/profiler_plot_box.h"

#include <QEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <utility>

#include "platform/qt_painter_canvas.h"
#include "services/messaging.h"
#include "viewer/core/failure_boundary.h"
#include "viewer/profiler/profiler_model.h"
#include "viewer/profiler/profiler_plot.h"

namespace {

// Only observes: the event goes on to the base filter, so the widget still handles the double
// click itself.
class DoubleClickFilter : public QObject {
public:
    DoubleClickFilter(QObject* parent, std::function<void()> handler) : QObject(parent), handler_(std::move(handler)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick && handler_) handler_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> handler_;
};

}  // namespace

void OnDoubleClick(QWidget* widget, std::function<void()> handler) {
    // The widget is the filter's parent, so Qt deletes the filter together with it.
    widget->installEventFilter(new DoubleClickFilter(widget, std::move(handler)));
}

ProfilerPlotBox::ProfilerPlotBox(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::SplitHCursor);
    // Without tracking, Qt sends moves only while a button is down, and the readouts could not
    // follow a hovering mouse.
    setMouseTracking(true);
    // paintEvent covers the whole area, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

template <class F>
void ProfilerPlotBox::Guard(F&& f) {
    if (!model) return;
    viewer::RunReported(*AppMessaging, nullptr, [&] { f(*model); });
}

void ProfilerPlotBox::paintEvent(QPaintEvent*) {
    // Drawn off screen, then copied at once: no flicker while the mouse moves.
    QImage image(size(), QImage::Format_RGB32);
    // A widget of zero size gives a null image, which cannot be painted on.
    if (image.isNull()) return;
    image.fill(Qt::white);
    Guard([&](profiler::ProfilerModel& m) {
        // Lives only inside the lambda, so painting on the image has ended before it is copied to
        // the widget.
        QPainter painter(&image);
        painter.setFont(font());
        platform::PainterCanvas canvas(painter);
        m.PaintPlot(canvas, width(), height());
    });
    QPainter(this).drawImage(0, 0, image);
}

namespace {

bool PlotButtonOf(Qt::MouseButton b, profiler::PlotButton* out) {
    switch (b) {
        case Qt::LeftButton: *out = profiler::PlotButton::Left; return true;
        case Qt::RightButton: *out = profiler::PlotButton::Right; return true;
        case Qt::MiddleButton: *out = profiler::PlotButton::Middle; return true;
        // Further buttons are refused, and the press never reaches the model.
        default: return false;
    }
}

bool Ctrl(const QMouseEvent* e) { return e->modifiers() & Qt::ControlModifier; }

}  // namespace

void ProfilerPlotBox::mousePressEvent(QMouseEvent* event) {
    profiler::PlotButton button;
    if (!PlotButtonOf(event->button(), &button)) return;
    const QPoint p = event->position().toPoint();
    Guard([&](profiler::ProfilerModel& m) { m.OnProfilePlotPaintBoxMouseDown(button, Ctrl(event), p.x(), p.y()); });
}

void ProfilerPlotBox::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    Guard([&](profiler::ProfilerModel& m) { m.OnProfilePlotPaintBoxMouseMove(Ctrl(event), p.x(), p.y()); });
}

void ProfilerPlotBox::mouseReleaseEvent(QMouseEvent*) {
    Guard([](profiler::ProfilerModel& m) { m.OnProfilePlotPaintBoxMouseUp(); });
}

void ProfilerPlotBox::leaveEvent(QEvent*) {
    Guard([](profiler::ProfilerModel& m) { m.OnProfilePlotPaintBoxMouseLeave(); });
}
