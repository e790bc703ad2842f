/*
 * Pins down how the model turns image size, zoom and pan requests into scroll bars, offsets,
 * rendered rectangles and callbacks. The tests use a 100 x 50 control with bars 10 thick, which
 * leaves a 90 x 40 view once both bars show. An offset is the scaled-image coordinate at the
 * view's left or top edge, so it is negative when a smaller image is centred. Events is attached
 * after the setup where the setup's own callbacks must not count, and the recorded rectangles are
 * cleared before the step whose rendering is checked.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "display_fixture.h"
#include "foundation/rounding.h"

namespace {

using display_test::Pattern;
using display_test::ProbeModel;

// Collects the model's callbacks in the order they are raised. Attach stores this in the
// callbacks, so the object must not move or go away while the model can still raise them. A
// callback set on the model afterwards replaces the one attached here.
struct Events {
    std::vector<std::pair<int, int>> pans, user_pans;
    std::vector<float> zooms;
    void Attach(GlimmetModel& m) {
        m.OnPan = [this](int x, int y) { pans.push_back({x, y}); };
        m.OnUserPan = [this](int x, int y) { user_pans.push_back({x, y}); };
        m.OnZoom = [this](float z) { zooms.push_back(z); };
    }
};

// Shown twice: the first showing brings the bars up with the image centred,
// the second puts its top-left corner at the view's.
void ShowAtCorner(GlimmetModel& m, ip::RasterImage<unsigned short>& image, float zoom = 1.0f) {
    m.SetImageAndZoom(&image, zoom);
    m.SetImageAndZoom(&image, zoom);
}

TEST(GlimmetGeometry, ImageSmallerThanTheViewIsCentredWithoutBars) {
    ProbeModel m(100, 50);
    auto image = Pattern(20, 10);
    m.SetImageAndZoom(&image, 1.0f);
    EXPECT_FALSE(m.horizontal_bar.visible);
    EXPECT_FALSE(m.vertical_bar.visible);
    // (20 - 100) / 2 = -40 and (10 - 50) / 2 = -20: half of the free space lies before the image.
    EXPECT_EQ(m.offset_x, -40);
    EXPECT_EQ(m.offset_y, -20);
    EXPECT_EQ(m.horizontal_bar.page_size, 0);
    EXPECT_EQ(m.horizontal_bar.min, -40);
    EXPECT_EQ(m.horizontal_bar.max, 0);
    EXPECT_EQ(m.bitmap.width, 100u);
    EXPECT_EQ(m.bitmap.height, 50u);
    Events e;
    e.Attach(m);
    // With no room to move, a pan leaves the offsets alone and raises no OnPan.
    m.Pan(7, 0);
    m.Pan(7, 7);
    EXPECT_EQ(m.offset_x, -40);
    EXPECT_EQ(m.offset_y, -20);
    EXPECT_TRUE(e.pans.empty());
}

TEST(GlimmetGeometry, BarsDependOnEachOther) {
    struct Case {
        unsigned w, h;
        bool horizontal, vertical;
        int paint_w, paint_h;
    };
    // Control 100 x 50, bars 10 thick.
    const Case cases[] = {
        {100, 50, false, false, 100, 50},
        {101, 40, true, false, 100, 40},  // the horizontal bar leaves exactly the image's height
        {101, 41, true, true, 90, 40},    // ... one row less than it: both bars
        {95, 51, true, true, 90, 40},     // the vertical bar makes the width too small
        {90, 51, false, true, 90, 50},
    };
    for (const Case& c : cases) {
        ProbeModel m(100, 50);
        auto image = Pattern(c.w, c.h);
        m.SetImageAndZoom(&image, 1.0f);
        EXPECT_EQ(m.horizontal_bar.visible, c.horizontal) << c.w << "x" << c.h;
        EXPECT_EQ(m.vertical_bar.visible, c.vertical) << c.w << "x" << c.h;
        // The paint box is the control less the visible bars, and the bitmap has to match it
        // exactly.
        EXPECT_EQ(m.PaintBoxWidth(), c.paint_w) << c.w << "x" << c.h;
        EXPECT_EQ(m.PaintBoxHeight(), c.paint_h) << c.w << "x" << c.h;
        EXPECT_EQ(int(m.bitmap.width), c.paint_w);
        EXPECT_EQ(int(m.bitmap.height), c.paint_h);
    }
}

TEST(GlimmetGeometry, BarStateMirrorsTheScaledImageAndTheView) {
    ProbeModel m(100, 50);
    auto image = Pattern(300, 200);
    m.SetImageAndZoom(&image, 1.0f);
    const ScrollBarState& h = m.horizontal_bar;
    EXPECT_TRUE(h.visible);
    EXPECT_EQ(h.min, 0);
    EXPECT_EQ(h.max, 300);
    // The page is the view's width after the vertical bar has taken its 10 pixels, and a large
    // change is half of that page.
    EXPECT_EQ(h.page_size, 90);
    EXPECT_EQ(h.large_change, 45);
    EXPECT_EQ(h.small_change, 1);
    // First shown: centred, the corner is not kept.
    EXPECT_EQ(m.offset_x, (300 - 90) / 2);
    EXPECT_EQ(m.offset_y, (200 - 40) / 2);
    EXPECT_EQ(h.position, m.offset_x);
    // With the bars visible a new image shows its top-left corner.
    m.SetImageAndZoom(&image, 1.0f);
    EXPECT_EQ(m.offset_x, 0);
    EXPECT_EQ(m.offset_y, 0);
}

TEST(GlimmetGeometry, ScaledSizeRoundsHalfUp) {
    for (auto [w, zoom, sw] : std::vector<std::tuple<unsigned, float, int>>{
             {150, 1.0f, 150}, {201, 0.5f, 101}, {199, 0.5f, 100}, {10, 64.0f, 640}}) {
        ProbeModel m(100, 50);
        auto image = Pattern(w, 10);
        m.SetImageAndZoom(&image, zoom);
        m.SetImageAndZoom(&image, zoom);
        // A width above 100 brings up the bar, whose max is the scaled width. A width that fits
        // has no bar, so it is checked through the centred offset: 150 wide gives max 150, while
        // 199 at 0.5 gives 100 and offset 0.
        if (sw > 100)
            EXPECT_EQ(m.horizontal_bar.max, sw) << w << " " << zoom;
        else
            EXPECT_EQ(m.offset_x, (sw - 100) / 2) << w << " " << zoom;
    }
}

TEST(GlimmetGeometry, ZoomingAFittingImageCentresItThenKeepsThePointUnderTheMouse) {
    ProbeModel m(100, 50);
    auto image = Pattern(80, 40);
    Events e;
    e.Attach(m);
    m.SetImageAndZoom(&image, 1.0f);
    m.SetZoom(2.0f, {10, 10});
    EXPECT_EQ(m.offset_x, (160 - 90) / 2);
    EXPECT_EQ(m.offset_y, (80 - 40) / 2);
    // The offset is 35, 20 at zoom 2, so this point is (45 / 2, 30 / 2) = (22.5, 15). At zoom 4
    // the offset must become 22.5 x 4 - 10 = 80 across and 15 x 4 - 10 = 50 down.
    const ip::point<float> p = m.screen2image({10, 10});
    m.SetZoom(4.0f, {10, 10});
    EXPECT_EQ(m.offset_x, RoundHalfUp(p.x * 4 - 10));
    EXPECT_NEAR(m.screen2imageX(10), p.x, 0.25f);
    EXPECT_NEAR(m.screen2imageY(10), p.y, 0.25f);
    EXPECT_EQ(e.zooms, (std::vector<float>{1.0f, 2.0f, 4.0f}));
}

TEST(GlimmetGeometry, SameZoomDoesNothingButANewImageAlwaysReportsItsZoom) {
    ProbeModel m(100, 50);
    auto image = Pattern(300, 200);
    Events e;
    e.Attach(m);
    m.SetImageAndZoom(&image, 2.0f);
    m.Pan(10, 10);
    const int ox = m.offset_x, oy = m.offset_y;
    m.rendered.clear();
    m.SetZoom(2.0f, {5, 5});
    m.SetZoom(2.0f);
    EXPECT_EQ(m.offset_x, ox);
    EXPECT_EQ(m.offset_y, oy);
    EXPECT_TRUE(m.rendered.empty());
    // Unlike SetZoom, this raises OnZoom although the zoom is still 2, which explains the second
    // entry.
    m.SetImageAndZoom(&image, 2.0f);
    EXPECT_EQ(e.zooms, (std::vector<float>{2.0f, 2.0f}));
}

TEST(GlimmetGeometry, SetImageKeepsTheTopLeftImagePointAndRaisesNothing) {
    ProbeModel m(100, 50);
    auto image = Pattern(300, 200);
    m.SetImageAndZoom(&image, 1.5f);
    // Goes to the start of both ranges first, so that the next pan leaves the known offset 33, 21
    // and the corner at image point 22, 14.
    m.Pan(-1000, -1000);
    m.Pan(33, 21);
    const ip::point<float> corner = m.screen2image({0, 0});
    Events e;
    e.Attach(m);
    auto changed = Pattern(300, 200, 99);
    m.SetImage(&changed);
    EXPECT_EQ(m.image, &changed);
    EXPECT_NEAR(m.screen2imageX(0), corner.x, 1.0f);
    EXPECT_NEAR(m.screen2imageY(0), corner.y, 1.0f);
    EXPECT_TRUE(e.zooms.empty());
    EXPECT_TRUE(e.pans.empty());
    ASSERT_FALSE(m.rendered.empty());
    // Changed pixel values make the old bitmap useless, so the last rectangle covers the whole
    // view.
    EXPECT_EQ(m.rendered.back(), (GlimmetRect{0, 0, 90, 40}));
}

TEST(GlimmetGeometry, ResizeKeepsTheCornerWhereABarWasAndCentresElsewhere) {
    ProbeModel m(100, 50);
    auto image = Pattern(300, 45);
    ShowAtCorner(m, image);
    m.Pan(50, 0);
    ASSERT_EQ(m.offset_x, 50);
    // Both bars show before: 300 exceeds the width, and the 40 rows left are fewer than 45.
    // Afterwards 70 rows are left, the vertical bar goes, and the image is centred vertically at
    // (45 - 70) / 2 = -12.
    m.Resize(120, 80);
    EXPECT_EQ(m.offset_x, 50);
    EXPECT_FALSE(m.vertical_bar.visible);
    EXPECT_EQ(m.offset_y, (45 - 70) / 2);
    EXPECT_EQ(m.bitmap.width, 120u);
    EXPECT_EQ(m.bitmap.height, 70u);
}

TEST(GlimmetGeometry, MappingsTruncateTowardZeroOneWayAndStayFloatTheOther) {
    ProbeModel m(100, 50);
    auto image = Pattern(300, 200);
    m.SetImageAndZoom(&image, 1.5f);
    // Written directly, without bars or rendering, since the mappings are all that is read here;
    // this also allows an arbitrary negative offset.
    m.offset_x = 40;
    m.offset_y = -7;
    EXPECT_EQ(m.image2screenX(1.0f), -38);  // -38.5 toward zero
    EXPECT_EQ(m.image2screenX(30.0f), 5);
    EXPECT_EQ(m.image2screenY(1.0f), 8);    // 8.5
    EXPECT_FLOAT_EQ(m.screen2imageX(5), 30.0f);
    EXPECT_FLOAT_EQ(m.screen2imageY(0), -7 / 1.5f);
    const ip::point<float> p = m.screen2image({2, 3});
    EXPECT_FLOAT_EQ(p.x, 42 / 1.5f);
    EXPECT_FLOAT_EQ(p.y, -4 / 1.5f);
    // Far outside the int range the screen coordinate saturates.
    EXPECT_EQ(m.image2screenX(3e9f), INT_MAX);
    // Converting a float beyond the int range is undefined in C++, so the mapping has to limit the
    // value before it converts.
    EXPECT_EQ(m.image2screenX(-3e9f), INT_MIN);
}

TEST(GlimmetPan, LimitedAtBothEndsAndReportsTheShiftApplied) {
    ProbeModel m(100, 50);
    auto image = Pattern(300, 200);
    ShowAtCorner(m, image);
    Events e;
    e.Attach(m);
    m.Pan(-5, -5);  // already at the start
    EXPECT_TRUE(e.pans.empty());
    // The extreme shift must not overflow when it is combined with the offset. The limits are 210
    // and 160, and OnPan gets those instead of the request.
    m.Pan(INT_MAX, INT_MAX);
    EXPECT_EQ(m.offset_x, 300 - 90);
    EXPECT_EQ(m.offset_y, 200 - 40);
    EXPECT_EQ(m.horizontal_bar.position, m.offset_x);
    EXPECT_EQ(m.vertical_bar.position, m.offset_y);
    // Across, the view goes back by 210; down, it already stands at the end, so 3 becomes 0.
    m.Pan(INT_MIN, 3);
    EXPECT_EQ(m.offset_x, 0);
    EXPECT_EQ(e.pans, (std::vector<std::pair<int, int>>{{210, 160}, {-210, 0}}));
}

TEST(GlimmetPan, EndsOnePixelShortOfTheLimitGeometryAllows) {
    ProbeModel m(100, 50);
    auto image = Pattern(300, 200);
    m.SetImageAndZoom(&image, 1.0f);
    m.SetGeometry(1.0f, {1e6f, 1e6f}, {0, 0});
    EXPECT_EQ(m.offset_x, 300 - 90 + 1);
    EXPECT_EQ(m.offset_y, 200 - 40 + 1);
    Events e;
    e.Attach(m);
    // Asking for 5 to the right moves the view 1 back, from 211 to 210, and OnPan reports -1. No
    // vertical shift was asked, so 0 is reported there although that offset is also one past the
    // pan limit.
    m.Pan(5, 0);
    EXPECT_EQ(m.offset_x, 300 - 90);
    EXPECT_EQ(e.pans, (std::vector<std::pair<int, int>>{{-1, 0}}));
}

TEST(GlimmetPan, RendersOnlyTheUncoveredStrips) {
    struct Case {
        int dx, dy;
        std::vector<GlimmetRect> strips;
    };
    // View 90 x 40 with both bars.
    const Case cases[] = {
        {3, 2, {{87, 0, 90, 38}, {0, 38, 90, 40}}},
        {3, -2, {{87, 2, 90, 40}, {0, 0, 90, 2}}},
        {-3, 2, {{0, 0, 3, 38}, {0, 38, 90, 40}}},
        {-3, -2, {{0, 2, 3, 40}, {0, 0, 90, 2}}},
        {4, 0, {{86, 0, 90, 40}}},
        {0, -4, {{0, 0, 90, 4}}},
    };
    for (const Case& c : cases) {
        ProbeModel m(100, 50);
        auto image = Pattern(300, 200);
        m.SetImageAndZoom(&image, 1.0f);
        m.Pan(20, 20);
        m.rendered.clear();
        m.invalidations = 0;
        m.Pan(c.dx, c.dy);
        // A positive dx moves the view right and uncovers columns at its right edge. The column
        // strip leaves out the rows of the full-width row strip, so for 3, 2 it ends at row 38 and
        // no pixel is rendered twice.
        EXPECT_EQ(m.rendered, c.strips) << c.dx << "," << c.dy;
        EXPECT_EQ(m.invalidations, 1);
    }
}

TEST(GlimmetPan, AShiftOfTheViewLessFivePixelsRendersEverything) {
    ProbeModel m(100, 50);
    auto image = Pattern(600, 400);
    ShowAtCorner(m, image);
    m.rendered.clear();
    // A shift of 84 still keeps 6 columns and renders from column 6 on; the next one, 85, keeps 5
    // and renders the whole view.
    m.Pan(90 - 6, 0);
    EXPECT_EQ(m.rendered, (std::vector<GlimmetRect>{{90 - 84, 0, 90, 40}}));
    m.rendered.clear();
    m.Pan(90 - 5, 0);
    EXPECT_EQ(m.rendered, (std::vector<GlimmetRect>{{0, 0, 90, 40}}));
    // Makes room above, so the upward shift of 35 is not cut short by the start of the range.
    m.Pan(0, 100);
    m.rendered.clear();
    m.Pan(0, -(40 - 5));
    EXPECT_EQ(m.rendered, (std::vector<GlimmetRect>{{0, 0, 90, 40}}));
}

TEST(GlimmetPan3D, PansAndZoomsAboutTheCentreAndReportsTheRequestedShift) {
    ProbeModel m(100, 50);
    auto image = Pattern(300, 200);
    ShowAtCorner(m, image);
    m.Pan(100, 60);
    Events e;
    e.Attach(m);
    // The centre of the 90 x 40 view, cut to a whole image pixel: 100 + 45 = 145 across and 60 +
    // 20 = 80 down.
    const ip::point<float> centre{std::trunc(m.screen2imageX(45)), std::trunc(m.screen2imageY(20))};
    m.Pan3D(6, -4, 2.0f);
    EXPECT_FLOAT_EQ(m.zoom, 2.0f);
    // The point that was at the centre, 45, appears at 39 after a shift of 6, which takes an
    // offset of 145 x 2 - 39 = 251.
    EXPECT_NEAR(m.screen2imageX(45 - 6), centre.x, 0.5f);
    EXPECT_NEAR(m.screen2imageY(20 + 4), centre.y, 0.5f);
    EXPECT_EQ(e.pans, (std::vector<std::pair<int, int>>{{6, -4}}));
    EXPECT_EQ(e.zooms, (std::vector<float>{2.0f}));

    // Requested shifts are reported even where the range limits them.
    m.Pan3D(-100000, 0, 0.5f);
    EXPECT_EQ(e.pans.back(), (std::pair<int, int>{-100000, 0}));
    EXPECT_EQ(m.offset_x, 0);
}

TEST(GlimmetPan3D, FactorOneIsAPanAndNoPositiveFactorIsNothing) {
    ProbeModel m(100, 50);
    auto image = Pattern(300, 200);
    ShowAtCorner(m, image);
    Events e;
    e.Attach(m);
    m.Pan3D(-5, 1000, 1.0f);
    // From the corner, -5 becomes 0 and 1000 becomes 200 - 40 = 160. Other factors report the
    // request unchanged.
    EXPECT_EQ(e.pans, (std::vector<std::pair<int, int>>{{0, 160}}));  // the limited shift, as Pan
    EXPECT_TRUE(e.zooms.empty());
    e.pans.clear();
    for (float f : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN()}) m.Pan3D(5, 5, f);
    EXPECT_TRUE(e.pans.empty());
    EXPECT_TRUE(e.zooms.empty());
    EXPECT_FLOAT_EQ(m.zoom, 1.0f);
    // The centre minus an extreme shift does not overflow.
    m.Pan3D(INT_MIN, INT_MIN, 1.5f);
    m.Pan3D(INT_MAX, INT_MAX, 1.5f);
    // 1.5 x 1.5: both calls took effect despite their extreme shifts.
    EXPECT_FLOAT_EQ(m.zoom, 2.25f);
}

TEST(GlimmetZoomLimits, EveryZoomIsClampedAndNaNOrNonPositiveKeepsIt) {
    ProbeModel m(100, 50);
    auto image = Pattern(300, 200);
    Events e;
    e.Attach(m);
    m.SetImageAndZoom(&image, 1000.0f);
    EXPECT_FLOAT_EQ(m.zoom, 64.0f);
    m.SetZoom(std::numeric_limits<float>::infinity());  // 64 again: nothing
    m.SetZoom(1e-12f, {3, 3});
    EXPECT_FLOAT_EQ(m.zoom, 1e-5f);
    for (float z : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) m.SetZoom(z);
    EXPECT_FLOAT_EQ(m.zoom, 1e-5f);
    // NaN keeps the zoom, but showing an image still raises OnZoom, so 1e-5 appears twice in the
    // list below.
    m.SetImageAndZoom(&image, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(m.zoom, 1e-5f);
    m.Pan3D(0, 0, 1e30f);
    EXPECT_FLOAT_EQ(m.zoom, 64.0f);
    // Infinity, 0, -1 and the NaN given to SetZoom left no entry: a zoom that is rejected or
    // limited to the current one raises nothing.
    EXPECT_EQ(e.zooms, (std::vector<float>{64.0f, 1e-5f, 1e-5f, 64.0f}));
    // The screen-to-image mapping stays finite at the smallest zoom.
    m.SetZoom(0.0f + 1e-5f);
    EXPECT_TRUE(std::isfinite(m.screen2imageX(INT_MAX)));
}

TEST(GlimmetGeometry, NoImageOrAnEmptyOneGivesBackgroundAndNoBars) {
    ProbeModel m(100, 50);
    ip::RasterImage<unsigned short> empty;
    for (ip::RasterImage<unsigned short>* image : {static_cast<ip::RasterImage<unsigned short>*>(nullptr), &empty}) {
        m.background_index = 9;
        m.SetImageAndZoom(image, 0.5f);
        EXPECT_FALSE(m.horizontal_bar.visible);
        EXPECT_FALSE(m.vertical_bar.visible);
        // A missing image counts as 0 x 0 and is centred like a small one: (0 - 100) / 2 = -50.
        EXPECT_EQ(m.offset_x, -50);
        EXPECT_EQ(m.offset_y, -25);
        EXPECT_TRUE(m.reduced_image.empty());
        for (std::uint8_t v : m.bitmap) ASSERT_EQ(v, 9);
    }
}

TEST(GlimmetUserPan, ABarMoveRaisesTheDifferenceOnceAndThePanAnswerIsNoEcho) {
    ProbeModel m(100, 50);
    auto image = Pattern(300, 200);
    ShowAtCorner(m, image);
    Events e;
    e.Attach(m);
    std::vector<std::pair<int, int>> answered;
    // Replaces the callback set by Attach, so user pans are collected in answered while e still
    // records OnPan.
    m.OnUserPan = [&](int x, int y) {
        answered.push_back({x, y});
        m.Pan(x, y);
        // The bar is set to the new offset: the difference is now 0.
        m.OnHorizontalScrollChange(m.horizontal_bar.position);
        // If a difference of 0 raised OnUserPan too, this call would enter the same callback again
        // without end.
        m.OnVerticalScrollChange(m.vertical_bar.position);
    };
    m.OnHorizontalScrollChange(40);
    m.OnVerticalScrollChange(25);
    // The bar already stands at 25, so the repeated position adds no entry.
    m.OnVerticalScrollChange(25);
    EXPECT_EQ(answered, (std::vector<std::pair<int, int>>{{40, 0}, {0, 25}}));
    EXPECT_EQ(m.offset_x, 40);
    EXPECT_EQ(m.offset_y, 25);
    EXPECT_EQ(e.pans, (std::vector<std::pair<int, int>>{{40, 0}, {0, 25}}));
}

}  // namespace
