// The one owner of what the main window's moves, full screen and minimise do
// to its tool windows, and of keeping their placements: the windows hear the
// main window's other notices themselves.
#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

#include "viewer/core/tool_window_observer.h"

class QEvent;
class QWidget;
class Registrator;
class ToolWindow;

// Registered with the main window's observers; the windows are not owned and
// may go before it.
class ToolWindowPolicy : public QObject, public viewer::ToolWindowObserver {
public:
    ToolWindowPolicy(QWidget& main_window, std::vector<ToolWindow*> windows);
    ~ToolWindowPolicy() override;
    ToolWindowPolicy(const ToolWindowPolicy&) = delete;
    ToolWindowPolicy& operator=(const ToolWindowPolicy&) = delete;

    // Each window that follows the main window moves as far as its corner
    // did, shown or not. While the main window is full screen they stay
    // where they are (above it) and the moves add up; back from full screen
    // all move by the sum first, then the visible ones are put back in place
    // (KeepInPlace), the lowest first, and raised once each in their order.
    void MainWindowMoved(int dx, int dy) override;
    // The placements of the windows that keep theirs at deactivation, in one
    // write to AppRegistrator; a failure is reported and ends nothing.
    void ApplicationDeactivated() override;

protected:
    // The requests made of the window system, one call each (a test's
    // policy counts them).
    virtual void Raise(ToolWindow& window);
    virtual void KeepInPlace(ToolWindow& window);

    // The main window minimised hides its visible tool windows (still open,
    // their items ticked) after keeping their placements in one write;
    // restored, it brings them back, the lowest first, so they stand in the
    // order they stood.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The visible windows, the lowest in the stacking order first.
    std::vector<ToolWindow*> Shown() const;
    void Store(const std::vector<ToolWindow*>& windows);
    void TakeAlong();
    void BringBackTaken();

    QPointer<QWidget> main_;
    std::vector<QPointer<ToolWindow>> windows_;
    // The main window's moves while it was full screen, and whether it was:
    // following its corner to the screen's and back would not come back where
    // the windows were (the work area's edges stop them on the way).
    int away_dx_ = 0;
    int away_dy_ = 0;
    bool away_ = false;
    // Hidden with the main window's minimise, the lowest first.
    std::vector<QPointer<ToolWindow>> taken_;
};
