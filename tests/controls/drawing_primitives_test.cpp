// The overlay shapes, checked point by point on the recording canvas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/drawing_primitives.h"
#include "support/recording_canvas.h"

namespace {

using platform::BrushStyle;
using platform::CanvasPoint;
using platform::PenMode;
using platform::PenStyle;
using platform::RecordingCanvas;
using Lines = std::vector<std::string>;

// A handle reaches 3 pixels to both sides of its point, so 10 gives 7 and 13. The order of the
// lines matters, because the tests compare the recorded lists element by element.
const Lines kHandleAt10_10 = {"line 7,7 13,7", "line 13,7 13,13", "line 13,13 7,13", "line 7,13 7,7"};

// Taking the first list by value lets calls nest and leaves shared constants such as
// kHandleAt10_10 unchanged.
Lines Concat(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The parameters follow the order in which the outline visits the corners: origin, side, diagonal,
// normal, and back to the origin.
RoiFrame Frame(ip::point<float> origin, ip::point<float> side, ip::point<float> diagonal, ip::point<float> normal) {
    RoiFrame f;
    f.origin = origin;
    f.side_corner = side;
    f.diagonal_corner = diagonal;
    f.normal_corner = normal;
    return f;
}

// The outline starts at a and runs along x first, so swapping a and b gives the same rectangle
// from the opposite corner. When one coordinate is equal in both points, a single line from a to b
// replaces the four, which would otherwise retrace each other.
TEST(DrawRectOutline, ClosedOutlineOrOneLineForADegenerateRectangle) {
    struct Case { CanvasPoint a, b; Lines expected; };
    const Case cases[] = {
        {{2, 3}, {8, 9}, {"line 2,3 8,3", "line 8,3 8,9", "line 8,9 2,9", "line 2,9 2,3"}},
        {{8, 9}, {2, 3}, {"line 8,9 2,9", "line 2,9 2,3", "line 2,3 8,3", "line 8,3 8,9"}},
        {{5, 1}, {5, 20}, {"line 5,1 5,20"}},  // a.x = b.x: one vertical line
        {{1, 5}, {20, 5}, {"line 1,5 20,5"}},
        {{4, 4}, {4, 4}, {"line 4,4 4,4"}},    // a = b: a line of zero length
    };
    for (const Case& c : cases) {
        RecordingCanvas canvas;
        DrawRectOutline(canvas, c.a, c.b);
        EXPECT_EQ(canvas.Outline(), c.expected);
    }
}

TEST(DrawStyledRect, SetsThePenAndASolidWhiteBrushThatStayAfterwards) {
    RecordingCanvas canvas;
    // The brush starts with another colour and style than the expected ones, so the test fails if
    // the call leaves it alone.
    canvas.brush = {platform::ColorBlack, BrushStyle::Clear};
    DrawStyledRect(canvas, PenMode::Xor, platform::ColorYellow, PenStyle::Dot, {0, 0}, {5, 5});
    // Stops here on a wrong count, since the loop below would pass without checking anything if no
    // shape were recorded.
    ASSERT_EQ(canvas.shapes.size(), 4u);
    const platform::Pen expected_pen{PenMode::Xor, PenStyle::Dot, platform::ColorYellow, 1};
    const platform::Brush expected_brush{platform::ColorWhite, BrushStyle::Solid};
    for (const RecordingCanvas::Shape& s : canvas.shapes) {
        EXPECT_EQ(s.pen, expected_pen);
        EXPECT_EQ(s.brush, expected_brush);
    }
    EXPECT_EQ(canvas.pen, expected_pen);
    EXPECT_EQ(canvas.brush, expected_brush);
}

TEST(DrawStyledRectWithHandles, HandlesOnlyWhenWiderOrHigherThanSixPixels) {
    struct Case { CanvasPoint a, b; Lines expected; };
    // A width or height of exactly 6 gets no handles, in either direction. One extent of 7 is
    // enough, even when the other is 0: from 10,10 to 17,10 the single line is followed by handles
    // around 10,10 and around 17,10, the latter spanning 14 to 20 and 7 to 13.
    const Case cases[] = {
        {{10, 10}, {16, 16}, {"line 10,10 16,10", "line 16,10 16,16", "line 16,16 10,16", "line 10,16 10,10"}},
        {{10, 10}, {4, 4}, {"line 10,10 4,10", "line 4,10 4,4", "line 4,4 10,4", "line 10,4 10,10"}},
        {{10, 10}, {17, 10},
         Concat(Concat({"line 10,10 17,10"}, kHandleAt10_10),
                {"line 14,7 20,7", "line 20,7 20,13", "line 20,13 14,13", "line 14,13 14,7"})},
        {{10, 10}, {10, 3},
         Concat(Concat({"line 10,10 10,3"}, kHandleAt10_10),
                {"line 7,0 13,0", "line 13,0 13,6", "line 13,6 7,6", "line 7,6 7,0"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.b.x << "," << c.b.y);
        RecordingCanvas canvas;
        DrawStyledRectWithHandles(canvas, PenMode::Copy, platform::ColorRed, PenStyle::Dash, c.a, c.b);
        EXPECT_EQ(canvas.Outline(), c.expected);
        for (const RecordingCanvas::Shape& s : canvas.shapes) EXPECT_EQ(s.pen.style, PenStyle::Dash);
    }
}

TEST(DrawFrameOutline, RoundsHalvesUpAndDrawsOnlyTheDiagonalOfAFlatFrame) {
    struct Case { RoiFrame frame; Lines expected; };
    // Halves go towards positive infinity, not away from zero: 10.5 becomes 11 and 10.49 becomes
    // 10, but -0.5 becomes 0, -2.5 becomes -2 and -2.51 becomes -3. Whether a frame is flat is
    // decided on the unrounded corners: a side corner at 5.2,5 differs from the origin 5,5, so
    // four lines are drawn although both round to the same point.
    const Case cases[] = {
        {Frame({10.5f, 10.49f}, {20.5f, -0.5f}, {30.2f, 9.5f}, {20.2f, 20.6f}),
         {"line 11,10 21,0", "line 21,0 30,10", "line 30,10 20,21", "line 20,21 11,10"}},
        {Frame({-2.5f, -2.51f}, {8, -2.5f}, {8, 8}, {-2.5f, 8}),
         {"line -2,-3 8,-2", "line 8,-2 8,8", "line 8,8 -2,8", "line -2,8 -2,-3"}},
        // The side corner coincides with the origin: only the diagonal.
        {Frame({5, 5}, {5, 5}, {5.5f, 30}, {5.5f, 30}), {"line 5,5 6,30"}},
        {Frame({5, 5}, {30, 5.5f}, {30, 5.5f}, {5, 5}), {"line 5,5 30,6"}},
        // Corners that only round onto the origin still give the full outline.
        {Frame({5, 5}, {5.2f, 5}, {5.2f, 40}, {5, 40}),
         {"line 5,5 5,5", "line 5,5 5,40", "line 5,40 5,40", "line 5,40 5,5"}},
    };
    for (const Case& c : cases) {
        RecordingCanvas canvas;
        DrawFrameOutline(canvas, c.frame);
        EXPECT_EQ(canvas.Outline(), c.expected);
    }
}

TEST(DrawStyledFrameWithHandles, HandlesAroundOriginAndDiagonalCornerOnlyBeyondSixPixels) {
    // Six pixels in both directions is still too small, so the outline stands alone.
    const Lines outline_small = {"line 10,10 16,10", "line 16,10 16,16", "line 16,16 10,16", "line 10,16 10,10"};
    RecordingCanvas small;
    DrawStyledFrameWithHandles(small, PenMode::Copy, platform::ColorLime, PenStyle::Solid,
                               Frame({10, 10}, {16, 10}, {16, 16}, {10, 16}));
    EXPECT_EQ(small.Outline(), outline_small);
    EXPECT_EQ(small.brush, (platform::Brush{platform::ColorWhite, BrushStyle::Solid}));

    RecordingCanvas large;
    // The side corner at 16.5 rounds to 17, which makes the frame 7 wide; its height of about 3
    // does not prevent the handles.
    DrawStyledFrameWithHandles(large, PenMode::Xor, platform::ColorLime, PenStyle::Solid,
                               Frame({10, 10}, {16.5f, 10}, {16.5f, 12.5f}, {10, 12.5f}));
    // The outline comes first, then the handle at the origin, then the one at the diagonal corner.
    // That corner, 16.5,12.5, rounds to 17,13, so its handle spans 14 to 20 and 10 to 16.
    const Lines expected = Concat(Concat({"line 10,10 17,10", "line 17,10 17,13", "line 17,13 10,13",
                                          "line 10,13 10,10"},
                                         kHandleAt10_10),
                                  {"line 14,10 20,10", "line 20,10 20,16", "line 20,16 14,16", "line 14,16 14,10"});
    EXPECT_EQ(large.Outline(), expected);
    for (const RecordingCanvas::Shape& s : large.shapes) EXPECT_EQ(s.pen.mode, PenMode::Xor);
}

TEST(DrawCircleWithCross, CrossFromRadius13WithTheBoxAroundTheCentre) {
    RecordingCanvas no_cross;
    // Starting from a solid brush shows that the call itself switches to a clear one before the
    // ellipse, which keeps the inside of the circle unfilled.
    no_cross.brush.style = BrushStyle::Solid;
    DrawCircleWithCross(no_cross, PenMode::Xor, platform::ColorBlue, PenStyle::Dash, {50, 40}, 12);
    // The ellipse is given by its bounding box, centre minus and plus radius: 50 - 12 = 38 to 62
    // and 40 - 12 = 28 to 52.
    EXPECT_EQ(no_cross.Outline(), Lines{"ellipse 38,28 62,52"});
    EXPECT_EQ(no_cross.shapes[0].brush.style, BrushStyle::Clear);
    EXPECT_EQ(no_cross.shapes[0].pen, (platform::Pen{PenMode::Xor, PenStyle::Dash, platform::ColorBlue, 1}));
    EXPECT_EQ(no_cross.pen.style, PenStyle::Dash);

    RecordingCanvas cross;
    DrawCircleWithCross(cross, PenMode::Xor, platform::ColorBlue, PenStyle::Dash, {50, 40}, 13);
    // The cross lines run from 3 before the centre to 4 after it, whatever the radius. They are
    // drawn after the ellipse with a solid pen, and that pen stays on the canvas, unlike the
    // dashed one left by a circle without a cross.
    EXPECT_EQ(cross.Outline(), (Lines{"ellipse 37,27 63,53", "line 50,37 50,44", "line 47,40 54,40"}));
    EXPECT_EQ(cross.shapes[0].pen.style, PenStyle::Dash);
    EXPECT_EQ(cross.shapes[1].pen.style, PenStyle::Solid);
    EXPECT_EQ(cross.shapes[2].pen.style, PenStyle::Solid);
    EXPECT_EQ(cross.pen.style, PenStyle::Solid);
}

TEST(DrawDoubleArrow, HeadsPointOutwardsOnLongLinesAndInwardsOnShortOnes) {
    struct Case { CanvasPoint p1, p2; int L; Lines expected; };
    // The shaft comes first, then the head at p1, then the one at p2, each as two lines meeting at
    // the tip. L is measured along the longer axis, not along the slant. For 0,0 to 100,50 with L
    // = 20, the base of the head is centred on 20,10; the half-width 20 / 4 = 5 across and 5 x 50
    // / 100 = 2 along give 22,5 and 18,15. Equal end points have no direction, so only the line of
    // zero length remains.
    const Case cases[] = {
        {{0, 0}, {100, 0}, 20,
         {"line 0,0 100,0", "line 20,-5 0,0", "line 0,0 20,5", "line 80,-5 100,0", "line 100,0 80,5"}},
        // 40 is not more than 2.5 x 20: the heads sit beyond the ends.
        {{0, 0}, {40, 0}, 20,
         {"line 0,0 40,0", "line -20,-5 0,0", "line 0,0 -20,5", "line 60,-5 40,0", "line 40,0 60,5"}},
        {{100, 0}, {0, 0}, 20,
         {"line 100,0 0,0", "line 80,-5 100,0", "line 100,0 80,5", "line 20,-5 0,0", "line 0,0 20,5"}},
        {{0, 0}, {100, 50}, 20,
         {"line 0,0 100,50", "line 22,5 0,0", "line 0,0 18,15", "line 82,35 100,50", "line 100,50 78,45"}},
        {{0, 0}, {0, 100}, 20,
         {"line 0,0 0,100", "line 5,20 0,0", "line 0,0 -5,20", "line 5,80 0,100", "line 0,100 -5,80"}},
        // |dx| = |dy| counts as mostly vertical.
        {{0, 0}, {60, 60}, 20,
         {"line 0,0 60,60", "line 25,15 0,0", "line 0,0 15,25", "line 45,35 60,60", "line 60,60 35,45"}},
        // L = 3: no half-width, each head folds onto the shaft.
        {{0, 0}, {100, 0}, 3,
         {"line 0,0 100,0", "line 3,0 0,0", "line 0,0 3,0", "line 97,0 100,0", "line 100,0 97,0"}},
        {{7, 7}, {7, 7}, 20, {"line 7,7 7,7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p1.x << "," << c.p1.y << " -> " << c.p2.x << "," << c.p2.y);
        RecordingCanvas canvas;
        DrawDoubleArrow(canvas, c.p1, c.p2, c.L);
        EXPECT_EQ(canvas.Outline(), c.expected);
    }
}

// Differences and offsets at these coordinates do not fit 32 bits: INT32_MAX - INT32_MIN is
// 4294967295, and a handle or circle around INT32_MIN reaches below it. Signed overflow is
// undefined in C++, so the sums need a wider type or a limit.
TEST(DrawingPrimitives, UnsetPointsAtTheEdgeOfTheIntegerRangeDoNotOverflow) {
    RecordingCanvas canvas;
    DrawStyledRectWithHandles(canvas, PenMode::Copy, platform::ColorRed, PenStyle::Solid, {INT32_MIN, INT32_MIN},
                              {INT32_MAX, 5});
    DrawCircleWithCross(canvas, PenMode::Copy, platform::ColorRed, PenStyle::Solid, {INT32_MIN, 0}, 20);
    // The two extents differ by one, 4294967295 against 4294967294, so even the choice between
    // mostly horizontal and mostly vertical depends on wide differences.
    DrawDoubleArrow(canvas, {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX - 1}, 20);
    DrawStyledFrameWithHandles(canvas, PenMode::Copy, platform::ColorRed, PenStyle::Solid, RoiFrame{});
    EXPECT_FALSE(canvas.shapes.empty());
    // The outline's starting point must arrive unchanged, not pulled into a smaller range.
    EXPECT_EQ(canvas.shapes[0].a, (CanvasPoint{INT32_MIN, INT32_MIN}));
}

}  // namespace
