/*
 * Wraps libspnav behind plain functions around one process-wide connection flag. Built without the
 * library, the same functions behave as a connection that never opens.
 */
#include "viewer/sensor/spnav_link.h"

#ifdef VUMA_HAVE_SPNAV
#include <spnav.h>
#include <sys/socket.h>
#endif

namespace sensor {

#ifdef VUMA_HAVE_SPNAV

namespace {
bool open_ = false;
}

bool SpnavOpen() {
    if (!open_) open_ = spnav_open() != -1;
    return open_;
}

void SpnavClose() {
    if (open_) spnav_close();
    open_ = false;
}

int SpnavFd() { return open_ ? spnav_fd() : -1; }

bool SpnavNextMotion(int* x, int* y, int* z) {
    if (!open_) return false;
    spnav_event event;
    while (spnav_poll_event(&event) > 0) {
        // Button and other events are consumed here, so they cannot hold up a motion event queued
        // behind them.
        if (event.type != SPNAV_EVENT_MOTION) continue;
        *x = event.motion.x;
        *y = event.motion.y;
        *z = event.motion.z;
        return true;
    }
    return false;
}

bool SpnavPeerClosed() {
    if (!open_) return true;
    char byte = 0;
    // A return of 0 means the peer closed the stream; with nothing pending recv gives -1 instead.
    // Peeking leaves a waiting byte for the next poll, and MSG_DONTWAIT keeps the GUI thread from
    // blocking.
    return recv(spnav_fd(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

#else

bool SpnavOpen() { return false; }
void SpnavClose() {}
int SpnavFd() { return -1; }
bool SpnavNextMotion(int*, int*, int*) { return false; }
bool SpnavPeerClosed() { return true; }

#endif

}  // namespace sensor
