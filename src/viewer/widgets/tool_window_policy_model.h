// The tool windows' policy as plain arithmetic and order, without windows:
// their stacking order, the frame their stored offsets count from in each
// state of the main window, the way back from full screen, the order the
// program's other windows are raised in over them, and what a hide means.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "placement/frame_placement.h"

namespace tool_windows {

// The windows are known by their index in the order they were registered.
// A window shown, brought back or activated goes on top of the others.
class StackingOrder {
public:
    explicit StackingOrder(std::size_t count);

    // A window not known is left alone.
    void WentOnTop(std::size_t window);
    // Every window, the lowest first.
    const std::vector<std::size_t>& LowestFirst() const { return order_; }
    // The windows for which visible is true (indexed by window; missing
    // entries count as not visible), the lowest first.
    std::vector<std::size_t> Shown(const std::vector<bool>& visible) const;
    // The visible windows below window, the lowest first; all visible ones
    // when it is not known.
    std::vector<std::size_t> Below(std::size_t window, const std::vector<bool>& visible) const;

private:
    std::vector<std::size_t> order_;
};

// The main window as the policy sees it at one moment.
struct MainWindowView {
    bool minimised = false;
    bool full_screen = false;
    bool maximised = false;
    // Its client area and the margins of its frame as they read now.
    FormPlacement client;
    FrameMargins margins;
    // The client area the class library keeps for its normal state while
    // it is full screen, when it has one.
    std::optional<FormPlacement> library_normal_client;
};

// The main window's client area and frame margins as last seen in its
// normal state (neither full screen, minimised nor maximised), each once known.
struct NormalMainWindow {
    std::optional<FormPlacement> client;
    std::optional<FrameMargins> margins;
    // Full screen entered from the maximised state: the client area and
    // margins it had then, what leaving full screen gives back (none:
    // entered from the normal state).
    std::optional<FormPlacement> maximised_client;
    FrameMargins maximised_margins;
};

// The frame a tool window's stored offsets count from: the main window's;
// while it is full screen the frame it goes back to: its maximised one when it
// was maximised before, else its normal frame, from normal where known (a
// full-screen window has no frame of its own, and the other windows' frames
// may differ from the main window's), else from the library's normal client
// area; while it is minimised its client area with the normal margins, where
// known.
FormPlacement CornerFrame(const MainWindowView& main, const NormalMainWindow& normal);

// What the main window's moves do to the windows that follow its corner.
// While it is full screen they stay where they are (above it); back from
// full screen they move as far as the corner of its client area did since it
// was last seen before full screen, normal or maximised (not by the notices
// meanwhile: a move of its own,
// which they do not follow, may have come after the last one). Following the
// corner to the screen's and back would not come back where the windows were
// (the work area's edges stop them on the way).
class FullScreenTrip {
public:
    struct Follow {
        int dx = 0;
        int dy = 0;
        // The first notice after full screen was left.
        bool back = false;
    };
    // A notice that the main window's corner moved by dx, dy: how far the
    // windows follow, none while it is full screen.
    std::optional<Follow> Moved(int dx, int dy, const MainWindowView& main, const NormalMainWindow& normal);

    // Full screen reached: the frames of the windows then (none: not shown).
    void Entered(std::vector<std::optional<FormPlacement>> frames);
    // Back from full screen, with the windows' frames before they follow the
    // corner (none: not shown): which are put in place anew, by the rules of
    // a kept place. A window that stands where it stood when full screen was
    // reached is restored, not placed anew (the rules, run again, might move
    // it off a title bar its first place covered); one opened or moved
    // meanwhile may stand over the main window's bars.
    std::vector<bool> PlaceAnew(const std::vector<std::optional<FormPlacement>>& now) const;

private:
    bool away_ = false;
    int away_right_ = 0;
    int away_bottom_ = 0;
    std::vector<std::optional<FormPlacement>> entered_;
};

// One of the program's windows other than the main window and the tool
// windows that is open (a box, a dialog, the progress window).
struct OtherWindow {
    bool modal = false;
    // The modal window the program waits for now, the topmost.
    bool active_modal = false;
    // Iconified, as the program knows it (it may hear of it only after the
    // main window's minimise).
    bool minimised = false;
    // It had the keyboard when the main window was minimised last.
    bool had_keyboard = false;
    // It was iconified already when the main window was minimised last (by
    // the user: it stays so).
    bool minimised_before = false;
};
// The order in which they are raised over the tool windows, the first
// lowest: those not modal (they wait for nobody), then the modal ones in
// their order, the active modal window last, on top and given the keyboard.
std::vector<std::size_t> RaiseOrder(const std::vector<OtherWindow>& windows);
// The main window minimised: the other windows the program iconifies itself
// and brings back with it, by their place in windows: the modal ones not known
// to be iconified. A window manager may leave a modal window on screen when
// its owner is iconified (kwin), alone over the desktop; the others go with
// their owner everywhere. Asking to iconify one the window manager took
// along already changes nothing.
std::vector<std::size_t> TakenAlong(const std::vector<OtherWindow>& windows);
// The main window back from a minimise: the one of them given the keyboard,
// by place: the modal window the program waits for, else the one that had
// the keyboard at the minimise (the progress window of an operation still
// running); none: the window manager's choice stands.
std::optional<std::size_t> KeyboardBack(const std::vector<OtherWindow>& windows);

// Bringing the window manager's stacking of the main window's family (the
// tool windows in their order, then the other windows in RaiseOrder) to that
// order with as few raises as will do: several window managers give a raised
// window the keyboard, and a window they keep in order needs no raise. The
// windows left alone keep their places under the raised ones, so they must be
// the first of the family and stand in order already.
struct Restack {
    // Places in the family, to raise in this order.
    std::vector<std::size_t> raise;
    // A window other than the one with the keyboard is raised: the keyboard
    // goes back to the window that had it.
    bool keyboard_back = false;
};
// stacked: for each window of the family, lowest first, its place in the
// window manager's stacking, the bottom first (none: not there, as a window
// not mapped yet, which goes on top when it is; nothing is known of it).
// keyboard: the window of the family with the keyboard (none: the main window,
// another program's or none).
Restack PlanRestack(const std::vector<std::optional<std::size_t>>& stacked, std::optional<std::size_t> keyboard);

// When raises did not bring the family to order (a window manager that
// restacks a window's siblings as it raises it: kwin puts them in reverse),
// each window is put directly below the next one instead, from the top down:
// each a place in the family and the place it goes directly below (the next
// window there), in this order, from the one below the top down (none: in
// order). A window not there (none in stacked) is left out. The main window,
// first, is never moved. A window manager that reads such a request as a
// plain lower (to just over the owner) ends in the same order, as every
// window is lowered, the highest first.
struct PutBelow {
    std::size_t window = 0;
    std::size_t below = 0;
    bool operator==(const PutBelow&) const = default;
};
std::vector<PutBelow> PlanBelowChain(const std::vector<std::optional<std::size_t>>& stacked);
// Whether the window manager has done the raises: the one raised last (a place
// in the family) is the family's highest.
bool RaisesDone(const std::vector<std::optional<std::size_t>>& stacked, std::size_t raised_last);

// The keyboard on its way back after the policy's raises. The first
// activation of each window raised, and any of the window it was given back
// to, is the window manager's answer to the raises (several give a raised
// window the keyboard, some after it was given back), not the user's choice:
// it puts no window on top. Any other activation is the user's, and ends it.
// The windows are tool windows by their registered index.
class KeyboardReturn {
public:
    // raised: the tool windows raised; to: the tool window given the keyboard
    // back (none: another window, as the main window).
    void GivenBack(std::vector<std::size_t> raised, std::optional<std::size_t> to);
    // The keyboard given back to to after a modal window closed (none: to a
    // window that is no tool window). Until it is there, the window manager
    // may give it to another window first (marco: the topmost tool window):
    // one such activation is its answer.
    void GivenBackAfterClose(std::optional<std::size_t> to);
    // The keyboard reached the window it was given back to.
    void Arrived() { close_answer_ = false; }
    // A tool window got the keyboard: whether it goes on top of the others.
    bool GoesOnTop(std::size_t window);
    // Another window got the keyboard, or the user pressed a key or a button
    // (a window manager that moves no keyboard on a raise sends no word of
    // it): the way back is over.
    void Ended() { returning_ = false; }
    // The window manager's word that it stacked the raised windows came: it
    // answered them, so a raised window's activation from now on is the
    // user's (a click on its title bar, which the program does not hear).
    void RaisesAnswered() { raised_.clear(); }

private:
    bool returning_ = false;
    std::vector<std::size_t> raised_;
    std::optional<std::size_t> to_;
    bool close_answer_ = false;
};

// The keyboard's way back when one of the program's modal windows closes: to
// the window that had it when the modal window opened (a record editor opened
// from the meta information window goes back there, a file dialog opened from
// the main window to the main window), not where the window manager puts it
// (the modal window's owner, or the topmost tool window under marco). The
// windows are known by an id of the caller's.
class ModalKeyboard {
public:
    using Id = const void*;
    // modal opened while had had the keyboard (null: none of the program's
    // windows had it).
    void Opened(Id modal, Id had);
    // modal closed, with the keyboard (had_keyboard) or not: the window that
    // gets it back (null: none, the window manager's choice stands). A modal
    // window opened over it goes back to what it went back to.
    Id Closed(Id modal, bool had_keyboard);
    // A window went away (hidden, not a modal window that closed): nothing
    // goes back to it.
    void Gone(Id window);

private:
    // Each open modal window with the window it gives the keyboard back to.
    std::vector<std::pair<Id, Id>> open_;
};

// How often the keyboard is asked back at the window manager's words that
// it made another of the program's windows active, after a modal window
// closed and before the user acts: a window manager that moves it to the
// modal window's owner or the topmost window after the program's request
// (xfwm4, marco) is answered, one that insists is not fought.
inline constexpr int kAsksAfterClose = 2;

// How many of the window manager's words that it stacked its windows anew
// the policy looks at after an event that may make it restack the family (a
// window shown or activated, a press, full screen, the program active
// again). Several come for one change (a dialog mapped, then the family
// restacked as kwin does when it activates one of its windows, in reverse),
// and each that finds the family out of order has it put in order. A bound
// in words, not in time: a window manager that keeps restacking the family
// is not answered forever.
inline constexpr int kStackingWordsLookedAt = 3;
class StackingWatch {
public:
    // Looks at the next kStackingWordsLookedAt words.
    void Await() { left_ = kStackingWordsLookedAt; }
    // Looks at one more at least (a check of raises made).
    void AwaitOne() { left_ = left_ > 0 ? left_ : 1; }
    // A word came: whether it is looked at.
    bool Heard() {
        if (left_ <= 0) return false;
        --left_;
        return true;
    }

private:
    int left_ = 0;
};

// The main window's family as the policy finds it when it puts it in order:
// the main window first, then the visible tool windows in their order, then
// the other windows in RaiseOrder; each known by its place there.
struct FamilyNow {
    // As PlanRestack's.
    std::vector<std::optional<std::size_t>> stacked;
    // How many tool windows follow the main window.
    std::size_t tools = 0;
    // The one with the keyboard (none: another program's window, or none).
    std::optional<std::size_t> keyboard;
    // The program's window with the keyboard is not of the family (it may
    // be given it back all the same).
    bool keyboard_elsewhere = false;
    // This is the window manager's word that it stacked its windows anew,
    // and the previous plan raised this one last (none: nothing to check).
    std::optional<std::size_t> checking;
    // The one the program waits for, to get the keyboard now (after a
    // restore: KeyboardBack; none: nobody is given it for that).
    std::optional<std::size_t> awaited;
};
// Who gets the keyboard when the family has been put in order.
enum class KeyboardTo {
    nobody,      // the window manager's choice stands
    awaited,     // the one the program waits for
    had,         // back to the window that had it before the raises
};
struct FamilyPlan {
    // The window manager has not done the previous raises yet: nothing is
    // asked now; the same check and keyboard wait for its next word.
    bool wait_again = false;
    // The previous raises are answered (tool_windows::KeyboardReturn).
    bool raises_answered = false;
    // Raises left the family out of order: each put below the next instead.
    std::vector<PutBelow> below;
    // The ones raised, in this order (never the main window).
    std::vector<std::size_t> raise;
    // The one raised last, checked at the window manager's next word.
    std::optional<std::size_t> check;
    KeyboardTo keyboard = KeyboardTo::nobody;
};
// The fewest raises that bring the family to order (PlanRestack); where the
// previous raises were done and left it out of order, the below chain
// (PlanBelowChain) instead, once; the keyboard to the awaited window, else
// back to the one that had it when a raise may have taken it.
FamilyPlan PlanFamily(const FamilyNow& now);

// The program's other windows shown again as the family is put in order, by
// their place in windows: only after the main window's restore (after_restore),
// the iconified ones the program waits for (modal) or gives the keyboard
// back (had_keyboard), and the others iconified only with the main window
// (the window manager took them along). A box the user minimised before
// stays away.
std::vector<std::size_t> ShowAgain(const std::vector<OtherWindow>& windows, bool after_restore);

// When the family is put in order: only while the program is active and the
// main window is not minimised (raised, the family would come over the program
// the user is in, or bring back what the window manager took away with the
// main window); it is put in order again when the program is active again.
bool MayRestack(bool program_active, const MainWindowView& main);
// The main window restored while the program is not active (a restore by
// mapping, which some window managers answer by activating no window):
// whether the window the program waits for gets the keyboard at once. Only
// while the window manager tells no window is active: another program's
// keeps it. Active, the program gives it when it puts the family in order.
bool KeyboardAtRestore(bool program_active, bool some_window_active);
// While another program is active the family may still be put in order
// below the windows it stands under, never raised (PlanBelowChain), while the
// main window is not minimised: a window manager may stack it anew as the
// program loses the keyboard (openbox takes a full-screen window's family
// out of its layer in reverse, the modal window lowest), and the user sees
// it beside the other program. A few tries per loss of the keyboard: a
// window manager that will not stack them so is not asked forever.
bool MayPutInOrderBelow(bool program_active, const MainWindowView& main);
inline constexpr int kTriesBelowWhileInactive = 2;

// What a tool window does when it is hidden.
struct HideAnswer {
    // Its items go unticked: the window is closed.
    bool untick = false;
    // Its placement is kept.
    bool keep_place = false;
};
// hiding_along: the policy hides it with the main window's minimise (its
// places were kept in one write, it stays open); spontaneous: the window
// system's word; still_visible: whether the window is still visible to the
// program then (a minimise leaves it so).
// The window system's word that a window the program hid is gone comes when
// its frame is no longer known: the place was kept at the hide, and is not
// kept again from a frame the window manager took away. A hide by the
// window system that leaves the window visible is a minimise: the window
// stays open, its place is kept.
HideAnswer AnswerToHide(bool hiding_along, bool spontaneous, bool still_visible);

// Where a visible tool window stands against the main window and the
// visible tool windows below it, before and after it followed the main
// window's corner.
struct PlaceRules {
    // It covers the main window's title, menu or tool bar.
    bool on_bars = false;
    // The title bars below it and its own stay in sight (KeepsTitleBarsInSight,
    // OwnTitleBarInSight).
    bool title_bars_in_sight = true;
};
// Whether the follow is undone by the rules of a kept place (KeptPlacement):
// where it took the window onto the bars, or hid a title bar the window left
// in sight before (the work area's edge stops some windows and not others, a
// maximise moves the bars away from the corner). A place the user gave that
// breaks a rule, kept by the follow, stays. Before is judged against the
// main window as the last follow left it: a window manager tells one move in
// several notices, the first with the new size at the old place.
bool PutBackAfterFollow(const PlaceRules& before, const PlaceRules& after);

}  // namespace tool_windows
