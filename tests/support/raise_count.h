// How often activating a window raises it: each raise sends the window a
// z-order change, which the offscreen platform, with no stacking of its own,
// still delivers.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace testing_support {

// The raises that window's becoming the active window brings; it stays the
// active window.
inline int RaisesOnActivation(QWidget& window) {
    struct Raises : QObject {
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::ZOrderChange) ++count;
            return false;
        }
        int count = 0;
    } raises;
    QApplication::setActiveWindow(nullptr);
    window.installEventFilter(&raises);
    QApplication::setActiveWindow(&window);
    window.removeEventFilter(&raises);
    return raises.count;
}

}  // namespace testing_support
