// KeepFormInWorkArea and the Qt side of placing windows: a window's frame as
// the window manager draws it (or as it will, before it was first shown), the
// work area, and moving a frame to a place the rules of frame_placement.h gave.
#pragma once

#include <functional>

#include <QPoint>

#include "placement/frame_placement.h"

class QWidget;

// The window's client area (geometry()) and its frame margins: its own once
// the window manager framed it, else those of another visible top-level
// window that is framed (all windows of the program get the same frame), else
// none.
FormPlacement ClientRectOf(const QWidget* window);
FrameMargins FrameMarginsOf(const QWidget* window);
// The window's own margins alone (through the reader below when one is set):
// none drawn (FrameIsDrawn) until the window manager framed it, and none
// while it shows the window without a frame (full screen).
FrameMargins OwnFrameMargins(const QWidget* window);
// Where a window's own frame margins are read: from Qt, which has them from
// the window manager, unless another reader is set (a test plays a window
// manager that frames late that way). An empty reader gives Qt's back.
void SetFrameMarginsReader(std::function<FrameMargins(const QWidget*)> reader);
// The frame reckoned with until the window manager frames a window, at the
// first size of a window: a usual title bar and borders.
FrameMargins GuessedFrameMargins();
// The client area with those margins around it.
FormPlacement FrameRectOf(const QWidget* window);
// The desktop work area of the primary screen (an empty rectangle without one).
FormPlacement WorkArea();

// Moves the window so that its frame's top left corner lands at left, top.
// The client area is moved, so the place does not depend on whether the
// window is shown or framed yet.
void MoveFrameTo(QWidget* window, int left, int top);
// The same with the place reckoned by place (frame rules that read other
// windows): before the window manager framed the window, place is asked
// again from its first exposure for a few seconds, whenever its frame or
// another window's changes, until the user moves it; not without a window
// manager.
void MoveFrameTo(QWidget* window, const std::function<QPoint()>& place);
// Where a rule given to MoveFrameTo still places the window (its frame not
// settled yet, the window not moved by the user), puts it where the rule
// says now and returns true: a move by a fixed offset, reckoned from a frame
// not known yet, would take the rule's place. Else returns false.
bool PlaceByRuleAgain(QWidget* window);

// Whether the window manager keeps the window maximised in one direction
// only (as kwin does with a window first mapped taller than the screen): a
// state the class library reads as normal, in which the window manager keeps
// that pair of edges whatever the program asks. False without X11.
bool HalfMaximised(const QWidget* window);
// Asks the window manager to end the window's maximised state in both
// directions (the _NET_WM_STATE message of the desktop standards).
void AskNotMaximised(QWidget* window);

// Runs then with the window's frame margins once the window manager shows it
// neither full screen nor maximised and framed again: after it was told to
// leave those states, the frame a full-screen window lost comes back some
// time later, and a place reckoned before that would put its title bar above
// the screen. Waits for the window manager's own word (its notices of the
// window's state and frame extents); at once without a window manager (no
// margins) or when the window is normal and framed already. No clock
// decides: a slow window manager is waited for however long it takes (one
// that announces no frame extents is taken at its drawn frame). A later call
// for the same window takes the place of one still waiting; then does not
// run once the window is gone.
void WhenNormalAndFramed(QWidget* window, std::function<void(const FrameMargins&)> then);

// Applies KeepInWorkArea to the window's whole frame with the work area; a
// maximised form is left alone.
void KeepFormInWorkArea(QWidget* form);

// Makes the window's whole frame fit the work area (FitInWorkArea): smaller
// where its size would reach beyond it, and moved into it. Before the window
// manager framed the window its frame is guessed as a title bar and thin
// borders; at its first exposure it is fitted again with the real frame,
// from the place and size it had at the call. A maximised form is left alone.
void FitFormInWorkArea(QWidget* form);

// Makes window belong to owner (null: to none) in the window manager's eyes:
// it keeps a window above the one it belongs to, in its full-screen layer
// too, where staying on top alone does not reach. On X11 a window shown
// already is told at once; elsewhere the change holds from its next show.
void SetTransientFor(QWidget* window, QWidget* owner);

// Puts a modal dialog's frame with its top left corner at the cursor, kept
// wholly in the work area. Call before it is shown. It takes no stay-on-top
// hint: as a window of its owner, opened last, it is stacked above the tool
// windows (which belong to the main window too) and below other programs.
void PlaceDialogAtCursor(QWidget* dialog, const QPoint& cursor);
