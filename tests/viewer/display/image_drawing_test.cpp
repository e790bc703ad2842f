/*
 * Checks how rectangles and frames given in image pixels land on the screen: a coordinate is
 * multiplied by the zoom and the offset is subtracted. The drawing functions reach a recording
 * canvas through the model's pointer, and the tests compare its shapes and the returned screen
 * corners. Undefined corners and a null model must leave both the canvas and the outputs alone.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "foundation/constants.h"
#include "support/recording_canvas.h"
#include "viewer/display/image_drawing.h"

namespace {

using platform::PenMode;
using platform::PenStyle;

// The model points at the canvas member beside it, so an object must stay where it was built; a
// copy would draw on the first one's canvas.
struct FakeDisplay {
    GlimmetModel model;
    platform::RecordingCanvas canvas;
    FakeDisplay(float zoom, int ox, int oy) {
        model.zoom = zoom;
        model.offset_x = ox;
        model.offset_y = oy;
        model.canvas = &canvas;
    }
};

TEST(DrawImageRect, TheLargerEdgeMovesOnePixelWhicheverCornerComesFirst) {
    struct Case {
        float zoom;
        int ox, oy;
        int x1, y1, x2, y2;
        ip::point<int> a, b;
    };
    // The larger coordinate gets one pixel more before scaling, so that its whole pixel is
    // enclosed: at zoom 2, x from 10 to 12 gives 20 and (12 + 1) * 2 = 26.
    const Case cases[] = {
        {2, 0, 0, 10, 20, 12, 25, {20, 40}, {26, 52}},
        {2, 0, 0, 12, 25, 10, 20, {26, 52}, {20, 40}},
        {4, 0, 0, 5, 5, 5, 5, {20, 20}, {24, 24}},    // equal: the second corner gets the pixel
        {1.5f, 3, -2, 1, 1, 2, 2, {-1, 3}, {1, 6}},   // 1.5 - 3 truncated toward zero
        {0.5f, 0, 0, 0, 0, 9, 9, {0, 0}, {5, 5}},
    };
    for (const Case& c : cases) {
        FakeDisplay s(c.zoom, c.ox, c.oy);
        // No case expects -9, so an output that was not written shows up.
        ip::point<int> a{-9, -9}, b{-9, -9};
        DrawImageRect(&s.model, PenMode::Xor, platform::ColorRed, PenStyle::Dot, c.x1, c.y1, c.x2, c.y2, &a, &b);
        EXPECT_EQ(a.x, c.a.x);
        EXPECT_EQ(a.y, c.a.y);
        EXPECT_EQ(b.x, c.b.x);
        EXPECT_EQ(b.y, c.b.y);
        ASSERT_EQ(s.canvas.shapes.size(), 4u);
        EXPECT_EQ(s.canvas.shapes[0].a, (platform::CanvasPoint{c.a.x, c.a.y}));
        EXPECT_EQ(s.canvas.shapes[0].pen.mode, PenMode::Xor);
        EXPECT_EQ(s.canvas.shapes[0].pen.style, PenStyle::Dot);
        EXPECT_EQ(s.canvas.shapes[0].pen.color, platform::ColorRed);
    }
}

TEST(DrawImageRectWithHandles, HandlesOnlyOnScreenRectanglesOfMoreThanSixPixels) {
    FakeDisplay half(0.5f, 0, 0);
    DrawImageRectWithHandles(&half.model, PenMode::Copy, 0, PenStyle::Dot, 0, 0, 9, 9, nullptr, nullptr);
    EXPECT_EQ(half.canvas.shapes.size(), 4u);
    FakeDisplay one(1.0f, 0, 0);
    // Pixels 0 to 6 make seven screen pixels across, enough for handles although the height is
    // one. The first rectangle above is 10 * 0.5 = 5 pixels wide and gets none.
    DrawImageRectWithHandles(&one.model, PenMode::Copy, 0, PenStyle::Dot, 0, 0, 6, 0, nullptr, nullptr);
    EXPECT_EQ(one.canvas.shapes.size(), 12u);  // outline and two 7 x 7 squares
    EXPECT_EQ(one.canvas.shapes[4].a, (platform::CanvasPoint{-3, -3}));
}

TEST(DrawImageRect, AnUndefinedCornerDrawsNothingAndKeepsTheOuts) {
    FakeDisplay s(1.0f, 0, 0);
    const int corners[][4] = {{UndefinedInt, 0, 5, 5}, {0, UndefinedInt, 5, 5}, {0, 0, UndefinedInt, 5}, {0, 0, 5, UndefinedInt}};
    for (const auto& c : corners) {
        ip::point<int> a{7, 7}, b{8, 8};
        DrawImageRect(&s.model, PenMode::Copy, 0, PenStyle::Solid, c[0], c[1], c[2], c[3], &a, &b);
        DrawImageRectWithHandles(&s.model, PenMode::Copy, 0, PenStyle::Solid, c[0], c[1], c[2], c[3], &a, &b);
        EXPECT_EQ(a.x, 7);
        EXPECT_EQ(b.y, 8);
    }
    DrawImageRect(nullptr, PenMode::Copy, 0, PenStyle::Solid, 0, 0, 5, 5, nullptr, nullptr);
    EXPECT_TRUE(s.canvas.shapes.empty());
}

TEST(DrawImageRect, CornersAtTheEndOfTheIntRangeSaturate) {
    FakeDisplay s(64.0f, INT_MIN, 0);
    ip::point<int> a, b;
    // The scaled x values lie far beyond int and must stop at INT_MAX instead of wrapping. The y
    // edge stays ordinary: (1 + 1) * 64 = 128.
    DrawImageRect(&s.model, PenMode::Copy, 0, PenStyle::Solid, INT_MAX, 0, INT_MAX - 1, 1, &a, &b);
    EXPECT_EQ(a.x, INT_MAX);
    EXPECT_EQ(b.x, INT_MAX);
    EXPECT_EQ(b.y, 128);
}

TEST(DrawImageFrameWithHandles, AnUnturnedFrameIsTheRectangleOfItsCorners) {
    FakeDisplay s(2.0f, 1, 0);
    RoiFrame frame;
    frame.origin = {10, 20};
    frame.diagonal_corner = {4, 30};
    frame.angle = 0;
    frame.Update();
    RoiFrame screen;
    DrawImageFrameWithHandles(&s.model, PenMode::Copy, 0, PenStyle::Solid, frame, &screen);
    EXPECT_FLOAT_EQ(screen.origin.x, 21);  // (10 + 1) x 2 - 1
    EXPECT_FLOAT_EQ(screen.origin.y, 40);
    EXPECT_FLOAT_EQ(screen.diagonal_corner.x, 7);
    EXPECT_FLOAT_EQ(screen.diagonal_corner.y, 62);
    std::vector<std::string> outline = s.canvas.Outline();
    // The outline is recorded before the handles, so its four edges come first.
    outline.resize(4);
    EXPECT_EQ(outline, (std::vector<std::string>{"line 21,40 21,62", "line 21,62 7,62", "line 7,62 7,40",
                                                 "line 7,40 21,40"}));
    EXPECT_EQ(s.canvas.shapes.size(), 12u);  // with the two handles

    RoiFrame unset = frame;
    UnsetPoint(unset.origin);
    RoiFrame untouched;
    // An angle of 5 marks the output, so any write to it would show.
    untouched.angle = 5;
    DrawImageFrameWithHandles(&s.model, PenMode::Copy, 0, PenStyle::Solid, unset, &untouched);
    EXPECT_FLOAT_EQ(untouched.angle, 5);
}

}  // namespace
