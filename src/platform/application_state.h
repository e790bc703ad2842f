// The "application terminated" condition that long operations poll: set once
// by the program's quit path. Qt's quit() alone does not end nested event
// processing, so reports of a running operation look at this flag instead.
#pragma once

namespace platform {

bool ApplicationTerminated();
// The quit path sets it (then calls QCoreApplication::quit()); tests reset it.
void SetApplicationTerminated(bool terminated);

}  // namespace platform
