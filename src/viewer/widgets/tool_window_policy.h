// The one owner of what the main window's moves, full screen and minimise do
// to its tool windows, of their stacking order (and that of the program's
// boxes and dialogs over them) and of keeping their placements: the windows
// hear the main window's other notices themselves. The arithmetic and the
// order are tool_window_policy_model.h's; this applies them to the windows.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QEvent>
#include <QObject>
#include <QPointer>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "placement/frame_placement.h"
#include "viewer/core/tool_window_observer.h"
#include "viewer/widgets/tool_window_policy_model.h"

class QWidget;
class QWindow;
class Registrator;
class ToolWindow;
struct WindowManagerNames;
namespace ubrix {
class MessagingInterface;
}

using tool_windows::NormalMainWindow;

// CornerFrameOf the main window as it reads now (none without one).
std::optional<FormPlacement> CornerFrameOf(const QWidget* main, const NormalMainWindow& normal);

// Registered with the main window's observers; the windows are not owned and
// may go before it. The placements go to store (none: not kept), failures to
// messages.
class ToolWindowPolicy : public QObject, public viewer::ToolWindowObserver, public QAbstractNativeEventFilter {
public:
    ToolWindowPolicy(QWidget& main_window, std::vector<ToolWindow*> windows, Registrator* store,
                     ubrix::MessagingInterface& messages);
    ~ToolWindowPolicy() override;
    ToolWindowPolicy(const ToolWindowPolicy&) = delete;
    ToolWindowPolicy& operator=(const ToolWindowPolicy&) = delete;

    // Each window that follows the main window moves as far as its corner
    // did, shown or not, by the rules of FullScreenTrip; a visible one that
    // the move takes onto the main window's bars is put back in place
    // (KeepInPlace), the lowest first. Back from full screen, the visible windows opened or moved meanwhile are put back in
    // place (KeepInPlace), the lowest first; the others stand where they
    // stood. Then the family is put in order (Restack).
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
    // put over it again once it is up (Restack).
    void WentOnTop(ToolWindow& window);
    // The window got the keyboard: it went on top, unless that is the window
    // manager's answer to the policy's raises (tool_windows::KeyboardReturn).
    // A button pressed in it puts it on top too (the keyboard may have come
    // before the press was heard).
    void Activated(ToolWindow& window);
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
    // Raises one of the other windows.
    virtual void RaiseOther(QWidget& window);
    // Asks the window manager to stack window directly below sibling.
    virtual void PlaceBelow(QWidget& window, QWidget& sibling);
    // Gives the window the keyboard.
    virtual void GiveKeyboard(QWidget& window);
    // Asks the window manager to iconify one of the other windows, and to
    // show it again (ICCCM's change of state, which every window manager
    // honours).
    virtual void Iconify(QWidget& window);
    virtual void Deiconify(QWidget& window);
    // Asks the window manager to take its demand for attention off a tool
    // window (EWMH's change of a mapped window's state).
    virtual void DropDemandForAttention(QWidget& window);
    // Where each window stands in the window manager's stacking, the bottom
    // first (none: not there or not known): what it tells all clients
    // (_NET_CLIENT_LIST_STACKING).
    virtual std::vector<std::optional<std::size_t>> StackedAt(const std::vector<QWidget*>& windows) const;
    // Whether the window manager tells some window is active (the
    // program's or another's; _NET_ACTIVE_WINDOW), true when it tells
    // nothing.
    virtual bool SomeWindowActive() const;
    // Whether one of the program's windows has the keyboard, as the platform
    // tells.
    virtual bool ProgramActive() const;
    // Puts the family in order now, as at the window manager's word that its
    // stacking changed.
    void Restack();

    // The main window minimised hides its visible tool windows (still open,
    // their items ticked) after keeping their placements in one write, and
    // iconifies the modal windows the window manager may leave (TakenAlong);
    // restored, it brings them back, the tool windows the lowest first, so
    // they stand in the order they stood, and the window the program waits
    // for gets the keyboard (KeyboardBack). Full screen reached, the family
    // is put in order.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The window manager's word that it stacked its windows anew, once
    // awaited (AwaitRestacking).
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

private:
    std::optional<std::size_t> IndexOf(const ToolWindow& window) const;
    std::vector<bool> Visible() const;
    // The program's open other windows (OtherWindows) as they come, with
    // what the model knows of each.
    void Others(std::vector<QWidget*>& others, std::vector<tool_windows::OtherWindow>& kinds) const;
    // The other window given the keyboard back after a minimise
    // (tool_windows::KeyboardBack); null: none.
    QWidget* KeyboardBack() const;
    // Going to another program and coming back.
    void ApplicationStateChanged(Qt::ApplicationState state);
    // The keyboard went to focus, as the platform tells (null: out of the
    // program): the window it went to is kept.
    void KeyboardWentTo(QWindow* focus);
    // The user pressed a key or button of type in watched (before it is
    // delivered): the keyboard's way back is over, and a press in a tool
    // window puts it on top.
    void Pressed(QObject* watched, QEvent::Type type);
    // The program showed or hid window (shown): a modal window's close gives
    // the keyboard back (tool_windows::ModalKeyboard).
    void WindowShown(QWidget& window, bool shown);
    // The window manager made another of the program's windows active at
    // time after a modal window closed (marco: the topmost tool window, before
    // it heard the policy's give back, and a request older than its own choice
    // it ignores; xfwm4: the owner, after it): the keyboard is asked back
    // again, with that time, a few times until the user acts.
    void KeyboardBackAgain(std::uint32_t time);
    // The window manager tells its stacking of the clients.
    bool WindowManagerTellsStacking() const;
    // The window manager changed the state of window id: a tool window's
    // demand for attention is taken off.
    void StateChanged(std::uint32_t id);
    void Store(const std::vector<ToolWindow*>& windows);
    void TakeAlong();
    void BringBackTaken();
    struct Family;
    // The family as it stands (tool_windows::FamilyNow), the other windows
    // shown again first (tool_windows::ShowAgain); checked: the window
    // raised last, at the window manager's word (null: none to check).
    Family GatherFamily(bool after_restore, const QWidget* checked);
    // Carries out the plan for the family.
    void Carry(const Family& family, const tool_windows::FamilyPlan& plan);
    // Puts the family in order (tool_windows::PlanFamily) from the event
    // loop, once the window system has mapped what was just shown; with
    // keyboard set once, the window the program waits for (KeyboardBack,
    // shown again if the window manager took it away with its owner) also
    // gets the keyboard.
    void RestackLater(bool keyboard);
    // Another program active: the family put in order below the windows it
    // stands under (tool_windows::MayPutInOrderBelow), where it is not.
    void PutInOrderBelow();
    // The main window changes its layer (full screen reached or left, the
    // program active again), or a window of the family is shown or
    // activated: the window manager may stack the family anew after the
    // program hears of it (openbox, in reverse; kwin whenever it activates a
    // window of the family). The family is put in order now and again at
    // each of the window manager's next words that its stacking changed
    // (tool_windows::StackingWatch).
    void AwaitRestacking();
    // Keeps the main window's margins (once framed) and, with client, its
    // client area: call while they are those of its normal state.
    void NoteNormalMainWindow(bool client);
    tool_windows::MainWindowView View() const;
    std::vector<std::optional<FormPlacement>> ShownFrames() const;
    // Where the window stands against the rules of a follow, against the
    // main window's bars at main_frame (none: where it is).
    tool_windows::PlaceRules RulesAt(const ToolWindow& window,
                                     const std::optional<FormPlacement>& main_frame = std::nullopt) const;

    QPointer<QWidget> main_;
    Registrator* store_;
    ubrix::MessagingInterface& messages_;
    // As registered: the order of moves and writes, and the model's indices.
    std::vector<QPointer<ToolWindow>> windows_;
    tool_windows::StackingOrder order_;
    NormalMainWindow normal_;
    tool_windows::FullScreenTrip trip_;
    // The main window's frame at the last move the windows heard of.
    std::optional<FormPlacement> main_at_last_move_;
    // Hidden with the main window's minimise, the lowest first.
    std::vector<QPointer<ToolWindow>> taken_;
    // Iconified by the program with the main window's minimise (TakenAlong).
    std::vector<QPointer<QWidget>> others_taken_;
    // Iconified already at the main window's minimise.
    std::vector<QPointer<QWidget>> others_away_;
    bool restack_posted_ = false;
    // What is left of tool_windows::kTriesBelowWhileInactive since the
    // program last lost the keyboard.
    int tries_below_ = 0;
    bool give_keyboard_ = false;
    // What the window manager tells the program by (none without X11).
    std::unique_ptr<WindowManagerNames> names_;
    tool_windows::StackingWatch stacking_watch_;
    // The restack posted comes from the window manager's word.
    bool restack_from_notice_ = false;
    // The window raised last, until the window manager's word shows the
    // raises done: if they left the family out of order, the windows are put
    // below one another instead (tool_windows::PlanBelowChain), once.
    QPointer<QWidget> checking_;
    tool_windows::KeyboardReturn keyboard_return_;
    tool_windows::ModalKeyboard modal_keyboard_;
    // A modal window closed and gave the keyboard back: what is left of the
    // asks again at the window manager's words of the active window
    // (KeyboardBackAgain).
    int asks_after_close_ = 0;
    // The window the keyboard was last given back to.
    QPointer<QWidget> keyboard_to_;
    // The program's window that had the keyboard last, and the one that had
    // it when the main window was minimised last.
    QPointer<QWidget> last_keyboard_;
    QPointer<QWidget> keyboard_at_minimise_;
    // Hears the user's keys and buttons anywhere in the program.
    std::unique_ptr<QObject> input_;
};
