/*
 * Runs ClipRectToImage over a table of rectangles on a 20 x 10 image; the call rewrites the four
 * edges in place and returns whether any area is left.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "foundation/image.h"
#include "foundation/image_rect.h"

namespace {

struct ClipCase {
    int in[4];
    bool ok;
    // Compared for refused rectangles too, so the edges left behind are also fixed.
    int out[4];
};

TEST(ClipRectToImage, NormalisesAndClips) {
    ip::RasterImage<unsigned char> image;
    image.resize(20, 10);
    // Reversed edges are swapped and each moves up by one: 10 to 5 becomes 6 to 11.
    const ClipCase cases[] = {
        {{0, 0, 20, 10}, true, {0, 0, 20, 10}},
        {{10, 0, 5, 4}, true, {6, 0, 11, 4}},       // reversed corners are inclusive positions
        {{0, 9, 3, 2}, true, {0, 3, 3, 10}},
        {{-5, -5, 3, 3}, true, {0, 0, 3, 3}},
        {{15, 5, 40, 30}, true, {15, 5, 20, 10}},   // partly outside
        {{25, 0, 30, 5}, false, {20, 0, 20, 5}},    // wholly outside
        {{-8, -8, -2, -2}, false, {0, 0, 0, 0}},
        {{4, 4, 4, 8}, false, {4, 4, 4, 8}},        // empty
        {{INT_MAX, 0, 0, 5}, true, {1, 0, 20, 5}},  // reversing the largest edge does not overflow
    };
    for (const ClipCase& c : cases) {
        int r[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
        EXPECT_EQ(ClipRectToImage(image, r), c.ok) << c.in[0] << "," << c.in[1] << "," << c.in[2] << "," << c.in[3];
        EXPECT_EQ(std::vector<int>(r, r + 4), std::vector<int>(c.out, c.out + 4));
    }
}

}  // namespace
