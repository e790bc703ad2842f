#include "controls/window_placement.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPoint>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Until a window manager frames a window: a usual title bar and borders.
constexpr FrameMargins kGuessedFrame{4, 28, 4, 4};

FormPlacement PlacementOf(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

bool IsPlacedWindow(const QWidget* w) {
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
}

// The margins of a visible, framed window other than window.
FrameMargins ShownWindowMargins(const QWidget* window) {
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w == window || !w->isVisible() || !IsPlacedWindow(w)) continue;
        const FrameMargins m = MarginsBetween(PlacementOf(w->frameGeometry()), PlacementOf(w->geometry()));
        if (m.left || m.top || m.right || m.bottom) return m;
    }
    return {};
}

bool Known(const FrameMargins& m) { return m.left || m.top || m.right || m.bottom; }

FrameMargins OwnMargins(const QWidget* w) {
    return MarginsBetween(PlacementOf(w->frameGeometry()), PlacementOf(w->geometry()));
}

bool Same(const FrameMargins& a, const FrameMargins& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The client area for a frame at left, top reckoned with the margins given.
void PutClient(QWidget* window, int left, int top, const FrameMargins& m) {
    const FormPlacement client = ClientWithin({left, top, 0, 0}, m);
    if (client.left == window->geometry().x() && client.top == window->geometry().y()) return;
    // setGeometry places the client area itself; move() before the first show
    // would take the point for the client and after it for the frame.
    window->setGeometry(client.left, client.top, window->width(), window->height());
}

// A window placed before the window manager framed it was reckoned with
// another window's margins, perhaps against a main window not framed yet
// either: once it is first exposed (framed by then), its place is reckoned
// again and its frame goes there when the margins or the place differ.
class FramePlaceKeeper : public QObject {
public:
    explicit FramePlaceKeeper(QWidget* window) : QObject(window), window_(window) { window->installEventFilter(this); }

    void Keep(std::function<QPoint()> place, const QPoint& at, const FrameMargins& used) {
        place_ = std::move(place);
        at_ = at;
        used_ = used;
        Watch();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Show) Watch();
        if (event->type() == QEvent::Expose && window_ && watched == window_->windowHandle() &&
            window_->windowHandle()->isExposed() && !checking_) {
            window_->removeEventFilter(this);
            watched->removeEventFilter(this);
            checking_ = true;
            Check();
        }
        return false;
    }

private:
    // The window manager may report the frame a little after the first
    // exposure, and on a busy machine seconds after it: asked often at first,
    // then less often for a few seconds, so a late frame still gets the place
    // meant for it. Without a window manager there is none to wait for.
    void Check() {
        if (!window_) return deleteLater();
        const FrameMargins own = OwnMargins(window_);
        if (!Known(own) && ++checks_ < 40) {
            QTimer::singleShot(checks_ < 20 ? 25 : 250, this, [this] { Check(); });
            return;
        }
        const QPoint at = place_ ? place_() : at_;
        if (Known(own) && (!Same(own, used_) || at != at_)) {
            PutClient(window_, at.x(), at.y(), own);
            KeepFormInWorkArea(window_);
        }
        deleteLater();
    }

    void Watch() {
        if (window_ && window_->windowHandle() && !watching_) {
            window_->windowHandle()->installEventFilter(this);
            watching_ = true;
        }
    }

    QPointer<QWidget> window_;
    std::function<QPoint()> place_;
    QPoint at_;
    FrameMargins used_;
    bool watching_ = false;
    bool checking_ = false;
    int checks_ = 0;
};

}  // namespace

FormPlacement ClientRectOf(const QWidget* window) { return PlacementOf(window->geometry()); }

FrameMargins FrameMarginsOf(const QWidget* window) {
    return MarginsToUse(PlacementOf(window->frameGeometry()), ClientRectOf(window), ShownWindowMargins(window));
}

FormPlacement FrameRectOf(const QWidget* window) { return FrameAround(ClientRectOf(window), FrameMarginsOf(window)); }

FormPlacement WorkArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? PlacementOf(screen->availableGeometry()) : FormPlacement{};
}

void MoveFrameTo(QWidget* window, int left, int top) { MoveFrameTo(window, [left, top] { return QPoint(left, top); }); }

void MoveFrameTo(QWidget* window, const std::function<QPoint()>& place) {
    if (!window || !place) return;
    const QPoint at = place();
    const FrameMargins margins = FrameMarginsOf(window);
    PutClient(window, at.x(), at.y(), margins);
    if (Known(OwnMargins(window))) return;
    FramePlaceKeeper* keeper = nullptr;
    for (QObject* child : window->children())
        if (!keeper) keeper = dynamic_cast<FramePlaceKeeper*>(child);
    if (!keeper) keeper = new FramePlaceKeeper(window);
    keeper->Keep(place, at, margins);
}

void KeepFormInWorkArea(QWidget* form) {
    if (!form || form->isMaximized() || !QGuiApplication::primaryScreen()) return;
    const FormPlacement now = FrameRectOf(form);
    const FormPlacement moved = KeepInWorkArea(now, WorkArea());
    if (moved.left != now.left || moved.top != now.top) MoveFrameTo(form, moved.left, moved.top);
}

void FitFormInWorkArea(QWidget* form) {
    if (!form || form->isMaximized() || !QGuiApplication::primaryScreen()) return;
    // Asked again once framed, the window only shrinks: what was placed
    // beside it meanwhile stays clear of it.
    MoveFrameTo(form, [form = QPointer<QWidget>(form)] {
        if (!form) return QPoint();
        FrameMargins margins = kGuessedFrame;
        FormPlacement area = WorkArea();
        if (const FrameMargins own = OwnMargins(form); Known(own)) {
            margins = own;
            // At a fractional scale factor the frame's edges and the work
            // area are rounded to the program's pixels: a pixel more on each
            // framed side and a pixel less of the area keep the whole frame
            // on the screen.
            const qreal ratio = form->devicePixelRatioF();
            if (ratio != std::floor(ratio)) {
                for (int* side : {&margins.left, &margins.top, &margins.right, &margins.bottom})
                    if (*side > 0) ++*side;
                area.width = std::max(0, area.width - 1);
                area.height = std::max(0, area.height - 1);
            }
        }
        const FormPlacement client =
            FitInWorkArea(ClientRectOf(form), margins, area);
        form->resize(client.width, client.height);
        // The frame's corner for the margins the move reckons with, so the
        // client area lands where it was fitted.
        const FrameMargins used = FrameMarginsOf(form);
        return QPoint(client.left - used.left, client.top - used.top);
    });
}

void PlaceDialogAtCursor(QWidget* dialog, const QPoint& cursor) {
    if (!dialog) return;
    dialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    MoveFrameTo(dialog, cursor.x(), cursor.y());
    KeepFormInWorkArea(dialog);
}
