#include "viewer/widgets/tool_window_policy.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QRect>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "placement/window_placement.h"
#include "placement/x11_connection.h"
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

// A window the user sees as a box or dialog of the program: a top-level
// window of its own (no menu, tooltip or pop-up), owned by one of the
// program's windows or modal.
bool IsOtherWindow(const QWidget& w) {
    if (!w.isWindow() || !w.isVisible()) return false;
    const Qt::WindowType type = w.windowType();
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool && type != Qt::Sheet) return false;
    return w.parentWidget() || w.isModal();
}

// Tells each key or button the user presses, before it is delivered, and
// each window the program shows or hides (not the window system's shows and
// hides of a minimise and restore).
class InputWatch : public QObject {
public:
    InputWatch(std::function<void(QObject*, QEvent::Type)> pressed, std::function<void(QWidget&, bool)> shown)
        : pressed_(std::move(pressed)), shown_(std::move(shown)) {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::KeyPress) pressed_(watched, type);
        if ((type == QEvent::Show || type == QEvent::Hide) && !event->spontaneous() && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow())
            shown_(*static_cast<QWidget*>(watched), type == QEvent::Show);
        return false;
    }

private:
    std::function<void(QObject*, QEvent::Type)> pressed_;
    std::function<void(QWidget&, bool)> shown_;
};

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
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, &ToolWindowPolicy::ApplicationStateChanged);
    if (qGuiApp) connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &ToolWindowPolicy::KeyboardWentTo);
    if (QCoreApplication::instance())
        input_ = std::make_unique<InputWatch>([this](QObject* watched, QEvent::Type type) { Pressed(watched, type); },
                                              [this](QWidget& window, bool shown) { WindowShown(window, shown); });
    if (xcb_connection_t* connection = X11Connection()) {
        names_ = std::make_unique<WindowManagerNames>(NamesOfWindowManager(connection));
        HearRootPropertyChanges(connection);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

void ToolWindowPolicy::ApplicationStateChanged(Qt::ApplicationState state) {
    // Going to another program and coming back, the window manager may stack
    // the main window's windows anew (it takes a full-screen window out of
    // its layer while another program is active, and puts it back).
    if (state == Qt::ApplicationActive) {
        AwaitRestacking();
    } else if (state == Qt::ApplicationInactive) {
        tries_below_ = tool_windows::kTriesBelowWhileInactive;
        AwaitRestacking();
    }
}

void ToolWindowPolicy::KeyboardWentTo(QWindow* focus) {
    if (!focus) return;
    last_keyboard_ = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == focus) last_keyboard_ = w;
    for (const QPointer<ToolWindow>& w : windows_)
        if (w && w->windowHandle() == focus) return;
    // The keyboard gone to a window that is no tool window (the main window,
    // a dialog) ends its way back, unless it is back where it was given: a
    // raised window's answer may still come.
    if (!keyboard_to_ || keyboard_to_->windowHandle() != focus)
        keyboard_return_.Ended();
    else
        keyboard_return_.Arrived();
    // Some window managers stack an owner's windows anew when the owner or a
    // box or dialog of its family is activated (kwin, in reverse).
    if (last_keyboard_) AwaitRestacking();
}

void ToolWindowPolicy::Pressed(QObject* watched, QEvent::Type type) {
    keyboard_return_.Ended();
    asks_after_close_ = 0;
    if (type != QEvent::MouseButtonPress || !watched->isWidgetType()) return;
    QWidget* const pressed_in = static_cast<QWidget*>(watched)->window();
    // Raising the main window, some window managers stack its windows anew
    // (kwin, in reverse).
    if (pressed_in == main_) AwaitRestacking();
    auto* tool = dynamic_cast<ToolWindow*>(pressed_in);
    const std::optional<std::size_t> i = tool ? IndexOf(*tool) : std::nullopt;
    if (i && order_.LowestFirst().back() != *i) WentOnTop(*tool);
}

void ToolWindowPolicy::WindowShown(QWidget& window, bool shown) {
    if (&window == main_ || !window.isModal()) {
        if (!shown) modal_keyboard_.Gone(&window);
        return;
    }
    if (shown) {
        QWidget* const had = ProgramActive() ? QApplication::activeWindow() : nullptr;
        modal_keyboard_.Opened(&window, had != &window ? had : nullptr);
        return;
    }
    // Closed with the keyboard, the window manager gives it to a window of
    // its choice: it goes back to the one that had it at the opening.
    const bool had_keyboard = ProgramActive() && last_keyboard_ == &window;
    const tool_windows::ModalKeyboard::Id id = modal_keyboard_.Closed(&window, had_keyboard);
    // Known only by its id: a window still open of the program's, if any.
    QWidget* back = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w == id && w->isVisible() && !w->isMinimized()) back = w;
    if (!back) return;
    const auto* tool = dynamic_cast<const ToolWindow*>(back);
    keyboard_return_.GivenBackAfterClose(tool ? IndexOf(*tool) : std::nullopt);
    keyboard_to_ = back;
    GiveKeyboard(*back);
    asks_after_close_ = tool_windows::kAsksAfterClose;
}

ToolWindowPolicy::~ToolWindowPolicy() {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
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

void ToolWindowPolicy::Activated(ToolWindow& window) {
    const std::optional<std::size_t> i = IndexOf(window);
    if (!i) return;
    if (keyboard_return_.GoesOnTop(*i)) {
        WentOnTop(window);
        return;
    }
    // The window manager answered a raise with the keyboard after it was
    // given back (xfwm4 may): back again, once for each such answer.
    if (keyboard_to_ && keyboard_to_ != &window && keyboard_to_->isVisible()) GiveKeyboard(*keyboard_to_);
}

void ToolWindowPolicy::WentOnTop(ToolWindow& window) {
    if (const std::optional<std::size_t> i = IndexOf(window)) order_.WentOnTop(*i);
    // A window just shown is stacked when the window manager maps it, which
    // may be under the others (kwin keeps a window that did not get the
    // keyboard right over its owner).
    AwaitRestacking();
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

void ToolWindowPolicy::Others(std::vector<QWidget*>& others, std::vector<tool_windows::OtherWindow>& kinds) const {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    const QWidget* active_modal = QApplication::activeModalWidget();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == main_ || !IsOtherWindow(*w)) continue;
        if (const auto* tool = dynamic_cast<const ToolWindow*>(w); tool && IndexOf(*tool)) continue;
        others.push_back(w);
        kinds.push_back({.modal = w->isModal(),
                         .active_modal = w == active_modal,
                         .minimised = w->isMinimized(),
                         .had_keyboard = w == keyboard_at_minimise_,
                         .minimised_before = std::find(others_away_.begin(), others_away_.end(), w) !=
                                             others_away_.end()});
    }
}

QWidget* ToolWindowPolicy::KeyboardBack() const {
    std::vector<QWidget*> others;
    std::vector<tool_windows::OtherWindow> kinds;
    Others(others, kinds);
    const std::optional<std::size_t> back = tool_windows::KeyboardBack(kinds);
    return back ? others[*back] : nullptr;
}

std::vector<QWidget*> ToolWindowPolicy::OtherWindows() const {
    std::vector<QWidget*> others;
    std::vector<tool_windows::OtherWindow> kinds;
    Others(others, kinds);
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

tool_windows::PlaceRules ToolWindowPolicy::RulesAt(const ToolWindow& window,
                                                  const std::optional<FormPlacement>& main_frame) const {
    return {.on_bars = window.OnMainWindowsBars(main_frame), .title_bars_in_sight = window.TitleBarsInSight()};
}

void ToolWindowPolicy::MainWindowMoved(int dx, int dy) {
    if (!main_) return;
    // Read before any window follows: the frames they stood at.
    const std::vector<std::optional<FormPlacement>> frames = ShownFrames();
    const std::optional<tool_windows::FullScreenTrip::Follow> follow = trip_.Moved(dx, dy, View(), normal_);
    // The windows stood against the main window as the last move left it.
    const std::optional<FormPlacement> main_before = std::exchange(main_at_last_move_, FrameRectOf(main_));
    if (!follow) return;
    // A corner that moved up or left (the main window fitted into the work
    // area, or maximised) may take a window onto the bars, and the work
    // area's edge stops some windows and not others: put back by the rules
    // where the follow broke them (tool_windows::PutBackAfterFollow).
    std::vector<std::pair<ToolWindow*, tool_windows::PlaceRules>> before;
    if (!follow->back)
        for (ToolWindow* w : Shown())
            if (w->FollowsMainWindow()) before.emplace_back(w, RulesAt(*w, main_before));
    for (const QPointer<ToolWindow>& w : windows_)
        if (w && w->FollowsMainWindow()) w->FollowMainWindow(follow->dx, follow->dy);
    if (!follow->back) {
        // The lowest first, each kept clear of the ones below it, which are done.
        for (const auto& [w, rules] : before)
            if (tool_windows::PutBackAfterFollow(rules, RulesAt(*w))) KeepInPlace(*w);
        return;
    }
    // Opened or moved while the main window was full screen, a window may
    // stand over its bars now; each is kept clear of the ones below it, which
    // are done. Leaving the full-screen layer, the window manager may stack
    // them anew: put in order again.
    const std::vector<bool> anew = trip_.PlaceAnew(frames);
    for (ToolWindow* w : Shown())
        if (const std::optional<std::size_t> i = IndexOf(*w); i && anew[*i]) KeepInPlace(*w);
    AwaitRestacking();
}

void ToolWindowPolicy::MainWindowPutInScreenPart() {
    if (!main_ || main_->isFullScreen() || main_->isMinimized()) return;
    for (ToolWindow* w : Shown())
        if (w->FollowsMainWindow()) PlaceAfterMainWindowPut(*w);
}

void ToolWindowPolicy::Raise(ToolWindow& window) { window.raise(); }

void ToolWindowPolicy::PlaceAfterMainWindowPut(ToolWindow& window) { window.PlaceAfterMainWindowPut(); }

void ToolWindowPolicy::KeepInPlace(ToolWindow& window) { window.KeepInPlace(); }

void ToolWindowPolicy::RaiseOther(QWidget& window) { window.raise(); }

void ToolWindowPolicy::GiveKeyboard(QWidget& window) {
    // Not activateWindow(): it asks nothing while a window that belongs to
    // this one has the keyboard (Qt counts the owner active then), and the
    // keyboard goes back from a tool window to the main window too.
    if (QWindow* handle = window.windowHandle())
        handle->requestActivate();
    else
        window.activateWindow();
}

void ToolWindowPolicy::Iconify(QWidget& window) { window.setWindowState(window.windowState() | Qt::WindowMinimized); }

void ToolWindowPolicy::Deiconify(QWidget& window) {
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
}

void ToolWindowPolicy::DropDemandForAttention(QWidget& window) {
    xcb_connection_t* connection = X11Connection();
    if (!connection || !window.windowHandle() || !names_ || names_->demands_attention == XCB_ATOM_NONE) return;
    AskStateRemoved(connection, static_cast<xcb_window_t>(window.windowHandle()->winId()), names_->demands_attention);
}

void ToolWindowPolicy::PlaceBelow(QWidget& window, QWidget& sibling) {
    xcb_connection_t* connection = X11Connection();
    if (!connection || !window.windowHandle() || !sibling.windowHandle()) return;
    AskPlacedBelow(connection, static_cast<xcb_window_t>(window.windowHandle()->winId()),
                   static_cast<xcb_window_t>(sibling.windowHandle()->winId()));
}

std::vector<std::optional<std::size_t>> ToolWindowPolicy::StackedAt(const std::vector<QWidget*>& windows) const {
    std::vector<std::optional<std::size_t>> at(windows.size());
    xcb_connection_t* connection = X11Connection();
    if (!connection || !names_) return at;
    const std::vector<xcb_window_t> stacking = ClientStacking(connection, names_->client_stacking);
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const QWindow* handle = windows[i]->windowHandle();
        if (!handle) continue;
        const auto id = static_cast<xcb_window_t>(handle->winId());
        if (const auto it = std::find(stacking.begin(), stacking.end(), id); it != stacking.end())
            at[i] = static_cast<std::size_t>(it - stacking.begin());
    }
    return at;
}

bool ToolWindowPolicy::ProgramActive() const {
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

bool ToolWindowPolicy::SomeWindowActive() const {
    xcb_connection_t* connection = X11Connection();
    return !connection || !names_ || ::SomeWindowActive(connection, names_->active_window);
}

void ToolWindowPolicy::AwaitRestacking() {
    if (WindowManagerTellsStacking()) stacking_watch_.Await();
    RestackLater(false);
}

bool ToolWindowPolicy::WindowManagerTellsStacking() const {
    return names_ && names_->client_stacking != XCB_ATOM_NONE;
}

bool ToolWindowPolicy::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (type != "xcb_generic_event_t" || !names_) return false;
    const xcb_property_notify_event_t* notice = PropertyNotice(static_cast<const xcb_generic_event_t*>(message));
    if (!notice) return false;
    if (notice->atom == names_->state && names_->state != XCB_ATOM_NONE) {
        StateChanged(notice->window);
        return false;
    }
    if (notice->atom == names_->active_window && asks_after_close_ > 0) {
        // After the events read with it: a click that made the window active
        // comes right after the window manager's word, and is the user's.
        const std::uint32_t time = notice->time;
        QMetaObject::invokeMethod(this, [this, time] { KeyboardBackAgain(time); }, Qt::QueuedConnection);
        return false;
    }
    if (notice->atom != names_->client_stacking || !stacking_watch_.Heard()) return false;
    restack_from_notice_ = true;
    RestackLater(false);
    return false;
}

void ToolWindowPolicy::KeyboardBackAgain(std::uint32_t time) {
    xcb_connection_t* connection = X11Connection();
    if (asks_after_close_ <= 0) return;
    if (!connection || !keyboard_to_ || !keyboard_to_->isVisible() || !keyboard_to_->windowHandle()) return;
    const auto to = static_cast<xcb_window_t>(keyboard_to_->windowHandle()->winId());
    const xcb_window_t active = ActiveWindow(connection, names_->active_window);
    if (active == to) return;
    // Only from another window of the program: another program's keeps it.
    bool ours = false;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowHandle() && static_cast<xcb_window_t>(w->windowHandle()->winId()) == active)
            ours = true;
    if (!ours) {
        asks_after_close_ = 0;
        return;
    }
    --asks_after_close_;
    AskActivated(connection, to, time, active);
}

void ToolWindowPolicy::StateChanged(std::uint32_t id) {
    ToolWindow* window = nullptr;
    for (const QPointer<ToolWindow>& w : windows_)
        if (w && w->isVisible() && w->windowHandle() && static_cast<std::uint32_t>(w->windowHandle()->winId()) == id)
            window = w;
    xcb_connection_t* connection = X11Connection();
    if (!window || !connection) return;
    // A tool window opens without the keyboard on purpose: a window manager
    // that marks a window it mapped but did not activate (kwin, mutter,
    // marco) would leave it flagged for nothing.
    if (HasState(connection, id, names_->state, names_->demands_attention)) DropDemandForAttention(*window);
}

void ToolWindowPolicy::RestackLater(bool keyboard) {
    give_keyboard_ = give_keyboard_ || keyboard;
    if (std::exchange(restack_posted_, true)) return;
    QMetaObject::invokeMethod(this, [this] { Restack(); }, Qt::QueuedConnection);
}

// The main window's family (tool_windows::FamilyNow) and its windows, in
// the same order.
struct ToolWindowPolicy::Family {
    std::vector<QWidget*> windows;
    // The tool windows among them, by their registered index.
    std::vector<std::size_t> tool_index;
    QWidget* had = nullptr;
    tool_windows::FamilyNow now;
};

void ToolWindowPolicy::Restack() {
    restack_posted_ = false;
    const bool from_notice = std::exchange(restack_from_notice_, false);
    if (!main_) return;
    const bool active = ProgramActive();
    if (!tool_windows::MayRestack(active, View())) {
        if (tool_windows::MayPutInOrderBelow(active, View())) PutInOrderBelow();
        return;
    }
    viewer::RunReported(messages_, nullptr, [&] {
        const bool after_restore = std::exchange(give_keyboard_, false);
        const QPointer<QWidget> checked = std::exchange(checking_, nullptr);
        Family family = GatherFamily(after_restore, from_notice ? checked.data() : nullptr);
        const tool_windows::FamilyPlan plan = tool_windows::PlanFamily(family.now);
        if (plan.wait_again) {
            checking_ = checked;
            stacking_watch_.AwaitOne();
            give_keyboard_ = give_keyboard_ || after_restore;
            return;
        }
        Carry(family, plan);
    });
}

ToolWindowPolicy::Family ToolWindowPolicy::GatherFamily(bool after_restore, const QWidget* checked) {
    std::vector<QWidget*> others;
    std::vector<tool_windows::OtherWindow> kinds;
    Others(others, kinds);
    // Iconified with the main window, or with a window hidden along with it,
    // it would stay away while the program waits for it.
    for (const std::size_t i : tool_windows::ShowAgain(kinds, after_restore)) others[i]->showNormal();
    Family family;
    // The main window lowest: a window manager may stack it over some of its
    // own windows when it leaves full screen.
    family.windows = {main_};
    for (const std::size_t i : order_.Shown(Visible())) {
        family.windows.push_back(windows_[i]);
        family.tool_index.push_back(i);
    }
    family.now.tools = family.tool_index.size();
    for (const std::size_t i : tool_windows::RaiseOrder(kinds)) family.windows.push_back(others[i]);
    const auto place = [&](const QWidget* w) -> std::optional<std::size_t> {
        const auto at = std::find(family.windows.begin(), family.windows.end(), w);
        if (!w || at == family.windows.end()) return std::nullopt;
        return static_cast<std::size_t>(at - family.windows.begin());
    };
    family.had = QApplication::activeWindow();
    family.now.keyboard = place(family.had);
    family.now.keyboard_elsewhere = family.had && !family.now.keyboard;
    // Gone since it was raised: nothing to wait for.
    if (checked) family.now.checking = place(checked).value_or(family.windows.size());
    if (const std::optional<std::size_t> back = tool_windows::KeyboardBack(kinds); after_restore && back)
        family.now.awaited = place(others[*back]);
    family.now.stacked = StackedAt(family.windows);
    return family;
}

void ToolWindowPolicy::Carry(const Family& family, const tool_windows::FamilyPlan& plan) {
    if (plan.raises_answered) keyboard_return_.RaisesAnswered();
    for (const tool_windows::PutBelow& put : plan.below)
        PlaceBelow(*family.windows[put.window], *family.windows[put.below]);
    std::vector<std::size_t> raised_tools;
    for (const std::size_t i : plan.raise) {
        if (i >= 1 && i <= family.now.tools) {
            const std::size_t index = family.tool_index[i - 1];
            Raise(*windows_[index]);
            raised_tools.push_back(index);
        } else {
            RaiseOther(*family.windows[i]);
        }
    }
    if (plan.check) {
        checking_ = family.windows[*plan.check];
        if (WindowManagerTellsStacking()) stacking_watch_.AwaitOne();
    }
    QWidget* to = nullptr;
    if (plan.keyboard == tool_windows::KeyboardTo::awaited) to = family.windows[*family.now.awaited];
    if (plan.keyboard == tool_windows::KeyboardTo::had) to = family.had;
    if (!to) return;
    const auto* tool = dynamic_cast<const ToolWindow*>(to);
    keyboard_return_.GivenBack(std::move(raised_tools), tool ? IndexOf(*tool) : std::nullopt);
    keyboard_to_ = to;
    GiveKeyboard(*to);
}

void ToolWindowPolicy::PutInOrderBelow() {
    if (tries_below_ <= 0) return;
    viewer::RunReported(messages_, nullptr, [&] {
        std::vector<QWidget*> family = {main_};
        for (ToolWindow* w : Shown()) family.push_back(w);
        for (QWidget* w : OtherWindows())
            if (!w->isMinimized()) family.push_back(w);
        const std::vector<tool_windows::PutBelow> chain = tool_windows::PlanBelowChain(StackedAt(family));
        if (chain.empty()) return;
        --tries_below_;
        for (const tool_windows::PutBelow& put : chain) PlaceBelow(*family[put.window], *family[put.below]);
        // Seen again at the window manager's word: a window manager slower
        // than the program's check may have stacked more windows since.
        if (WindowManagerTellsStacking()) stacking_watch_.AwaitOne();
    });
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
    keyboard_at_minimise_ = last_keyboard_;
    const std::vector<ToolWindow*> shown = Shown();
    Store(shown);
    for (ToolWindow* w : shown) {
        taken_.emplace_back(w);
        w->HideAlong();
    }
    std::vector<QWidget*> others;
    std::vector<tool_windows::OtherWindow> kinds;
    Others(others, kinds);
    others_away_.clear();
    for (std::size_t i = 0; i < others.size(); ++i)
        if (kinds[i].minimised) others_away_.emplace_back(others[i]);
    for (const std::size_t i : tool_windows::TakenAlong(kinds)) {
        others_taken_.emplace_back(others[i]);
        Iconify(*others[i]);
    }
}

void ToolWindowPolicy::BringBackTaken() {
    for (const QPointer<ToolWindow>& w : std::exchange(taken_, {}))
        if (w && !w->isVisible()) w->BringBack();
    // Mapped again by the program, as it iconified them (whether the window
    // manager restores them with their owner or not), over the tool windows.
    for (const QPointer<QWidget>& w : std::exchange(others_taken_, {}))
        if (w && w->isVisible() && w->isMinimized()) Deiconify(*w);
    if (QWidget* const awaited = KeyboardBack();
        awaited && tool_windows::KeyboardAtRestore(ProgramActive(), SomeWindowActive()))
        GiveKeyboard(*awaited);
    // Shown again after the window manager brought back the main window's
    // dialogs, the tool windows would cover them.
    RestackLater(true);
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
            // Likewise its maximised frame, which leaving full screen gives back.
            if (!(old & Qt::WindowFullScreen) && main_->isFullScreen()) {
                normal_.maximised_client.reset();
                if (old & Qt::WindowMaximized) {
                    normal_.maximised_client = ClientRectOf(main_);
                    normal_.maximised_margins = FrameMarginsOf(main_);
                }
            }
            const bool was_minimised = old & Qt::WindowMinimized, minimised = main_->isMinimized();
            const bool full_screen_reached = !(old & Qt::WindowFullScreen) && main_->isFullScreen() && !minimised;
            const bool full_screen_left = (old & Qt::WindowFullScreen) && !main_->isFullScreen() && !minimised;
            viewer::RunReported(messages_, nullptr, [&] {
                if (!was_minimised && minimised) TakeAlong();
                if (was_minimised && !minimised) BringBackTaken();
                if (full_screen_reached) {
                    trip_.Entered(ShownFrames());
                    AwaitRestacking();
                }
                if (full_screen_left) AwaitRestacking();
            });
            break;
        }
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}
