// The main window's side of the command interpreter, batch jobs, the log
// console and the remote controller toggles.
#include <stdexcept>

#include "viewer/viewer_form.h"

bool TViewerForm::ExecuteCommand(const std::string&, std::string* reply) {
    if (reply) reply->clear();
    throw std::runtime_error("Command not available yet.");
}

void TViewerForm::ExecuteBatch(const std::string&) { throw std::runtime_error("Command not available yet."); }

void TViewerForm::OnExecuteBatchMenuItemClick() {}
void TViewerForm::OnTextConsoleMenuItemClick() {}
void TViewerForm::OnRemoteControllerToggle() {}

bool TViewerForm::ImageOperationsAllowed() const { return image_operations_allowed; }
