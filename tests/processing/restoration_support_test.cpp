/*
 * Checks the local mean and the background median against brute-force results. Each test fills an
 * image from a fixed seed, runs the filter, gathers each pixel's window through MirroredAt, which
 * also answers for coordinates outside the image, and compares exactly. Both end with an oversized
 * window that must throw.
 */
#include "processing/restoration_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "processing/mirrored_reference.h"

using reference::MirroredAt;

TEST(LocalMean, MatchesTheMeanOverTheMirroredImage) {
    reference::Lcg rnd(5);
    const auto img = reference::Make(13, 9, [&](int, int) { return int(rnd(65536)); });
    const std::pair<int, int> windows[] = {{1, 2}, {2, 1}, {3, 3}, {4, 2}, {5, 5}, {11, 1}, {13, 9}};
    for (auto [wx, wy] : windows) {
        SCOPED_TRACE(testing::Message() << wx << " x " << wy);
        ip::RasterImage<unsigned short> out;
        restoration::LocalMean(img, wx, wy, &out);
        ASSERT_EQ(out.width, img.width);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 13; ++x) {
                std::uint64_t sum = 0;
                // The window starts (wy - 1) / 2 before the pixel, so an even size reaches one
                // further down or right: 4 covers offsets -1 to 2, and 2 covers 0 to 1.
                for (int j = -(wy - 1) / 2; j <= wy - 1 - (wy - 1) / 2; ++j)
                    for (int i = -(wx - 1) / 2; i <= wx - 1 - (wx - 1) / 2; ++i) sum += MirroredAt(img, x + i, y + j);
                // Integer division drops the fraction, so a mean rounded to nearest would fail
                // here.
                ASSERT_EQ(out.at(x, y), sum / std::uint64_t(wx * wy)) << x << "," << y;
            }
    }
    // In place gives the same, and a window larger than the image is refused.
    ip::RasterImage<unsigned short> separate, in_place = img;
    restoration::LocalMean(img, 3, 5, &separate);
    restoration::LocalMean(in_place, 3, 5, &in_place);
    EXPECT_TRUE(reference::SamePixels(separate, in_place));
    // One column wider than the image; the 13 x 9 window above, exactly its size, is accepted.
    EXPECT_THROW(restoration::LocalMean(img, 14, 1, &separate), std::invalid_argument);
}

TEST(BackgroundMedian, MatchesRankHalfOverTheMirroredImage) {
    reference::Lcg rnd(9);
    // Few distinct values (many ties) and the full range.
    for (std::uint32_t range : {4u, 65536u}) {
        const auto img = reference::Make(17, 12, [&](int, int) { return int(rnd(range)); });
        for (int side : {1, 2, 3, 4, 7, 12}) {
            SCOPED_TRACE(testing::Message() << "side " << side << " range " << range);
            // The filter runs in place on this copy, which leaves img unfiltered for the reference
            // windows.
            ip::RasterImage<unsigned short> out = img;
            restoration::BackgroundMedian(out, side, &out);
            std::vector<unsigned short> window;
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 17; ++x) {
                    window.clear();
                    for (int j = -(side - 1) / 2; j <= side - 1 - (side - 1) / 2; ++j)
                        for (int i = -(side - 1) / 2; i <= side - 1 - (side - 1) / 2; ++i)
                            window.push_back(MirroredAt(img, x + i, y + j));
                    std::sort(window.begin(), window.end());
                    // The rank counts from 0: side 2 gives 4 values and index 2, the upper of the
                    // two middle ones; side 3 gives 9 and index 4.
                    ASSERT_EQ(out.at(x, y), window[window.size() / 2]) << x << "," << y;
                }
        }
    }
    ip::RasterImage<unsigned short> img = reference::Make(5, 5, [](int x, int) { return x; }), out;
    EXPECT_THROW(restoration::BackgroundMedian(img, 6, &out), std::invalid_argument);
}
