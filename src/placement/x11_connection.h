// The program's X server connection and the names the window manager and the
// program share on it, for the few requests Qt makes no call for.
#pragma once

#include <xcb/xcb.h>

#include <vector>

// The application's X server connection; null without one (no application,
// another platform).
xcb_connection_t* X11Connection();
// The atom of name (none without a reply; with only_if_exists, none where no
// client made it yet).
xcb_atom_t AtomNamed(xcb_connection_t* connection, const char* name, bool only_if_exists = false);
// The root window of the connection's first screen.
xcb_window_t RootWindow(xcb_connection_t* connection);
// Asks the window manager to take the states first and second (none: only
// one) off a mapped window: the state message of the desktop standards,
// sent to the root as an application's.
void AskStateRemoved(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t first,
                     xcb_atom_t second = XCB_ATOM_NONE);

// The names the window manager tells the tool windows' policy what it did by
// (none each without X11).
struct WindowManagerNames {
    // The root's list of its clients, the bottom first.
    xcb_atom_t client_stacking = XCB_ATOM_NONE;
    // The root's active window.
    xcb_atom_t active_window = XCB_ATOM_NONE;
    // A window's states, and the one that demands attention.
    xcb_atom_t state = XCB_ATOM_NONE;
    xcb_atom_t demands_attention = XCB_ATOM_NONE;
};
WindowManagerNames NamesOfWindowManager(xcb_connection_t* connection);

// Makes the program hear the root's property changes besides what it hears
// there already.
void HearRootPropertyChanges(xcb_connection_t* connection);
// The property notice in an event the platform hands over (null: none).
const xcb_property_notify_event_t* PropertyNotice(const xcb_generic_event_t* event);
// The window manager's stacking of its clients, the bottom first, as it
// tells every client on the root in the property client_stacking; empty when
// it tells none.
std::vector<xcb_window_t> ClientStacking(xcb_connection_t* connection, xcb_atom_t client_stacking);
// Whether the window manager tells some window is active (the program's or
// another's) in the root's property active_window; true when it tells
// nothing.
bool SomeWindowActive(xcb_connection_t* connection, xcb_atom_t active_window);
// The window the window manager tells is active (none: none, or it tells
// nothing).
xcb_window_t ActiveWindow(xcb_connection_t* connection, xcb_atom_t active_window);
// Whether the window's property state holds which.
bool HasState(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t state, xcb_atom_t which);
// Asks the window manager to stack window directly below sibling. Its frames
// make the two no siblings, so the request goes to it as a synthetic
// configure request on the root, as the conventions between clients and
// window managers say.
void AskPlacedBelow(xcb_connection_t* connection, xcb_window_t window, xcb_window_t sibling);
// Asks the window manager to activate window, as an application does, with
// the time of the event that moved it to ask (the desktop standards' message;
// current: the program's window active now, none: none).
void AskActivated(xcb_connection_t* connection, xcb_window_t window, xcb_timestamp_t time, xcb_window_t current);
