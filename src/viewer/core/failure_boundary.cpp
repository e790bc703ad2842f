/*
 * Joins an optional lead-in and a failure's text, guarding both against null, into one error
 * message.
 */
#include "viewer/core/failure_boundary.h"

#include <string>

namespace viewer {

void ShowFailure(ubrix::MessagingInterface& messages, const char* lead_in, const char* what) {
    std::string text = lead_in ? lead_in : "";
    text += what ? what : kUnknownFailureText;
    messages.Error(text.c_str());
}

}  // namespace viewer
