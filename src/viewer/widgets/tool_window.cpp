#include "viewer/widgets/tool_window.h"

#include <QAbstractItemView>
#include <QAction>
#include <QHideEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLayout>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShowEvent>
#include <QTextEdit>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "placement/window_placement.h"
#include "services/messaging.h"
#include "services/registrator.h"
#include "viewer/core/failure_boundary.h"
#include "viewer/widgets/tool_window_policy.h"
#include "viewer/widgets/tool_window_policy_model.h"
#include "viewer/widgets/whole_text.h"

namespace {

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

// The rules' view of a window and the main window: sizes, the work area, the
// title bar's height and the main window's bars, the room a window not shown
// may need later; no other windows yet.
FirstPlacementRequest RequestFor(const QWidget& window, const QWidget* main, const std::vector<MainWindowSide>& sides,
                                 int tallest_not_shown, const std::optional<FormPlacement>& asked = std::nullopt) {
    FirstPlacementRequest request;
    if (main) request.main_frame = FrameRectOf(main);
    const FormPlacement frame = asked ? *asked : FrameRectOf(&window);
    request.width = frame.width;
    request.height = frame.height;
    const QSize least = window.minimumSizeHint().expandedTo(window.minimumSize());
    const FrameMargins m = FrameMarginsOf(&window);
    request.min_width = least.width() + m.left + m.right;
    request.min_height = least.height() + m.top + m.bottom;
    if (tallest_not_shown) request.room_to_keep = tallest_not_shown + m.top + m.bottom;
    request.work_area = WorkArea();
    // At a fractional scale factor frames are rounded to the screen's
    // pixels: a pixel less of the area keeps them wholly on it.
    if (const qreal ratio = window.devicePixelRatioF(); ratio != std::floor(ratio)) {
        request.work_area.width = std::max(0, request.work_area.width - 1);
        request.work_area.height = std::max(0, request.work_area.height - 1);
    }
    request.sides = sides;
    // Cascaded windows step by the title bar's height, at least by a
    // usual one (without a window manager there are no title bars).
    request.cascade_step = std::max(m.top, 20);
    if (main) {
        request.main_top_band = TopBand(*main);
        request.main_bottom_band = BottomBand(*main);
    }
    return request;
}

// Whether the focused widget uses the key itself where an item of the main
// window has it too: select all in a text view or a view that selects many
// (Ctrl+A, also the item that zooms out), the edit key in an editable view
// (F2, also a mouse mode's).
bool FocusUsesKey(const QWidget* focus, const QKeyEvent& key) {
    if (!focus) return false;
    if (key.matches(QKeySequence::SelectAll)) {
        if (qobject_cast<const QPlainTextEdit*>(focus) || qobject_cast<const QTextEdit*>(focus)) return true;
        if (const auto* view = qobject_cast<const QAbstractItemView*>(focus))
            return view->selectionMode() == QAbstractItemView::ExtendedSelection ||
                   view->selectionMode() == QAbstractItemView::MultiSelection;
    }
    if (key.key() == Qt::Key_F2 && key.modifiers() == Qt::NoModifier)
        if (const auto* view = qobject_cast<const QAbstractItemView*>(focus))
            return view->editTriggers().testFlag(QAbstractItemView::EditKeyPressed);
    return false;
}

// The window's frame where it stands with its client area of the size asked.
FormPlacement FrameSized(const QWidget& window, const QSize& asked) {
    FormPlacement client = ClientRectOf(&window);
    client.width = asked.width();
    client.height = asked.height();
    return FrameAround(client, FrameMarginsOf(&window));
}

// Makes the window's client area the size asked, smaller by what the rules
// took off its frame: reckoned from the size asked each time, so a frame
// guessed larger than the real one takes nothing off for good.
void ShrinkTo(QWidget& window, const QSize& asked, const FormPlacement& frame, const FormPlacement& at) {
    const QSize size(std::max(1, asked.width() - std::max(0, frame.width - at.width)),
                     std::max(1, asked.height() - std::max(0, frame.height - at.height)));
    if (size != window.size()) window.resize(size);
}

}  // namespace

ToolWindow::ToolWindow(const char* caption, int client_width, int client_height, QWidget* main_window)
    : QWidget(nullptr, Qt::Tool), main_window_(main_window) {
    setWindowTitle(QString::fromUtf8(caption));
    resize(client_width, client_height);
    setAttribute(Qt::WA_QuitOnClose, false);
    // The keyboard stays in the window the user pressed the key in.
    setAttribute(Qt::WA_ShowWithoutActivating);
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
    // The policy raises it if it is not on top, and gives the keyboard back
    // if the window manager gave it to the window raised.
    if (!policy_) raise();
    WentOnTop();
    // Also before the window manager's word comes that it is back.
    Tick(true);
}

void ToolWindow::HideAlong() {
    hiding_along_ = true;
    hide();
    hiding_along_ = false;
    hidden_along_ = true;
}

std::string ToolWindow::PlacementName(const char* suffix) const { return std::string(placement_.prefix) + suffix; }

std::vector<std::pair<std::string, int>> ToolWindow::PlacementValues() const {
    if (!placement_.prefix || !shown_beside_main_) return {};
    const CornerOffsets at = OffsetsFromMainCorner(FrameRectOf(this), CornerFrame());
    std::vector<std::pair<std::string, int>> values = {{PlacementName("_top"), at.top},
                                                       {PlacementName("_left"), at.left}};
    if (placement_.size) {
        values.emplace_back(PlacementName("_height"), height());
        values.emplace_back(PlacementName("_width"), width());
    }
    return values;
}

void ToolWindow::SavePlacement(Registrator* store) {
    if (!store) return;
    if (const auto values = PlacementValues(); !values.empty()) store->StoreInts(values);
}

void ToolWindow::FollowMainWindow(int dx, int dy) {
    // A resize that left the corner where it was (the window manager's late
    // word on a size the program set) moves nothing: a window the rules put
    // past the work area's bottom, to keep the main window's bars free,
    // stays there.
    if (dx == 0 && dy == 0) return;
    // Still placed by its first rule, which reads the main window's frame
    // as it is now.
    if (PlaceByRuleAgain(this)) return;
    const FormPlacement frame = FrameRectOf(this);
    MoveFrameTo(this, frame.left + dx, frame.top + dy);
    KeepFormInWorkArea(this);
}

bool ToolWindow::OnMainWindowsBars(const std::optional<FormPlacement>& at) const {
    const QWidget* main = MainWindow();
    if (!main || !main->isVisible() || !isVisible()) return false;
    const FormPlacement frame = FrameRectOf(this), main_frame = at ? *at : FrameRectOf(main);
    const long long band_bottom = static_cast<long long>(main_frame.top) + TopBand(*main);
    return frame.left < static_cast<long long>(main_frame.left) + main_frame.width &&
           main_frame.left < static_cast<long long>(frame.left) + frame.width && frame.top < band_bottom &&
           main_frame.top < static_cast<long long>(frame.top) + frame.height;
}

bool ToolWindow::TitleBarsInSight() const {
    const QWidget* main = MainWindow();
    if (!main || !main->isVisible() || !isVisible()) return true;
    const std::vector<FormPlacement> below = FramesBelow();
    const FormPlacement frame = FrameRectOf(this);
    // The title bar's height, as the rules reckon it (RequestFor).
    const int title = std::max(FrameMarginsOf(this).top, 20);
    return KeepsTitleBarsInSight(frame, below, title) && OwnTitleBarInSight(frame, below, title);
}

void ToolWindow::LoadPlacement(Registrator* store, bool placed_by_rule) {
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
        // it there stays in charge until the window is framed, also where it
        // put it past the work area's bottom to keep the main window's bars
        // free.
        if (!placed_by_rule) KeepFormInWorkArea(this);
        return;
    }
    KeepPlace(left, top);
}

void ToolWindow::KeepPlace(std::optional<int> left, std::optional<int> top) {
    const QWidget* main = MainWindow();
    // Before the main window is seen there are no bars to keep clear.
    if (main && main->isVisible() && !hidden_along_) {
        PlaceByRule([this, left, top](const FirstPlacementRequest& request, const FormPlacement& frame) {
            return KeptPlacement(request, FrameAtOffsets(frame, CornerFrame(), left, top));
        });
        return;
    }
    MoveFrameTo(this, [this, left, top] {
        const FormPlacement at = FrameAtOffsets(FrameRectOf(this), CornerFrame(), left, top);
        const FormPlacement kept = KeepInWorkArea(at, WorkArea());
        return QPoint(kept.left, kept.top);
    });
}

void ToolWindow::PlaceAfterMainWindowPut() { PlaceByRule(&PlacementAfterMainWindowPut); }

void ToolWindow::PlaceByRule(std::function<FormPlacement(const FirstPlacementRequest&, const FormPlacement&)> rule) {
    QWidget* main = MainWindow();
    if (!main || !main->isVisible() || hidden_along_) return;
    // Asked again once the window is framed: the frames are known then, the
    // windows below it where they stand then (they may have followed the
    // main window since).
    MoveFrameTo(this, [this, main = QPointer<QWidget>(main), rule = std::move(rule), asked = size()] {
        const FormPlacement frame = FrameSized(*this, asked);
        if (!main) return QPoint(frame.left, frame.top);
        FirstPlacementRequest request = RequestFor(*this, main, placement_.sides, TallestLeastNotShown(), frame);
        request.others = FramesBelow();
        const FormPlacement at = rule(request, frame);
        ShrinkTo(*this, asked, frame, at);
        return QPoint(at.left, at.top);
    });
}

void ToolWindow::PlaceFrameAt(int left, int top) {
    const FormPlacement frame = FrameRectOf(this);
    const FormPlacement kept = KeepInWorkArea({left, top, frame.width, frame.height}, WorkArea());
    MoveFrameTo(this, kept.left, kept.top);
    placed_ = true;
}

void ToolWindow::WentOnTop() {
    if (policy_) policy_->WentOnTop(*this);
}

std::optional<FormPlacement> ToolWindow::CornerFrame() const {
    return policy_ ? policy_->MainFrame() : CornerFrameOf(MainWindow(), {});
}

std::vector<FormPlacement> ToolWindow::FramesBelow() const {
    return policy_ ? policy_->FramesBelow(*this) : std::vector<FormPlacement>{};
}

int ToolWindow::TallestLeastNotShown() const { return policy_ ? policy_->TallestLeastNotShown(*this) : 0; }

void ToolWindow::Tick(bool on) {
    for (const QPointer<QAction>& action : toggles_)
        if (action) action->setChecked(on);
}

void ToolWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    const tool_windows::HideAnswer answer = tool_windows::AnswerToHide(hiding_along_, event->spontaneous(), isVisible());
    if (answer.untick) Tick(false);
    if (answer.keep_place) viewer::RunReported(*AppMessaging, nullptr, [this] { SavePlacement(AppRegistrator); });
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
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && policy_) policy_->Activated(*this);
}

bool ToolWindow::event(QEvent* event) {
    // Accepted here, the key goes to the focused widget instead of a shortcut.
    if (event->type() == QEvent::ShortcutOverride && FocusUsesKey(focusWidget(), *static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void ToolWindow::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {
        WentOnTop();
        // The show event comes before the window is mapped, when the window
        // manager reads whose window it is: the main window's, which keeps it
        // above that window in every state, full screen too, and takes it
        // along when minimised.
        SetTransientFor(this, MainWindow());
    }
    if (!fitted_ && !event->spontaneous()) {
        fitted_ = true;
        FitToContents();
    }
    QWidget::showEvent(event);
    Tick(true);
    QWidget* main = MainWindow();
    if (main && main->isVisible()) shown_beside_main_ = true;
    if (event->spontaneous()) return;
    const bool placed_by_rule = !placed_ && main && main->isVisible();
    if (placed_by_rule) {
        placed_ = true;
        PlaceBesideMainWindow(main);
    }
    // A stored place takes precedence over the first one.
    viewer::RunReported(*AppMessaging, nullptr, [this, placed_by_rule] { LoadPlacement(AppRegistrator, placed_by_rule); });
    hidden_along_ = false;
}

void ToolWindow::PlaceBesideMainWindow(QWidget* main) {
    // Asked again once the window is framed: the frames are known then, the
    // windows below it where they stand then.
    MoveFrameTo(this, [this, main = QPointer<QWidget>(main), asked = size()] {
        const FormPlacement frame = FrameSized(*this, asked);
        if (!main) return QPoint(frame.left, frame.top);
        FirstPlacementRequest request = RequestFor(*this, main, placement_.sides, TallestLeastNotShown(), frame);
        request.others = FramesBelow();
        const FormPlacement at = FirstPlacement(request);
        // Made smaller to keep the main window's bars and the title bars in sight.
        ShrinkTo(*this, asked, frame, at);
        return QPoint(at.left, at.top);
    });
}
