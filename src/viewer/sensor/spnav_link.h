// The spacenav daemon's connection, kept apart from Qt: its header may bring
// in Xlib, whose macros clash with Qt's names.
#pragma once

namespace sensor {

// False when no daemon runs (or the program was built without libspnav).
bool SpnavOpen();
void SpnavClose();
// The connection's socket, -1 when closed.
int SpnavFd();
// The next pending motion event's translation, in the daemon's axes;
// false when no motion event is pending (other events are dropped).
bool SpnavNextMotion(int* x, int* y, int* z);

// True when the daemon closed the connection (nothing more will come).
bool SpnavPeerClosed();

}  // namespace sensor
