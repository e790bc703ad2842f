// The real dialog service: every box of the program as a modal QMessageBox.
// Without a QApplication (start-up, shutdown, command-line tools) it writes to
// standard error instead, so nothing ever blocks on a missing display.
#pragma once

#include <memory>
#include <string>

#include "platform/dialog_service.h"

class QMessageBox;

namespace platform {

class QtDialogService final : public DialogService {
public:
    void Show(MessageKind kind, const std::string& text) override;
    Answer Ask(MessageKind kind, const std::string& text, Buttons buttons) override;
};

// The box as it will be shown (kind decides icon and caption); separate so the
// wiring can be checked without running its modal loop.
std::unique_ptr<QMessageBox> MakeMessageBox(MessageKind kind, const std::string& text, Buttons buttons);

// Installs one QtDialogService for the rest of the run (call once a QApplication exists).
void InstallQtDialogService();

}  // namespace platform
