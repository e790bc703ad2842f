// The Image menu's Filter and Geometry items, Adjust Pixels and Pixel
// Arithmetics wired to their handlers over the main window, with the
// parameter dialogs shown at the cursor through a runner tests replace.
#pragma once

#include <functional>

class QDialog;
class QPoint;
class TViewerForm;

// Shows a placed parameter dialog modally (the default runs exec()); tests
// answer the dialog without a window. An empty function restores the default.
using ImageMenuDialogRunner = std::function<void(QDialog& dialog)>;
void SetImageMenuDialogRunner(ImageMenuDialogRunner runner);

// Where a dialog's top-left corner goes (the default: the mouse cursor).
using CursorPositionQuery = std::function<QPoint()>;
void SetImageMenuCursorQuery(CursorPositionQuery query);

// Connects the items' triggers; called once by the main window's constructor.
void ConnectImageMenu(TViewerForm& form);
