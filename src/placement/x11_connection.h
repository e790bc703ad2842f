// The program's X server connection and the names the window manager and the
// program share on it, for the few requests Qt makes no call for.
#pragma once

#include <xcb/xcb.h>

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
