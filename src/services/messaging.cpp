/*
 * Passes each notice to the dialog service under the matching message kind, a null text becoming
 * an empty one.
 */
#include "services/messaging.h"

#include "platform/dialog_service.h"

void WindowsMessagingInterface::Error(const char* text) {
    platform::Dialogs().Show(platform::MessageKind::Error, text ? text : "");
}
void WindowsMessagingInterface::Warning(const char* text) {
    platform::Dialogs().Show(platform::MessageKind::Warning, text ? text : "");
}
void WindowsMessagingInterface::Information(const char* text) {
    platform::Dialogs().Show(platform::MessageKind::Information, text ? text : "");
}

namespace {
// Constant-initialised (no constructor code runs), so usable from any static initialiser.
constinit WindowsMessagingInterface app_messaging_instance;
}  // namespace

// The address of a static object is a constant, so this pointer too is set before any dynamic
// initialiser runs.
ubrix::MessagingInterface* const AppMessaging = &app_messaging_instance;
