// The one owner of what the main window's moves, full screen and minimise do
// to its tool windows, of their stacking order (and that of the program's
// boxes and dialogs over them) and of keeping their placements: the windows
// hear the main window's other notices themselves. The arithmetic and the
// order are tool_window_policy_model.h's; this applies them to the windows.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstddef>
#include <optional>
#include <vector>

#include "placement/frame_placement.h"
#include "viewer/core/tool_window_observer.h"
#include "viewer/widgets/tool_window_policy_model.h"

class QEvent;
class QWidget;
class Registrator;
class ToolWindow;
namespace ubrix {
class MessagingInterface;
}

using tool_windows::NormalMainWindow;

// CornerFrameOf the main window as it reads now (none without one).
std::optional<FormPlacement> CornerFrameOf(const QWidget* main, const NormalMainWindow& normal);

// Registered with the main window's observers; the windows are not owned and
// may go before it. The placements go to store (none: not kept), failures to
// messages.
class ToolWindowPolicy : public QObject, public viewer::ToolWindowObserver {
public:
    ToolWindowPolicy(QWidget& main_window, std::vector<ToolWindow*> windows, Registrator* store,
                     ubrix::MessagingInterface& messages);
    ~ToolWindowPolicy() override;
    ToolWindowPolicy(const ToolWindowPolicy&) = delete;
    ToolWindowPolicy& operator=(const ToolWindowPolicy&) = delete;

    // Each window that follows the main window moves as far as its corner
    // did, shown or not, by the rules of FullScreenTrip. Back from full
    // screen, the visible windows opened or moved meanwhile are put back in
    // place (KeepInPlace), the lowest first; the others stand where they
    // stood. Then all are raised once each in their order, and the program's
    // other windows over them.
    void MainWindowMoved(int dx, int dy) override;
    // The visible windows that follow the main window find their places
    // again (PlaceAfterMainWindowPut), the lowest first, each above the ones
    // done; not while the main window is full screen or minimised.
    void MainWindowPutInScreenPart() override;
    // The placements of the visible windows that keep theirs at
    // deactivation, in one write; a failure is reported and ends nothing.
    void ApplicationDeactivated() override;

    // The stacking order as the program made it: a window shown, brought
    // back or activated goes on top of the others (the window manager keeps
    // them all above the main window); the program's boxes and dialogs are
    // raised over it again once it is up.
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

    // The program's open windows that are neither the main window nor a
    // tool window (boxes, dialogs, the progress window), in the order they
    // are raised over the tool windows (RaiseOrder): the active modal
    // window last.
    std::vector<QWidget*> OtherWindows() const;

protected:
    // The requests made of the window system, one call each (a test's
    // policy counts them).
    virtual void Raise(ToolWindow& window);
    virtual void KeepInPlace(ToolWindow& window);
    virtual void PlaceAfterMainWindowPut(ToolWindow& window);
    // Brings one of the other windows back if the window manager took it
    // away (minimised with its owner), and raises it; with keyboard, also
    // gives it the keyboard.
    virtual void RaiseOther(QWidget& window, bool keyboard);

    // Full screen reached, the window manager stacks the main window's
    // windows anew (on some, in the reverse order), and again when the
    // program comes back from another: the visible ones are raised once
    // each, the lowest first. The main window minimised hides its visible
    // tool windows (still open, their items ticked) after keeping their
    // placements in one write; restored, it brings them back, the lowest
    // first, so they stand in the order they stood. Each time the program's
    // other windows are raised over them after, the modal one the program
    // waits for given the keyboard.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<std::size_t> IndexOf(const ToolWindow& window) const;
    std::vector<bool> Visible() const;
    void Store(const std::vector<ToolWindow*>& windows);
    void TakeAlong();
    void BringBackTaken();
    void RaiseInOrder();
    // The other windows raised over the tool windows, from the event loop
    // (once the window system has mapped what was just shown); the active
    // modal window also given the keyboard when keyboard is set once.
    void RaiseOthersLater(bool keyboard);
    void RaiseOthers();
    // Keeps the main window's margins (once framed) and, with client, its
    // client area: call while they are those of its normal state.
    void NoteNormalMainWindow(bool client);
    tool_windows::MainWindowView View() const;
    std::vector<std::optional<FormPlacement>> ShownFrames() const;

    QPointer<QWidget> main_;
    Registrator* store_;
    ubrix::MessagingInterface& messages_;
    // As registered: the order of moves and writes, and the model's indices.
    std::vector<QPointer<ToolWindow>> windows_;
    tool_windows::StackingOrder order_;
    NormalMainWindow normal_;
    tool_windows::FullScreenTrip trip_;
    // Hidden with the main window's minimise, the lowest first.
    std::vector<QPointer<ToolWindow>> taken_;
    QTimer raise_others_;
    bool give_keyboard_ = false;
    // Tells the window manager the family's order while the main window is
    // full screen (tool_windows::RelinkPlan), in two steps a while apart.
    void RelinkFamilyLater();
    void RelinkFamily();
    void RelinkRest();
    QTimer relink_;
    QTimer relink_rest_;
    std::vector<QPointer<QWidget>> relinking_;
    bool relink_again_ = false;
};
