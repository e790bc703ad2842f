/*
 * Checks AddMirroredBorder for three pixel types by comparing each output pixel with the source
 * pixel that a separate reflection formula picks. The sources carry a pixel size and metadata,
 * which the result must not take over. Other tests cover the refusal of borders that are too
 * large, which has to leave the output alone, and sources without pixels.
 */
#include "foundation/mirrored_border.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// Reflection about the edge pixel, which is not repeated: -1 -> 1, n -> n - 2.
long Reflect(long k, long n) {
    // One reflection is enough only while the overhang is at most n - 1. For n = 3, position -2
    // gives 2 and position 4 gives 2 * 2 - 4 = 0.
    if (k < 0) return -k;
    if (k >= n) return 2 * (n - 1) - k;
    return k;
}

template <class T>
ip::RasterImage<T> Distinct(std::uint32_t w, std::uint32_t h) {
    ip::RasterImage<T> img;
    img.resize(w, h);
    // The remainder keeps values at 250 or below, so they fit an unsigned char and are exact in a
    // float.
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) img.at(x, y) = static_cast<T>((y * 17 + x * 3 + 1) % 251);
    img.pixel_size_x = 12.5f;
    img.pixel_size_y = 20;
    img.metadata.push_back({0, "k", 1, "v"});
    return img;
}

// Needs the untouched source, so an in-place run must pass the original and not the image it
// changed.
template <class T>
void ExpectMirrorOf(const ip::RasterImage<T>& src, std::uint32_t l, std::uint32_t r, std::uint32_t t, std::uint32_t b,
                    const ip::RasterImage<T>& out) {
    ASSERT_EQ(out.width, l + src.width + r);
    ASSERT_EQ(out.height, t + src.height + b);
    EXPECT_EQ(out.pixel_size_x, 0);
    EXPECT_EQ(out.pixel_size_y, 0);
    EXPECT_TRUE(out.metadata.empty());
    for (std::uint32_t y = 0; y < out.height; ++y)
        for (std::uint32_t x = 0; x < out.width; ++x) {
            // The subtraction is done in signed long because x - l would wrap for pixels in the
            // left border, where x is less than l.
            const long sx = Reflect(long(x) - long(l), src.width), sy = Reflect(long(y) - long(t), src.height);
            ASSERT_EQ(out.at(x, y), src.at(std::uint32_t(sx), std::uint32_t(sy))) << "at " << x << "," << y;
        }
}

template <class T>
class MirroredBorder : public ::testing::Test {};
using PixelTypes = ::testing::Types<unsigned short, float, unsigned char>;
TYPED_TEST_SUITE(MirroredBorder, PixelTypes);

TYPED_TEST(MirroredBorder, MatchesReflectionSeparateAndInPlace) {
    using T = TypeParam;
    struct Case {
        std::uint32_t w, h, l, r, t, b;
    };
    const Case cases[] = {
        {3, 3, 2, 2, 2, 2},      // the largest borders of a 3 x 3 image
        {4, 5, 0, 0, 0, 0},      // a copy
        {4, 5, 1, 1, 1, 1},
        {4, 5, 3, 3, 4, 4},      // size - 1 everywhere
        {6, 4, 3, 0, 1, 2},      // uneven
        {1, 5, 0, 0, 4, 1},      // 1 pixel wide: no side borders
        {7, 1, 6, 2, 0, 0},      // 1 pixel high
        {40, 33, 15, 15, 15, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " borders " << c.l << "," << c.r << "," << c.t << ","
                                          << c.b);
        const ip::RasterImage<T> src = Distinct<T>(c.w, c.h);
        // The output starts with another size and with old metadata, so both have to be replaced.
        ip::RasterImage<T> out = Distinct<T>(2, 2);
        AddMirroredBorder(src, c.l, c.r, c.t, c.b, &out);
        ExpectMirrorOf(src, c.l, c.r, c.t, c.b, out);

        // Source and output are the same object here; src stays as the reference for the
        // comparison.
        ip::RasterImage<T> same = src;
        AddMirroredBorder(same, c.l, c.r, c.t, c.b, &same);
        ExpectMirrorOf(src, c.l, c.r, c.t, c.b, same);
    }
}

TYPED_TEST(MirroredBorder, ThreeByThreeReadsBackAndForth) {
    using T = TypeParam;
    const ip::RasterImage<T> src = Distinct<T>(3, 3);
    ip::RasterImage<T> out;
    AddMirroredBorder(src, 2, 2, 2, 2, &out);
    // Source positions for output positions 0 to 6, that is -2 to 4 relative to the image. The
    // image is square with equal borders, so one list serves both axes.
    const std::uint32_t order[7] = {2, 1, 0, 1, 2, 1, 0};
    for (std::uint32_t y = 0; y < 7; ++y)
        for (std::uint32_t x = 0; x < 7; ++x) EXPECT_EQ(out.at(x, y), src.at(order[x], order[y]));
}

TYPED_TEST(MirroredBorder, RefusesBordersAsLargeAsTheImageBeforeTouchingOut) {
    using T = TypeParam;
    const ip::RasterImage<T> src = Distinct<T>(4, 3);
    struct Case {
        std::uint32_t l, r, t, b;
    };
    // The first four rows each set one border equal to the 4 x 3 image's width or height, the
    // smallest size that is refused.
    const Case refused[] = {{4, 0, 0, 0}, {0, 4, 0, 0}, {0, 0, 3, 0}, {0, 0, 0, 3}, {100, 100, 100, 100}};
    for (const Case& c : refused) {
        ip::RasterImage<T> out = Distinct<T>(2, 2);
        // Caught by hand because the message text is checked as well as the type.
        try {
            AddMirroredBorder(src, c.l, c.r, c.t, c.b, &out);
            ADD_FAILURE() << "accepted " << c.l << "," << c.r << "," << c.t << "," << c.b;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Requested border size is bigger then the image.");
        }
        // Size, pixel size and metadata still have their starting values, so the borders must be
        // checked before the output is resized.
        EXPECT_EQ(out.width, 2u);
        EXPECT_EQ(out.pixel_size_x, 12.5f);
        EXPECT_EQ(out.metadata.size(), 1u);
    }
    // A 1-pixel-wide image takes no side border at all.
    const ip::RasterImage<T> thin = Distinct<T>(1, 3);
    ip::RasterImage<T> out;
    EXPECT_THROW(AddMirroredBorder(thin, 1, 0, 0, 0, &out), std::invalid_argument);
    EXPECT_THROW(AddMirroredBorder(thin, 0, 1, 0, 0, &out), std::invalid_argument);
}

TYPED_TEST(MirroredBorder, EmptySourceGivesEmptyOutWhateverTheBorders) {
    using T = TypeParam;
    const ip::RasterImage<T> empty;
    ip::RasterImage<T> out = Distinct<T>(3, 3);
    // Borders of 50 would be refused for an image with pixels, so the empty case has to be decided
    // before the border check.
    AddMirroredBorder(empty, 50, 50, 50, 50, &out);
    EXPECT_EQ(out.width, 0u);
    EXPECT_EQ(out.height, 0u);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(out.pixel_size_x, 0);
    EXPECT_TRUE(out.metadata.empty());
    // A 5 x 0 source has no pixels either.
    ip::RasterImage<T> flat;
    flat.resize(5, 0);
    out = Distinct<T>(3, 3);
    AddMirroredBorder(flat, 1, 1, 1, 1, &out);
    EXPECT_TRUE(out.empty());
    // A null output is accepted without an exception. The cast is there because a bare nullptr
    // carries no pixel type.
    EXPECT_NO_THROW(AddMirroredBorder(Distinct<T>(3, 3), 1, 1, 1, 1, static_cast<ip::RasterImage<T>*>(nullptr)));
}

}  // namespace
