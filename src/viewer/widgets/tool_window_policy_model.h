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
};

// The frame a tool window's stored offsets count from: the main window's;
// while it is full screen its normal frame, from normal where known (a
// full-screen window has no frame of its own, and the other windows' frames
// may differ from the main window's), else from the library's normal client
// area; while it is minimised its client area with the normal margins, where
// known.
FormPlacement CornerFrame(const MainWindowView& main, const NormalMainWindow& normal);

// What the main window's moves do to the windows that follow its corner.
// While it is full screen they stay where they are (above it); back from
// full screen they move as far as the corner of its client area did since it
// was last seen normal (not by the notices meanwhile: a move of its own,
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
};
// The order in which they are raised over the tool windows, the first
// lowest: those not modal (they wait for nobody), then the modal ones in
// their order, the active modal window last, on top and given the keyboard.
std::vector<std::size_t> RaiseOrder(const std::vector<OtherWindow>& windows);

// Telling the window manager the order of the main window's family while it
// is full screen. When the full-screen window loses the keyboard to another
// program, the window manager (openbox) takes it out of its layer and stacks
// its own windows again in the order they became its own, the newest lowest:
// the modal window opened last would drop under every tool window. Given the
// family lowest first, the plan keeps the topmost as it is (the anchor, the
// others made its own meanwhile) and makes the others the main window's own
// again from the top down, one round trip later, so the newest is the
// lowest. Nothing to do for fewer than two windows.
struct Relink {
    std::size_t anchor = 0;
    std::vector<std::size_t> again;
};
std::optional<Relink> RelinkPlan(const std::vector<std::size_t>& lowest_first);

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

}  // namespace tool_windows
