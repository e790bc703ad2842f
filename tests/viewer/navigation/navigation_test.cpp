// The navigation logic against a recording host: mode switches, presses,
// drags and releases over windows and regions, the wheel, the keys, the zoom
// requests, ClipWindow and the screen-part placements.
#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "../core/recording_viewer.h"
#include "recording_host.h"
#include "viewer/navigation/navigation.h"

namespace {

using testing_support::RecordingNavigationHost;
using Log = std::vector<std::string>;

// The tables give tools by change_tool's numbers and drag states by their
// order in DragState.
viewer::MouseMode Mode(int code) {
    // A starting value, because a failed EXPECT does not end the function: an unknown code still
    // returns a defined mode.
    viewer::MouseMode mode = viewer::MouseMode::HistogramOptimization;
    EXPECT_TRUE(viewer::MouseModeOf(code, &mode)) << code;
    return mode;
}
// The cast is unchecked. A new or moved entry in DragState shifts the numbers in the tables below
// without a compile error.
viewer::DragState DragOf(int order) { return static_cast<viewer::DragState>(order); }

struct NavigationTest : ::testing::Test {
    testing_support::RecordingViewer core;
    RecordingNavigationHost host;
    // The image is 100 x 80, so the last pixel is (99, 79); the limits in the move tests come from
    // this. An image is needed at all because a press on an empty one is ignored.
    void SetUp() override { core.image.resize(100, 80); }
};

// ---- mouse modes ----

TEST_F(NavigationTest, ModeSwitchLeavesTheOldModeThenEntersTheNew) {
    struct Case {
        int old_mode, new_mode;
        Log expected;
    };
    // Modes 3, 4, 5 and 8 have a window, which is shown on entering and hidden on leaving; 1, 2, 6
    // and 7 have none. Leaving 2 repaints once more, as its window vanishes from the picture, and
    // leaving 8 first unsets the crop corners, written as U. The leaving steps come before the new
    // button is pressed.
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
        core.mouse_mode = Mode(c.old_mode);
        host.log.clear();
        // Says which mode window the host reports as open; a mode without a window is harmless
        // here.
        host.visible = {c.old_mode};
        viewer::SwitchMouseMode(core, host, c.new_mode);
        EXPECT_EQ(core.mouse_mode, Mode(c.new_mode));
        EXPECT_EQ(host.log, c.expected) << c.old_mode << " -> " << c.new_mode;
    }
}

TEST_F(NavigationTest, TheCurrentModeReturnsEarlyUnlessItsWindowWasClosed) {
    // The modes without a window: asking for the current one again does nothing at all.
    for (int mode : {1, 2, 6, 7}) {
        core.mouse_mode = Mode(mode);
        host.log.clear();
        viewer::SwitchMouseMode(core, host, mode);
        EXPECT_TRUE(host.log.empty()) << mode;
    }
    // The modes with a window of their own return early only as long as that window is open.
    for (int mode : {3, 4, 5, 8}) {
        core.mouse_mode = Mode(mode);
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
    // The numbers just outside 1 to 8 on both sides, and a negative one.
    for (int bad : {0, 9, -1}) {
        core.mouse_mode = viewer::MouseMode::Densitometry;
        host.visible = {4};
        host.log.clear();
        try {
            viewer::SwitchMouseMode(core, host, bad);
            // FAIL returns from the test and throws nothing, so the handler below does not mistake
            // a missing exception for the expected one.
            FAIL() << "no exception for " << bad;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Try to change to unknown mouse mode!");
        }
        // The mode and the buttons are already back at 2 when the exception leaves, so a caller
        // that catches it finds a consistent state.
        EXPECT_EQ(core.mouse_mode, viewer::MouseMode::HistogramOptimization);
        // No repaint and no focus change after the buttons.
        EXPECT_EQ(host.log, (Log{"hide 4", "press 2"}));
    }
}

// The request only writes the command line and does not check the number: 0 goes out as well, and
// is refused when SwitchMouseMode gets it.
TEST_F(NavigationTest, ToolChangeIsAnOtherCommandsLine) {
    viewer::RequestToolChange(host, 5);
    viewer::RequestToolChange(host, 0);
    EXPECT_EQ(host.log, (Log{"cmd[other] change_tool 5", "cmd[other] change_tool 0"}));
}

// ---- press, drag, release ----

TEST_F(NavigationTest, ImagePointTruncatesAfterZoomAndOffset) {
    // The offset is in screen pixels: it is added first, and the sum is divided by the zoom. The
    // negative case tells truncation from rounding down, which would give -2.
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
    core.mouse_mode = viewer::MouseMode::Panning;
    viewer::DisplayMouseDown(core, host, viewer::NavButton::Left, 50, 40);
    EXPECT_EQ(core.drag_state, viewer::DragState::Pan);
    EXPECT_EQ(host.cursor, "sizeall");
    // The pan is the last position minus the new one: 50 - 47 = 3 and 40 - 45 = -5. The anchor
    // then moves along, so the way back gives -3 and 5 and the repeated position gives nothing.
    viewer::DisplayMouseMove(core, host, false, 47, 45);
    viewer::DisplayMouseMove(core, host, false, 47, 45);  // no motion: no line
    viewer::DisplayMouseMove(core, host, false, 50, 40);  // back to the start: the motion since the last line
    EXPECT_EQ(host.log, (Log{"cmd[always] pan 3 -5", "cmd[always] pan -3 5"}));
    EXPECT_EQ(host.pixel, "50,40");
    viewer::DisplayMouseUp(core, host);
    EXPECT_EQ(core.drag_state, viewer::DragState::None);
    // In the panning mode the release brings back the hand of the mode, not the default arrow.
    EXPECT_EQ(host.cursor, "drag");
}

TEST_F(NavigationTest, RightOrMiddlePressOnEmptySpacePansInEveryMode) {
    for (int mode = 1; mode <= 8; ++mode) {
        for (auto button : {viewer::NavButton::Right, viewer::NavButton::Middle}) {
            core.mouse_mode = Mode(mode);
            // No release is sent between the presses, so the state is reset by hand; otherwise the
            // first pan would hide a later press that started none.
            core.drag_state = viewer::DragState::None;
            viewer::DisplayMouseDown(core, host, button, 5, 6);
            EXPECT_EQ(core.drag_state, viewer::DragState::Pan) << mode;
            // The anchor is where the press happened; the first move is measured from it.
            EXPECT_EQ(core.drag_anchor_x, 5);
            EXPECT_EQ(core.drag_anchor_y, 6);
        }
    }
}

TEST_F(NavigationTest, PressOnAnEmptyImageDoesNothing) {
    core.image.clear();
    core.mouse_mode = viewer::MouseMode::Panning;
    viewer::DisplayMouseDown(core, host, viewer::NavButton::Left, 5, 6);
    EXPECT_EQ(core.drag_state, viewer::DragState::None);
    EXPECT_TRUE(host.log.empty());
}

TEST_F(NavigationTest, ModeTwoClickMakesAOnePointWindowAndOptimizesOnRelease) {
    // At zoom 2 the press at (21, 31) lies at 10.5 and 15.5 in the image, truncated to the pixel
    // (10, 15). Mode 2 is not set here, as the viewer starts in it.
    host.zoom = 2.0f;
    viewer::DisplayMouseDown(core, host, viewer::NavButton::Left, 21, 31);
    EXPECT_EQ(core.drag_state, viewer::DragState::SecondHandle);
    EXPECT_EQ(host.cursor, "cross");
    // Released without a move, so both corners are still the same point. That is what counts as a
    // click and sends optimize_win.
    viewer::DisplayMouseUp(core, host);
    EXPECT_EQ(host.log, (Log{"select 10 15 10 15", "repaint", "cmd[never] optimize_win", "repaint"}));
}

TEST_F(NavigationTest, ModeTwoDragOfTheSecondCornerKeepsTheWindowWithoutOptimizing) {
    viewer::DisplayMouseDown(core, host, viewer::NavButton::Left, 10, 10);
    // Draws the second corner away to (30, 25). The window now has a size, so the release sends no
    // optimize_win, unlike the click in the test above.
    viewer::DisplayMouseMove(core, host, false, 30, 25);
    viewer::DisplayMouseUp(core, host);
    EXPECT_EQ(host.log, (Log{"select 10 10 10 10", "repaint", "select 10 10 30 25", "repaint"}));
}

TEST_F(NavigationTest, ModeTwoCornersAreGrabbedAndMovedBySize) {
    host.optimize = {10, 10, 60, 50};
    // Within 20 pixels of a corner's centre: the corner, the second first.
    viewer::DisplayMouseDown(core, host, viewer::NavButton::Left, 28, 28);
    // The distance counts for each axis alone: 18 across and 18 down is a hit, though the straight
    // line between the points is about 25 pixels long.
    EXPECT_EQ(core.drag_state, viewer::DragState::FirstHandle);
    viewer::DisplayMouseMove(core, host, false, 5, 6);
    EXPECT_EQ(RecordingNavigationHost::Corners(host.optimize), "5 6 60 50");
    viewer::DisplayMouseUp(core, host);
    // 20 away is no hit: a new window.
    host.log.clear();
    // Exactly 20 from the second corner (60, 50) on both axes. The limit itself is outside, so the
    // press starts a new one-point window.
    viewer::DisplayMouseDown(core, host, viewer::NavButton::Left, 80, 70);
    EXPECT_EQ(host.log.front(), "select 80 70 80 70");
    viewer::DisplayMouseUp(core, host);
    // A right press on a corner moves the window; it may leave the image.
    host.optimize = {10, 10, 60, 50};
    viewer::DisplayMouseDown(core, host, viewer::NavButton::Right, 62, 52);
    EXPECT_EQ(core.drag_state, viewer::DragState::Move);
    EXPECT_EQ(host.cursor, "sizeall");
    // The press was 52 and 42 away from the first corner, and that distance is kept: 2 - 52 = -50
    // and 2 - 42 = -40. The second corner follows at the old size of 50 x 40, to (0, 0).
    viewer::DisplayMouseMove(core, host, false, 2, 2);
    EXPECT_EQ(RecordingNavigationHost::Corners(host.optimize), "-50 -40 0 0");
}

TEST_F(NavigationTest, ModeTwoRightPressWithAnUnsetCornerPans) {
    // With one corner unset there is no window to move as a whole, so the right press falls
    // through to a pan although it is right on the set corner.
    host.optimize = {10, 10, UndefinedInt, UndefinedInt};
    viewer::DisplayMouseDown(core, host, viewer::NavButton::Right, 10, 10);
    EXPECT_EQ(core.drag_state, viewer::DragState::Pan);
}

TEST_F(NavigationTest, HoverShowsTheDragCursorOverASetCorner) {
    host.optimize = {10, 10, 60, 50};
    // 9 pixels from the corner (60, 50), inside its reach; the next position, 20 pixels away, is
    // just outside.
    viewer::DisplayMouseMove(core, host, false, 69, 50);
    EXPECT_EQ(host.cursor, "drag");
    viewer::DisplayMouseMove(core, host, false, 80, 50);
    EXPECT_EQ(host.cursor, "default");
    // The window's corners belong to mode 2; in another mode the same position is empty space.
    core.mouse_mode = viewer::MouseMode::Panning;
    viewer::DisplayMouseMove(core, host, false, 69, 50);
    EXPECT_EQ(host.cursor, "default");
}

TEST_F(NavigationTest, CropWindowMovesStopAtTheBorderKeepingTheSize) {
    core.mouse_mode = viewer::MouseMode::Cropping;
    host.crop = {10, 10, 40, 30};
    viewer::DisplayMouseDown(core, host, viewer::NavButton::Right, 10, 10);
    EXPECT_EQ(core.drag_state, viewer::DragState::Move);
    // The window would reach from 95 to 125. It is pushed back by 26 so that its right side is at
    // 99, which gives 69 to 99; the height from 0 to 20 fits as it is.
    viewer::DisplayMouseMove(core, host, false, 95, 0);
    EXPECT_EQ(RecordingNavigationHost::Corners(host.crop), "69 0 99 20");
    viewer::DisplayMouseUp(core, host);
    host.log.clear();
    // Row 90 is below the 80 rows of the image. A new crop window still starts there, unclipped,
    // with its second corner unset until the drag goes on.
    viewer::DisplayMouseDown(core, host, viewer::NavButton::Left, 90, 90);
    EXPECT_EQ(host.log, (Log{"crop 90 90 U U", "repaint", "raise 8"}));
}

TEST_F(NavigationTest, AFailedOptimizeStillEndsTheDrag) {
    viewer::DisplayMouseDown(core, host, viewer::NavButton::Left, 10, 10);
    // Set after the press, so only the optimize_win of the release fails. The drag has to be over
    // even so, or the following mouse moves would go on changing the window.
    host.fail_commands = true;
    EXPECT_THROW(viewer::DisplayMouseUp(core, host), std::runtime_error);
    EXPECT_EQ(core.drag_state, viewer::DragState::None);
}

TEST_F(NavigationTest, LeftPressInTheRegionModesStartsNoPan) {
    // The host has no regions in this fixture, so there is neither a handle to grab nor a region
    // to draw, and the left button must not fall back to a pan.
    for (int mode = 3; mode <= 7; ++mode) {
        core.mouse_mode = Mode(mode);
        viewer::DisplayMouseDown(core, host, viewer::NavButton::Left, 5, 5);
        EXPECT_EQ(core.drag_state, viewer::DragState::None) << mode;
    }
}

// ---- region handles, new regions and their drags ----

struct RegionMouseTest : NavigationTest {
    const int U = UndefinedInt;
    // Hides the base version and has to call it: without the image size the presses would be
    // ignored and the logs would stay empty.
    void SetUp() override {
        NavigationTest::SetUp();
        host.core = &core;
    }
    // The reference points into host.regions. Use it before the next region is added or the list
    // is cleared, as either may invalidate it.
    measurement::ROI& Add(measurement::RoiKind kind) {
        host.regions.emplace_back();
        host.regions.back().kind = kind;
        return host.regions.back();
    }
    // Takes image coordinates, which are also screen coordinates while the zoom is 1 and the
    // offset 0. UndefinedInt leaves an end unset.
    measurement::ROI& Profile(int x0, int y0, int x1, int y1) {
        measurement::ROI& r = Add(measurement::RoiKind::profiling);
        r.profile.start_x = x0, r.profile.start_y = y0, r.profile.end_x = x1, r.profile.end_y = y1;
        return r;
    }
    measurement::ROI& Penetro(int rx, int ry, int mx, int my) {
        measurement::ROI& r = Add(measurement::RoiKind::relative_penetrametry);
        r.penetro_data.ref_x = rx, r.penetro_data.ref_y = ry, r.penetro_data.mes_x = mx, r.penetro_data.mes_y = my;
        return r;
    }
    measurement::ROI& Stats(int x0, int y0, int x1, int y1) {
        measurement::ROI& r = Add(measurement::RoiKind::statistics_in_window);
        r.statistics_window = {x0, y0, x1, y1};
        return r;
    }
    // Sets only two opposite corners. Update has to follow, because the tests also grab the side
    // and the normal corner, which are not set here.
    measurement::ROI& Rect(int x0, int y0, int x1, int y1) {
        measurement::ROI& r = Add(measurement::RoiKind::rectangular_anotation);
        r.anotation.frame.origin = {float(x0), float(y0)};
        r.anotation.frame.diagonal_corner = {float(x1), float(y1)};
        r.anotation.frame.Update();
        return r;
    }
    measurement::ROI& Circ(int x, int y, int radius) {
        measurement::ROI& r = Add(measurement::RoiKind::circular_anotation);
        r.circ_anotation.centre_x = x, r.circ_anotation.centre_y = y, r.circ_anotation.radius = radius;
        return r;
    }
    // The tool lines of a press, a move and the release (repaints and the rest dropped).
    Log Drag(viewer::NavButton button, int X0, int Y0, int X1, int Y1, bool ctrl = false) {
        // Starts from an empty log, so the result holds the lines of this one drag. A left press
        // on empty space draws, one on a handle drags it; a right press moves the whole region.
        host.log.clear();
        viewer::DisplayMouseDown(core, host, button, X0, Y0);
        viewer::DisplayMouseMove(core, host, ctrl, X1, Y1);
        viewer::DisplayMouseUp(core, host);
        return ToolLines();
    }
    // Leaves out repaints and raised windows but keeps the activate lines, so the tests can see
    // which region was picked before it was changed.
    Log ToolLines() const {
        Log out;
        for (const std::string& l : host.log)
            if (l != "repaint" && l.rfind("raise", 0) != 0) out.push_back(l);
        return out;
    }
};

TEST_F(RegionMouseTest, ALeftPressOnEmptySpaceDrawsANewRegionOfTheModesKind) {
    struct Case {
        int mode;
        Log press;
        int drag_state;
        std::string moved;  // the first move to (40, 35)
    };
    // A press puts both ends of the new region on the same point and takes up the part that is
    // dragged next: the second end for 3, 5 and 6, the measurement square for 4, and the rim for
    // 7, whose radius begins at 0. The rectangle's press sets corner 0 and the opposite corner 3
    // together.
    const Case cases[] = {
        {3, {"profile 30 20 30 20", "repaint", "raise 3"}, 2, "profile.end 40 35"},
        {4, {"penetro 30 20 30 20", "repaint", "raise 4"}, 5, "penetro.mes 40 35"},
        {5, {"stats 30 20 30 20", "repaint", "raise 5"}, 2, "stats.end 40 35"},
        {6, {"rect 0 30 20 3 30 20", "repaint"}, 2, "rect 3 40 35 -1 0 0"},
        {7, {"circ 30 20 0", "repaint"}, 7, "circ 30 20 18"},  // sqrt(10² + 15²) truncated
    };
    for (const Case& c : cases) {
        // The press draws into the active region instead of adding one, so there has to be a
        // region with index 0 that is active. The two markers are set to see which modes touch
        // them.
        host.regions.assign(1, measurement::ROI{});
        host.regions[0].profile.mark_a = 4, host.regions[0].profile.mark_b = 9;
        host.active = 0;
        core.mouse_mode = Mode(c.mode);
        host.log.clear();
        viewer::DisplayMouseDown(core, host, viewer::NavButton::Left, 30, 20);
        EXPECT_EQ(host.log, c.press) << c.mode;
        EXPECT_EQ(core.drag_state, DragOf(c.drag_state)) << c.mode;
        EXPECT_EQ(host.cursor, "cross");
        host.log.clear();
        // No press position is subtracted: the dragged part goes to the pointer itself.
        viewer::DisplayMouseMove(core, host, false, 40, 35);
        EXPECT_EQ(host.log, (Log{c.moved})) << c.mode;
        viewer::DisplayMouseUp(core, host);
        EXPECT_EQ(core.mouse_mode, Mode(c.mode));
    }
    // The new profile's markers are unset.
    EXPECT_EQ(host.regions[0].profile.mark_a, 4.0f);  // the last case drew a circle
    // Starts again with a marked region, this time in the profiler mode, whose press is the one
    // that resets the markers.
    host.regions.assign(1, measurement::ROI{});
    host.regions[0].profile.mark_a = 4, host.regions[0].profile.mark_b = 9;
    core.mouse_mode = viewer::MouseMode::Profiler;
    viewer::DisplayMouseDown(core, host, viewer::NavButton::Left, 30, 20);
    // -1 stands for an unset marker. Positions of 4 and 9 along the old line would mean nothing on
    // the new one.
    EXPECT_EQ(host.regions[0].profile.mark_a, -1.0f);
    EXPECT_EQ(host.regions[0].profile.mark_b, -1.0f);
}

TEST_F(RegionMouseTest, WithoutAnActiveRegionPressesAndDragsChangeNothing) {
    Profile(10, 10, 50, 10);
    // A region exists but none is active. The presses at (200, 200) are far from its handles, so
    // they can neither activate it nor draw.
    host.active = -1;
    for (int mode = 3; mode <= 7; ++mode) {
        core.mouse_mode = Mode(mode);
        core.drag_state = viewer::DragState::None;
        host.log.clear();
        viewer::DisplayMouseDown(core, host, viewer::NavButton::Left, 200, 200);
        EXPECT_TRUE(host.log.empty()) << mode;
        EXPECT_EQ(core.drag_state, viewer::DragState::None) << mode;
        // A drag whose region went away meanwhile (a command deleted it).
        for (int state = 1; state <= 9; ++state) {
            // The state is forced from outside, without a press. Each of the states 1 to 9 must
            // cope with a missing active region, since a command can remove it between two mouse
            // moves.
            core.drag_state = DragOf(state);
            viewer::DisplayMouseMove(core, host, false, 20, 20);
        }
        EXPECT_TRUE(host.log.empty()) << mode;
    }
}

TEST_F(RegionMouseTest, GrabbingAnotherRegionsHandleActivatesItAndItsModeDrags) {
    // Index 0 is the statistics window and index 1 the profile; the activate lines below use these
    // numbers.
    Stats(60, 60, 80, 70);
    Profile(10, 10, 50, 10);
    host.active = 0;
    core.mouse_mode = viewer::MouseMode::Statistics;
    // The press is 2 pixels off the start in both directions. The start still lands at (20, 30),
    // under the pointer, without keeping that small distance. Activating the profile also changes
    // the mode to its own.
    EXPECT_EQ(Drag(viewer::NavButton::Left, 12, 8, 20, 30), (Log{"activate 1", "profile.start 20 30"}));
    EXPECT_EQ(core.mouse_mode, viewer::MouseMode::Profiler);
    EXPECT_EQ(host.active, 1);
    // In modes 1, 2 and 8 a handle of any region is grabbed too.
    for (int mode : {1, 2, 8}) {
        // The other region is made active first, so that the press has something to switch; the
        // drag before left region 0 active.
        host.active = 1;
        core.mouse_mode = Mode(mode);
        EXPECT_EQ(Drag(viewer::NavButton::Left, 80, 70, 85, 75), (Log{"activate 0", "stats.end 85 75"})) << mode;
        EXPECT_EQ(core.mouse_mode, viewer::MouseMode::Statistics);
    }
    // The active region's handle in another measurement mode: the mode stays
    // and drags it as its own kind.
    host.active = 1;
    core.mouse_mode = viewer::MouseMode::RectAnotation;
    // The press on the profile's end sets the second-handle state, which the rectangle mode reads
    // as its corner 3.
    EXPECT_EQ(Drag(viewer::NavButton::Left, 50, 10, 55, 12), (Log{"activate 1", "rect 3 55 12 -1 0 0"}));
    EXPECT_EQ(core.mouse_mode, viewer::MouseMode::RectAnotation);
    // The statistics mode's move reads only a statistics window: none here
    // (region 1 made a profile again).
    host.regions.pop_back();
    Profile(10, 10, 50, 10);
    core.mouse_mode = viewer::MouseMode::Statistics;
    EXPECT_EQ(Drag(viewer::NavButton::Right, 10, 10, 30, 30), (Log{"activate 1"}));
}

TEST_F(RegionMouseTest, EachHandleDragsItsPart) {
    struct Case {
        const char* what;
        std::function<void(RegionMouseTest&)> make;
        int X, Y;  // the press
        int drag_state;
        std::string moved;  // after a move to (45, 12)
    };
    // The handles of each region are more than 20 pixels apart on at least one axis, so each press
    // can mean only one of them. The last number of a row is the state the press must set.
    const Case cases[] = {
        {"profile start", [](RegionMouseTest& t) { t.Profile(10, 10, 70, 50); }, 10, 10, 1, "profile.start 45 12"},
        {"profile end", [](RegionMouseTest& t) { t.Profile(10, 10, 70, 50); }, 70, 50, 2, "profile.end 45 12"},
        {"reference square", [](RegionMouseTest& t) { t.Penetro(10, 10, 70, 50); }, 10, 10, 4, "penetro.ref 45 12"},
        {"measurement square", [](RegionMouseTest& t) { t.Penetro(10, 10, 70, 50); }, 70, 50, 5, "penetro.mes 45 12"},
        {"first corner", [](RegionMouseTest& t) { t.Stats(10, 10, 70, 50); }, 10, 10, 1, "stats.start 45 12"},
        {"second corner", [](RegionMouseTest& t) { t.Stats(10, 10, 70, 50); }, 70, 50, 2, "stats.end 45 12"},
        {"origin", [](RegionMouseTest& t) { t.Rect(10, 10, 70, 50); }, 10, 10, 1, "rect 0 45 12 -1 0 0"},
        {"diagonal corner", [](RegionMouseTest& t) { t.Rect(10, 10, 70, 50); }, 70, 50, 2, "rect 3 45 12 -1 0 0"},
        {"side corner", [](RegionMouseTest& t) { t.Rect(10, 10, 70, 50); }, 70, 10, 8, "rect 1 45 12 -1 0 0"},
        {"normal corner", [](RegionMouseTest& t) { t.Rect(10, 10, 70, 50); }, 10, 50, 9, "rect 2 45 12 -1 0 0"},
        {"centre", [](RegionMouseTest& t) { t.Circ(50, 40, 30); }, 50, 40, 6, "circ 45 12 30"},
        {"rim", [](RegionMouseTest& t) { t.Circ(50, 40, 30); }, 80, 40, 7, "circ 50 40 28"},  // hypot(5, 28)
    };
    for (const Case& c : cases) {
        host.regions.clear();
        c.make(*this);
        // No region is active and the mode is Panning, so the press has to find the region by its
        // handle, activate it and change to its mode. If it missed, the left button would pan and
        // the log would show a pan line.
        host.active = -1;
        core.mouse_mode = viewer::MouseMode::Panning;
        host.log.clear();
        viewer::DisplayMouseDown(core, host, viewer::NavButton::Left, c.X, c.Y);
        EXPECT_EQ(core.drag_state, DragOf(c.drag_state)) << c.what;
        viewer::DisplayMouseMove(core, host, false, 45, 12);
        EXPECT_EQ(ToolLines(), (Log{"activate 0", c.moved})) << c.what;
        viewer::DisplayMouseUp(core, host);
    }
}

TEST_F(RegionMouseTest, CtrlMakesTheDraggedProfileEndHorizontalOrVertical) {
    struct Case {
        int state, X, Y;
        bool ctrl;
        std::string moved;
    };
    // The profile runs from (10, 10) to (50, 30), and the distances are taken from the end that
    // stays. For the start at (20, 28) they are 30 and 2, so it takes the row 30 of the end; at
    // (48, 0) they are 2 and 30, so it takes the column 50.
    const Case cases[] = {
        {2, 70, 15, true, "profile.end 70 10"},   // wider than high: horizontal
        {2, 15, 40, true, "profile.end 10 40"},   // higher than wide: vertical
        {2, 30, 30, true, "profile.end 10 30"},   // equal distances: vertical
        {2, 30, 30, false, "profile.end 30 30"},  // without Ctrl as it is
        {1, 20, 28, true, "profile.start 20 30"}, // the start against the end
        {1, 48, 0, true, "profile.start 50 0"},
    };
    for (const Case& c : cases) {
        host.regions.clear();
        // Built anew for each row, because the drag before has changed its ends.
        Profile(10, 10, 50, 30);
        host.active = 0;
        core.mouse_mode = viewer::MouseMode::Profiler;
        // Sets the drag up without a press, so the log holds only the line of the move.
        core.drag_state = DragOf(c.state);
        host.log.clear();
        viewer::DisplayMouseMove(core, host, c.ctrl, c.X, c.Y);
        EXPECT_EQ(host.log, (Log{c.moved})) << c.X << "," << c.Y;
    }
}

TEST_F(RegionMouseTest, MovesStopAtTheBorderKeepingTheSizeButAnnotationsAreNotLimited) {
    struct Case {
        const char* what;
        std::function<void(RegionMouseTest&)> make;
        int X, Y;  // the move's end after a right press on the reference point (10, 10)
        std::string moved;
    };
    // The first profile would reach (120, 90), so it is pushed back by 21 and 11 to end at (99,
    // 79). For the reversed window the second corner would be at (-13, 77): both corners move 13
    // to the right and 6 up, giving (15, 79) and (0, 71). Rectangle and circle go past the border
    // unchanged.
    const Case cases[] = {
        {"profile", [](RegionMouseTest& t) { t.Profile(10, 10, 40, 30); }, 90, 70, "profile 69 59 99 79"},
        {"profile", [](RegionMouseTest& t) { t.Profile(10, 10, 40, 30); }, -50, -50, "profile 0 0 30 20"},
        {"statistics", [](RegionMouseTest& t) { t.Stats(10, 10, 40, 30); }, 90, 70, "stats 69 59 99 79"},
        {"reversed statistics", [](RegionMouseTest& t) { t.Stats(10, 10, -5, 2); }, 2, 85, "stats 15 79 0 71"},
        {"penetrometry", [](RegionMouseTest& t) { t.Penetro(10, 10, 40, 30); }, 90, 70, "penetro 69 59 99 79"},
        {"penetrometry without a measurement square", [](RegionMouseTest& t) { t.Penetro(10, 10, UndefinedInt, UndefinedInt); },
         30, 40, "penetro.ref 30 40"},
        {"rectangle", [](RegionMouseTest& t) { t.Rect(10, 10, 40, 30); }, 90, 70, "rect 0 90 70 3 120 90"},
        {"circle", [](RegionMouseTest& t) { t.Circ(10, 10, 5); }, 150, 120, "circ 150 120 5"},
    };
    for (const Case& c : cases) {
        host.regions.clear();
        c.make(*this);
        host.active = -1;
        core.mouse_mode = viewer::MouseMode::HistogramOptimization;
        host.log.clear();
        // Pressed right on the reference point, so nothing is subtracted later and the target in
        // the table is the point's new place before limiting.
        viewer::DisplayMouseDown(core, host, viewer::NavButton::Right, 10, 10);
        EXPECT_EQ(core.drag_state, viewer::DragState::Move) << c.what;
        EXPECT_EQ(host.cursor, "sizeall") << c.what;
        viewer::DisplayMouseMove(core, host, false, c.X, c.Y);
        EXPECT_EQ(ToolLines(), (Log{"activate 0", c.moved})) << c.what;
        viewer::DisplayMouseUp(core, host);
    }
}

TEST_F(RegionMouseTest, TheMoveAnchorIsSubtractedBeforeTruncation) {
    // Zoom 2, offset 5: the start (10, 10) sits at 16 on the screen.
    host.zoom = 2.0f;
    // With these the screen position is no longer the image position, so the order of subtracting
    // and truncating shows in the result.
    host.offset_x = host.offset_y = 5;
    Profile(10, 10, 20, 15);
    core.mouse_mode = viewer::MouseMode::Profiler;
    host.active = 0;
    // (21 + 5) / 2 - 10 = 3; (18 + 5) / 2 - 10 = 1.5 gives 1.
    EXPECT_EQ(Drag(viewer::NavButton::Right, 21, 18, 61, 41), (Log{"activate 0", "profile 30 22 40 27"}));
    // The release leaves the anchor in place. It is in image pixels here: the move gives (61 + 5)
    // / 2 - 3 = 30 and (41 + 5) / 2 - 1 = 22, and the end keeps its distance of 10 and 5, at (40,
    // 27).
    EXPECT_EQ(core.drag_anchor_x, 3);
    EXPECT_EQ(core.drag_anchor_y, 1);
}

TEST_F(RegionMouseTest, AOnePointMoveMovesTheSetPointAloneClampedIntoTheImage) {
    struct Case {
        const char* what;
        std::function<void(RegionMouseTest&)> make;
        int mode, X0, Y0, X1, Y1;
        std::string moved;
    };
    const int u = UndefinedInt;
    // In the first row the press is (2, 1) away from the point. The move to (152, 31) gives (150,
    // 30), of which the column is limited to 99. The unset point stays unset and takes no part in
    // the limiting.
    const Case cases[] = {
        {"profile start", [u](RegionMouseTest& t) { t.Profile(10, 10, u, u); }, 3, 12, 11, 152, 31, "profile 99 30 U U"},
        {"profile end", [u](RegionMouseTest& t) { t.Profile(u, u, 40, 30); }, 3, 40, 30, -20, 50, "profile U U 0 50"},
        {"statistics first corner", [u](RegionMouseTest& t) { t.Stats(10, 10, u, u); }, 5, 10, 10, 150, 30,
         "stats 99 30 U U"},
        {"statistics second corner", [u](RegionMouseTest& t) { t.Stats(u, u, 40, 30); }, 5, 40, 30, 50, -9,
         "stats U U 50 0"},
    };
    for (const Case& c : cases) {
        host.regions.clear();
        c.make(*this);
        host.active = 0;
        core.mouse_mode = Mode(c.mode);
        EXPECT_EQ(Drag(viewer::NavButton::Right, c.X0, c.Y0, c.X1, c.Y1), (Log{"activate 0", c.moved})) << c.what;
    }
    // The crop window too; the levers' window still needs both corners (pans).
    core.mouse_mode = viewer::MouseMode::Cropping;
    host.regions.clear();
    host.active = -1;
    host.crop = {10, 10, u, u};
    // The crop window is no region, so no activate line comes first.
    EXPECT_EQ(Drag(viewer::NavButton::Right, 10, 10, 150, 5), (Log{"crop 99 5 U U"}));
    EXPECT_EQ(host.cursor, "drag");
    host.crop = {u, u, 40, 30};
    // The press is at +1 and -1 from the corner, so the move gives 21 - 1 = 20 and -10 + 1 = -9,
    // and the row is limited to 0.
    EXPECT_EQ(Drag(viewer::NavButton::Right, 41, 29, 21, -10), (Log{"crop U U 20 0"}));
    core.mouse_mode = viewer::MouseMode::HistogramOptimization;
    host.optimize = {10, 10, u, u};
    viewer::DisplayMouseDown(core, host, viewer::NavButton::Right, 10, 10);
    EXPECT_EQ(core.drag_state, viewer::DragState::Pan);
}

TEST_F(RegionMouseTest, ARightPressOnEmptySpaceAndAMiddlePressAnywherePan) {
    Profile(10, 10, 50, 10);
    host.active = 0;
    for (int mode = 1; mode <= 8; ++mode) {
        core.mouse_mode = Mode(mode);
        // The middle button is tried right on the start handle of the active profile, where
        // another button would grab it. The right button needs empty space to pan.
        for (auto [button, X, Y] : {std::tuple{viewer::NavButton::Right, 200, 200},
                                    std::tuple{viewer::NavButton::Middle, 10, 10}}) {
            host.log.clear();
            viewer::DisplayMouseDown(core, host, button, X, Y);
            EXPECT_EQ(core.drag_state, viewer::DragState::Pan) << mode;
            EXPECT_EQ(host.cursor, "sizeall");
            EXPECT_TRUE(host.log.empty()) << mode;
            // The move goes 3 to the right of the press, and the line gives the press minus the
            // pointer, so -3.
            viewer::DisplayMouseMove(core, host, false, X + 3, Y);
            EXPECT_EQ(host.log, (Log{"cmd[always] pan -3 0"})) << mode;
            viewer::DisplayMouseUp(core, host);
        }
    }
}

TEST_F(RegionMouseTest, HoverOverAnyRegionsHandleShowsTheDragCursor) {
    // Only the first region is active, yet the circle's handles must answer as well, and in modes
    // that belong to neither.
    Stats(60, 60, 80, 70);
    Circ(200, 150, 40);
    host.active = 0;
    struct Case {
        int mode, X, Y;
        const char* cursor;
    };
    // The rim handle is at 200 + 40 = 240. The last point, 220, is exactly 20 away from both the
    // centre and the rim, so it hits neither.
    const Case cases[] = {{1, 75, 65, "drag"},    {3, 60, 60, "drag"},  {1, 200, 150, "drag"},
                          {6, 240, 150, "drag"},  {1, 100, 100, "default"}, {7, 220, 150, "default"}};
    for (const Case& c : cases) {
        core.mouse_mode = Mode(c.mode);
        viewer::DisplayMouseMove(core, host, false, c.X, c.Y);
        EXPECT_EQ(host.cursor, c.cursor) << c.X << "," << c.Y;
    }
}

TEST_F(RegionMouseTest, AFailingToolReachesTheCallerAndTheDragLastsUntilTheRelease) {
    host.regions.assign(1, measurement::ROI{});
    host.active = 0;
    core.mouse_mode = viewer::MouseMode::Statistics;
    // Makes the host's tool calls throw while the drag logic itself goes on working.
    host.fail_tools = true;
    EXPECT_THROW(viewer::DisplayMouseDown(core, host, viewer::NavButton::Left, 30, 20), std::runtime_error);
    // The drag has begun although its first tool call failed, so the next move is still taken as
    // part of it.
    EXPECT_EQ(core.drag_state, viewer::DragState::SecondHandle);
    EXPECT_THROW(viewer::DisplayMouseMove(core, host, false, 40, 30), std::runtime_error);
    EXPECT_EQ(core.drag_state, viewer::DragState::SecondHandle);
    host.fail_tools = false;
    host.log.clear();
    // The first move after the failure is sent in full. Positions are absolute, so nothing is lost
    // by the moves that failed.
    viewer::DisplayMouseMove(core, host, false, 41, 31);
    EXPECT_EQ(host.log, (Log{"stats.end 41 31"}));
    viewer::DisplayMouseUp(core, host);
    EXPECT_EQ(core.drag_state, viewer::DragState::None);
}

TEST_F(NavigationTest, TheRubberBandIsShownWhileARegionOrWindowIsDraggedOrTheProfilersMarkers) {
    struct Case {
        int drag_state, mode;
        bool markers, shown;
    };
    // Without a drag the band appears only for the profiler's markers: mode 3 needs them and mode
    // 5 ignores them. State 10 shows no band even with markers set, while states 1, 3 and 7 show
    // one without them.
    const Case cases[] = {{0, 3, false, false}, {0, 3, true, true}, {0, 5, true, false}, {10, 3, true, false},
                          {1, 2, false, true},  {3, 8, false, true}, {7, 7, false, true}};
    for (const Case& c : cases) {
        core.drag_state = DragOf(c.drag_state);
        core.mouse_mode = Mode(c.mode);
        EXPECT_EQ(viewer::ShowsRegionRubberBand(core, c.markers), c.shown) << c.drag_state << " " << c.mode;
    }
}

// ---- wheel, zoom requests, keys, scroll bars ----

TEST_F(NavigationTest, WheelZoomsAboutThePointerByAQuarterOctaveANotch) {
    // A notch is 120 units, and a quarter octave is a factor of 2 to the power of 0.25, which is
    // 1.1892; its reciprocal is 0.8409. A positive turn makes the image smaller.
    EXPECT_NEAR(viewer::WheelFactor(120), 0.8409, 1e-4);
    EXPECT_NEAR(viewer::WheelFactor(-120), 1.1892, 1e-4);
    host.zoom = 2.0f;
    viewer::MouseWheel(host, -120, 13, 17);
    ASSERT_EQ(host.log.size(), 1u);
    // 2 x 1.189207 = 2.378414. The pointer position goes along as the point to zoom about.
    EXPECT_EQ(host.log[0], "cmd[movements] zoom_to 2.378414 13 17");
    // Towards the user at 64: nothing; beyond 64 the zoom stops there.
    host.log.clear();
    host.zoom = 64.0f;
    viewer::MouseWheel(host, -120, 1, 1);
    EXPECT_TRUE(host.log.empty());
    // A notch from 60 would give about 71.4, so the request is limited to 64.
    host.zoom = 60.0f;
    viewer::MouseWheel(host, -120, 1, 1);
    EXPECT_EQ(host.log, (Log{"cmd[movements] zoom_to 64.000000 1 1"}));
}

TEST_F(NavigationTest, ZoomRequestsUseTheCentreForUnsetCoordinates) {
    host.width = 401;
    host.height = 301;
    // One unset coordinate is enough for both to be replaced: the given 5 is dropped, and 401 and
    // 301 are halved to 200 and 150.
    viewer::RequestZoomTo(host, 1.5f, UndefinedInt, 5);
    viewer::RequestZoomTo(host, 1.0f, UndefinedInt, UndefinedInt);  // the current zoom: nothing
    EXPECT_EQ(host.log, (Log{"cmd[movements] zoom_to 1.500000 200 150"}));
}

TEST_F(NavigationTest, ZoomLinesUseAPointUnderACommaLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied, because the next setlocale call may overwrite the string the pointer leads to.
    const std::string saved = old ? old : "C";
    // A failed setlocale returns null and leaves the locale as it was, so nothing has to be
    // restored before the skip.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 not installed";
    viewer::RequestZoomTo(host, 0.25f, 3, 4);
    // The locale belongs to the whole process; it is put back before the check so that the tests
    // after this one are not affected.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(host.log, (Log{"cmd[movements] zoom_to 0.250000 3 4"}));
}

TEST_F(NavigationTest, TheZoomFieldTakesValidValuesOnly) {
    // The two last arguments are the limits. Zero, the undefined value and 6401 lie outside them
    // and return false without sending a line, so the log holds only the valid request, about the
    // centre of the display.
    EXPECT_TRUE(viewer::ExplicitZoomSetting(host, 1.5f, 0.001f, 6400.0f));
    EXPECT_FALSE(viewer::ExplicitZoomSetting(host, 0.0f, 0.001f, 6400.0f));
    EXPECT_FALSE(viewer::ExplicitZoomSetting(host, UndefinedFloat, 0.001f, 6400.0f));
    EXPECT_FALSE(viewer::ExplicitZoomSetting(host, 6401.0f, 0.001f, 6400.0f));
    EXPECT_EQ(host.log, (Log{"cmd[movements] zoom_to 1.500000 200 150"}));
}

TEST_F(NavigationTest, ZoomButtons) {
    // The flag chooses the kind under which the same command is sent: never for true, movements
    // for false.
    viewer::FitToView(host, true);
    viewer::FitToView(host, false);
    viewer::ZoomOut(host);
    viewer::ZoomIn(host);
    // At 64 the zoom-in button sends nothing, while zooming out still works; the log therefore
    // ends with a single zoom_out.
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
    // The step is a fiftieth of the display, 400 / 50 = 8 across and 300 / 50 = 6 down. The signs
    // are those of a pan: Left gives +8 and Right -8, and the corner keys combine two directions.
    const Case cases[] = {{NavKey::PageUp, -8, 6}, {NavKey::PageDown, -8, -6}, {NavKey::End, 8, -6},
                          {NavKey::Home, 8, 6},    {NavKey::Left, 8, 0},       {NavKey::Up, 0, 6},
                          {NavKey::Right, -8, 0},  {NavKey::Down, 0, -6}};
    for (const Case& c : cases) {
        // Neither a step nor zero, so an output that is not written is noticed, also for the
        // direction in which a key does not move.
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
    // A scroll bar that has not moved must not write a line, so only the second call is in the
    // log.
    viewer::DisplayUserPan(host, 0, 0);
    viewer::DisplayUserPan(host, -12, 0);
    EXPECT_EQ(host.log, (Log{"cmd[movements] pan -12 0"}));
}

// ---- ClipWindow, placements ----

TEST(ClipWindow, PushesIntoTheImageKeepingTheSize) {
    auto P = [](int x, int y) { return ip::point<int>(x, y); };
    struct Case {
        ip::point<int> a, b, ea, eb;
    };
    const int U = UndefinedInt;
    // The third window sticks out by 11 and 6 and moves back by that much. In the last two rows
    // one point has an unset coordinate: it is left alone entirely, and the other is limited by
    // itself. So (120, -3) becomes (99, 0), and the 5 of its partner does not move along.
    const Case cases[] = {
        {P(-5, 2), P(10, 8), P(0, 2), P(15, 8)},
        {P(10, 8), P(-5, 2), P(15, 8), P(0, 2)},
        {P(90, 70), P(110, 85), P(79, 64), P(99, 79)},
        {P(5, 5), P(20, 20), P(5, 5), P(20, 20)},
        {P(U, 5), P(120, -3), P(U, 5), P(99, 0)},
        {P(-4, 200), P(3, U), P(0, 79), P(3, U)},
    };
    for (const Case& c : cases) {
        // ClipWindow changes its points in place, so it gets copies and the table stays constant.
        ip::point<int> a = c.a, b = c.b;
        viewer::ClipWindow(100, 80, a, b);
        EXPECT_EQ(a.x, c.ea.x);
        EXPECT_EQ(a.y, c.ea.y);
        EXPECT_EQ(b.x, c.eb.x);
        EXPECT_EQ(b.y, c.eb.y);
    }
}

TEST(ScreenPartPlacement, HalvesAndQuartersOfAnOffsetWorkArea) {
    // The odd sizes show the rounding: 1001 / 2 = 500 and 801 / 2 = 400. The second half starts at
    // 40 + 500 = 540, so one column at the right and one row at the bottom stay uncovered. The
    // area's own corner is added to each placement.
    const viewer::FrameRect area{40, 30, 1001, 801};  // a panel at the left and one at the top
    const int expected[8][4] = {{40, 30, 500, 801},  {540, 30, 500, 801}, {40, 30, 1001, 400}, {40, 430, 1001, 400},
                                {40, 30, 500, 400},  {540, 30, 500, 400}, {40, 430, 500, 400}, {540, 430, 500, 400}};
    // The order is left, right, upper and lower half, then the four quarters row by row; callers
    // pass this index.
    for (int i = 0; i < 8; ++i) {
        viewer::FrameRect f;
        ASSERT_TRUE(viewer::ScreenPartPlacement(i, area, &f));
        EXPECT_EQ(f.left, expected[i][0]) << i;
        EXPECT_EQ(f.top, expected[i][1]) << i;
        EXPECT_EQ(f.width, expected[i][2]) << i;
        EXPECT_EQ(f.height, expected[i][3]) << i;
    }
    viewer::FrameRect f;
    // One past the last placement is refused by the return value, without an exception.
    EXPECT_FALSE(viewer::ScreenPartPlacement(8, area, &f));
}

}  // namespace
