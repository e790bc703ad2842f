#include "viewer/widgets/tool_window.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QHideEvent>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>
#include <climits>

#include "controls/window_placement.h"
#include "services/registrator.h"

namespace {

QPointer<QWidget>& MainWindowPointer() {
    static QPointer<QWidget> main_window;
    return main_window;
}

FormPlacement PlacementOf(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// The corner the placement's offsets count from.
QPoint MainCorner(bool from_frame) {
    const QWidget* main = ToolWindow::MainWindow();
    if (!main) return {0, 0};
    const QRect m = from_frame ? main->frameGeometry() : QRect(main->pos(), main->size());
    return {m.x() + m.width(), m.y() + m.height()};
}

// A stored offset from an edge; any stored value gives a position Qt can hold.
int FromEdge(int edge, int offset) {
    return int(std::clamp<long long>((long long)edge + offset, INT_MIN / 2, INT_MAX / 2));
}

}  // namespace

ToolWindow::ToolWindow(const char* caption, int client_width, int client_height)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setWindowTitle(QString::fromUtf8(caption));
    resize(client_width, client_height);
    setAttribute(Qt::WA_QuitOnClose, false);
}

void ToolWindow::SetMainWindow(QWidget* main_window) { MainWindowPointer() = main_window; }

QWidget* ToolWindow::MainWindow() { return MainWindowPointer(); }

void ToolWindow::AddToggle(QAction* action) {
    if (action) toggles_.emplace_back(action);
}

std::string ToolWindow::PlacementName(const char* suffix) const { return std::string(placement_.prefix) + suffix; }

void ToolWindow::SavePlacement(Registrator* store) {
    if (!store || !placement_.prefix) return;
    if (placement_.once_shown_beside_main && !shown_beside_main_) return;
    const QPoint corner = MainCorner(placement_.from_main_frame);
    store->StoreInt(PlacementName("_top").c_str(), y() - corner.y());
    store->StoreInt(PlacementName("_left").c_str(), x() - corner.x());
    if (!placement_.size) return;
    store->StoreInt(PlacementName("_height").c_str(), height());
    store->StoreInt(PlacementName("_width").c_str(), width());
}

void ToolWindow::LoadPlacement(Registrator* store) {
    if (!store || !placement_.prefix) return;
    const QPoint corner = MainCorner(placement_.from_main_frame);
    QPoint at = pos();
    int v = 0;
    if (store->FetchInt(PlacementName("_top").c_str(), &v)) at.setY(FromEdge(corner.y(), v));
    if (store->FetchInt(PlacementName("_left").c_str(), &v)) at.setX(FromEdge(corner.x(), v));
    if (placement_.size) {
        QSize size = this->size();
        if (store->FetchInt(PlacementName("_height").c_str(), &v) && v > 0) size.setHeight(v);
        if (store->FetchInt(PlacementName("_width").c_str(), &v) && v > 0) size.setWidth(v);
        resize(size);
    }
    move(at);
    KeepFormInWorkArea(this);
}

void ToolWindow::Tick(bool on) {
    for (const QPointer<QAction>& action : toggles_)
        if (action) action->setChecked(on);
}

void ToolWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    Tick(false);
}

void ToolWindow::FitToContents() {
    // A window manager's title bar takes about this much for its buttons and
    // draws the caption in a bold face of about the program's font.
    constexpr int kTitleButtons = 100;
    QFont title = QApplication::font();
    title.setBold(true);
    QSize want = size().expandedTo(sizeHint());
    want.setWidth(std::max(want.width(), QFontMetrics(title).horizontalAdvance(windowTitle()) + kTitleButtons));
    if (const QScreen* s = screen()) {
        // Until the window is framed its frame is guessed as a title bar and thin borders.
        const QSize frame = frameGeometry().size() - size();
        const QSize margins = frame.isEmpty() ? QSize(8, 32) : frame;
        want = want.boundedTo(s->availableGeometry().size() - margins);
    }
    resize(want.expandedTo(minimumSize()));
}

void ToolWindow::showEvent(QShowEvent* event) {
    if (!fitted_ && !event->spontaneous()) {
        fitted_ = true;
        FitToContents();
    }
    QWidget::showEvent(event);
    Tick(true);
    QWidget* main = MainWindow();
    if (main && main->isVisible()) shown_beside_main_ = true;
    if (placed_ || !main || !main->isVisible() || event->spontaneous()) return;
    placed_ = true;
    QScreen* screen = main->screen();
    if (!screen) return;
    // The frame's margins are known only once the window manager has framed
    // it; until then the client size stands for the frame.
    const QRect frame = frameGeometry();
    const FormPlacement at = BesideMainWindow(PlacementOf(main->frameGeometry()), frame.width(), frame.height(),
                                              PlacementOf(screen->availableGeometry()));
    move(at.left, at.top);
}
