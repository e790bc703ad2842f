// The application-message hook: one event filter on the application object
// that sees every event the main loop (or a nested processEvents) takes, for
// any object, before it is delivered. Installed once, immediately before the
// main loop runs, and never replaced or removed.
#pragma once

class QObject;

namespace platform {

// Installs filter (not owned; it must outlive the loop) on the running
// QCoreApplication. False, and nothing changes, when no application exists,
// filter is null or a hook is already installed.
bool InstallApplicationMessageHook(QObject* filter);

}  // namespace platform
