// The Qt side of placing windows on the offscreen primary screen, whose
// windows get a frame only when shown.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <climits>

#include "controls/window_placement.h"

// Checks on the real primary screen that a stray window is pulled back into the available area and
// that a dialog opens at a given point without leaving that area. Expected positions are computed
// from the screen's geometry and the window's frame, so they hold for whatever screen size the
// platform reports.
TEST(KeepFormInWorkArea, MovesANormalWindowBackAndLeavesAMaximisedOneAlone) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    QWidget form;
    form.resize(200, 100);
    // Only 50 of the 200 pixels lie inside on the right.
    form.move(area.x() + area.width() - 50, -30);
    form.show();
    KeepFormInWorkArea(&form);
    EXPECT_EQ(form.frameGeometry().left(), area.x() + area.width() - form.frameGeometry().width());
    EXPECT_EQ(form.frameGeometry().top(), area.y());

    QWidget maximised;
    maximised.move(-40, -40);
    maximised.showMaximized();
    // Read after maximising, which may itself move the window.
    const QPoint before = maximised.pos();
    KeepFormInWorkArea(&maximised);
    EXPECT_EQ(maximised.pos(), before);
}


TEST(PlaceDialogAtCursor, PutsTheDialogAtTheCursorWhollyInsideAndOnTop) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* what;
        QPoint cursor;
    } cases[] = {
        {"in the middle", area.center()},
        {"at the lower right corner", area.bottomRight()},
        {"beyond the top left", area.topLeft() - QPoint(50, 50)},
    };
    for (const auto& c : cases) {
        QWidget dialog(nullptr, Qt::Dialog);
        dialog.resize(300, 200);
        PlaceDialogAtCursor(&dialog, c.cursor);
        dialog.show();
        // The frame can be measured only once the window is shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog)) << c.what;
        const QRect frame = dialog.frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << c.what;
        EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << c.what;
        // The exact position is required only where the dialog fits at the cursor; 320 x 220
        // leaves 20 pixels each way for the frame.
        if (area.contains(QRect(c.cursor, QSize(320, 220)))) {
            EXPECT_EQ(frame.topLeft(), c.cursor) << c.what;
        }
    }
}
