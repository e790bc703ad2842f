// The real dialog service: every box of the program as a modal QMessageBox.
// Without a QApplication (start-up, shutdown, command-line tools), and for a
// box nobody waits for once the event loop has ended, it writes to standard
// error instead, so nothing ever blocks on a missing display and no failure
// is lost unseen.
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
    QtDialogService();
    void Show(MessageKind kind, const std::string& text) override;
    // Shown from the event loop, once the caller has returned, as a box that
    // is not modal: no nested loop runs for it, so nothing waits on it. It
    // belongs to the main window (SetDialogMainWindow), never to the window
    // active then, which may be another box or a dialog that goes first and
    // would take it along. Once the application's loop has returned (a
    // failure while the windows are deleted at exit) the text goes to
    // standard error at once; asked for before the loop starts, the box
    // comes up when it starts, and the text goes to standard error when the
    // application ends without one.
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

// Hands the dialogs the program's main window (null: none). Kept as a guarded
// pointer: a main window deleted counts as none.
void SetDialogMainWindow(QWidget* main_window);

// The window a box or file dialog belongs to (is transient for): the active
// window of the program, else its modal dialog, else the main window when it
// is shown; null only when the program shows none of them. A box nobody waits
// for is passed over for its owner: it is deleted when it is closed, and
// would take a box opened over it along. Belonging to the main window, as the
// tool windows do, it opens above them and below other programs: no window
// of the program takes a stay-on-top hint.
QWidget* DialogOwner();

// Raises the dialog whenever it becomes the active window: a window manager
// that restacks the main window's own windows (as it moves them out of the
// full-screen layer and back) may leave it under the tool windows, and the
// window with the keyboard must be in view. Boxes and file dialogs get it
// here; the program's own dialogs ask for it.
void KeepAboveToolWindows(QWidget& dialog);

enum class FileDialogKind { Open, Save };

// The file dialog as it will be shown, as MakeMessageBox. Qt's own dialog,
// not the desktop's, so it is owned as the boxes are. selected_filter
// is the entry shown first (out of range: the first).
std::unique_ptr<QFileDialog> MakeFileDialog(FileDialogKind kind, const std::string& folder,
                                            const std::vector<FileFilter>& filters, int selected_filter);

// Installs one QtDialogService for the rest of the run (call once a
// QApplication exists, before its loop runs).
void InstallQtDialogService();

}  // namespace platform
