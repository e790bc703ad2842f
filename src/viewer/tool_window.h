// The frame every tool window shares: a stay-on-top tool window beside the
// main window, hidden at creation, neither keeping the program alive nor
// ending it.
#pragma once

#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "viewer/core/tool_window_observer.h"

class QAction;
class QCloseEvent;
class QHideEvent;
class QShowEvent;

// Every tool window hears the main window's change notices (all ignored
// unless the window overrides them).
class ToolWindow : public QWidget, public viewer::ToolWindowObserver {
public:
    explicit ToolWindow(const char* caption, int client_width, int client_height);

    // The window the tool windows open beside; null: none (they stay where
    // they are). The main window sets itself here while it exists.
    static void SetMainWindow(QWidget* main_window);
    // Null while there is none.
    static QWidget* MainWindow();

    // A main-window action ticked while this window is shown (its menu item,
    // a tool button); the program adds them.
    void AddToggle(QAction* action);

protected:
    // The first show while the main window is visible puts the window beside
    // it (BesideMainWindow); a stored placement, applied after this by the
    // window's own show handler, takes precedence.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Tick(bool on);

    bool placed_ = false;
    std::vector<QPointer<QAction>> toggles_;
};
