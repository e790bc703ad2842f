#include "viewer/widgets/tool_window_policy.h"

#include <QEvent>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <QWindowStateChangeEvent>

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

// Qt's normal geometry of a full-screen window, when it has one.
std::optional<FormPlacement> QtNormalClient(const QWidget& main) {
    const QRect normal = main.normalGeometry();
    if (!normal.isValid()) return std::nullopt;
    return FormPlacement{normal.x(), normal.y(), normal.width(), normal.height()};
}

}  // namespace

std::optional<FormPlacement> CornerFrameOf(const QWidget* main, const NormalMainWindow& normal) {
    if (!main) return std::nullopt;
    if (main->isMinimized() && !main->isFullScreen() && !main->isMaximized() && normal.margins)
        return FrameAround(ClientRectOf(main), *normal.margins);
    if (!main->isFullScreen()) return FrameRectOf(main);
    const std::optional<FormPlacement> client = normal.client ? normal.client : QtNormalClient(*main);
    if (!client) return FrameRectOf(main);
    return FrameAround(*client, normal.margins ? *normal.margins : FrameMarginsOf(main));
}

ToolWindowPolicy::ToolWindowPolicy(QWidget& main_window, std::vector<ToolWindow*> windows) : main_(&main_window) {
    windows_.reserve(windows.size());
    for (ToolWindow* w : windows)
        if (w) {
            windows_.emplace_back(w);
            w->policy_ = this;
        }
    order_ = windows_;
    if (!(main_window.windowState() & kNotNormal)) NoteNormalMainWindow(true);
    main_window.installEventFilter(this);
}

ToolWindowPolicy::~ToolWindowPolicy() {
    for (const QPointer<ToolWindow>& w : windows_)
        if (w && w->policy_ == this) w->policy_ = nullptr;
}

void ToolWindowPolicy::WentOnTop(ToolWindow& window) {
    const auto at = std::find(order_.begin(), order_.end(), &window);
    if (at == order_.end()) return;
    std::rotate(at, at + 1, order_.end());
}

std::vector<ToolWindow*> ToolWindowPolicy::Shown() const {
    std::vector<ToolWindow*> shown;
    for (const QPointer<ToolWindow>& w : order_)
        if (w && w->isVisible()) shown.push_back(w);
    return shown;
}

std::vector<FormPlacement> ToolWindowPolicy::FramesBelow(const ToolWindow& window) const {
    std::vector<FormPlacement> frames;
    for (const QPointer<ToolWindow>& w : order_) {
        if (w == &window) break;
        if (w && w->isVisible()) frames.push_back(FrameRectOf(w));
    }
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

void ToolWindowPolicy::NoteNormalMainWindow(bool client) {
    if (!main_) return;
    if (client) normal_.client = ClientRectOf(main_);
    if (const FrameMargins own = OwnFrameMargins(main_); FrameIsDrawn(own)) normal_.margins = own;
}

void ToolWindowPolicy::MainWindowMoved(int dx, int dy) {
    if (!main_) return;
    if (main_->isFullScreen()) {
        if (!away_) {
            const std::optional<FormPlacement> from = normal_.client ? normal_.client : QtNormalClient(*main_);
            const FormPlacement at = from ? *from : ClientRectOf(main_);
            away_right_ = at.left + at.width;
            away_bottom_ = at.top + at.height;
        }
        away_ = true;
        return;
    }
    const bool back = std::exchange(away_, false);
    if (back) {
        const FormPlacement now = ClientRectOf(main_);
        dx = now.left + now.width - away_right_;
        dy = now.top + now.height - away_bottom_;
    }
    for (const QPointer<ToolWindow>& w : windows_)
        if (w && w->FollowsMainWindow()) w->FollowMainWindow(dx, dy);
    if (!back) return;
    // Opened or moved while the main window was full screen, a window may
    // stand over its bars now; each is kept clear of the ones below it, which
    // are done. Leaving the full-screen layer, the window manager stacks them
    // anew: raised again in their order.
    const std::vector<ToolWindow*> shown = Shown();
    for (ToolWindow* w : shown) KeepInPlace(*w);
    for (ToolWindow* w : shown) Raise(*w);
}

void ToolWindowPolicy::Raise(ToolWindow& window) { window.raise(); }

void ToolWindowPolicy::KeepInPlace(ToolWindow& window) { window.KeepInPlace(); }

void ToolWindowPolicy::RaiseInOrder() {
    for (ToolWindow* w : Shown()) Raise(*w);
}

void ToolWindowPolicy::Store(const std::vector<ToolWindow*>& windows) {
    viewer::RunReported(*AppMessaging, nullptr, [&] {
        std::vector<std::pair<std::string, int>> values;
        for (const ToolWindow* w : windows) {
            std::vector<std::pair<std::string, int>> own = w->PlacementValues();
            values.insert(values.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
        }
        if (AppRegistrator && !values.empty()) AppRegistrator->StoreInts(values);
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
            viewer::RunReported(*AppMessaging, nullptr, [&] {
                if (!was_minimised && minimised) TakeAlong();
                if (was_minimised && !minimised) BringBackTaken();
                if (full_screen_reached) RaiseInOrder();
            });
            break;
        }
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}
