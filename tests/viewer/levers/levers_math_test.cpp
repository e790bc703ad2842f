/*
 * Checks the pure functions behind the levers window on plain arrays and numbers, with no window
 * or command involved. They turn a histogram into black and white points, window corners into a
 * clipped rectangle, and track-bar positions or plot columns into gammas and grey values. Expected
 * values are written out as numbers, and many cases sit on edges: NaN, an empty histogram, zero
 * width and the int limits.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "foundation/image.h"
#include "viewer/levers/levers_math.h"

namespace {

using namespace levers;

std::vector<unsigned int> Bins() { return std::vector<unsigned int>(65536, 0); }

TEST(HistogramCut, KeepAllGivesTheExtremesPresent) {
    auto bins = Bins();
    bins[7] = 3;
    bins[300] = 10;
    bins[40000] = 1;
    // A fraction above 1 and NaN both count as keeping everything, so nothing is cut and the
    // points are the lowest and highest values that have a pixel.
    for (float keep : {1.0f, 1.5f, std::nanf("")}) {
        std::uint16_t b = 0, w = 0;
        HistogramCut(bins.data(), 14, keep, &b, &w);
        EXPECT_EQ(b, 7);
        EXPECT_EQ(w, 40000);
    }
}

TEST(HistogramCut, NinetyNinePercentOfTenThousandCutsFiftyAtEachEnd) {
    EXPECT_EQ(CutCount(0.99f, 10000), 50u);
    EXPECT_EQ(CutCount(1.0f, 10000), 0u);
    EXPECT_EQ(CutCount(0.5f, 3), 1u);  // 0.75 rounds half up to 1
    // 100 values 0..99, 100 pixels each: 50 pixels below black at most.
    auto bins = Bins();
    for (int v = 0; v < 100; ++v) bins[std::size_t(v)] = 100;
    std::uint16_t b = 0, w = 0;
    HistogramCut(bins.data(), 10000, 0.99f, &b, &w);
    EXPECT_EQ(b, 0);  // 100 at or below 0 already exceed 50
    EXPECT_EQ(w, 99);
    bins[0] = 50;  // now exactly 50 at 0: black moves on
    bins[99] = 51;
    // The total is 98 * 100 + 50 + 51 = 9901. A point stops at the first value where the running
    // count exceeds the cut: 50 at value 0 does not exceed 50, while 51 at value 99 does.
    HistogramCut(bins.data(), 9901, 0.99f, &b, &w);
    EXPECT_EQ(CutCount(0.99f, 9901), 50u);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(w, 99);
}

TEST(HistogramCut, EmptyHistogramGivesTheFullRange) {
    auto bins = Bins();
    // Both start at 1, which is neither expected result, so the checks show that both are written.
    std::uint16_t b = 1, w = 1;
    HistogramCut(bins.data(), 0, 0.9f, &b, &w);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(w, 65535);
}

TEST(WindowToRect, CornersInAnyOrderAndAtTheIntLimits) {
    ip::RasterImage<unsigned short> im;
    im.resize(300, 200);
    struct Case {
        int c[4];
        bool ok;
        // Left, top, right and bottom, with right and bottom exclusive: corner 200 gives 201.
        // INT_MAX has no room for that + 1, so it has to be limited to the image. The rectangle is
        // filled in even when the result is false.
        int r[4];
    } cases[] = {
        {{100, 50, 200, 150}, true, {100, 50, 201, 151}},
        {{200, 150, 100, 50}, true, {100, 50, 201, 151}},
        {{10, 10, 10, 10}, true, {10, 10, 11, 11}},
        {{0, 0, INT_MAX, INT_MAX}, true, {0, 0, 300, 200}},
        {{INT_MAX, INT_MAX, 0, 0}, true, {0, 0, 300, 200}},
        {{INT_MIN + 1, INT_MIN + 1, INT_MAX, INT_MAX}, true, {0, 0, 300, 200}},
        {{-20, -20, -5, -5}, false, {0, 0, 0, 0}},
        {{400, 0, 500, 10}, false, {300, 0, 300, 11}},
    };
    for (const Case& c : cases) {
        int r[4];
        EXPECT_EQ(WindowToRect(im, c.c[0], c.c[1], c.c[2], c.c[3], r), c.ok) << c.c[0] << " " << c.c[2];
        EXPECT_EQ(std::vector<int>(r, r + 4), std::vector<int>(c.r, c.r + 4)) << c.c[0] << " " << c.c[2];
    }
    const int r[4] = {0, 0, 300, 200};
    EXPECT_EQ(RectArea(r), 60000);
}

TEST(VisibleRect, DividesTheScreenEdgesByTheZoom) {
    int r[4];
    // The right edge is (100 + 800) / 2 = 450 and the bottom edge (50 + 600) / 2 = 325.
    VisibleRect(2.0f, 100, 50, 800, 600, r);
    EXPECT_EQ(std::vector<int>(r, r + 4), (std::vector<int>{50, 25, 450, 325}));
    VisibleRect(0.5f, -30, -31, 800, 600, r);  // truncated toward zero
    EXPECT_EQ(std::vector<int>(r, r + 4), (std::vector<int>{-60, -62, 1540, 1138}));
    VisibleRect(1e-5f, INT_MAX, 0, INT_MAX, 1, r);  // saturates instead of overflowing
    EXPECT_EQ(r[2], INT_MAX);
}

TEST(GammaTrackBar, PositionsAndGammas) {
    struct Case {
        float gamma;
        // The expected pairs fit gamma = 8 - log2(256 - position), with positions limited to 18 to
        // 255: gamma 2 gives 256 - 64 = 192.
        int position;
    } cases[] = {{1.0f, 128}, {2.0f, 192}, {3.0f, 224}, {1.5f, 165}, {1.49f, 165}, {8.0f, 255},
                 {0.1f, 18}, {0.01f, 18}, {20.0f, 255}};
    for (const Case& c : cases) EXPECT_EQ(GammaToTrackPosition(c.gamma), c.position) << c.gamma;
    EXPECT_FLOAT_EQ(TrackPositionToGamma(128), 1.0f);
    EXPECT_FLOAT_EQ(TrackPositionToGamma(192), 2.0f);
    EXPECT_FLOAT_EQ(TrackPositionToGamma(224), 3.0f);
    EXPECT_FLOAT_EQ(TrackPositionToGamma(255), 8.0f);
    EXPECT_NEAR(TrackPositionToGamma(165), 1.492, 0.001);
    EXPECT_NEAR(TrackPositionToGamma(18), 0.105, 0.001);
}

TEST(PlotXToGreyValue, ColumnsOverTheRange) {
    // 494 columns over 0..65535: 132 or 133 values each, the first 0..131.
    EXPECT_EQ(PlotXToGreyValue(0, 65535, 0, 494), 0);
    EXPECT_EQ(PlotXToGreyValue(0, 65535, 1, 494), 132);
    EXPECT_EQ(PlotXToGreyValue(0, 65535, 494, 494), 65536);
    for (int x = 0; x < 494; ++x) {
        // 65536 / 494 is about 132.7 and each column starts at a truncated product, so the widths
        // vary between these two without gap or overlap.
        const int n = PlotXToGreyValue(0, 65535, x + 1, 494) - PlotXToGreyValue(0, 65535, x, 494);
        ASSERT_TRUE(n == 132 || n == 133) << x;
    }
    // Narrower than the plot: neighbours repeat a value.
    EXPECT_EQ(PlotXToGreyValue(100, 299, 0, 494), 100);
    EXPECT_EQ(PlotXToGreyValue(100, 299, 1, 494), 100);
    EXPECT_EQ(PlotXToGreyValue(100, 299, 493, 494), 299);
    // A plot not yet laid out divides by nothing.
    EXPECT_EQ(PlotXToGreyValue(100, 299, 5, 0), 100);
}

TEST(MappedFraction, BelowBetweenAboveAndInverted) {
    // With black equal to white there is no span to divide by, so the point itself maps to the
    // middle.
    EXPECT_FLOAT_EQ(MappedFraction(500, 500, 500, 128), 0.5f);
    EXPECT_FLOAT_EQ(MappedFraction(100, 100, 300, 128), 0.0f);
    EXPECT_FLOAT_EQ(MappedFraction(300, 100, 300, 128), 1.0f);
    EXPECT_FLOAT_EQ(MappedFraction(301, 100, 300, 128), 1.0f);
    EXPECT_FLOAT_EQ(MappedFraction(200, 100, 300, 128), 0.5f);
    EXPECT_FLOAT_EQ(MappedFraction(200, 100, 300, 192), 0.25f);  // gamma 2
    // Inverted: falls from left to right.
    EXPECT_FLOAT_EQ(MappedFraction(300, 300, 100, 128), 0.0f);
    EXPECT_FLOAT_EQ(MappedFraction(99, 300, 100, 128), 1.0f);
    EXPECT_FLOAT_EQ(MappedFraction(200, 300, 100, 128), 0.5f);
    // On the inverted span 150 gives 0.75 and 250 gives 0.25.
    EXPECT_GT(MappedFraction(150, 300, 100, 128), MappedFraction(250, 300, 100, 128));
}

}  // namespace
