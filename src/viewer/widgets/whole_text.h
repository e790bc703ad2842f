// Sizes from the font a dialog really has, so each of its texts shows whole:
// a memo of fixed lines without wrapping or scrolling, a list showing every
// item, a window wide enough for its caption in the title bar.
#pragma once

class QListWidget;
class QPushButton;
class QPlainTextEdit;
class QWidget;

// The memo keeps its lines as they are (no wrapping), shows all of them
// without scroll bars, and is at least as large as that takes.
void ShowWholeText(QPlainTextEdit& memo);

// The list shows every item in full, without scroll bars, and keeps that size.
void ShowAllItems(QListWidget& list);

// The width that shows a push button's text with the style's margins and no
// more (a style's least button width is meant for words, not for "...").
int SnugButtonWidth(const QPushButton& button);

// The width a window needs for its caption: the title bar draws it in a bold
// face of the program's font beside the window manager's buttons.
int CaptionWidth(const QWidget& window);

// Resizes a dialog to what its layout asks for, and at least as wide as its
// caption needs (its least width too); call once its widgets are in place.
void FitDialogToContents(QWidget& dialog);
