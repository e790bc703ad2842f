// The real dialog service: every box of the program as a modal QMessageBox.
// Without a QApplication (start-up, shutdown, command-line tools) it writes to
// standard error instead, so nothing ever blocks on a missing display.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QStringList>

#include "platform/dialog_service.h"

class QFileDialog;
class QMessageBox;
class QWidget;


namespace platform {

class QtDialogService final : public DialogService {
public:
    void Show(MessageKind kind, const std::string& text) override;
    // Shown from the event loop, once the caller has returned, as a box that
    // is not modal: no nested loop runs for it, so nothing waits on it.
    void ShowWithoutWaiting(MessageKind kind, const std::string& text) override;
    Answer Ask(MessageKind kind, const std::string& text, Buttons buttons) override;
    std::string OpenFile(const std::string& folder, const std::vector<FileFilter>& filters) override;
    // folder may also be a file name: Qt's dialog then starts in its folder
    // with that name preselected.
    std::string SaveFile(const std::string& folder, const std::vector<FileFilter>& filters,
                         int* selected_filter) override;
};

// The Qt name filters of a list ("TIFF images (*.tif;*.tiff)" becomes
// "TIFF images (*.tif *.tiff)"; the patterns are written out in full so a
// description without them still filters).
QStringList QtNameFilters(const std::vector<FileFilter>& filters);

// The box as it will be shown (kind decides icon and caption); separate so the
// wiring can be checked without running its modal loop.
std::unique_ptr<QMessageBox> MakeMessageBox(MessageKind kind, const std::string& text, Buttons buttons);

// The tool windows stay on top of the desktop; a dialog that waits for an
// answer gets the same hint, so the window manager stacks it, opened last,
// above them all (the parameter dialogs get it where they are placed).
void KeepAboveToolWindows(QWidget& dialog);

enum class FileDialogKind { Open, Save };

// The file dialog as it will be shown, as MakeMessageBox. Qt's own dialog,
// not the desktop's: only that one takes the stacking hint. selected_filter
// is the entry shown first (out of range: the first).
std::unique_ptr<QFileDialog> MakeFileDialog(FileDialogKind kind, const std::string& folder,
                                            const std::vector<FileFilter>& filters, int selected_filter);

// Installs one QtDialogService for the rest of the run (call once a QApplication exists).
void InstallQtDialogService();

}  // namespace platform
