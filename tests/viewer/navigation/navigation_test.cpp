// The navigation logic against a recording host: mode switches, presses,
// drags and releases, the wheel, the keys, the zoom requests, ClipWindow and
// the screen-part placements.
#include <gtest/gtest.h>

#include <clocale>
#include <stdexcept>
#include <string>
#include <vector>

#include "../core/recording_viewer.h"
#include "recording_host.h"
#include "viewer/navigation/navigation.h"

namespace {

using testing_support::RecordingNavigationHost;
using Log = std::vector<std::string>;

struct NavigationTest : ::testing::Test {
    testing_support::RecordingViewer core;
    RecordingNavigationHost host;
    void SetUp() override { core.image.resize(100, 80); }
};

// ---- mouse modes ----

TEST_F(NavigationTest, ModeSwitchLeavesTheOldModeThenEntersTheNew) {
    struct Case {
        int old_mode, new_mode;
        Log expected;
    };
    const Case cases[] = {
        {2, 1, {"repaint", "press 1", "repaint", "focus"}},
        {2, 3, {"repaint", "press 3", "show 3", "repaint", "focus"}},
        {3, 5, {"hide 3", "press 5", "show 5", "repaint", "focus"}},
        {4, 6, {"hide 4", "press 6", "repaint", "focus"}},
        {8, 7, {"crop U U U U", "hide 8", "press 7", "repaint", "focus"}},
        {6, 8, {"press 8", "show 8", "repaint", "focus"}},
        {1, 2, {"press 2", "repaint", "focus"}},
    };
    for (const Case& c : cases) {
        core.mouse_mode = c.old_mode;
        host.log.clear();
        host.visible = {c.old_mode};
        viewer::SwitchMouseMode(core, host, c.new_mode);
        EXPECT_EQ(core.mouse_mode, c.new_mode);
        EXPECT_EQ(host.log, c.expected) << c.old_mode << " -> " << c.new_mode;
    }
}

TEST_F(NavigationTest, TheCurrentModeReturnsEarlyUnlessItsWindowWasClosed) {
    for (int mode : {1, 2, 6, 7}) {
        core.mouse_mode = mode;
        host.log.clear();
        viewer::SwitchMouseMode(core, host, mode);
        EXPECT_TRUE(host.log.empty()) << mode;
    }
    for (int mode : {3, 4, 5, 8}) {
        core.mouse_mode = mode;
        host.visible = {mode};
        host.log.clear();
        viewer::SwitchMouseMode(core, host, mode);
        EXPECT_TRUE(host.log.empty()) << mode;
        // Closed by the user: shown again, without a leaving step.
        host.visible.clear();
        viewer::SwitchMouseMode(core, host, mode);
        EXPECT_EQ(host.log, (Log{"press " + std::to_string(mode), "show " + std::to_string(mode), "repaint", "focus"}));
    }
}

TEST_F(NavigationTest, AnUnknownModeHidesTheOldWindowAndFallsBackToTwo) {
    for (int bad : {0, 9, -1}) {
        core.mouse_mode = 4;
        host.visible = {4};
        host.log.clear();
        try {
            viewer::SwitchMouseMode(core, host, bad);
            FAIL() << "no exception for " << bad;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Try to change to unknown mouse mode!");
        }
        EXPECT_EQ(core.mouse_mode, 2);
        // No repaint and no focus change after the buttons.
        EXPECT_EQ(host.log, (Log{"hide 4", "press 2"}));
    }
}

TEST_F(NavigationTest, ToolChangeIsAnOtherCommandsLine) {
    viewer::RequestToolChange(host, 5);
    viewer::RequestToolChange(host, 0);
    EXPECT_EQ(host.log, (Log{"cmd[other] change_tool 5", "cmd[other] change_tool 0"}));
}

// ---- press, drag, release ----

TEST_F(NavigationTest, ImagePointTruncatesAfterZoomAndOffset) {
    host.zoom = 2.5f;
    host.offset_x = 7;
    host.offset_y = -3;
    const ip::point<int> p = viewer::ImagePointAt(host, 10, 10);
    EXPECT_EQ(p.x, 6);  // 17 / 2.5 = 6.8
    EXPECT_EQ(p.y, 2);  // 7 / 2.5 = 2.8
    const ip::point<int> n = viewer::ImagePointAt(host, 0, 0);
    EXPECT_EQ(n.y, -1);  // -3 / 2.5 = -1.2, toward zero
}

TEST_F(NavigationTest, DragPansWithExactLinesMirroredAlways) {
    core.mouse_mode = 1;
    viewer::ScopeMouseDown(core, host, viewer::NavButton::Left, 50, 40);
    EXPECT_EQ(core.drag_state, 10);
    EXPECT_EQ(host.cursor, "sizeall");
    viewer::ScopeMouseMove(core, host, false, 47, 45);
    viewer::ScopeMouseMove(core, host, false, 47, 45);  // no motion: no line
    viewer::ScopeMouseMove(core, host, false, 50, 40);  // back to the start: the motion since the last line
    EXPECT_EQ(host.log, (Log{"cmd[always] pan 3 -5", "cmd[always] pan -3 5"}));
    EXPECT_EQ(host.pixel, "50,40");
    viewer::ScopeMouseUp(core, host);
    EXPECT_EQ(core.drag_state, 0);
    EXPECT_EQ(host.cursor, "drag");
}

TEST_F(NavigationTest, RightOrMiddlePressOnEmptySpacePansInEveryMode) {
    for (int mode = 1; mode <= 8; ++mode) {
        for (auto button : {viewer::NavButton::Right, viewer::NavButton::Middle}) {
            core.mouse_mode = mode;
            core.drag_state = 0;
            viewer::ScopeMouseDown(core, host, button, 5, 6);
            EXPECT_EQ(core.drag_state, 10) << mode;
            EXPECT_EQ(core.drag_anchor_x, 5);
            EXPECT_EQ(core.drag_anchor_y, 6);
        }
    }
}

TEST_F(NavigationTest, PressOnAnEmptyImageDoesNothing) {
    core.image.clear();
    core.mouse_mode = 1;
    viewer::ScopeMouseDown(core, host, viewer::NavButton::Left, 5, 6);
    EXPECT_EQ(core.drag_state, 0);
    EXPECT_TRUE(host.log.empty());
}

TEST_F(NavigationTest, ModeTwoClickMakesAOnePointWindowAndOptimizesOnRelease) {
    host.zoom = 2.0f;
    viewer::ScopeMouseDown(core, host, viewer::NavButton::Left, 21, 31);
    EXPECT_EQ(core.drag_state, 2);
    EXPECT_EQ(host.cursor, "cross");
    viewer::ScopeMouseUp(core, host);
    EXPECT_EQ(host.log, (Log{"select 10 15 10 15", "repaint", "cmd[never] optimize_win", "repaint"}));
}

TEST_F(NavigationTest, ModeTwoDragOfTheSecondCornerKeepsTheWindowWithoutOptimizing) {
    viewer::ScopeMouseDown(core, host, viewer::NavButton::Left, 10, 10);
    viewer::ScopeMouseMove(core, host, false, 30, 25);
    viewer::ScopeMouseUp(core, host);
    EXPECT_EQ(host.log, (Log{"select 10 10 10 10", "repaint", "select 10 10 30 25", "repaint"}));
}

TEST_F(NavigationTest, ModeTwoCornersAreGrabbedAndMovedBySize) {
    host.optimize = {10, 10, 60, 50};
    // Within 20 pixels of a corner's centre: the corner, the second first.
    viewer::ScopeMouseDown(core, host, viewer::NavButton::Left, 28, 28);
    EXPECT_EQ(core.drag_state, 1);
    viewer::ScopeMouseMove(core, host, false, 5, 6);
    EXPECT_EQ(RecordingNavigationHost::Corners(host.optimize), "5 6 60 50");
    viewer::ScopeMouseUp(core, host);
    // 20 away is no hit: a new window.
    host.log.clear();
    viewer::ScopeMouseDown(core, host, viewer::NavButton::Left, 80, 70);
    EXPECT_EQ(host.log.front(), "select 80 70 80 70");
    viewer::ScopeMouseUp(core, host);
    // A right press on a corner moves the window; it may leave the image.
    host.optimize = {10, 10, 60, 50};
    viewer::ScopeMouseDown(core, host, viewer::NavButton::Right, 62, 52);
    EXPECT_EQ(core.drag_state, 3);
    EXPECT_EQ(host.cursor, "sizeall");
    viewer::ScopeMouseMove(core, host, false, 2, 2);
    EXPECT_EQ(RecordingNavigationHost::Corners(host.optimize), "-50 -40 0 0");
}

TEST_F(NavigationTest, ModeTwoRightPressWithAnUnsetCornerPans) {
    host.optimize = {10, 10, UndefinedInt, UndefinedInt};
    viewer::ScopeMouseDown(core, host, viewer::NavButton::Right, 10, 10);
    EXPECT_EQ(core.drag_state, 10);
}

TEST_F(NavigationTest, HoverShowsTheDragCursorOverASetCorner) {
    host.optimize = {10, 10, 60, 50};
    viewer::ScopeMouseMove(core, host, false, 69, 50);
    EXPECT_EQ(host.cursor, "drag");
    viewer::ScopeMouseMove(core, host, false, 80, 50);
    EXPECT_EQ(host.cursor, "default");
    core.mouse_mode = 1;
    viewer::ScopeMouseMove(core, host, false, 69, 50);
    EXPECT_EQ(host.cursor, "default");
}

TEST_F(NavigationTest, CropWindowMovesStopAtTheBorderKeepingTheSize) {
    core.mouse_mode = 8;
    host.crop = {10, 10, 40, 30};
    viewer::ScopeMouseDown(core, host, viewer::NavButton::Right, 10, 10);
    EXPECT_EQ(core.drag_state, 3);
    viewer::ScopeMouseMove(core, host, false, 95, 0);
    EXPECT_EQ(RecordingNavigationHost::Corners(host.crop), "69 0 99 20");
    viewer::ScopeMouseUp(core, host);
    host.log.clear();
    viewer::ScopeMouseDown(core, host, viewer::NavButton::Left, 90, 90);
    EXPECT_EQ(host.log, (Log{"crop 90 90 U U", "repaint", "crop.show"}));
}

TEST_F(NavigationTest, AFailedOptimizeStillEndsTheDrag) {
    viewer::ScopeMouseDown(core, host, viewer::NavButton::Left, 10, 10);
    host.fail_commands = true;
    EXPECT_THROW(viewer::ScopeMouseUp(core, host), std::runtime_error);
    EXPECT_EQ(core.drag_state, 0);
}

TEST_F(NavigationTest, LeftPressInTheRegionModesStartsNoPan) {
    for (int mode = 3; mode <= 7; ++mode) {
        core.mouse_mode = mode;
        viewer::ScopeMouseDown(core, host, viewer::NavButton::Left, 5, 5);
        EXPECT_EQ(core.drag_state, 0) << mode;
    }
}

// ---- wheel, zoom requests, keys, scroll bars ----

TEST_F(NavigationTest, WheelZoomsAboutThePointerByAQuarterOctaveANotch) {
    EXPECT_NEAR(viewer::WheelFactor(120), 0.8409, 1e-4);
    EXPECT_NEAR(viewer::WheelFactor(-120), 1.1892, 1e-4);
    host.zoom = 2.0f;
    viewer::MouseWheel(host, -120, 13, 17);
    ASSERT_EQ(host.log.size(), 1u);
    EXPECT_EQ(host.log[0], "cmd[movements] zoom_to 2.378414 13 17");
    // Towards the user at 64: nothing; beyond 64 the zoom stops there.
    host.log.clear();
    host.zoom = 64.0f;
    viewer::MouseWheel(host, -120, 1, 1);
    EXPECT_TRUE(host.log.empty());
    host.zoom = 60.0f;
    viewer::MouseWheel(host, -120, 1, 1);
    EXPECT_EQ(host.log, (Log{"cmd[movements] zoom_to 64.000000 1 1"}));
}

TEST_F(NavigationTest, ZoomRequestsUseTheCentreForUnsetCoordinates) {
    host.width = 401;
    host.height = 301;
    viewer::RequestZoomTo(host, 1.5f, UndefinedInt, 5);
    viewer::RequestZoomTo(host, 1.0f, UndefinedInt, UndefinedInt);  // the current zoom: nothing
    EXPECT_EQ(host.log, (Log{"cmd[movements] zoom_to 1.500000 200 150"}));
}

TEST_F(NavigationTest, ZoomLinesUseAPointUnderACommaLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 not installed";
    viewer::RequestZoomTo(host, 0.25f, 3, 4);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(host.log, (Log{"cmd[movements] zoom_to 0.250000 3 4"}));
}

TEST_F(NavigationTest, TheZoomFieldTakesValidValuesOnly) {
    EXPECT_TRUE(viewer::ExplicitZoomSetting(host, 1.5f, 0.001f, 6400.0f));
    EXPECT_FALSE(viewer::ExplicitZoomSetting(host, 0.0f, 0.001f, 6400.0f));
    EXPECT_FALSE(viewer::ExplicitZoomSetting(host, UndefinedFloat, 0.001f, 6400.0f));
    EXPECT_FALSE(viewer::ExplicitZoomSetting(host, 6401.0f, 0.001f, 6400.0f));
    EXPECT_EQ(host.log, (Log{"cmd[movements] zoom_to 1.500000 200 150"}));
}

TEST_F(NavigationTest, ZoomButtons) {
    viewer::FitToView(host, true);
    viewer::FitToView(host, false);
    viewer::ZoomOut(host);
    viewer::ZoomIn(host);
    host.zoom = 64.0f;
    viewer::ZoomIn(host);
    viewer::ZoomOut(host);
    EXPECT_EQ(host.log, (Log{"cmd[never] fittoview", "cmd[movements] fittoview", "cmd[movements] zoom_out",
                             "cmd[movements] zoom_in", "cmd[movements] zoom_out"}));
}

TEST(KeyPan, TheTableMovesTheImageTowardTheKey) {
    using viewer::NavKey;
    struct Case {
        NavKey key;
        int dx, dy;
    };
    const Case cases[] = {{NavKey::PageUp, -8, 6}, {NavKey::PageDown, -8, -6}, {NavKey::End, 8, -6},
                          {NavKey::Home, 8, 6},    {NavKey::Left, 8, 0},       {NavKey::Up, 0, 6},
                          {NavKey::Right, -8, 0},  {NavKey::Down, 0, -6}};
    for (const Case& c : cases) {
        int dx = 99, dy = 99;
        viewer::KeyPanStep(c.key, 400, 300, &dx, &dy);
        EXPECT_EQ(dx, c.dx);
        EXPECT_EQ(dy, c.dy);
    }
    int dx = 0, dy = 0;
    viewer::KeyPanStep(NavKey::Home, 30, 0, &dx, &dy);  // small displays step one pixel
    EXPECT_EQ(dx, 1);
    EXPECT_EQ(dy, 1);
}

TEST_F(NavigationTest, ScrollBarPanIsAnImageMovementsLine) {
    viewer::ScopeUserPan(host, 0, 0);
    viewer::ScopeUserPan(host, -12, 0);
    EXPECT_EQ(host.log, (Log{"cmd[movements] pan -12 0"}));
}

// ---- ClipWindow, placements ----

TEST(ClipWindow, PushesIntoTheImageKeepingTheSize) {
    auto P = [](int x, int y) { return ip::point<int>(x, y); };
    struct Case {
        ip::point<int> a, b, ea, eb;
    };
    const int U = UndefinedInt;
    const Case cases[] = {
        {P(-5, 2), P(10, 8), P(0, 2), P(15, 8)},
        {P(10, 8), P(-5, 2), P(15, 8), P(0, 2)},
        {P(90, 70), P(110, 85), P(79, 64), P(99, 79)},
        {P(5, 5), P(20, 20), P(5, 5), P(20, 20)},
        {P(U, 5), P(120, -3), P(U, 5), P(99, 0)},
        {P(-4, 200), P(3, U), P(0, 79), P(3, U)},
    };
    for (const Case& c : cases) {
        ip::point<int> a = c.a, b = c.b;
        viewer::ClipWindow(100, 80, a, b);
        EXPECT_EQ(a.x, c.ea.x);
        EXPECT_EQ(a.y, c.ea.y);
        EXPECT_EQ(b.x, c.eb.x);
        EXPECT_EQ(b.y, c.eb.y);
    }
}

TEST(ScreenPartPlacement, HalvesAndQuartersOfAnOffsetWorkArea) {
    const viewer::FrameRect area{40, 30, 1001, 801};  // a panel at the left and one at the top
    const int expected[8][4] = {{40, 30, 500, 801},  {540, 30, 500, 801}, {40, 30, 1001, 400}, {40, 430, 1001, 400},
                                {40, 30, 500, 400},  {540, 30, 500, 400}, {40, 430, 500, 400}, {540, 430, 500, 400}};
    for (int i = 0; i < 8; ++i) {
        viewer::FrameRect f;
        ASSERT_TRUE(viewer::ScreenPartPlacement(i, area, &f));
        EXPECT_EQ(f.left, expected[i][0]) << i;
        EXPECT_EQ(f.top, expected[i][1]) << i;
        EXPECT_EQ(f.width, expected[i][2]) << i;
        EXPECT_EQ(f.height, expected[i][3]) << i;
    }
    viewer::FrameRect f;
    EXPECT_FALSE(viewer::ScreenPartPlacement(8, area, &f));
}

}  // namespace
