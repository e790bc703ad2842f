/*
 * Runs CorrectBadPixels on small synthetic images whose repaired values can be worked out by hand,
 * and checks pixels, return value, dialogs and progress reports. Each image comes from a formula
 * and is corrected in place under a map in which any nonzero code marks a bad pixel. Isolated
 * pixels are held to an exact mean or to the bounds of the random noise, clusters to the quadratic
 * surface they were cut from. Tests that expect a message create RecordingDialogs before the call,
 * and a ProgressRecorder collects the reports and can stop the work.
 */
#include "processing/bad_pixels.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "processing/progress_recorder.h"
#include "processing/random15.h"
#include "services/messaging.h"
#include "support/test_support.h"

namespace {

using Image = ip::RasterImage<unsigned short>;

// The formula gets column and row as signed numbers, so it can subtract freely. Its result is cast
// without clamping: -1 would be stored as 65535.
Image MakeImage(std::uint32_t w, std::uint32_t h, const std::function<int(int, int)>& value) {
    Image img;
    img.resize(w, h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) img.at(x, y) = static_cast<unsigned short>(value(int(x), int(y)));
    return img;
}

// Pairs are column, row. The explicit fill makes all other pixels good, and a pair given twice
// just writes the same code again.
BadPixelMap MakeMap(std::uint32_t w, std::uint32_t h, std::initializer_list<std::pair<int, int>> bad,
                    unsigned char code = 2) {
    BadPixelMap map;
    map.resize(w, h);
    map.data.fill(0);
    for (auto [x, y] : bad) map.at(x, y) = code;
    return map;
}

// Sizes are compared first, which keeps the linear index inside both buffers.
bool SamePixels(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (std::uint32_t i = 0; i < a.size(); ++i)
        if (a.data[i] != b.data[i]) return false;
    return true;
}

}  // namespace

TEST(CorrectBadPixels, AllGoodMapChangesNothingAndReportsNothing) {
    Image img = MakeImage(8, 6, [](int x, int y) { return x * 7 + y * 100; });
    const Image before = img;
    ProgressRecorder sink;
    EXPECT_TRUE(CorrectBadPixels(img, MakeMap(8, 6, {}), 3, &sink, AppMessaging));
    EXPECT_TRUE(SamePixels(img, before));
    EXPECT_TRUE(sink.reports.empty());
    BadPixelMap empty;
    // A map without any size counts as "nothing bad", not as a size mismatch, although the image
    // is 8 x 6.
    EXPECT_TRUE(CorrectBadPixels(img, empty, 3, &sink, AppMessaging));
    EXPECT_TRUE(SamePixels(img, before));
}

TEST(CorrectBadPixels, MapOfAnotherSizeIsAnErrorAndChangesNothing) {
    testing_support::RecordingDialogs dialogs;
    Image img = MakeImage(8, 6, [](int x, int) { return x; });
    const Image before = img;
    // 6 x 8 and 8 x 6 both have 48 pixels, so comparing pixel counts would not notice the
    // mismatch. The answer is a false return and a dialog, not an exception.
    EXPECT_FALSE(CorrectBadPixels(img, MakeMap(6, 8, {{2, 2}}), 3, nullptr, AppMessaging));
    EXPECT_TRUE(SamePixels(img, before));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, platform::MessageKind::Error);
    EXPECT_EQ(dialogs.boxes[0].text,
              "Dimentions of the bad pixel map do not match image size.  Bad pixels correction is skipped.");
}

TEST(CorrectBadPixels, RadiusNotSmallerThanTheImageIsRefusedUnchanged) {
    Image img = MakeImage(8, 6, [](int x, int) { return 100 + x; });
    const Image before = img;
    try {
        // Radius 6 is below the width of 8 but equal to the height of 6: the smaller side sets the
        // limit, and equality is already too much.
        CorrectBadPixels(img, MakeMap(8, 6, {{3, 3}}), 6, nullptr, AppMessaging);
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Requested border size is bigger then the image.");
    }
    EXPECT_TRUE(SamePixels(img, before));
}

TEST(CorrectBadPixels, PairRulesWithoutNoiseGiveTheExactMean) {
    // Pairs of equal values leave no room for noise: the results are exact.
    struct Case {
        const char* what;
        std::initializer_list<std::pair<int, int>> bad;
        int x, y;
        unsigned short expected;
    };
    // Rows hold 100 + 50 y, except where set below; L = R and U = D around (3, 3).
    auto value = [](int x, int y) { return y == 3 ? (x == 3 ? 9999 : 400) : (y == 2 || y == 4 ? 301 : 7); };
    const Case cases[] = {
        {"both pairs good: mean of four, truncated", {{3, 3}}, 3, 3, 350},  // (400+400+301+301)/4 = 350.5
        {"vertical pair broken: mean of left and right", {{3, 3}, {3, 2}}, 3, 3, 400},
        {"horizontal pair broken: mean of up and down", {{3, 3}, {2, 3}}, 3, 3, 301},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image img = MakeImage(7, 7, value);
        BadPixelMap map = MakeMap(7, 7, c.bad);
        ASSERT_TRUE(CorrectBadPixels(img, map, 3, nullptr, AppMessaging));
        // In the second case (3, 2) may already be repaired to 301 when (3, 3) is reached. The
        // expected 400 instead of 350 means that the map decides which neighbours count, not their
        // current value.
        EXPECT_EQ(img.at(c.x, c.y), c.expected);
    }
}

TEST(CorrectBadPixels, IsolatedPixelStaysWithinHalfTheSmallerPairDifference) {
    // L = 100, R = 140, U = 200, D = 210: mean 162.5, noise at most +-5.
    SetRandom15State(1);
    // The state is set once, outside the loop: the runs go on through the random sequence, yet the
    // whole test repeats identically.
    for (int run = 0; run < 200; ++run) {
        Image img = MakeImage(5, 5, [](int x, int y) {
            if (y == 2) return x < 2 ? 100 : 140;
            return y < 2 ? 200 : 210;
        });
        ASSERT_TRUE(CorrectBadPixels(img, MakeMap(5, 5, {{2, 2}}), 2, nullptr, AppMessaging));
        // The smaller pair difference is 210 - 200 = 10, so the noise is at most 5 and the result
        // lies in 157.5 to 167.5, cut to 157 and 167. Using the other pair, 140 - 100, would allow
        // 20.
        EXPECT_GE(img.at(2, 2), 157);
        EXPECT_LE(img.at(2, 2), 167);
    }
}

TEST(CorrectBadPixels, BadColumnIsInterpolatedFromItsNeighbours) {
    Image img = MakeImage(9, 12, [](int x, int y) { return x == 4 ? 60000 : (x < 4 ? 1000 + 10 * y : 2000 - 7 * y); });
    BadPixelMap map = MakeMap(9, 12, {});
    // With the whole column bad every vertical pair is broken, which leaves only left and right.
    // The left value stays the lower one down to the last row, 1110 against 1923 at y = 11, so it
    // can serve as the lower bound.
    for (int y = 0; y < 12; ++y) map.at(4, y) = 1;
    ASSERT_TRUE(CorrectBadPixels(img, map, 3, nullptr, AppMessaging));
    for (int y = 0; y < 12; ++y) {
        EXPECT_GE(img.at(4, y), 1000 + 10 * y) << y;
        EXPECT_LE(img.at(4, y), 2000 - 7 * y) << y;
        EXPECT_EQ(img.at(3, y), 1000 + 10 * y);  // sources untouched
    }
}

TEST(CorrectBadPixels, FirstColumnTakesItsMirroredRightNeighbour) {
    // Column 0 bad over three rows: the vertical pair of the middle one is
    // broken, its left neighbour is the mirrored column 1, so L = R.
    Image img = MakeImage(6, 6, [](int x, int y) { return x == 0 ? 5 : 1234 + x + 3 * y; });
    ASSERT_TRUE(CorrectBadPixels(img, MakeMap(6, 6, {{0, 1}, {0, 2}, {0, 3}}), 2, nullptr, AppMessaging));
    // Column 1 holds 1234 + 1 + 3 * 2 = 1241 in row 2. Equal left and right values leave no room
    // for noise, so the result can be compared exactly.
    EXPECT_EQ(img.at(0, 2), 1234 + 1 + 6);
}

TEST(CorrectBadPixels, ClusterOnAQuadraticSurfaceGetsTheSurface) {
    // A 2 x 2 cluster (next to good pixels on every side) and a 3 x 3 one on a
    // smooth surface: the fit is exact, so the noise term is about 0.
    auto surface = [](int x, int y) { return 3000 + 40 * x - 25 * y + 2 * x * y + 3 * x * x + y * y; };
    // Over the 30 x 30 image the surface runs from 2844 to 8481, so neither the cast nor the
    // clamping plays a part.
    Image img = MakeImage(30, 30, surface);
    BadPixelMap map = MakeMap(30, 30, {{8, 8}, {9, 8}, {8, 9}, {9, 9}});
    for (int y = 19; y <= 21; ++y)
        for (int x = 19; x <= 21; ++x) map.at(x, y) = 4;
    // Clearing the marked pixels removes the right answer from the image, so it can only come back
    // through the fit.
    for (std::uint32_t i = 0; i < img.size(); ++i)
        if (map.data[i]) img.data[i] = 0;
    ASSERT_TRUE(CorrectBadPixels(img, map, 7, nullptr, AppMessaging));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) EXPECT_NEAR(img.at(x, y), surface(x, y), 2) << x << "," << y;
}

TEST(CorrectBadPixels, FittedValuesAreClampedToTheSixteenBitRange) {
    // A 3 x 3 cluster on bowls whose fitted centre lies outside 0..65535.
    struct Case {
        int base, curvature;
        unsigned short centre, edge, corner;
    };
    // At squared distances 0, 1 and 2 the first bowl gives -700, -200 and 300, hence 0, 0 and 300;
    // the second gives 67000, 66500 and 66000, all cut to 65535.
    const Case cases[] = {{-700, 500, 0, 0, 300}, {67000, -500, 65535, 65535, 65535}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        auto bowl = [&](int x, int y) {
            const int d2 = (x - 15) * (x - 15) + (y - 15) * (y - 15);
            // The nine cluster pixels are exactly those with d2 <= 2. Far out the bowl leaves the
            // 16-bit range and wraps in MakeImage, but not up to d2 = 132. A window of radius 7
            // around a cluster pixel reaches at most 8 from the centre each way, so d2 <= 128.
            return d2 <= 2 ? 1 : c.base + c.curvature * d2;
        };
        Image img = MakeImage(31, 31, bowl);
        BadPixelMap map = MakeMap(31, 31, {});
        for (int y = 14; y <= 16; ++y)
            for (int x = 14; x <= 16; ++x) map.at(x, y) = 3;
        ASSERT_TRUE(CorrectBadPixels(img, map, 7, nullptr, AppMessaging));
        EXPECT_EQ(img.at(15, 15), c.centre);
        EXPECT_EQ(img.at(14, 15), c.edge);
        EXPECT_NEAR(img.at(14, 14), c.corner, 3);
    }
}

TEST(CorrectBadPixels, RadiusOneLeavesClustersAndWarnsOnlyWithASink) {
    testing_support::RecordingDialogs dialogs;
    Image img = MakeImage(10, 10, [](int x, int y) { return 500 + x + y; });
    // Each pixel of the block has a bad neighbour both beside it and above or below it, so both
    // its pairs are broken. (8, 1) has four good neighbours.
    BadPixelMap map = MakeMap(10, 10, {{4, 4}, {5, 4}, {4, 5}, {5, 5}, {8, 1}});
    // Indices are y * width + x: 44 is (4, 4) and 55 is (5, 5).
    for (int i : {44, 45, 54, 55}) img.data[i] = 7;
    ASSERT_TRUE(CorrectBadPixels(img, map, 1, nullptr, AppMessaging));
    EXPECT_TRUE(dialogs.boxes.empty());
    ProgressRecorder sink;
    ASSERT_TRUE(CorrectBadPixels(img, map, 1, &sink, AppMessaging));
    for (int i : {44, 45, 54, 55}) EXPECT_EQ(img.data[i], 7);
    // The neighbours are 508 and 510 in both directions: mean 509, noise at most 1.
    EXPECT_NEAR(img.at(8, 1), 500 + 9, 1);  // the isolated pixel is repaired all the same
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, platform::MessageKind::Warning);
    EXPECT_EQ(dialogs.boxes[0].text, "4 bad pixels cannot be corrected.");
}

TEST(CorrectBadPixels, ProgressCountsBorderPixelsAndStopsWhenAsked) {
    // Marked pixels on every edge count in the total, so done stays below it.
    Image img = MakeImage(6, 5, [](int x, int y) { return 100 + 10 * x + y; });
    const BadPixelMap map = MakeMap(6, 5, {{0, 0}, {3, 0}, {2, 2}, {5, 3}, {1, 4}});
    {
        // The copy keeps the image uncorrected for the interrupted run below.
        Image copy = img;
        ProgressRecorder sink;
        ASSERT_TRUE(CorrectBadPixels(copy, map, 2, &sink, AppMessaging));
        ASSERT_EQ(sink.reports.size(), 5u);
        for (unsigned i = 0; i < 5; ++i) {
            // This is the index of the pixel, not a count of finished ones: in the run stopped at
            // the second report, where it is 1, two pixels have been changed.
            EXPECT_EQ(sink.reports[i].done, i);
            EXPECT_EQ(sink.reports[i].total, 5u);
            EXPECT_EQ(sink.reports[i].line1, "Calibrating 6 x 5 image");
            EXPECT_EQ(sink.reports[i].line2, "(correcting bad pixels)");
        }
    }
    // Stopped at the second report: the first two pixels are done, the rest keep their values.
    for (auto& [x, y] : std::initializer_list<std::pair<int, int>>{{0, 0}, {3, 0}, {2, 2}, {5, 3}, {1, 4}})
        img.at(x, y) = 9;
    ProgressRecorder stopper(1);
    EXPECT_FALSE(CorrectBadPixels(img, map, 2, &stopper, AppMessaging));
    EXPECT_EQ(stopper.reports.size(), 2u);
    // All good pixels are 100 or more, so a repaired pixel cannot end up at 9 by chance.
    EXPECT_NE(img.at(0, 0), 9);
    EXPECT_NE(img.at(3, 0), 9);
    EXPECT_EQ(img.at(2, 2), 9);
    EXPECT_EQ(img.at(5, 3), 9);
    EXPECT_EQ(img.at(1, 4), 9);
}
