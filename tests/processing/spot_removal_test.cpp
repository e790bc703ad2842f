/*
 * Checks the local dispersion and the adaptive spot removal against slow, literal computations and
 * against small images whose outcome can be worked out by hand. Noisy images go through both
 * ReferenceRemoval and the tested function and must agree pixel for pixel, so a change to the rule
 * has to be made in both. The flat images from FlatWith probe one rule at a time: cluster size,
 * borders, image size and progress reports. Several tests pass one image as source and output, so
 * working in place is part of what is checked.
 */
#include "processing/spot_removal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "foundation/array_stats.h"
#include "processing/mirrored_reference.h"
#include "processing/progress_recorder.h"
#include "processing/running_mean.h"

namespace {

using Image = ip::RasterImage<unsigned short>;

Image FlatWith(std::uint32_t w, std::uint32_t h, std::initializer_list<std::pair<int, int>> bright) {
    Image img = reference::Make(w, h, [](int, int) { return 1000; });
    for (auto [x, y] : bright) img.at(x, y) = 5000;
    return img;
}

// The removal as written out step by step: full sorts, every pass to the limit.
Image ReferenceRemoval(const Image& source, float k, unsigned max_passes) {
    Image mean;
    WindowMeanRaster(source, 11, 11, &mean);
    ip::RasterImage<float> dispersion;
    LocalDispersion(source, mean, 11, 11, &dispersion);
    std::vector<float> sorted(dispersion.begin(), dispersion.end());
    std::sort(sorted.begin(), sorted.end());
    float noise_mean = 0;
    // Noise is the mean of the third quarter of the sorted dispersions, so the highest quarter,
    // where windows with spots or edges gather, does not raise it. For 48 x 37 pixels these are
    // entries 888 to 1331 of 1776.
    ArrayMean(sorted.data() + sorted.size() / 2, std::uint32_t(sorted.size() / 4), &noise_mean);
    const float sigma = std::sqrt(noise_mean);
    Image dst = source, work;
    for (unsigned pass = 0; pass < max_passes; ++pass) {
        // Detection reads the image as the previous pass left it while repairs go to dst; reading
        // dst would let one repair alter the windows that follow.
        work = dst;
        unsigned replaced = 0;
        // Centres stay two pixels inside so the 5 x 5 window fits. Adding 2 on the left avoids the
        // unsigned wrap of height - 2 on tiny images.
        for (std::uint32_t y = 2; y + 2 < source.height; ++y)
            for (std::uint32_t x = 2; x + 2 < source.width; ++x) {
                unsigned short s[25];
                for (int j = 0; j < 25; ++j) s[j] = work.at(x - 2 + j % 5, y - 2 + j / 5);
                std::sort(s, s + 25);
                // The median tells which extreme is suspect. With 24 values of 1000 and one of
                // 5000 the midpoint is 3000 and the median 1000 lies below it, so the maximum is
                // tested.
                const bool low = !(s[12] < (s[0] + s[24]) / 2);
                const float cand = low ? s[0] : s[24];
                float m, sd;
                // The suspect is left out of its own mean and deviation, otherwise it would widen
                // the threshold it is judged by.
                ArrayMean(low ? s + 1 : s, 24, &m);
                ArrayStdDev(low ? s + 1 : s, 24, m, &sd);
                const float thr = k * std::max(sd, sigma);
                // The suspect must lie far from the mean and the median near it. With two bright
                // pixels in the window the mean is about 1167: 5000 is 3833 away, beyond a
                // threshold below 2500, and the median only 167.
                if (!(std::fabs(cand - m) >= thr && std::fabs(float(s[12]) - m) <= thr)) continue;
                unsigned short n[9];
                for (int j = 0; j < 9; ++j) n[j] = work.at(x - 1 + j % 3, y - 1 + j / 3);
                std::sort(n, n + 9);
                for (int j = 0; j < 9; ++j) {
                    const std::uint32_t u = x - 1 + j % 3, v = y - 1 + j / 3;
                    // Any outlier in the 3 x 3 block is repaired, not just the centre, so column 1
                    // is reachable from centre 2 but column 0 is not. Where blocks overlap the
                    // later centre wins, and replaced counts writes, not distinct pixels.
                    if (std::fabs(float(work.at(u, v)) - m) >= thr) {
                        dst.at(u, v) = n[4];
                        ++replaced;
                    }
                }
            }
        if (replaced == 0) break;
    }
    return dst;
}

}  // namespace

TEST(LocalDispersion, MatchesTheSumOfSquaresOverTheMirroredSource) {
    reference::Lcg rnd(3);
    // Extreme values make the integer sums large; a window 1 wide and even sizes too.
    const Image src = reference::Make(12, 10, [&](int, int) { return rnd(2) ? 65535 : int(rnd(65536)); });
    const Image base = reference::Make(12, 10, [&](int, int) { return int(rnd(65536)); });
    const std::pair<int, int> windows[] = {{1, 3}, {2, 2}, {3, 3}, {4, 5}, {11, 10}, {12, 10}};
    for (auto [wx, wy] : windows) {
        SCOPED_TRACE(testing::Message() << wx << " x " << wy);
        ip::RasterImage<float> out;
        LocalDispersion(src, base, wx, wy, &out);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x) {
                double sum = 0;
                // An even window reaches one pixel further right and down: size 4 covers offsets
                // -1 to 2.
                for (int j = -(wy - 1) / 2; j <= wy - 1 - (wy - 1) / 2; ++j)
                    for (int i = -(wx - 1) / 2; i <= wx - 1 - (wx - 1) / 2; ++i) {
                        // One square can reach 65535 * 65535, just under 2^32, so two can overflow
                        // 32 bits. Even 120 of them stay exact in a double, which allows the exact
                        // comparison below.
                        const double d = double(base.at(x, y)) - reference::MirroredAt(src, x + i, y + j);
                        sum += d * d;
                    }
                ASSERT_EQ(out.at(x, y), static_cast<float>(sum / (wx * wy - 1))) << x << "," << y;
            }
    }
    ip::RasterImage<float> out;
    // The divisor wx * wy - 1 is zero here, so the formula above does not apply; the result must
    // be 0 although src and base differ.
    LocalDispersion(src, base, 1, 1, &out);
    EXPECT_EQ(out.width, 12u);
    for (float v : out) EXPECT_EQ(v, 0.0f);
}

TEST(LocalDispersion, RefusesLargeWindowsAndMismatchedBases) {
    const Image src = reference::Make(6, 4, [](int x, int) { return x; });
    const Image other = reference::Make(4, 6, [](int x, int) { return x; });
    ip::RasterImage<float> out;
    try {
        LocalDispersion(src, src, 7, 1, &out);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Dispersion window is biger than the image.");
    }
    try {
        // 6 x 4 and 4 x 6 hold the same 24 pixels, so comparing pixel counts alone would miss this
        // mismatch.
        LocalDispersion(src, other, 3, 3, &out);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Size of source and base images for dispersion calculation is not equal.");
    }
    Image empty;
    // The output starts non-empty to show that an empty source clears it, and that the differing
    // base size is then no error.
    out.resize(3, 3);
    LocalDispersion(empty, src, 3, 3, &out);
    EXPECT_TRUE(out.empty());
}

TEST(RemoveSpotsAdaptive, SmallClustersOnAFlatBackgroundGoInOnePass) {
    struct Case {
        const char* what;
        std::initializer_list<std::pair<int, int>> bright;
    };
    const Case cases[] = {
        {"one pixel", {{20, 15}}},
        {"two adjacent", {{20, 15}, {21, 15}}},
        {"three in an L", {{20, 15}, {21, 15}, {20, 16}}},
        {"one in the second row", {{1, 15}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image img = FlatWith(40, 30, c.bright);
        ProgressRecorder sink;
        // With three bright pixels, two remain among the 24 tested values: the mean is 1333, the
        // suspect 3667 away and the threshold below 3400, so it goes.
        RemoveSpotsAdaptive(img, 3.0f, 1, &img, &sink);
        for (unsigned short v : img) ASSERT_EQ(v, 1000);
    }
}

TEST(RemoveSpotsAdaptive, LeavesBlocksAndTheOutermostPixels) {
    // A 2 x 2 block keeps three of its pixels among any 24 tested values; a
    // pixel in the outermost column is never reached.
    const Image img = FlatWith(40, 30, {{20, 15}, {21, 15}, {20, 16}, {21, 16}, {0, 5}, {39, 25}});
    Image out;
    RemoveSpotsAdaptive(img, 3.0f, 12, &out, nullptr);
    EXPECT_TRUE(reference::SamePixels(out, img));
}

TEST(RemoveSpotsAdaptive, AgreesWithTheStepByStepRemovalOnNoisyImages) {
    reference::Lcg rnd(21);
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        // Grain, a ramp, an edge, isolated hits and small clusters.
        Image img = reference::Make(48, 37, [&](int x, int y) {
            return 2000 + 30 * x + (y > 20 ? 1500 : 0) + int(rnd(200));
        });
        for (int i = 0; i < 25; ++i) {
            const int x = int(rnd(46)), y = int(rnd(35));
            // Value 10 makes dark spots, so the branch that suspects the minimum is exercised too.
            const int v = rnd(2) ? 60000 : 10;
            img.at(x, y) = static_cast<unsigned short>(v);
            if (i % 4 == 0) img.at(x + 1, y) = static_cast<unsigned short>(v);
        }
        img.pixel_size_x = img.pixel_size_y = 50.0f;
        img.metadata.push_back({1, "Artist", 1, "x"});
        // Computed before the call below, which overwrites img in place.
        const Image expected = ReferenceRemoval(img, 3.0f, 12);
        EXPECT_FALSE(reference::SamePixels(expected, img));  // something was removed
        RemoveSpotsAdaptive(img, 3.0f, 12, &img, nullptr);
        EXPECT_TRUE(reference::SamePixels(img, expected));
        EXPECT_EQ(img.pixel_size_x, 50.0f);
        EXPECT_EQ(img.metadata.size(), 1u);
    }
}

TEST(RemoveSpotsAdaptive, SmallImagesAreCopiedOrRefused) {
    Image narrow = FlatWith(4, 100, {{2, 50}});
    Image out;
    // Four columns leave no room for a 5 x 5 window, so the image is copied, and the 11-wide
    // averaging window raises no error.
    RemoveSpotsAdaptive(narrow, 3.0f, 12, &out, nullptr);
    EXPECT_TRUE(reference::SamePixels(out, narrow));

    Image small = FlatWith(8, 100, {{4, 50}});
    const Image before = small;
    try {
        // Eight columns fit the 5 x 5 window but not the averaging one. The refusal must come
        // before anything is written, since source and output are the same image.
        RemoveSpotsAdaptive(small, 3.0f, 12, &small, nullptr);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Averaging window is biger than the image.");
    }
    EXPECT_TRUE(reference::SamePixels(small, before));
}

TEST(RemoveSpotsAdaptive, ReportsEveryTenthRowAndStopsWhenAsked) {
    const Image img = FlatWith(40, 50, {{20, 5}, {20, 35}});
    {
        Image out = img;
        ProgressRecorder sink;
        RemoveSpotsAdaptive(out, 3.0f, 12, &out, &sink);
        ASSERT_GE(sink.reports.size(), 5u);
        EXPECT_EQ(sink.reports[0].line1, "Estimating noise...");
        EXPECT_EQ(sink.reports[0].total, 2000u);
        EXPECT_EQ(sink.reports[1].line1, "Processsing 40 x 50 image");
        EXPECT_EQ(sink.reports[1].line2, "Pass 1 of maximum 12  ");
        // The report follows row index 10, when 11 rows of 40 pixels are done.
        EXPECT_EQ(sink.reports[1].done, 11u * 40);
        EXPECT_EQ(sink.reports[4].done, 41u * 40);
        // The first pass cleans the image, the second finds nothing to change.
        EXPECT_EQ(sink.reports.back().line2, "Pass 2 of maximum 12  ");
        // One estimating report, then rows 10, 20, 30 and 40 in each of two passes.
        EXPECT_EQ(sink.reports.size(), 1u + 2 * 4);
    }
    // The estimating report's answer is not looked at; refusing the row-10
    // report keeps the upper spot's repair and leaves the lower one.
    Image out = img;
    ProgressRecorder stopper(0);
    RemoveSpotsAdaptive(out, 3.0f, 12, &out, &stopper);
    EXPECT_EQ(stopper.reports.size(), 2u);
    EXPECT_EQ(out.at(20, 5), 1000);
    EXPECT_EQ(out.at(20, 35), 5000);
}
