// Where windows go on the screen, as plain arithmetic on rectangles: the
// window manager's frame around a client area, the work area, the first place
// of a tool window beside the main window, and the stored offsets of a frame
// from the main window's lower right corner.
#pragma once

#include <optional>
#include <vector>

// A rectangle in screen pixels (a window's frame or client area, a work area).
struct FormPlacement {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// What a window manager's frame adds around a client area: the borders at the
// left, right and bottom and the title bar (with its border) at the top.
// Without a window manager all four are 0.
struct FrameMargins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

FrameMargins MarginsBetween(const FormPlacement& frame, const FormPlacement& client);
FormPlacement FrameAround(const FormPlacement& client, const FrameMargins& margins);
FormPlacement ClientWithin(const FormPlacement& frame, const FrameMargins& margins);

// Margins the window manager states in the screen's pixels, in the program's
// own (device-independent) pixels at the window's pixel ratio, rounded to
// the nearest as the class library rounds its own; a ratio that is no
// positive number counts as 1.
FrameMargins InOwnPixels(const FrameMargins& screen_pixels, double ratio);

// Whether margins are those of a frame the window manager drew: some side
// there and none negative (a frame not sized yet is smaller than its window).
bool FrameIsDrawn(const FrameMargins& margins);

// A window's own frame margins from what two sources say: a widget keeps the
// margins its window had at its last move or resize, so a window framed after
// that (as on a busy machine) keeps none, or a frame not sized yet, until it
// moves again; the window manager announces margins for a visible window
// (announced: none for a hidden one or one without a native window), but
// sometimes none for a framed one. The first of the two that is drawn is the
// frame; the widget's when neither is.
FrameMargins OwnMarginsFrom(const FrameMargins& widget, const std::optional<FrameMargins>& announced);

// The margins to reckon a window's frame with: its own once the window manager
// has framed it (its frame differs from its client area and is drawn); before
// that (not yet shown, or no window manager) those of a window already shown,
// which every window of the program gets alike.
FrameMargins MarginsToUse(const FormPlacement& frame, const FormPlacement& client, const FrameMargins& shown_window);

// The new place of a form on a work area whose left and top count as 0:
// a form sticking out at the right (bottom) with a positive left (top) moves
// back by the overhang, but not beyond 0; a negative left (top) becomes 0; a
// left (top) of exactly 0 stays, however wide (high) the form is.
FormPlacement KeepInWorkArea(const FormPlacement& form, int work_area_right, int work_area_bottom);
// The same rule on a work area with its own left and top (a panel at the
// left or top of the screen is kept clear): they take the place of 0.
FormPlacement KeepInWorkArea(const FormPlacement& form, const FormPlacement& work_area);

// The client area of a window whose whole frame must lie in the work area:
// no wider or higher than the area leaves for it besides the margins, and
// moved (frame and all) into the area by the rule above. A window's first
// size, made for a large screen, fits a small or scaled one this way.
FormPlacement FitInWorkArea(const FormPlacement& client, const FrameMargins& margins, const FormPlacement& work_area);

// The sides of the main window a first placement tries, in the order given.
enum class MainWindowSide { Right, Left, Below, Above };

// Where a tool window of the given frame size goes when no placement of its
// own is stored: beside the main window's frame inside the work area, on the
// first side (in the order given) with room for it, aligned with the main
// window's near edge and slid along it to stay inside; where the screen has no
// such room, at the side with the most room, kept in the work area.
FormPlacement BesideMainWindow(const FormPlacement& main_frame, int width, int height,
                               const FormPlacement& work_area);

// The same, clear of the frames of the other visible tool windows: on each
// side with room, the window goes where the main window's near edge starts, or
// after another window's far edge (further down the side first, then further
// out); the first such place inside the work area that covers none of them
// wins. Where no side has room, the window covers the main window: off its
// bars (the top band: title, menu and tool bars; the bottom band: status bar)
// and hiding no other window's title bar, made lower, then narrower (not
// below min_height and min_width) where only a smaller window finds such a
// place; there clear of the other windows if it can, else where it leaves
// the most room for the windows opened later (see room_to_keep), and hiding
// the least of the main window and the others. Where no size keeps the rules,
// the window stays off the top band, then hides the least of the title bars
// (wholly none if it can), then stays off the bottom band, as far as it can;
// where even its least height inside the work area would cover the top band,
// it goes below the band at that height and runs past the work area's
// bottom, its title bar on the screen.
// Without bands, it cascades from the place BesideMainWindow gives by
// cascade_step right and down until every title bar stays in sight. Returns
// the frame, whose width and height may be less than the ones asked for.
//
// A title bar stays in sight while the windows above it (the others listed
// after it, and the new window on top of all) leave TitleBarToKeep of its
// width uncovered; a column counts as covered where a window covers the
// bar's middle row. The new window's own title bar is reckoned with the
// others all above it (OwnTitleBarInSight): where the window covers the main
// window its place keeps that too as far as it can, and a cascade does
// where a step gives it.
struct FirstPlacementRequest {
    FormPlacement main_frame;
    int width = 0;   // of the frame
    int height = 0;  // of the frame
    FormPlacement work_area;
    // The other visible tool windows' frames, the lowest in the stacking order first.
    std::vector<FormPlacement> others;
    std::vector<MainWindowSide> sides = {MainWindowSide::Right, MainWindowSide::Left, MainWindowSide::Below,
                                         MainWindowSide::Above};
    // The title bar's height: the step of a cascade and the height of every
    // title bar kept in sight.
    int cascade_step = 20;
    // The heights at the top of the main window's frame (its title, menu and
    // tool bars) and at its bottom (its status bar and frame) that no window
    // may cover when it has to cover the main window.
    int main_top_band = 0;
    int main_bottom_band = 0;
    // The least size the frame may be made to keep the rules (0: any).
    int min_width = 0;
    int min_height = 0;
    // The height a window opened later may need over the main window (the
    // program's tallest least frame not shown yet). A window that has to
    // cover the main window keeps a run of rows that high between the bands
    // free of title bars where it can: windows put low over the main window
    // one after another (as at scale 2) leave strips too low for a later
    // window to keep every title bar in sight. 0: no room is kept.
    int room_to_keep = 0;
};
// What of a title bar of the given width must stay in sight for the user to
// grab it: a third, at least 100 px, all of a shorter one.
int TitleBarToKeep(int title_bar_width);
// How much of the title bar of frame (title_height high) the windows above
// it leave in sight.
int TitleBarInSight(const FormPlacement& frame, int title_height, const std::vector<FormPlacement>& above);
// Whether a window with the frame at, put above all of others (listed lowest
// first), leaves every title bar it covers in sight by the rule above.
bool KeepsTitleBarsInSight(const FormPlacement& at, const std::vector<FormPlacement>& others, int title_height);
// Whether the others leave the window's own title bar in sight by the same
// rule, even all stacked above it: a window manager may restack a family
// (some reverse it when its main window is activated), so no title bar is
// put inside another window's frame, whichever window is newer.
bool OwnTitleBarInSight(const FormPlacement& at, const std::vector<FormPlacement>& others, int title_height);
// Where the work area holds the place the rules above give, it is one the
// rules of a kept place (KeepsPlaceRules) keep where any place at its size
// does: one rule places a window the first time and takes it back after a
// restart.
FormPlacement FirstPlacement(const FirstPlacementRequest& request);
// Whether a window at (at's size, put above request.others) is where the
// rules of a kept place leave it: off the main window's top band, every title
// bar under it in sight, its own too (OwnTitleBarInSight).
bool KeepsPlaceRules(const FirstPlacementRequest& request, const FormPlacement& at);

// A window that has a place already (a stored one brought back, perhaps on a
// smaller screen, or one it kept while the main window was full screen)
// under the rules of a first place, put above the others: the frame at, made
// no larger than the work area and kept in it, stays where it is when it is
// clear of the main window's top band and leaves every title bar under it in
// sight, its own too (OwnTitleBarInSight; over the status bar too: the user
// may have put it there); else it
// goes to the nearest place at its size that does, and where none does, where
// FirstPlacement puts it (at's size is the one asked for; the frame returned
// may be smaller).
FormPlacement KeptPlacement(const FirstPlacementRequest& request, const FormPlacement& at);

// A window the main window's move to a part of the screen has pushed along
// (the frame at, after it followed the main window's corner): at its size,
// the nearest place in the work area clear of the main window that keeps
// every title bar in sight (the others' and its own), one clear of the others
// too before one over them; where the work area has no such place, where
// KeptPlacement puts it.
FormPlacement PlacementAfterMainWindowPut(const FirstPlacementRequest& request, const FormPlacement& at);

// The stored place of a tool window: the offsets of its frame's left and top
// from the main window frame's right and bottom edges (from 0 without a main
// window). Written and read against the same rectangles, so a window comes
// back exactly where it was.
struct CornerOffsets {
    int left = 0;
    int top = 0;
};
CornerOffsets OffsetsFromMainCorner(const FormPlacement& frame, const std::optional<FormPlacement>& main_frame);
// The frame at the stored offsets: each offset present moves its edge, a
// missing one leaves it where frame has it.
FormPlacement FrameAtOffsets(const FormPlacement& frame, const std::optional<FormPlacement>& main_frame,
                             std::optional<int> left, std::optional<int> top);
