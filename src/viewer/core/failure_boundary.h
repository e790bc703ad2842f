// The one boundary between an event handler and Qt's event loop: whatever the
// handler throws is shown once, as an error, and passes no further. Windows
// that hold the command road use CommandRoad::RunReported, which is this.
#pragma once

#include <exception>

#include "foundation/exceptions.h"
#include "foundation/messaging_interface.h"

namespace viewer {

// What a failure that is no std::exception is shown as.
inline constexpr const char* kUnknownFailureText = "some unknown error";

// One error box: lead_in (may be null) + what; a null what is kUnknownFailureText.
void ShowFailure(ubrix::MessagingInterface& messages, const char* lead_in, const char* what);

// Runs fn the way an event handler must: a failure is shown as ShowFailure
// shows it. False when it failed.
template <class Fn>
bool RunReported(ubrix::MessagingInterface& messages, const char* lead_in, Fn&& fn) {
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        ShowFailure(messages, lead_in, ubrix::FailureText(e));
    } catch (...) {
        ShowFailure(messages, lead_in, nullptr);
    }
    return false;
}

// As RunReported, but any failure is shown as the one text, whatever it was:
// for a handler whose every failure means the same to the user.
template <class Fn>
bool RunReportedAs(ubrix::MessagingInterface& messages, const char* text, Fn&& fn) {
    try {
        fn();
        return true;
    } catch (...) {
        messages.Error(text);
    }
    return false;
}

}  // namespace viewer
