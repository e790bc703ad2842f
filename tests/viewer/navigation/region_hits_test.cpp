// The region hit tests as tables: the 20-pixel box around a handle's pixel
// centre at several zooms and offsets, the handles of each kind in the order
// in which they win, unset handles, the circle's rim, the press's search
// order and its buttons, and regions far outside the image.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "foundation/constants.h"
#include "viewer/navigation/region_hits.h"

namespace {

using viewer::HitView;
using viewer::NavButton;
using viewer::RegionHandle;
using RoiKind = measurement::RoiKind;

// Drives the hit tests with plain values: a region, a view made of zoom and offsets, and a mouse
// position. The first two tests check which handle of a single region is found, the third how a
// press or a hover picks among several regions, and the last how extreme coordinates behave.
// Regions reach the search through a callback by index, which may return null. Many expected
// results sit just inside or just outside a limit, so a changed comparison or rounding shows up as
// a failed row.
constexpr int U = UndefinedInt;

// Takes the corners as given, without sorting them, so a test can pass a first corner that lies
// beyond the second.
measurement::ROI Window(int x0, int y0, int x1, int y1) {
    measurement::ROI r;
    r.kind = RoiKind::statistics_in_window;
    r.statistics_window = {x0, y0, x1, y1};
    return r;
}

TEST(RegionHits, TheBoxIsLessThanTwentyPixelsFromThePixelCentreOnBothAxes) {
    // The handle is image pixel (10, 20); its centre on the screen is
    // trunc(x * zoom - offset) + trunc(zoom / 2).
    struct Case {
        float zoom;
        int ox, oy;
        int X, Y;
        bool hit;
    };
    // Traced for zoom 3 and offset 5: x is 10 * 3 - 5 = 25, plus trunc(1.5) = 1, so 26. A mouse at
    // 45 is 19 away and hits, one at 6 is 20 away and misses. The limit is exclusive on both
    // sides.
    const Case cases[] = {
        // zoom 0.5: centre (5, 10), no half pixel
        {0.5f, 0, 0, 5, 10, true},
        {0.5f, 0, 0, 24, 29, true},
        {0.5f, 0, 0, 25, 10, false},
        {0.5f, 0, 0, -14, -9, true},
        {0.5f, 0, 0, -15, 10, false},
        {0.5f, 0, 0, 5, 30, false},
        // zoom 1 with offsets (3, -2): centre (7, 22)
        {1.0f, 3, -2, 7, 22, true},
        {1.0f, 3, -2, 26, 3, true},
        {1.0f, 3, -2, 27, 22, false},
        {1.0f, 3, -2, 7, 2, false},
        {1.0f, 3, -2, 10, 20, true},  // the image position is not the centre
        // zoom 3 with offset x 5: centre (25 + 1, 60 + 1)
        {3.0f, 5, 0, 26, 61, true},
        {3.0f, 5, 0, 45, 80, true},
        {3.0f, 5, 0, 7, 61, true},
        {3.0f, 5, 0, 6, 61, false},
        {3.0f, 5, 0, 26, 81, false},
        {3.0f, 5, 0, 26, 42, true},
        {3.0f, 5, 0, 26, 41, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " at " << c.X << "," << c.Y);
        const HitView view{c.zoom, double(c.ox), double(c.oy)};
        EXPECT_EQ(viewer::HandleHitAt(view, 10, 20, c.X, c.Y), c.hit);
        // The second corner is put far away: even at zoom 0.5 its centre is (450, 450), so no
        // tested position can reach it and only the first corner decides.
        const measurement::ROI w = Window(10, 20, 900, 900);
        EXPECT_EQ(viewer::RegionHandleAt(w, view, c.X, c.Y), c.hit ? RegionHandle::WindowFirst : RegionHandle::None);
    }
}

TEST(RegionHits, EachKindsHandlesWinInTheirOrderAndUnsetOnesAreNeverHit) {
    // At zoom 1 without offsets the half pixel truncates to 0, so screen and image positions agree
    // and the distances can be read straight from the table.
    const HitView one{1, 0, 0};
    measurement::ROI profile;
    profile.kind = RoiKind::profiling;
    profile.profile.start_x = 10, profile.profile.start_y = 20;
    // The two ends lie so close that their boxes overlap almost wholly. At x = -8 the start is 18
    // away and the end 20, which leaves the start alone.
    profile.profile.end_x = 12, profile.profile.end_y = 21;
    measurement::ROI unset_end = profile;
    // One unset coordinate is enough to take the handle out, although the other still holds a
    // number.
    unset_end.profile.end_x = U;

    measurement::ROI penetro;
    penetro.kind = RoiKind::relative_penetrametry;
    penetro.penetro_data.ref_x = 40, penetro.penetro_data.ref_y = 40;
    penetro.penetro_data.mes_x = 45, penetro.penetro_data.mes_y = 40;
    measurement::ROI unset_mes = penetro;
    unset_mes.penetro_data.mes_y = U;

    measurement::ROI frame;
    frame.kind = RoiKind::rectangular_anotation;
    frame.anotation.frame.origin = {10, 10};
    // The corners are 90 and 50 pixels apart, more than two boxes can span, so each corner is
    // tested without a rival.
    frame.anotation.frame.diagonal_corner = {100, 60};
    frame.anotation.frame.Update();  // side corner (100, 10), normal corner (10, 60)
    measurement::ROI unset_frame = frame;
    unset_frame.anotation.frame.origin = {float(U), 10};

    measurement::ROI circle;
    circle.kind = RoiKind::circular_anotation;
    // The rim is hit by the distance from the circle's line: at (65, 50) the mouse is 15 from both
    // centre and rim, at (50, 99) it is 49 - 30 = 19 beyond the rim, and at (100, 50) it is 20
    // beyond and misses.
    circle.circ_anotation = {50, 50, 30, "", false};
    measurement::ROI small = circle;
    small.circ_anotation.radius = 5;
    measurement::ROI point = circle;
    point.circ_anotation.radius = 0;
    measurement::ROI none = Window(10, 20, 12, 21);
    // The corners stay set, so this row shows that the kind alone decides which handles exist.
    none.kind = RoiKind::none;

    struct Case {
        const char* name;
        const measurement::ROI* roi;
        HitView view;
        int X, Y;
        RegionHandle expected;
    };
    const Case cases[] = {
        {"both profile ends: the end wins", &profile, one, 10, 20, RegionHandle::ProfileEnd},
        {"the start alone", &profile, one, -8, 20, RegionHandle::ProfileStart},
        {"an unset end", &unset_end, one, 12, 21, RegionHandle::ProfileStart},
        {"both squares: measurement wins", &penetro, one, 42, 40, RegionHandle::PenetroMeasurement},
        {"the reference alone", &penetro, one, 25, 40, RegionHandle::PenetroReference},
        {"an unset measurement centre", &unset_mes, one, 45, 40, RegionHandle::PenetroReference},
        {"frame diagonal", &frame, one, 100, 60, RegionHandle::FrameDiagonal},
        {"frame origin", &frame, one, 10, 10, RegionHandle::FrameOrigin},
        {"frame side corner", &frame, one, 100, 10, RegionHandle::FrameSide},
        {"frame normal corner", &frame, one, 10, 60, RegionHandle::FrameNormal},
        {"an unset origin", &unset_frame, one, 10, 10, RegionHandle::None},
        {"circle centre, rim 30 away", &circle, one, 50, 50, RegionHandle::CircleCentre},
        {"both: the rim wins", &circle, one, 65, 50, RegionHandle::CircleRim},
        {"the rim alone, outside", &circle, one, 50, 99, RegionHandle::CircleRim},
        {"20 beyond the rim", &circle, one, 100, 50, RegionHandle::None},
        {"the rim on a diagonal", &circle, one, 71, 71, RegionHandle::CircleRim},
        {"a small circle's rim covers its centre", &small, one, 50, 50, RegionHandle::CircleRim},
        {"radius 0: no rim, the centre", &point, one, 52, 50, RegionHandle::CircleCentre},
        {"radius 0 beyond the centre", &point, one, 70, 50, RegionHandle::None},
        // zoom 3: centre 151, screen radius 90
        {"rim at zoom 3", &circle, HitView{3, 0, 0}, 151 + 105, 151, RegionHandle::CircleRim},
        {"20 off the rim at zoom 3", &circle, HitView{3, 0, 0}, 151 + 110, 151, RegionHandle::None},
        {"kind none", &none, one, 10, 20, RegionHandle::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(viewer::RegionHandleAt(*c.roi, c.view, c.X, c.Y), c.expected);
    }
    const measurement::ROI window = Window(10, 20, 12, 21);
    // Both corners are in reach here and the second wins; the next line moves left until only the
    // first is, 18 away against 20.
    EXPECT_EQ(viewer::RegionHandleAt(window, one, 11, 20), RegionHandle::WindowSecond);
    EXPECT_EQ(viewer::RegionHandleAt(window, one, -8, 20), RegionHandle::WindowFirst);
    EXPECT_EQ(viewer::RegionHandleAt(Window(10, 20, U, 21), one, 12, 21), RegionHandle::WindowFirst);
}

TEST(RegionHits, ThePressSearchesTheActiveRegionFirstThenFromTheLastAndTheButtonDecides) {
    // Three windows with their first corner on one pixel: every one is hit.
    const std::vector<measurement::ROI> rois{Window(10, 10, 200, 200), Window(10, 10, 300, 300),
                                             Window(10, 10, 400, 400)};
    // Returns null outside the list, as for an active index of 7 or a count larger than the list.
    const auto at = [&](int i) -> const measurement::ROI* {
        return i >= 0 && i < int(rois.size()) ? &rois[std::size_t(i)] : nullptr;
    };
    const HitView view{2, 4, 0};  // pixel (10, 10) centred at (17, 21)
    struct Case {
        int active;
        NavButton button;
        int index;      // -1: nothing grabbed
        int drag_state;
    };
    // The press at (30, 25) is 13 and 4 pixels from the shared corner, so every region could be
    // grabbed and the row shows the order. With no usable active index the last region, 2, wins.
    // Middle and other buttons grab nothing in spite of the hit.
    const Case cases[] = {
        {0, NavButton::Left, 0, 1},  {1, NavButton::Left, 1, 1},     {-1, NavButton::Left, 2, 1},
        {7, NavButton::Left, 2, 1},  {0, NavButton::Right, 0, 3},    {-1, NavButton::Right, 2, 3},
        {0, NavButton::Middle, -1, 0}, {0, NavButton::Other, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "active " << c.active << " button " << int(c.button));
        const viewer::RegionGrab g = viewer::FindRegionGrab(3, c.active, view, c.button, 30, 25, at);
        EXPECT_EQ(g.index, c.index);
        EXPECT_EQ(g.drag_state, static_cast<viewer::DragState>(c.drag_state));  // by its order
        // Only a right press moves the whole region, so only there is the anchor checked: the
        // distance in image pixels from the region's first corner to the press.
        if (c.button == NavButton::Right) {
            // trunc((30 + 4) / 2 - 10), trunc(25 / 2 - 10)
            EXPECT_EQ(g.anchor_x, 7);
            EXPECT_EQ(g.anchor_y, 2);
        }
    }
    // The hover finds what a left press would grab.
    EXPECT_EQ(viewer::HoverRegionHandle(3, 1, view, 30, 25, at).index, 1);
    // At x = 60 the mouse is 43 pixels from the corner's centre at 17.
    EXPECT_FALSE(viewer::HoverRegionHandle(3, 1, view, 60, 25, at).Hit());
    // A region the list no longer has is passed over.
    EXPECT_EQ(viewer::FindRegionGrab(5, 4, view, NavButton::Left, 30, 25, at).index, 2);
}

TEST(RegionHits, RegionsFarOutsideTheImageAreComputedWithoutOverflow) {
    const HitView deep{64, 1e6, 1e6};
    // Times 64 these corners are about 1.4e11, far past a 32-bit integer.
    measurement::ROI far = Window(INT_MAX - 1, INT_MAX - 1, -INT_MAX, -INT_MAX);
    EXPECT_EQ(viewer::RegionHandleAt(far, deep, 10, 10), RegionHandle::None);
    // statistics_win -5 -5 5000 5000 at zoom 64: the first corner is on screen.
    const HitView near{64, -400, -400};
    // -5 * 64 + 400 = 80, plus half a pixel of 32, gives the centre at 112.
    EXPECT_EQ(viewer::RegionHandleAt(Window(-5, -5, 5000, 5000), near, 112, 112), RegionHandle::WindowFirst);
    measurement::ROI huge;
    huge.kind = RoiKind::circular_anotation;
    // On the screen the radius is about 1.4e11, and its square no longer fits even a 64-bit
    // integer.
    huge.circ_anotation = {INT_MAX - 1, -INT_MAX, INT_MAX, "", false};
    EXPECT_EQ(viewer::RegionHandleAt(huge, deep, 0, 0), RegionHandle::None);
    const viewer::RegionGrab g = viewer::FindRegionGrab(
        1, 0, HitView{64, 0, 0}, NavButton::Right, 40, 40, [&](int) -> const measurement::ROI* { return &far; });
    EXPECT_FALSE(g.Hit());
    // The press is at image pixel 10 / 0.5 = 20. Less -3e9 and 3e9 that leaves the int range at
    // both ends, and the result must stop at the limits.
    const ip::point<int> anchor = viewer::RegionMoveAnchor(HitView{0.5, 0, 0}, 10, 10, {-3e9, 3e9});
    EXPECT_EQ(anchor.x, INT_MAX);
    EXPECT_EQ(anchor.y, INT_MIN);
}

}  // namespace
