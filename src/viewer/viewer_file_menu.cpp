// The File menu and the Reload button.
#include "viewer/viewer_form.h"

// Closes the main window for both the exit command and CloseMainWindow. Each goes through Qt's
// close(), which sends a close event first, so a handler that ignores that event keeps the window
// open.
void TViewerForm::OnFileMenuClick() {}
void TViewerForm::OnOpenCommand() {}
void TViewerForm::OpenRecentDirMenuItemClick(int) {}
void TViewerForm::OpenRecentDataMenuItemClick(int) {}
void TViewerForm::OnReloadToolButtonClick() {}
void TViewerForm::OnSelectDataSourceCommand() {}
void TViewerForm::OnAcquireImageCommand() {}
void TViewerForm::OnSaveDatasetAsCommand() {}
void TViewerForm::OnSaveImageAsCommand() {}
void TViewerForm::OnExitCommand() { close(); }
void TViewerForm::CloseMainWindow() { close(); }
void TViewerForm::ChooseSaveImageAs() {}
void TViewerForm::ChooseSaveDatasetAs() {}
