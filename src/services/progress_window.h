// TProgressWindow: the small non-modal window of a long operation, with two
// caller lines, a per-mille bar, the status line and an Interrupt button.
// The Interrupt button and the close box both set `interrupted`.
#pragma once

#include <QWidget>

class QCloseEvent;
class QLabel;
class QProgressBar;
class QPushButton;

class TProgressWindow : public QWidget {
public:
    // A top-level window transient for owner (may be null): it opens above
    // the owner's tool windows, never above other programs, and is raised
    // whenever it becomes the active window, as the program's boxes are
    // (platform::KeepAboveToolWindows).
    explicit TProgressWindow(QWidget* owner);

    // Centres the window over its owner's frame, or over the primary screen.
    void CentreOnOwner();

    void OnInterrupt();

    QLabel* Infoline1 = nullptr;
    QLabel* Infoline2 = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLabel* ProgressInfo = nullptr;
    QPushButton* InterruptButton = nullptr;
    bool interrupted = false;

protected:
    // OnClose: the window is hidden, as the default close action does.
    void closeEvent(QCloseEvent* event) override;
};
