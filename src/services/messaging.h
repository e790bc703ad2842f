// The program's message sink: AppMessaging shows each notice as a modal box
// with one OK button, through the dialog service.
#pragma once

#include "foundation/messaging_interface.h"

class WindowsMessagingInterface : public ubrix::MessagingInterface {
public:
    void Error(const char* text) override;
    void Warning(const char* text) override;
    void Information(const char* text) override;
};

// Points at the program's one sink from static initialisation on; never changes.
extern ubrix::MessagingInterface* const AppMessaging;
