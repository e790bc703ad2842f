#include "placement/window_placement.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPoint>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>

#include "placement/x11_connection.h"

namespace {

FormPlacement PlacementOf(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

std::function<FrameMargins(const QWidget*)>& MarginsReader() {
    static std::function<FrameMargins(const QWidget*)> reader;
    return reader;
}

// The frame extents the window manager announced for the window, read from
// the X server (none without X11 or before it announced any).
std::optional<FrameMargins> ExtentsOnServer(const QWidget* w);

// The widget's margins, or those the window manager announced (the rule of
// OwnMarginsFrom).
FrameMargins OwnMargins(const QWidget* w) {
    if (const auto& reader = MarginsReader()) return reader(w);
    const FrameMargins widget = MarginsBetween(PlacementOf(w->frameGeometry()), PlacementOf(w->geometry()));
    // Read only when needed: a frame not known yet is asked of the X server
    // (the class library may still hold none for a window that left full
    // screen a moment ago, though the window manager announced its frame).
    std::optional<FrameMargins> announced;
    if (!FrameIsDrawn(widget) && w->isVisible() && w->windowHandle()) {
        announced = ExtentsOnServer(w);
        if (!announced || !FrameIsDrawn(*announced)) {
            const QMargins m = w->windowHandle()->frameMargins();
            announced = FrameMargins{m.left(), m.top(), m.right(), m.bottom()};
        }
    }
    return OwnMarginsFrom(widget, announced);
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

// Whether a window manager announces itself on the X server's root window.
bool AnnouncedOnRoot(xcb_connection_t* connection) {
    const xcb_atom_t check = AtomNamed(connection, "_NET_SUPPORTING_WM_CHECK", true);
    if (check == XCB_ATOM_NONE) return false;
    const xcb_window_t root = RootWindow(connection);
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    const bool announced = property && xcb_get_property_value_length(property) > 0;
    std::free(property);
    return announced;
}

// Whether a window manager frames the window: on X11 one that announces
// itself on the root window, asked once (two round trips to the server; the
// answer is the connection's, the same for every screen); elsewhere the
// platform frames them (the offscreen one too, once they are shown). A
// reader set by a test plays one.
bool WindowManagerFrames() {
    if (MarginsReader()) return true;
    xcb_connection_t* connection = X11Connection();
    if (!connection) return true;
    static const bool announced = AnnouncedOnRoot(connection);
    return announced;
}

// A window placed before the window manager framed it was reckoned with
// another window's margins, perhaps against a main window not framed yet
// either: from its first exposure until a deadline, its place is reckoned
// again whenever its margins differ from those it was put with, or another
// window's frame changed (the place may rest on that window's frame), and
// the window goes there; a move made meanwhile by the program is the newer
// place, the user's own move ends the watch.
//
// A window manager slowed down while it frames a window reports passing
// frames for a while: none yet, one not sized yet, or one without its left
// and top because the window is not moved inside it yet. The window's own
// move and resize events are read at once; only the margins come with no
// event, so they are read again every few milliseconds until the deadline.
// Without a window manager nothing is watched.
// Counts the changes of frame the watches saw, so each can tell when another
// window's frame changed.
int frame_changes = 0;

class FramePlaceKeeper : public QObject {
public:
    explicit FramePlaceKeeper(QWidget* window) : QObject(window), window_(window) {
        window->installEventFilter(this);
        poll_.setInterval(kPollMs);
        connect(&poll_, &QTimer::timeout, this, [this] { Reckon(); });
    }

    void Keep(std::function<QPoint()> place, const QPoint& at, const FrameMargins& used, bool ruled) {
        place_ = std::move(place);
        ruled_ = ruled;
        at_ = at;
        used_ = used;
        if (window_) put_ = window_->geometry().topLeft();
        WatchHandle();
        // Placed again while already exposed: no first exposure will come.
        if (!started_ && window_ && window_->windowHandle() && window_->windowHandle()->isExposed()) Start();
    }

    // While held, the window's moves and resizes are not read.
    void Hold(bool on) { reckoning_ = on; }

    // Done with its window (deleted later): a new placement needs a new keeper.
    bool Finished() const { return finished_; }
    // The rule it reckons the place by, where a rule (not a fixed point) put
    // the window; none once the window was moved by others (the user), whose
    // place it is then.
    const std::function<QPoint()>* Rule() const {
        return ruled_ && window_ && !MovedByOthers() ? &place_ : nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (finished_ || reckoning_ || !window_) return false;
        if (watched == window_) {
            if (event->type() == QEvent::Show) WatchHandle();
            if (started_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) Reckon();
        } else if (event->type() == QEvent::Expose && !started_ && watched == window_->windowHandle() &&
                   window_->windowHandle()->isExposed()) {
            Start();
        }
        return false;
    }

private:
    // How long after the first exposure the frame is watched, and how often
    // its margins are read meanwhile.
    static constexpr int kWatchMs = 5000;
    static constexpr int kPollMs = 50;

    void Start() {
        started_ = true;
        if (!WindowManagerFrames()) return Finish();
        deadline_.setRemainingTime(kWatchMs);
        changes_seen_ = frame_changes - 1;  // reckoned at once
        poll_.start();
        Reckon();
    }

    void Reckon() {
        if (finished_ || reckoning_) return;
        // The events of its own moves and resizes are no one else's.
        reckoning_ = true;
        Reckoned();
        reckoning_ = false;
    }

    void Reckoned() {
        if (!window_ || deadline_.hasExpired()) return Finish();
        const FrameMargins own = OwnMargins(window_);
        if (!FrameIsDrawn(own)) return;
        if (Same(own, used_) && MovedByOthers()) return Finish();
        if (Same(own, used_) && changes_seen_ == frame_changes) return;
        changes_seen_ = frame_changes;
        const QPoint at = place_ ? place_() : at_;
        if (!Same(own, used_) || at != at_) Place(own, at);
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
        if (!window_->isMaximized()) {
            FormPlacement frame = FrameAround(ClientRectOf(window_), own);
            frame.left = at.x();
            frame.top = at.y();
            if (QGuiApplication::primaryScreen()) frame = KeepInWorkArea(frame, WorkArea());
            PutClient(window_, frame.left, frame.top, own);
        }
        put_ = window_->geometry().topLeft();
    }

    void WatchHandle() {
        if (window_ && window_->windowHandle() && !watching_) {
            window_->windowHandle()->installEventFilter(this);
            watching_ = true;
        }
    }

    void Finish() {
        if (finished_) return;
        finished_ = true;
        poll_.stop();
        if (window_) {
            window_->removeEventFilter(this);
            if (window_->windowHandle()) window_->windowHandle()->removeEventFilter(this);
        }
        deleteLater();
    }

    QPointer<QWidget> window_;
    std::function<QPoint()> place_;
    QPoint at_;
    FrameMargins used_;
    QPoint put_;  // where the client area was last put
    QTimer poll_;
    QDeadlineTimer deadline_;
    int changes_seen_ = 0;
    bool ruled_ = false;
    bool watching_ = false;
    bool started_ = false;
    bool reckoning_ = false;
    bool finished_ = false;
};

// The atoms the wait for a normal, framed window reads, asked once per
// connection (the program has one).
struct WindowManagerAtoms {
    xcb_atom_t state = XCB_ATOM_NONE;
    xcb_atom_t full_screen = XCB_ATOM_NONE;
    xcb_atom_t maximised_vert = XCB_ATOM_NONE;
    xcb_atom_t maximised_horz = XCB_ATOM_NONE;
    xcb_atom_t extents = XCB_ATOM_NONE;
};

const WindowManagerAtoms& AtomsOf(xcb_connection_t* connection) {
    static const WindowManagerAtoms atoms{AtomNamed(connection, "_NET_WM_STATE"),
                                          AtomNamed(connection, "_NET_WM_STATE_FULLSCREEN"),
                                          AtomNamed(connection, "_NET_WM_STATE_MAXIMIZED_VERT"),
                                          AtomNamed(connection, "_NET_WM_STATE_MAXIMIZED_HORZ"),
                                          AtomNamed(connection, "_NET_FRAME_EXTENTS")};
    return atoms;
}

// What the window manager says of a window now: whether it shows it full
// screen or maximised, and the frame extents it announces (none: none yet).
struct WindowManagerWord {
    bool normal = false;
    // Maximised in one direction only: a state the class library reads as
    // normal.
    bool half_maximised = false;
    std::optional<FrameMargins> extents;
};

WindowManagerWord AskWindowManager(xcb_connection_t* connection, xcb_window_t window) {
    const WindowManagerAtoms& atoms = AtomsOf(connection);
    WindowManagerWord word;
    // A state of more than 64 atoms is none the standards know.
    xcb_get_property_reply_t* state = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, atoms.state, XCB_ATOM_ATOM, 0, 64), nullptr);
    word.normal = true;
    if (state && state->format == 32) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(state));
        const int count = xcb_get_property_value_length(state) / 4;
        bool vert = false, horz = false;
        for (int i = 0; i < count; ++i) {
            if (values[i] == atoms.full_screen || values[i] == atoms.maximised_vert ||
                values[i] == atoms.maximised_horz)
                word.normal = false;
            vert = vert || values[i] == atoms.maximised_vert;
            horz = horz || values[i] == atoms.maximised_horz;
        }
        word.half_maximised = vert != horz;
    }
    std::free(state);
    xcb_get_property_reply_t* extents = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, atoms.extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    if (extents && extents->format == 32 && xcb_get_property_value_length(extents) == 16) {
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(extents));
        // Left, right, top, bottom; no frame of a sane manager is wider.
        const auto side = [](std::uint32_t x) { return static_cast<int>(std::min<std::uint32_t>(x, 10000)); };
        word.extents = FrameMargins{side(v[0]), side(v[2]), side(v[1]), side(v[3])};
    }
    std::free(extents);
    return word;
}

// Whether the window manager lists the frame extents among the standards'
// names it supports (_NET_SUPPORTED on the root), asked once: one that does
// announces them for every window it frames.
bool AnnouncesFrameExtents(xcb_connection_t* connection) {
    static const bool announces = [connection] {
        const xcb_atom_t supported = AtomNamed(connection, "_NET_SUPPORTED", true);
        const xcb_atom_t extents = AtomsOf(connection).extents;
        if (supported == XCB_ATOM_NONE || extents == XCB_ATOM_NONE) return false;
        // Far more names than any window manager supports.
        constexpr std::uint32_t kMostNames = 4096;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, RootWindow(connection), supported, XCB_ATOM_ATOM, 0, kMostNames),
            nullptr);
        bool found = false;
        if (reply && reply->format == 32) {
            const auto* names = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            const int count = xcb_get_property_value_length(reply) / 4;
            found = std::find(names, names + count, extents) != names + count;
        }
        std::free(reply);
        return found;
    }();
    return announces;
}

std::optional<FrameMargins> ExtentsOnServer(const QWidget* w) {
    xcb_connection_t* connection = X11Connection();
    if (!connection || !w->windowHandle()) return std::nullopt;
    const std::optional<FrameMargins> extents =
        AskWindowManager(connection, static_cast<xcb_window_t>(w->windowHandle()->winId())).extents;
    if (!extents) return std::nullopt;
    return InOwnPixels(*extents, w->devicePixelRatio());
}

// Waits for the window manager to show a window normal and framed (see
// WhenNormalAndFramed): reads its word at each notice of the window's state
// or frame extents, and at the window's own state changes, moves and
// resizes, after Qt has taken the notice in.
class NormalFrameWaiter : public QObject, public QAbstractNativeEventFilter {
public:
    NormalFrameWaiter(QWidget* window, std::function<void(const FrameMargins&)> then)
        : QObject(window), window_(window), then_(std::move(then)) {
        window->installEventFilter(this);
        if (xcb_connection_t* connection = X11Connection(); connection && !MarginsReader()) {
            connection_ = connection;
            atoms_ = AtomsOf(connection);
            QCoreApplication::instance()->installNativeEventFilter(this);
        }
    }
    ~NormalFrameWaiter() override {
        if (connection_ && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    // Replaced by a newer wait: never runs.
    void Drop() {
        then_ = nullptr;
        Stop();
    }
    bool Waiting() const { return static_cast<bool>(then_); }

    void Check() {
        if (!window_ || !then_) return Stop();
        if (window_->isFullScreen() || window_->isMaximized() || !window_->isVisible()) return;
        if (!connection_) {
            // Another platform, or a test's reader playing a window manager.
            const FrameMargins own = OwnMargins(window_);
            if (FrameIsDrawn(own) || !WindowManagerFrames()) Finish(own);
            return;
        }
        if (!WindowManagerFrames() || !window_->windowHandle()) return Finish({});
        const WindowManagerWord word =
            AskWindowManager(connection_, static_cast<xcb_window_t>(window_->windowHandle()->winId()));
        if (!word.normal) return;
        if (word.extents && FrameIsDrawn(*word.extents))
            return Finish(InOwnPixels(*word.extents, window_->devicePixelRatio()));
        // A window manager that announces no frame extents at all has only
        // its frame to say it: the margins Qt reads from it once it is drawn.
        if (!AnnouncesFrameExtents(connection_))
            if (const FrameMargins own = OwnMargins(window_); FrameIsDrawn(own)) Finish(own);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && (event->type() == QEvent::WindowStateChange || event->type() == QEvent::Move ||
                                   event->type() == QEvent::Resize || event->type() == QEvent::Show))
            CheckLater();
        return false;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t" || !window_ || !window_->windowHandle()) return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        const auto* notice = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (notice->window == static_cast<xcb_window_t>(window_->windowHandle()->winId()) &&
            (notice->atom == atoms_.state || notice->atom == atoms_.extents))
            CheckLater();
        return false;
    }

private:
    // Qt reads the same notice after this filter: the word is read once it has.
    void CheckLater() {
        if (check_pending_ || !then_) return;
        check_pending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                check_pending_ = false;
                Check();
            },
            Qt::QueuedConnection);
    }

    void Finish(const FrameMargins& margins) {
        std::function<void(const FrameMargins&)> then = std::move(then_);
        then_ = nullptr;
        Stop();
        if (then) then(margins);
    }

    void Stop() {
        if (window_) window_->removeEventFilter(this);
        if (connection_ && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
        connection_ = nullptr;
        deleteLater();
    }

    QPointer<QWidget> window_;
    std::function<void(const FrameMargins&)> then_;
    xcb_connection_t* connection_ = nullptr;
    WindowManagerAtoms atoms_;
    bool check_pending_ = false;
};

FramePlaceKeeper* KeeperOf(QWidget* window) {
    for (QObject* child : window->children())
        if (auto* keeper = dynamic_cast<FramePlaceKeeper*>(child); keeper && !keeper->Finished()) return keeper;
    return nullptr;
}

}  // namespace

FrameMargins GuessedFrameMargins() { return {4, 28, 4, 4}; }

FormPlacement ClientRectOf(const QWidget* window) { return PlacementOf(window->geometry()); }

FrameMargins OwnFrameMargins(const QWidget* window) { return OwnMargins(window); }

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

namespace {

void MoveFrame(QWidget* window, const std::function<QPoint()>& place, bool ruled) {
    if (!window || !place) return;
    const QPoint at = place();
    const FrameMargins margins = FrameMarginsOf(window);
    FramePlaceKeeper* keeper = KeeperOf(window);
    // The program's own move, not the user's: the watch goes on with it.
    if (keeper) keeper->Hold(true);
    PutClient(window, at.x(), at.y(), margins);
    if (keeper) keeper->Hold(false);
    // A window shown and framed needs no keeper, but one still settling takes
    // the newer place, so a late change of the frame does not undo it.
    const bool exposed = window->windowHandle() && window->windowHandle()->isExposed();
    if (exposed && FrameIsDrawn(OwnMargins(window)) && !keeper) return;
    if (!keeper) keeper = new FramePlaceKeeper(window);
    keeper->Keep(place, at, margins, ruled);
}

}  // namespace

void MoveFrameTo(QWidget* window, int left, int top) {
    MoveFrame(window, [left, top] { return QPoint(left, top); }, false);
}

void MoveFrameTo(QWidget* window, const std::function<QPoint()>& place) { MoveFrame(window, place, true); }

bool PlaceByRuleAgain(QWidget* window) {
    const FramePlaceKeeper* keeper = window ? KeeperOf(window) : nullptr;
    const std::function<QPoint()>* rule = keeper ? keeper->Rule() : nullptr;
    if (!rule) return false;
    // A copy: the keeper takes the rule anew.
    const std::function<QPoint()> again = *rule;
    MoveFrame(window, again, true);
    return true;
}

bool HalfMaximised(const QWidget* window) {
    xcb_connection_t* connection = X11Connection();
    if (!connection || !window || !window->windowHandle() || MarginsReader()) return false;
    return AskWindowManager(connection, static_cast<xcb_window_t>(window->windowHandle()->winId())).half_maximised;
}

void AskNotMaximised(QWidget* window) {
    xcb_connection_t* connection = X11Connection();
    if (!connection || !window || !window->windowHandle()) return;
    const WindowManagerAtoms& atoms = AtomsOf(connection);
    AskStateRemoved(connection, static_cast<xcb_window_t>(window->windowHandle()->winId()), atoms.maximised_vert,
                    atoms.maximised_horz);
}

void WhenNormalAndFramed(QWidget* window, std::function<void(const FrameMargins&)> then) {
    if (!window || !then) return;
    for (QObject* child : window->children())
        if (auto* waiter = dynamic_cast<NormalFrameWaiter*>(child); waiter && waiter->Waiting()) waiter->Drop();
    (new NormalFrameWaiter(window, std::move(then)))->Check();
}

void KeepFormInWorkArea(QWidget* form) {
    if (!form || form->isMaximized() || !QGuiApplication::primaryScreen()) return;
    const FormPlacement now = FrameRectOf(form);
    const FormPlacement moved = KeepInWorkArea(now, WorkArea());
    if (moved.left != now.left || moved.top != now.top) MoveFrameTo(form, moved.left, moved.top);
}

void FitFormInWorkArea(QWidget* form) {
    if (!form || form->isMaximized() || !QGuiApplication::primaryScreen()) return;
    // Asked again once framed, the window is fitted from where and as large
    // as it was asked to be, not from the guess's place: a window whose
    // frame ends at the work area's edge (a screen part stored) comes back
    // there to the pixel, however much wider the guessed frame was.
    const FormPlacement wanted = ClientRectOf(form);
    MoveFrameTo(form, [form = QPointer<QWidget>(form), wanted] {
        if (!form) return QPoint();
        FrameMargins margins = GuessedFrameMargins();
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
        const FormPlacement client = FitInWorkArea(wanted, margins, area);
        form->resize(client.width, client.height);
        // The frame's corner for the margins the move reckons with, so the
        // client area lands where it was fitted.
        const FrameMargins used = FrameMarginsOf(form);
        return QPoint(client.left - used.left, client.top - used.top);
    });
}

void SetTransientFor(QWidget* window, QWidget* owner) {
    QWindow* handle = window ? window->windowHandle() : nullptr;
    if (!handle) return;
    QWindow* owner_handle = owner ? owner->windowHandle() : nullptr;
    if (handle->transientParent() == owner_handle) return;
    // Read when the window is mapped next.
    handle->setTransientParent(owner_handle);
    xcb_connection_t* connection = X11Connection();
    if (!connection || !window->isVisible()) return;
    const auto id = static_cast<xcb_window_t>(handle->winId());
    if (owner_handle) {
        const auto owner_id = static_cast<xcb_window_t>(owner_handle->winId());
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                            &owner_id);
    } else {
        xcb_delete_property(connection, id, XCB_ATOM_WM_TRANSIENT_FOR);
    }
    xcb_flush(connection);
}

void PlaceDialogAtCursor(QWidget* dialog, const QPoint& cursor) {
    if (!dialog) return;
    MoveFrameTo(dialog, cursor.x(), cursor.y());
    KeepFormInWorkArea(dialog);
}
