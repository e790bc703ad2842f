#include "viewer/window_command.h"

#include "services/messaging.h"
#include "viewer/viewer_form.h"

void ShowCommandFailure(const char* lead_in, const char* what) {
    std::string text = lead_in ? lead_in : "";
    text += what ? what : "some unknown error";
    AppMessaging->Error(text.c_str());
}

bool IssueCommand(MirrorCategory category, const std::string& word, const std::string& args, const char* lead_in) {
    return ReportFailures(lead_in, [&] {
        if (RemoteControllerForm && RemoteControllerForm->CategoryTicked(category))
            RemoteControllerForm->ForwardCommand(word, args);
        if (ViewerForm) ViewerForm->ExecuteCommand(args.empty() ? word : word + " " + args);
    });
}
