#include "viewer/widgets/tool_window_policy.h"

#include <QEvent>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <string>
#include <utility>

#include "services/messaging.h"
#include "services/registrator.h"
#include "viewer/core/failure_boundary.h"
#include "viewer/widgets/tool_window.h"

ToolWindowPolicy::ToolWindowPolicy(QWidget& main_window, std::vector<ToolWindow*> windows) : main_(&main_window) {
    windows_.reserve(windows.size());
    for (ToolWindow* w : windows)
        if (w) windows_.emplace_back(w);
    main_window.installEventFilter(this);
}

ToolWindowPolicy::~ToolWindowPolicy() = default;

std::vector<ToolWindow*> ToolWindowPolicy::Shown() const {
    std::vector<ToolWindow*> shown;
    for (const QPointer<ToolWindow>& w : windows_)
        if (w && w->isVisible()) shown.push_back(w);
    std::stable_sort(shown.begin(), shown.end(),
                     [](const ToolWindow* a, const ToolWindow* b) { return a->Raised() < b->Raised(); });
    return shown;
}

void ToolWindowPolicy::MainWindowMoved(int dx, int dy) {
    if (main_ && main_->isFullScreen()) {
        away_dx_ += dx;
        away_dy_ += dy;
        away_ = true;
        return;
    }
    dx += std::exchange(away_dx_, 0);
    dy += std::exchange(away_dy_, 0);
    for (const QPointer<ToolWindow>& w : windows_)
        if (w && w->FollowsMainWindow()) w->FollowMainWindow(dx, dy);
    if (!std::exchange(away_, false)) return;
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
    std::vector<ToolWindow*> keeping;
    for (const QPointer<ToolWindow>& w : windows_)
        if (w && w->KeepsPlacementAtDeactivation()) keeping.push_back(w);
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
    if (watched == main_ && event->type() == QEvent::WindowStateChange) {
        const bool was = static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized;
        const bool is = main_->isMinimized();
        viewer::RunReported(*AppMessaging, nullptr, [&] {
            if (!was && is) TakeAlong();
            if (was && !is) BringBackTaken();
        });
    }
    return QObject::eventFilter(watched, event);
}
