#include "processing/los_removal.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "processing/mirrored_reference.h"

namespace {

using Image = ip::RasterImage<unsigned short>;

struct Params {
    std::uint8_t type;
    std::int8_t polarity;
    std::uint16_t m, o, t;
};

Image Detect(Image img, const Params& p) {
    RemoveLosSpots(img, p.type, p.polarity, p.m, p.o, p.t, true, 0, nullptr);
    return img;
}

int CountMarked(const Image& map) {
    int n = 0;
    for (unsigned short v : map) {
        EXPECT_TRUE(v == 0 || v == 4);
        n += v == 4;
    }
    return n;
}

}  // namespace

TEST(RemoveLosSpots, UniformImageDetectsNothing) {
    const Image flat = reference::Make(40, 40, [](int, int) { return 777; });
    EXPECT_EQ(CountMarked(Detect(flat, {0, 0, 3, 9, 1})), 0);
    EXPECT_EQ(CountMarked(Detect(flat, {1, 0, 3, 9, 1})), 0);
    Image restored = flat;
    RemoveLosSpots(restored, 0, 0, 3, 9, 1, false, 5, nullptr);
    EXPECT_TRUE(reference::SamePixels(restored, flat));
}

TEST(RemoveLosSpots, SinglePixelSpotMarksItsSquare) {
    // A one-pixel spot 100 below a flat background: with m = 1 only the spot
    // itself is detected and marks 2 x 2 from it; with m = 2 its 2 x 2 means
    // are 25 below, so only a threshold under 25 finds it, marking 3 x 3 from
    // one pixel up and left of each detection.
    struct Case {
        const char* what;
        int sx, sy;
        Params p;
        int x0, y0, x1, y1;  // expected marked rectangle, inclusive; x0 > x1: none
    };
    const Case cases[] = {
        {"m 1, dark", 20, 20, {0, -1, 1, 7, 99}, 20, 20, 21, 21},
        {"m 1, both kinds", 20, 20, {0, 0, 1, 7, 99}, 20, 20, 21, 21},
        {"m 1, light finds no dark spot", 20, 20, {0, 1, 1, 7, 99}, 1, 0, 0, 0},
        {"difference equal to the threshold is not enough", 20, 20, {0, -1, 1, 7, 100}, 1, 0, 0, 0},
        {"lines find a spot too", 20, 20, {1, -1, 1, 7, 99}, 20, 20, 21, 21},
        {"m 2: four 2 x 2 windows hold the spot", 20, 20, {0, -1, 2, 7, 24}, 18, 18, 21, 21},
        {"m 2 at the upper left corner is clipped", 0, 0, {0, -1, 2, 7, 24}, 0, 0, 1, 1},
        {"unknown type detects nothing", 20, 20, {2, 0, 1, 7, 1}, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Image img = reference::Make(40, 40, [&](int x, int y) { return x == c.sx && y == c.sy ? 900 : 1000; });
        const Image map = Detect(img, c.p);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const bool inside = x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
                ASSERT_EQ(map.at(x, y), inside ? 4 : 0) << x << "," << y;
            }
    }
}

TEST(RemoveLosSpots, LightSpotIsRepairedFromTheBackground) {
    Image img = reference::Make(50, 50, [](int x, int y) {
        return (x >= 24 && x <= 26 && y >= 30 && y <= 32) ? 4000 : 1000;
    });
    img.pixel_size_x = img.pixel_size_y = 12.5f;
    img.metadata.push_back({0, "key", 1, "value"});
    Image map = Detect(img, {0, 1, 3, 9, 500});
    EXPECT_EQ(map.at(25, 31), 4);
    EXPECT_EQ(map.pixel_size_x, 12.5f);
    EXPECT_EQ(map.metadata.size(), 1u);
    EXPECT_EQ(CountMarked(Detect(img, {0, -1, 3, 9, 500})), 0);

    RemoveLosSpots(img, 0, 1, 3, 9, 500, false, 7, nullptr);
    for (unsigned short v : img) EXPECT_EQ(v, 1000);
    EXPECT_EQ(img.pixel_size_x, 12.5f);
    EXPECT_EQ(img.metadata.size(), 1u);
}

TEST(RemoveLosSpots, StripeIsALineButNoSpot) {
    // A dark vertical stripe 5 wide over the whole height; m = o = 5, S = 7.
    // On the centre column the samples above and below lie on the stripe, so
    // only the line test sees it (the threshold keeps the stripe's edges,
    // whose means are 400 below the background, out of the spot test).
    const Image img = reference::Make(60, 40, [](int x, int) { return x >= 28 && x <= 32 ? 200 : 1200; });
    const Image lines = Detect(img, {1, -1, 5, 5, 450});
    const Image spots = Detect(img, {0, -1, 5, 5, 450});
    for (int y = 0; y < 40; ++y) {
        EXPECT_EQ(lines.at(30, y), 4) << y;
        EXPECT_EQ(lines.at(10, y), 0) << y;
    }
    EXPECT_EQ(CountMarked(spots), 0);
}

TEST(RemoveLosSpots, NarrowLineLeavesTheMedianBackgroundAlone) {
    // A light line 1 pixel wide, far narrower than the background window:
    // samples on the line still see the background, so the line is found
    // along its whole length and repaired to the background.
    Image img = reference::Make(60, 60, [](int x, int y) { return x == y ? 3000 : 1000; });
    RemoveLosSpots(img, 1, 1, 1, 15, 1000, false, 5, nullptr);
    for (int i = 0; i < 60; ++i) EXPECT_EQ(img.at(i, i), 1000) << i;
}

TEST(RemoveLosSpots, RefusesImagesTooSmallForTheObjects) {
    Image img = reference::Make(100, 100, [](int x, int y) { return x + y; });
    const Image before = img;
    try {
        RemoveLosSpots(img, 0, 0, 10, 120, 5, false, 3, nullptr);
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Image size insufficient for the requested object size.");
    }
    EXPECT_TRUE(reference::SamePixels(img, before));
    // o + S = 70 fits.
    EXPECT_NO_THROW(RemoveLosSpots(img, 0, 0, 10, 40, 5, false, 3, nullptr));
    // Detection runs, then a restoration basis as large as the image is refused unchanged.
    Image spot = reference::Make(30, 30, [](int x, int y) { return x == 15 && y == 15 ? 0 : 500; });
    const Image spot_before = spot;
    EXPECT_THROW(RemoveLosSpots(spot, 0, 0, 1, 5, 10, false, 30, nullptr), std::invalid_argument);
    EXPECT_TRUE(reference::SamePixels(spot, spot_before));
}
