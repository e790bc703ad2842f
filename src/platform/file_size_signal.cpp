#include "platform/file_size_signal.h"

#include <signal.h>

namespace platform {

void IgnoreFileSizeSignal() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // Cannot fail for a valid signal number and SIG_IGN.
    sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace platform
