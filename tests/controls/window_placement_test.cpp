// KeepFormInWorkArea: the placement rule on rectangles, and the window wrapper
// on the offscreen primary screen.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <climits>

#include "controls/window_placement.h"

TEST(KeepInWorkArea, MovesOnlyWhatSticksOut) {
    const struct {
        const char* what;
        FormPlacement form;
        int right, bottom;
        int left, top;
    } cases[] = {
        {"inside", {100, 100, 400, 300}, 1920, 1080, 100, 100},
        {"right overhang", {1700, 100, 400, 300}, 1920, 1080, 1520, 100},
        {"exactly at the edge", {1520, 780, 400, 300}, 1920, 1080, 1520, 780},
        {"bottom overhang", {10, 900, 400, 300}, 1920, 1080, 10, 780},
        {"wider than the area, left 0 stays", {0, 0, 2500, 1500}, 1920, 1080, 0, 0},
        {"wider than the area, left 5 goes to 0", {5, 5, 2500, 1500}, 1920, 1080, 0, 0},
        {"negative", {-30, -1, 400, 300}, 1920, 1080, 0, 0},
        {"negative and wider", {-30, 10, 2500, 300}, 1920, 1080, 0, 10},
        {"far beyond", {INT_MAX, INT_MAX, INT_MAX, 300}, 1920, 1080, 0, 780},
    };
    for (const auto& c : cases) {
        const FormPlacement out = KeepInWorkArea(c.form, c.right, c.bottom);
        EXPECT_EQ(out.left, c.left) << c.what;
        EXPECT_EQ(out.top, c.top) << c.what;
        EXPECT_EQ(out.width, c.form.width) << c.what;
        EXPECT_EQ(out.height, c.form.height) << c.what;
    }
}

TEST(KeepInWorkArea, AnOffsetWorkAreaKeepsItsLeftAndTopClear) {
    const FormPlacement area{60, 30, 1860, 1050};  // panels at the left and at the top
    const struct {
        const char* what;
        FormPlacement form;
        int left, top;
    } cases[] = {
        {"inside", {100, 100, 400, 300}, 100, 100},
        {"under the panels", {10, 5, 400, 300}, 60, 30},
        {"right and bottom overhang", {1700, 900, 400, 300}, 1520, 780},
        {"wider than the area", {100, 100, 2500, 1500}, 60, 30},
        {"at the area's corner, however wide", {60, 30, 2500, 1500}, 60, 30},
    };
    for (const auto& c : cases) {
        const FormPlacement out = KeepInWorkArea(c.form, area);
        EXPECT_EQ(out.left, c.left) << c.what;
        EXPECT_EQ(out.top, c.top) << c.what;
    }
}

TEST(KeepFormInWorkArea, MovesANormalWindowBackAndLeavesAMaximisedOneAlone) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    QWidget form;
    form.resize(200, 100);
    form.move(area.x() + area.width() - 50, -30);
    form.show();
    KeepFormInWorkArea(&form);
    EXPECT_EQ(form.frameGeometry().left(), area.x() + area.width() - form.frameGeometry().width());
    EXPECT_EQ(form.frameGeometry().top(), area.y());

    QWidget maximised;
    maximised.move(-40, -40);
    maximised.showMaximized();
    const QPoint before = maximised.pos();
    KeepFormInWorkArea(&maximised);
    EXPECT_EQ(maximised.pos(), before);
}

TEST(BesideMainWindow, TakesTheFirstSideWithRoomAndNeverCoversWhereTheScreenAllows) {
    const FormPlacement area{0, 30, 1600, 970};  // a panel at the top
    const struct {
        const char* what;
        FormPlacement main;
        int width, height;
        int left, top;
    } cases[] = {
        {"room at the right", {100, 100, 800, 600}, 400, 300, 900, 100},
        {"right full, room at the left", {700, 100, 800, 600}, 400, 300, 300, 100},
        {"no room at the sides, below", {100, 100, 1400, 500}, 400, 300, 100, 600},
        {"only above", {100, 500, 1400, 480}, 400, 300, 100, 200},
        {"right, slid up to stay inside", {100, 800, 800, 100}, 400, 300, 900, 700},
        {"main window under the top panel", {100, 0, 800, 600}, 400, 300, 900, 30},
        {"main fills the screen: the least covering side, inside", {0, 30, 1600, 970}, 400, 300, 0, 700},
    };
    for (const auto& c : cases) {
        const FormPlacement out = BesideMainWindow(c.main, c.width, c.height, area);
        EXPECT_EQ(out.left, c.left) << c.what;
        EXPECT_EQ(out.top, c.top) << c.what;
        EXPECT_EQ(out.width, c.width) << c.what;
        EXPECT_EQ(out.height, c.height) << c.what;
    }
}

TEST(BesideMainWindow, ExtremeGeometryStaysInTheWorkArea) {
    const FormPlacement area{0, 0, 1920, 1080};
    const FormPlacement out = BesideMainWindow({INT_MAX - 10, INT_MAX - 10, 1000, 1000}, 300, 200, area);
    EXPECT_GE(out.left, 0);
    EXPECT_LE(out.left + 300, 1920);
    EXPECT_GE(out.top, 0);
    EXPECT_LE(out.top + 200, 1080);
}
