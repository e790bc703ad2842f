// The one owner of what the main window's moves, full screen and minimise do
// to its tool windows, of their stacking order and of keeping their
// placements: the windows hear the main window's other notices themselves.
#pragma once

#include <QObject>
#include <QPointer>

#include <optional>
#include <vector>

#include "placement/frame_placement.h"
#include "viewer/core/tool_window_observer.h"

class QEvent;
class QWidget;
class Registrator;
class ToolWindow;

// The main window's client area and frame margins as last seen in its
// normal state (neither full screen, minimised nor maximised), each once known.
struct NormalMainWindow {
    std::optional<FormPlacement> client;
    std::optional<FrameMargins> margins;
};

// The frame a tool window's stored offsets count from: the main window's;
// while it is full screen its normal frame, from normal where known (a
// full-screen window has no frame of its own, and the other windows' frames
// may differ from the main window's), else from Qt's normal geometry; while
// it is minimised its client area with the normal margins, where known.
std::optional<FormPlacement> CornerFrameOf(const QWidget* main, const NormalMainWindow& normal);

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
    // where they are (above it); back from full screen all move as far as
    // the corner of its client area did since it was last seen normal (not
    // by the notices meanwhile: a move of its own, which they do not follow,
    // may have come after the last one), then the visible ones are put back
    // in place (KeepInPlace), the lowest first, and raised once each in their
    // order.
    void MainWindowMoved(int dx, int dy) override;
    // The placements of the visible windows that keep theirs at
    // deactivation, in one write to AppRegistrator; a failure is reported
    // and ends nothing.
    void ApplicationDeactivated() override;

    // The stacking order as the program made it: a window shown, brought
    // back or activated goes on top of the others (the window manager keeps
    // them all above the main window).
    void WentOnTop(ToolWindow& window);
    // The visible windows, the lowest first.
    std::vector<ToolWindow*> Shown() const;
    // The frames of the visible windows below window (it aside), the lowest
    // first: all visible ones when it is not kept here.
    std::vector<FormPlacement> FramesBelow(const ToolWindow& window) const;
    // The tallest least client height of the windows not shown (window
    // aside): what a window opened later may need over the main window.
    int TallestLeastNotShown(const ToolWindow& window) const;
    // CornerFrameOf the main window as last seen in its normal state: the
    // same rectangle in every state, so a place stored while it is full
    // screen or minimised comes back where it was.
    std::optional<FormPlacement> MainFrame() const;

protected:
    // The requests made of the window system, one call each (a test's
    // policy counts them).
    virtual void Raise(ToolWindow& window);
    virtual void KeepInPlace(ToolWindow& window);

    // Full screen reached, the window manager stacks the main window's
    // windows anew (on some, in the reverse order): the visible ones are
    // raised once each, the lowest first. The main window minimised hides
    // its visible tool windows (still open, their items ticked) after keeping
    // their placements in one write; restored, it brings them back, the
    // lowest first, so they stand in the order they stood.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Store(const std::vector<ToolWindow*>& windows);
    void TakeAlong();
    void BringBackTaken();
    void RaiseInOrder();
    // Keeps the main window's margins (once framed) and, with client, its
    // client area: call while they are those of its normal state.
    void NoteNormalMainWindow(bool client);

    QPointer<QWidget> main_;
    // As registered: the order of moves and writes.
    std::vector<QPointer<ToolWindow>> windows_;
    // The same windows, the lowest in the stacking order first.
    std::vector<QPointer<ToolWindow>> order_;
    NormalMainWindow normal_;
    // Whether the main window was full screen at the last notice, and the
    // corner its windows count from then: following its corner to the
    // screen's and back would not come back where the windows were (the work
    // area's edges stop them on the way).
    bool away_ = false;
    int away_right_ = 0;
    int away_bottom_ = 0;
    // Hidden with the main window's minimise, the lowest first.
    std::vector<QPointer<ToolWindow>> taken_;
};
