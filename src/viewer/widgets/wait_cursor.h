// The hourglass while something long runs: shown by the constructor (when
// asked), the previous cursor back on every way out of the scope.
#pragma once

#include <QApplication>
#include <QGuiApplication>

class WaitCursor {
public:
    explicit WaitCursor(bool show = true) : shown_(show && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (shown_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor() {
        if (shown_) QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool shown_;
};
