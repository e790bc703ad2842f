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

std::function<FrameMargins(const QWidget*)>& MarginsReader() {
    static std::function<FrameMargins(const QWidget*)> reader;
    return reader;
}

FrameMargins OwnMargins(const QWidget* w) {
    if (const auto& reader = MarginsReader()) return reader(w);
    return MarginsBetween(PlacementOf(w->frameGeometry()), PlacementOf(w->geometry()));
}

bool IsPlacedWindow(const QWidget* w) {
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
}

// The margins of a visible, framed window other than window.
FrameMargins ShownWindowMargins(const QWidget* window) {
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w == window || !w->isVisible() || !IsPlacedWindow(w)) continue;
        if (const FrameMargins m = OwnMargins(w); FrameIsDrawn(m)) return m;
    }
    return {};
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
//
// A window manager slowed down while it frames a window reports passing
// frames for a while: one not sized yet, or one without its left and top
// because the window is not moved inside it yet, and no event tells when the
// real frame is there. So for a few seconds after the first exposure the
// margins are read again; when they change, or another window's changed (the
// place may rest on that window's frame), the place is reckoned again and the
// window goes there, until the user moves it.
// Counts the changes of frame the keepers saw, so each can tell when another
// window's frame changed.
int frame_changes = 0;

class FramePlaceKeeper : public QObject {
public:
    explicit FramePlaceKeeper(QWidget* window) : QObject(window), window_(window) { window->installEventFilter(this); }

    void Keep(std::function<QPoint()> place, const QPoint& at, const FrameMargins& used) {
        place_ = std::move(place);
        at_ = at;
        used_ = used;
        if (window_) put_ = window_->geometry().topLeft();
        Watch();
    }

    // Done with its window (deleted later): a new placement needs a new keeper.
    bool Finished() const { return finished_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (finished_ || !window_) return false;
        if (watched == window_ && event->type() == QEvent::Show) Watch();
        if (event->type() == QEvent::Expose && window_->windowHandle() && watched == window_->windowHandle() &&
            window_->windowHandle()->isExposed() && !checking_) {
            window_->removeEventFilter(this);
            watched->removeEventFilter(this);
            checking_ = true;
            Check();
        }
        return false;
    }

private:
    // How often and how long after the first exposure the frame is read again.
    static constexpr int kSettleStepMs = 50;
    static constexpr int kSettleSteps = 100;

    // The window manager may report the frame a little after the first
    // exposure, and on a busy machine seconds after it: asked often at first,
    // then less often for a few seconds. Without a window manager there is
    // none to wait for.
    void Check() {
        if (finished_) return;
        if (!window_) return Finish();
        const FrameMargins own = OwnMargins(window_);
        if (!FrameIsDrawn(own) && ++checks_ < 40) {
            QTimer::singleShot(checks_ < 20 ? 25 : 250, this, [this] { Check(); });
            return;
        }
        if (!FrameIsDrawn(own)) return Finish();
        if (Same(own, used_) && MovedByOthers()) return Finish();
        const QPoint at = place_ ? place_() : at_;
        if (!Same(own, used_) || at != at_) Place(own, at);
        put_ = window_->geometry().topLeft();
        changes_seen_ = frame_changes;
        Settle(kSettleSteps);
    }

    void Settle(int steps_left) {
        if (finished_) return;
        if (!window_ || steps_left <= 0) return Finish();
        if (const FrameMargins own = OwnMargins(window_); FrameIsDrawn(own)) {
            if (Same(own, used_) && MovedByOthers()) return Finish();
            if (!Same(own, used_) || changes_seen_ != frame_changes) {
                changes_seen_ = frame_changes;
                const QPoint at = place_ ? place_() : at_;
                if (!Same(own, used_) || at != at_) Place(own, at);
            }
        }
        QTimer::singleShot(kSettleStepMs, this, [this, steps_left] { Settle(steps_left - 1); });
    }

    // Moved since it was put with the frame unchanged: by the user (or a
    // program moving it itself), whose place is left alone. A size of its own
    // (a layout's, a resize) leaves the place to the rule.
    bool MovedByOthers() const { return window_->geometry().topLeft() != put_; }

    // The frame at the place, kept in the work area, reckoned with the
    // window's own margins (not through MoveFrameTo, which would put a fixed
    // point in the place of the rule).
    void Place(const FrameMargins& own, const QPoint& at) {
        if (!Same(own, used_)) changes_seen_ = ++frame_changes;
        used_ = own;
        at_ = at;
        put_ = window_->geometry().topLeft();
        if (window_->isMaximized()) return;
        FormPlacement frame = FrameAround(ClientRectOf(window_), own);
        frame.left = at.x();
        frame.top = at.y();
        if (QGuiApplication::primaryScreen()) frame = KeepInWorkArea(frame, WorkArea());
        PutClient(window_, frame.left, frame.top, own);
        put_ = window_->geometry().topLeft();
    }

    void Watch() {
        if (window_ && window_->windowHandle() && !watching_) {
            window_->windowHandle()->installEventFilter(this);
            watching_ = true;
        }
    }

    void Finish() {
        if (finished_) return;
        finished_ = true;
        deleteLater();
    }

    QPointer<QWidget> window_;
    std::function<QPoint()> place_;
    QPoint at_;
    FrameMargins used_;
    QPoint put_;  // where the client area was last put
    int changes_seen_ = 0;
    bool watching_ = false;
    bool checking_ = false;
    bool finished_ = false;
    int checks_ = 0;
};

FramePlaceKeeper* KeeperOf(QWidget* window) {
    for (QObject* child : window->children())
        if (auto* keeper = dynamic_cast<FramePlaceKeeper*>(child); keeper && !keeper->Finished()) return keeper;
    return nullptr;
}

}  // namespace

FormPlacement ClientRectOf(const QWidget* window) { return PlacementOf(window->geometry()); }

void SetFrameMarginsReader(std::function<FrameMargins(const QWidget*)> reader) { MarginsReader() = std::move(reader); }

FrameMargins FrameMarginsOf(const QWidget* window) {
    const FormPlacement client = ClientRectOf(window);
    return MarginsToUse(FrameAround(client, OwnMargins(window)), client, ShownWindowMargins(window));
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
    FramePlaceKeeper* keeper = KeeperOf(window);
    // A window shown and framed needs no keeper, but one still settling takes
    // the newer place, so a late change of the frame does not undo it.
    const bool exposed = window->windowHandle() && window->windowHandle()->isExposed();
    if (exposed && FrameIsDrawn(OwnMargins(window)) && !keeper) return;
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
        if (const FrameMargins own = OwnMargins(form); FrameIsDrawn(own)) {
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
