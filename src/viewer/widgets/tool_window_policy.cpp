#include "viewer/widgets/tool_window_policy.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QRect>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <string>
#include <utility>

#include "placement/window_placement.h"
#include "services/messaging.h"
#include "services/registrator.h"
#include "viewer/core/failure_boundary.h"
#include "viewer/widgets/tool_window.h"

namespace {

constexpr Qt::WindowStates kNotNormal = Qt::WindowFullScreen | Qt::WindowMinimized | Qt::WindowMaximized;

tool_windows::MainWindowView ViewOf(const QWidget& main) {
    tool_windows::MainWindowView view;
    view.minimised = main.isMinimized();
    view.full_screen = main.isFullScreen();
    view.maximised = main.isMaximized();
    view.client = ClientRectOf(&main);
    view.margins = FrameMarginsOf(&main);
    if (const QRect normal = main.normalGeometry(); normal.isValid())
        view.library_normal_client = FormPlacement{normal.x(), normal.y(), normal.width(), normal.height()};
    return view;
}

// The application's X server connection; null without one (no application,
// another platform).
xcb_connection_t* X11Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Tells the window manager whose window a shown window is, leaving Qt's own
// notion (written at the next map) as it is.
void WriteOwner(xcb_connection_t* connection, const QWidget& window, const QWidget& owner) {
    const auto id = static_cast<xcb_window_t>(window.windowHandle()->winId());
    const auto owner_id = static_cast<xcb_window_t>(owner.windowHandle()->winId());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                        &owner_id);
}

// A window the user sees as a box or dialog of the program: a top-level
// window of its own (no menu, tooltip or pop-up), owned by one of the
// program's windows or modal.
bool IsOtherWindow(const QWidget& w) {
    if (!w.isWindow() || !w.isVisible()) return false;
    const Qt::WindowType type = w.windowType();
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool && type != Qt::Sheet) return false;
    return w.parentWidget() || w.isModal();
}

}  // namespace

std::optional<FormPlacement> CornerFrameOf(const QWidget* main, const NormalMainWindow& normal) {
    if (!main) return std::nullopt;
    return tool_windows::CornerFrame(ViewOf(*main), normal);
}

ToolWindowPolicy::ToolWindowPolicy(QWidget& main_window, std::vector<ToolWindow*> windows, Registrator* store,
                                   ubrix::MessagingInterface& messages)
    : main_(&main_window), store_(store), messages_(messages), order_(0) {
    windows_.reserve(windows.size());
    for (ToolWindow* w : windows)
        if (w) {
            windows_.emplace_back(w);
            w->policy_ = this;
        }
    order_ = tool_windows::StackingOrder(windows_.size());
    if (!(main_window.windowState() & kNotNormal)) NoteNormalMainWindow(true);
    main_window.installEventFilter(this);
    raise_others_.setSingleShot(true);
    raise_others_.setInterval(0);
    connect(&raise_others_, &QTimer::timeout, this, [this] { RaiseOthers(); });
    relink_.setSingleShot(true);
    relink_.setInterval(0);
    connect(&relink_, &QTimer::timeout, this,
            [this] { viewer::RunReported(messages_, nullptr, [this] { RelinkFamily(); }); });
    relink_rest_.setSingleShot(true);
    relink_rest_.setInterval(150);
    connect(&relink_rest_, &QTimer::timeout, this,
            [this] { viewer::RunReported(messages_, nullptr, [this] { RelinkRest(); }); });
    // A window opened or gone on top gets the keyboard (a modal one, one
    // clicked): the family's order may have changed.
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* w) {
            if (w) RelinkFamilyLater();
        });
    // Going to another program and coming back, the window manager may stack
    // the main window's windows anew (it takes a full-screen window out of
    // its layer while another program is active, and puts it back).
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (!main_ || main_->isMinimized()) return;
            viewer::RunReported(messages_, nullptr, [&] {
                if (state != Qt::ApplicationActive) return;
                if (main_->isFullScreen()) RaiseInOrder();
                RaiseOthersLater(false);
            });
        });
}

ToolWindowPolicy::~ToolWindowPolicy() {
    for (const QPointer<ToolWindow>& w : windows_)
        if (w && w->policy_ == this) w->policy_ = nullptr;
}

std::optional<std::size_t> ToolWindowPolicy::IndexOf(const ToolWindow& window) const {
    for (std::size_t i = 0; i < windows_.size(); ++i)
        if (windows_[i] == &window) return i;
    return std::nullopt;
}

std::vector<bool> ToolWindowPolicy::Visible() const {
    std::vector<bool> visible(windows_.size());
    for (std::size_t i = 0; i < windows_.size(); ++i) visible[i] = windows_[i] && windows_[i]->isVisible();
    return visible;
}

void ToolWindowPolicy::WentOnTop(ToolWindow& window) {
    if (const std::optional<std::size_t> i = IndexOf(window)) order_.WentOnTop(*i);
    RaiseOthersLater(false);
}

std::vector<ToolWindow*> ToolWindowPolicy::Shown() const {
    std::vector<ToolWindow*> shown;
    for (const std::size_t i : order_.Shown(Visible())) shown.push_back(windows_[i]);
    return shown;
}

std::vector<FormPlacement> ToolWindowPolicy::FramesBelow(const ToolWindow& window) const {
    const std::optional<std::size_t> at = IndexOf(window);
    std::vector<FormPlacement> frames;
    for (const std::size_t i : order_.Below(at ? *at : windows_.size(), Visible()))
        frames.push_back(FrameRectOf(windows_[i]));
    return frames;
}

int ToolWindowPolicy::TallestLeastNotShown(const ToolWindow& window) const {
    int tallest = 0;
    for (const QPointer<ToolWindow>& w : windows_)
        if (w && w != &window && !w->isVisible())
            tallest = std::max(tallest, w->minimumSizeHint().expandedTo(w->minimumSize()).height());
    return tallest;
}

std::optional<FormPlacement> ToolWindowPolicy::MainFrame() const { return CornerFrameOf(main_, normal_); }

std::vector<QWidget*> ToolWindowPolicy::OtherWindows() const {
    std::vector<QWidget*> others;
    std::vector<tool_windows::OtherWindow> kinds;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return others;
    const QWidget* active_modal = QApplication::activeModalWidget();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == main_ || !IsOtherWindow(*w)) continue;
        if (const auto* tool = dynamic_cast<const ToolWindow*>(w); tool && IndexOf(*tool)) continue;
        others.push_back(w);
        kinds.push_back({.modal = w->isModal(), .active_modal = w == active_modal});
    }
    std::vector<QWidget*> ordered;
    for (const std::size_t i : tool_windows::RaiseOrder(kinds)) ordered.push_back(others[i]);
    return ordered;
}

void ToolWindowPolicy::NoteNormalMainWindow(bool client) {
    if (!main_) return;
    if (client) normal_.client = ClientRectOf(main_);
    if (const FrameMargins own = OwnFrameMargins(main_); FrameIsDrawn(own)) normal_.margins = own;
}

tool_windows::MainWindowView ToolWindowPolicy::View() const { return ViewOf(*main_); }

std::vector<std::optional<FormPlacement>> ToolWindowPolicy::ShownFrames() const {
    std::vector<std::optional<FormPlacement>> frames(windows_.size());
    for (std::size_t i = 0; i < windows_.size(); ++i)
        if (windows_[i] && windows_[i]->isVisible()) frames[i] = FrameRectOf(windows_[i]);
    return frames;
}

void ToolWindowPolicy::MainWindowMoved(int dx, int dy) {
    if (!main_) return;
    // Read before any window follows: the frames they stood at.
    const std::vector<std::optional<FormPlacement>> frames = ShownFrames();
    const std::optional<tool_windows::FullScreenTrip::Follow> follow = trip_.Moved(dx, dy, View(), normal_);
    if (!follow) return;
    for (const QPointer<ToolWindow>& w : windows_)
        if (w && w->FollowsMainWindow()) w->FollowMainWindow(follow->dx, follow->dy);
    if (!follow->back) return;
    // Opened or moved while the main window was full screen, a window may
    // stand over its bars now; each is kept clear of the ones below it, which
    // are done. Leaving the full-screen layer, the window manager stacks them
    // anew: raised again in their order.
    const std::vector<bool> anew = trip_.PlaceAnew(frames);
    const std::vector<ToolWindow*> shown = Shown();
    for (ToolWindow* w : shown)
        if (const std::optional<std::size_t> i = IndexOf(*w); i && anew[*i]) KeepInPlace(*w);
    for (ToolWindow* w : shown) Raise(*w);
    RaiseOthersLater(false);
}

void ToolWindowPolicy::MainWindowPutInScreenPart() {
    if (!main_ || main_->isFullScreen() || main_->isMinimized()) return;
    for (ToolWindow* w : Shown())
        if (w->FollowsMainWindow()) PlaceAfterMainWindowPut(*w);
}

void ToolWindowPolicy::Raise(ToolWindow& window) { window.raise(); }

void ToolWindowPolicy::PlaceAfterMainWindowPut(ToolWindow& window) { window.PlaceAfterMainWindowPut(); }

void ToolWindowPolicy::KeepInPlace(ToolWindow& window) { window.KeepInPlace(); }

void ToolWindowPolicy::RaiseOther(QWidget& window, bool keyboard) {
    // Minimised with the window it belongs to, or with one that was hidden
    // meanwhile, it would stay away while the program waits for it.
    if (window.isMinimized()) window.showNormal();
    window.raise();
    if (keyboard) window.activateWindow();
}

void ToolWindowPolicy::RaiseInOrder() {
    for (ToolWindow* w : Shown()) Raise(*w);
}

void ToolWindowPolicy::RaiseOthersLater(bool keyboard) {
    give_keyboard_ = give_keyboard_ || keyboard;
    raise_others_.start();
}

void ToolWindowPolicy::RaiseOthers() {
    if (!main_ || main_->isMinimized()) return;
    viewer::RunReported(messages_, nullptr, [&] {
        // Raised, they would come over the program the user is in (the
        // window manager raises the main window's whole family); they are
        // raised, and the keyboard given, when the program is active again.
        if (QGuiApplication::applicationState() != Qt::ApplicationActive) return;
        const bool keyboard = std::exchange(give_keyboard_, false);
        const QWidget* active_modal = QApplication::activeModalWidget();
        for (QWidget* w : OtherWindows()) RaiseOther(*w, keyboard && w == active_modal);
    });
    RelinkFamilyLater();
}

void ToolWindowPolicy::RelinkFamilyLater() { relink_.start(); }

void ToolWindowPolicy::RelinkFamily() {
    // While the first step waits, a second would read the owners it wrote:
    // it runs after. Out of full screen the window manager keeps the
    // family's stacking when another program is active.
    if (relink_rest_.isActive()) {
        relink_again_ = true;
        return;
    }
    if (!main_ || !main_->isFullScreen() || main_->isMinimized()) return;
    if (QGuiApplication::applicationState() != Qt::ApplicationActive) return;
    xcb_connection_t* connection = X11Connection();
    if (!connection) return;
    // Lowest first: the tool windows in their order, then the other windows
    // as they were raised; only those the window manager takes for the main
    // window's own.
    std::vector<QWidget*> family;
    for (ToolWindow* w : Shown()) family.push_back(w);
    for (QWidget* w : OtherWindows()) family.push_back(w);
    const QWindow* main_handle = main_->windowHandle();
    std::erase_if(family, [main_handle](const QWidget* w) {
        return !w->windowHandle() || w->windowHandle()->transientParent() != main_handle || w->isMinimized();
    });
    std::vector<std::size_t> lowest_first(family.size());
    for (std::size_t i = 0; i < family.size(); ++i) lowest_first[i] = i;
    const std::optional<tool_windows::Relink> plan = tool_windows::RelinkPlan(lowest_first);
    if (!plan) return;
    // Owned by the topmost meanwhile, they stay in the main window's layer
    // and where they stand.
    QWidget* anchor = family[plan->anchor];
    relinking_.clear();
    for (const std::size_t i : plan->again) {
        WriteOwner(connection, *family[i], *anchor);
        relinking_.emplace_back(family[i]);
    }
    xcb_flush(connection);
    // The window manager reads an owner when told it changed: written back at
    // once, it would read the main window twice and change nothing.
    relink_rest_.start();
}

void ToolWindowPolicy::RelinkRest() {
    xcb_connection_t* connection = X11Connection();
    const std::vector<QPointer<QWidget>> relinking = std::exchange(relinking_, {});
    if (!connection || !main_ || !main_->windowHandle()) return;
    for (const QPointer<QWidget>& w : relinking)
        if (w && w->windowHandle()) WriteOwner(connection, *w, *main_);
    xcb_flush(connection);
    if (std::exchange(relink_again_, false)) RelinkFamilyLater();
}

void ToolWindowPolicy::Store(const std::vector<ToolWindow*>& windows) {
    viewer::RunReported(messages_, nullptr, [&] {
        std::vector<std::pair<std::string, int>> values;
        for (const ToolWindow* w : windows) {
            std::vector<std::pair<std::string, int>> own = w->PlacementValues();
            values.insert(values.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
        }
        if (store_ && !values.empty()) store_->StoreInts(values);
    });
}

void ToolWindowPolicy::ApplicationDeactivated() {
    // A hidden window kept its place when it hid (it follows the main
    // window's corner since, so the offsets hold); its frame is no longer
    // known for sure (the window manager took it away).
    std::vector<ToolWindow*> keeping;
    for (const QPointer<ToolWindow>& w : windows_)
        if (w && w->isVisible() && w->KeepsPlacementAtDeactivation()) keeping.push_back(w);
    Store(keeping);
}

void ToolWindowPolicy::TakeAlong() {
    const std::vector<ToolWindow*> shown = Shown();
    Store(shown);
    for (ToolWindow* w : shown) {
        taken_.emplace_back(w);
        w->HideAlong();
    }
}

void ToolWindowPolicy::BringBackTaken() {
    for (const QPointer<ToolWindow>& w : std::exchange(taken_, {}))
        if (w && !w->isVisible()) w->BringBack();
    // Shown again after the window manager brought back the main window's
    // dialogs, the tool windows would cover them.
    RaiseOthersLater(true);
}

bool ToolWindowPolicy::eventFilter(QObject* watched, QEvent* event) {
    if (watched != main_) return QObject::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            if (!(main_->windowState() & kNotNormal)) NoteNormalMainWindow(true);
            break;
        case QEvent::WindowStateChange: {
            const Qt::WindowStates old = static_cast<QWindowStateChangeEvent*>(event)->oldState();
            // Told before the window manager acts on the program's own
            // request: the frame is still the normal one (a window framed
            // once may see no move or resize after that).
            if (!(old & kNotNormal)) NoteNormalMainWindow(false);
            const bool was_minimised = old & Qt::WindowMinimized, minimised = main_->isMinimized();
            const bool full_screen_reached = !(old & Qt::WindowFullScreen) && main_->isFullScreen() && !minimised;
            viewer::RunReported(messages_, nullptr, [&] {
                if (!was_minimised && minimised) TakeAlong();
                if (was_minimised && !minimised) BringBackTaken();
                if (full_screen_reached) {
                    trip_.Entered(ShownFrames());
                    RaiseInOrder();
                    RaiseOthersLater(false);
                }
            });
            break;
        }
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}
