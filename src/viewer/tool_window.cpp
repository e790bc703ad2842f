/*
 * Gives the tool windows their common behaviour: a show ticks the registered actions and, once,
 * moves the window beside the main window, while a hide unticks them. The main window is one
 * pointer shared by all instances and must be set and visible before a show can place anything.
 */
#include "viewer/tool_window.h"

#include <QAction>
#include <QHideEvent>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>

#include "controls/window_placement.h"

namespace {

// QPointer turns null by itself when the widget is destroyed, so a later show finds no main window
// instead of a dangling one.
QPointer<QWidget>& MainWindowPointer() {
    static QPointer<QWidget> main_window;
    return main_window;
}

FormPlacement PlacementOf(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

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

// Entries whose action has been destroyed are null and skipped. setChecked emits toggled but not
// triggered.
void ToolWindow::Tick(bool on) {
    for (const QPointer<QAction>& action : toggles_)
        if (action) action->setChecked(on);
}

void ToolWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    Tick(false);
}

void ToolWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Tick(true);
    QWidget* main = MainWindow();
    // Spontaneous shows come from the window system, for instance on restoring a minimized window,
    // and must not move it. Leaving here keeps placed_ false, so a later show can still place the
    // window.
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
