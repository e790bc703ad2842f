#include "viewer/widgets/tool_window.h"

#include <QAction>
#include <QApplication>
#include <QHideEvent>
#include <QLayout>
#include <QMainWindow>
#include <QPointer>
#include <QShowEvent>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "controls/window_placement.h"
#include "services/messaging.h"
#include "services/registrator.h"
#include "viewer/core/failure_boundary.h"
#include "viewer/widgets/whole_text.h"

namespace {

std::optional<FormPlacement> MainFrame(const QWidget* main) {
    if (!main) return std::nullopt;
    return FrameRectOf(main);
}

// The main window's central widget while it is shown, else null.
const QWidget* ShownCentralWidget(const QWidget& main) {
    const auto* window = qobject_cast<const QMainWindow*>(&main);
    const QWidget* central = window ? window->centralWidget() : nullptr;
    return central && central->isVisible() ? central : nullptr;
}

// The main window's title, menu and tool bars: from its frame's top down to
// its central widget.
int TopBand(const QWidget& main) {
    const QWidget* central = ShownCentralWidget(main);
    if (!central) return FrameMarginsOf(&main).top;
    return central->mapToGlobal(QPoint(0, 0)).y() - FrameRectOf(&main).top;
}

// The main window's status bar and frame below its central widget.
int BottomBand(const QWidget& main) {
    const QWidget* central = ShownCentralWidget(main);
    if (!central) return FrameMarginsOf(&main).bottom;
    const FormPlacement frame = FrameRectOf(&main);
    const long long below = static_cast<long long>(frame.top) + frame.height -
                            central->mapToGlobal(QPoint(0, central->height())).y();
    return static_cast<int>(std::clamp<long long>(below, 0, frame.height));
}

// Counts the shows and activations of tool windows: the window that had the
// latest stands on top of the others (all stay on top of the main window).
long long raises = 0;

// The frames of the other visible tool windows, which a first show keeps
// clear of, the lowest in the stacking order first.
std::vector<FormPlacement> OtherToolWindows(const QWidget* window, const QWidget* main) {
    std::vector<std::pair<long long, const QWidget*>> stacked;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w != window && w != main && w->isVisible() && w->windowType() == Qt::Tool) {
            const auto* tool = dynamic_cast<const ToolWindow*>(w);
            stacked.emplace_back(tool ? tool->Raised() : 0, w);
        }
    std::stable_sort(stacked.begin(), stacked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<FormPlacement> frames;
    for (const auto& [raised, w] : stacked) frames.push_back(FrameRectOf(w));
    return frames;
}

}  // namespace

ToolWindow::ToolWindow(const char* caption, int client_width, int client_height, QWidget* main_window)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint), main_window_(main_window) {
    setWindowTitle(QString::fromUtf8(caption));
    resize(client_width, client_height);
    setAttribute(Qt::WA_QuitOnClose, false);
}

void ToolWindow::AddToggle(QAction* action) {
    if (action) toggles_.emplace_back(action);
}

bool ToolWindow::ShownNormally() const { return isVisible() && !isMinimized(); }

void ToolWindow::Toggle() {
    if (ShownNormally())
        hide();
    else
        BringBack();
}

void ToolWindow::BringBack() {
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
    raised_ = ++raises;
    // Also before the window manager's word comes that it is back.
    Tick(true);
}

std::string ToolWindow::PlacementName(const char* suffix) const { return std::string(placement_.prefix) + suffix; }

void ToolWindow::SavePlacement(Registrator* store) {
    if (!store || !placement_.prefix || !shown_beside_main_) return;
    const CornerOffsets at = OffsetsFromMainCorner(FrameRectOf(this), MainFrame(MainWindow()));
    store->StoreInt(PlacementName("_top").c_str(), at.top);
    store->StoreInt(PlacementName("_left").c_str(), at.left);
    if (!placement_.size) return;
    store->StoreInt(PlacementName("_height").c_str(), height());
    store->StoreInt(PlacementName("_width").c_str(), width());
}

void ToolWindow::MainWindowMoved(int dx, int dy) {
    const FormPlacement frame = FrameRectOf(this);
    MoveFrameTo(this, frame.left + dx, frame.top + dy);
    KeepFormInWorkArea(this);
}

void ToolWindow::ApplicationDeactivated() {
    viewer::RunReported(*AppMessaging, nullptr, [this] { SavePlacement(AppRegistrator); });
}

void ToolWindow::LoadPlacement(Registrator* store) {
    if (!store || !placement_.prefix) return;
    const auto fetch = [&](const char* suffix) -> std::optional<int> {
        int v = 0;
        if (store->FetchInt(PlacementName(suffix).c_str(), &v)) return v;
        return std::nullopt;
    };
    const std::optional<int> top = fetch("_top"), left = fetch("_left");
    if (placement_.size) {
        QSize size = this->size();
        if (const std::optional<int> v = fetch("_height"); v && *v > 0) size.setHeight(*v);
        if (const std::optional<int> v = fetch("_width"); v && *v > 0) size.setWidth(*v);
        resize(size);
    }
    if (!top && !left) {
        // Where the first show put it (or where it stands): the rule that put
        // it there stays in charge until the window is framed.
        KeepFormInWorkArea(this);
        return;
    }
    MoveFrameTo(this, [this, left, top] {
        const FormPlacement at = FrameAtOffsets(FrameRectOf(this), MainFrame(MainWindow()), left, top);
        const FormPlacement kept = KeepInWorkArea(at, WorkArea());
        return QPoint(kept.left, kept.top);
    });
}

void ToolWindow::PlaceFrameAt(int left, int top) {
    const FormPlacement frame = FrameRectOf(this);
    const FormPlacement kept = KeepInWorkArea({left, top, frame.width, frame.height}, WorkArea());
    MoveFrameTo(this, kept.left, kept.top);
    placed_ = true;
}

void ToolWindow::Tick(bool on) {
    for (const QPointer<QAction>& action : toggles_)
        if (action) action->setChecked(on);
}

void ToolWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The window system's hide is a minimise: the window is still open.
    if (!event->spontaneous()) Tick(false);
    viewer::RunReported(*AppMessaging, nullptr, [this] { SavePlacement(AppRegistrator); });
}

void ToolWindow::FitToContents() {
    QSize want = size().expandedTo(sizeHint());
    want.setWidth(std::max(want.width(), CaptionWidth(*this)));
    if (const QScreen* s = screen()) {
        // Until the window is framed its frame is guessed.
        const QSize frame = frameGeometry().size() - size();
        const FrameMargins guessed = GuessedFrameMargins();
        const QSize margins =
            frame.isEmpty() ? QSize(guessed.left + guessed.right, guessed.top + guessed.bottom) : frame;
        want = want.boundedTo(s->availableGeometry().size() - margins);
    }
    resize(want.expandedTo(minimumSize()));
}

void ToolWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) raised_ = ++raises;
}

void ToolWindow::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) raised_ = ++raises;
    if (!fitted_ && !event->spontaneous()) {
        fitted_ = true;
        FitToContents();
    }
    QWidget::showEvent(event);
    Tick(true);
    QWidget* main = MainWindow();
    if (main && main->isVisible()) shown_beside_main_ = true;
    if (event->spontaneous()) return;
    if (!placed_ && main && main->isVisible()) {
        placed_ = true;
        PlaceBesideMainWindow(main);
    }
    // A stored place takes precedence over the first one.
    viewer::RunReported(*AppMessaging, nullptr, [this] { LoadPlacement(AppRegistrator); });
}

void ToolWindow::PlaceBesideMainWindow(QWidget* main) {
    // Asked again once the window is framed: the frames are known then.
    const std::vector<FormPlacement> others = OtherToolWindows(this, main);
    MoveFrameTo(this, [this, main = QPointer<QWidget>(main), others] {
        FirstPlacementRequest request;
        if (main) request.main_frame = FrameRectOf(main);
        const FormPlacement frame = FrameRectOf(this);
        request.width = frame.width;
        request.height = frame.height;
        request.min_height = std::max(minimumSizeHint().height(), minimumHeight()) + frame.height - height();
        request.work_area = WorkArea();
        // At a fractional scale factor frames are rounded to the screen's
        // pixels: a pixel less of the area keeps them wholly on it.
        if (const qreal ratio = devicePixelRatioF(); ratio != std::floor(ratio)) {
            request.work_area.width = std::max(0, request.work_area.width - 1);
            request.work_area.height = std::max(0, request.work_area.height - 1);
        }
        request.others = others;
        request.sides = placement_.sides;
        // Cascaded windows step by the title bar's height, at least by a
        // usual one (without a window manager there are no title bars).
        request.cascade_step = std::max(FrameMarginsOf(this).top, 20);
        if (main) {
            request.main_top_band = TopBand(*main);
            request.main_bottom_band = BottomBand(*main);
        }
        const FormPlacement at = FirstPlacement(request);
        // Made lower to keep the main window's bars and the title bars in sight.
        if (at.height < frame.height) resize(width(), std::max(1, height() - (frame.height - at.height)));
        return QPoint(at.left, at.top);
    });
}
