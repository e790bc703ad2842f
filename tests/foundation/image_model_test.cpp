/*
 * Checks the image container and the table type on which the pixel code rests. Two builders supply
 * the inputs: one fills a float image from a list of samples, the other makes an image whose pixel
 * size and metadata are already set, so anything left over from before a call shows up. The
 * conversion from float runs a shared table of cases through one templated checker for three
 * destination types. Ownership is followed by comparing the address of the pixel block before and
 * after moves and swaps.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/image.h"

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
const float nan = std::numeric_limits<float>::quiet_NaN();

// The list must hold at least w * h samples, because the loop runs to the image size and reads v
// unchecked. Pixel size and metadata come after resize, which would drop them.
ip::RasterImage<float> FloatImage(std::uint32_t w, std::uint32_t h, const std::vector<float>& v) {
    ip::RasterImage<float> img;
    img.resize(w, h);
    for (std::uint32_t i = 0; i < img.size(); ++i) img.data[i] = v[i];
    img.pixel_size_x = 25;
    img.pixel_size_y = 50;
    img.metadata.push_back({0, "Source", 1, "float"});
    return img;
}

template <class T>
ip::RasterImage<T> Stale() {
    ip::RasterImage<T> img;
    img.resize(1, 1);
    img.data[0] = T(9);
    img.pixel_size_x = 1;
    img.pixel_size_y = 2;
    img.metadata.push_back({2, "0x0010:0x0010", 1, "Name"});
    return img;
}

TEST(RasterImage, ResizeAlwaysDropsPixelSizeAndMetadata) {
    ip::RasterImage<unsigned short> img = Stale<unsigned short>();
    // A shortcut for an unchanged size would still have to reset the pixel size and metadata.
    img.resize(1, 1);  // same size
    EXPECT_EQ(img.pixel_size_x, 0);
    EXPECT_EQ(img.pixel_size_y, 0);
    EXPECT_TRUE(img.metadata.empty());
    img = Stale<unsigned short>();
    img.clear();
    EXPECT_EQ(img.width, 0u);
    EXPECT_EQ(img.pixel_size_y, 0);
    EXPECT_TRUE(img.metadata.empty());
    // A failed resize leaves the pixels 0 x 0 but has not yet reset the rest.
    img = Stale<unsigned short>();
    // 65537 * 65537 is 4295098369, which would wrap to 131073 in 32 bits; the request has to fail
    // instead of yielding a small block.
    EXPECT_THROW(img.resize(65537, 65537), std::bad_alloc);
    EXPECT_EQ(img.width, 0u);
    EXPECT_TRUE(img.empty());
    EXPECT_EQ(img.pixel_size_x, 1);
    EXPECT_EQ(img.metadata.size(), 1u);
}

TEST(RasterImage, CopiesAreDeep) {
    ip::RasterImage<unsigned char> a = Stale<unsigned char>();
    ip::RasterImage<unsigned char> b(a);
    // The source is altered after the copy, so storage shared between the two would show in b.
    a.data[0] = 1;
    a.metadata[0].value = "changed";
    EXPECT_EQ(b.data[0], 9);
    EXPECT_EQ(b.pixel_size_y, 2);
    EXPECT_EQ(b.metadata[0].value, "Name");
    // Self-assignment must not release the pixels before they are read.
    b = b;
    EXPECT_EQ(b.data[0], 9);
    EXPECT_EQ(b.metadata.size(), 1u);
}

// A parameter is never elided: taking and returning it are two moves.
ip::RasterImage<unsigned short> PassedThrough(ip::RasterImage<unsigned short> img) { return img; }

TEST(RasterImage, MovesAndSwapHandEverythingOverAndEmptyTheSource) {
    // std::vector copies copyable elements while growing unless their move constructor is
    // noexcept, so the list check at the end depends on this.
    static_assert(std::is_nothrow_move_constructible_v<ip::RasterImage<float>>);
    static_assert(std::is_nothrow_move_assignable_v<ip::RasterImage<float>>);
    ip::RasterImage<unsigned short> made = Stale<unsigned short>();
    // A copy would live at another address while this block exists, so finding the same address
    // later shows that the pixels were handed over.
    const unsigned short* block = made.data.data();
    ip::RasterImage<unsigned short> a = PassedThrough(std::move(made));
    EXPECT_EQ(a.data.data(), block);
    ip::RasterImage<unsigned short> b(std::move(a));
    EXPECT_EQ(b.data.data(), block);
    EXPECT_EQ(b.width, 1u);
    EXPECT_EQ(b.data[0], 9);
    EXPECT_EQ(b.pixel_size_y, 2);
    ASSERT_EQ(b.metadata.size(), 1u);
    EXPECT_EQ(b.metadata[0].value, "Name");
    // The source is a plain empty image, as after clear().
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.width, 0u);
    EXPECT_EQ(a.height, 0u);
    EXPECT_EQ(a.pixel_size_x, 0);
    EXPECT_EQ(a.pixel_size_y, 0);
    EXPECT_TRUE(a.metadata.empty());

    ip::RasterImage<unsigned short> c;
    // The target already owns 16 pixels, so the assignment has to replace existing content and not
    // just fill an empty image.
    c.resize(4, 4);
    c = std::move(b);
    EXPECT_EQ(c.data.data(), block);
    EXPECT_EQ(c.pixel_size_x, 1);
    EXPECT_EQ(c.metadata.size(), 1u);
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(b.pixel_size_x, 0);
    EXPECT_TRUE(b.metadata.empty());

    ip::RasterImage<unsigned short> d;
    d.resize(3, 2);
    d.pixel_size_x = 40;
    const unsigned short* other = d.data.data();
    swap(c, d);
    EXPECT_EQ(c.data.data(), other);
    EXPECT_EQ(c.width, 3u);
    EXPECT_EQ(c.pixel_size_x, 40);
    EXPECT_TRUE(c.metadata.empty());
    EXPECT_EQ(d.data.data(), block);
    EXPECT_EQ(d.pixel_size_x, 1);
    EXPECT_EQ(d.metadata.size(), 1u);

    // A growing list of images moves them instead of copying each one.
    std::vector<ip::RasterImage<unsigned short>> list;
    list.push_back(std::move(d));
    // Appending makes the vector reallocate on the usual implementations; the first image keeps
    // its block only if it is moved.
    for (int i = 0; i < 8; ++i) list.emplace_back();
    EXPECT_EQ(list[0].data.data(), block);
}

// Expected pixels for unsigned short, unsigned char and float destinations.
struct AssignCase {
    // Printed with a failure to tell which row it came from.
    const char* what;
    std::vector<float> src;
    std::vector<unsigned short> u16;
    std::vector<unsigned char> u8;
    std::vector<float> f32;
};

// With finite samples that differ, the smallest maps to 0 and the largest to the type's maximum:
// in -1.5 to 2.5 the sample 0.5 lies half way, 32767.5, and becomes 32768. A constant image is not
// stretched: 1234.9 is cut to 1234, whose low eight bits are 210, and -3 gives 65533 or 253. NaN
// and minus infinity become 0, plus infinity the maximum, unless no sample is finite. In the last
// row the width of the range exceeds FLT_MAX.
const AssignCase assign_cases[] = {
    {"half way rounds up", {-1.5f, 0.5f, 2.5f}, {0, 32768, 65535}, {0, 128, 255}, {0, FLT_MAX / 2, FLT_MAX}},
    {"constant keeps the truncated first sample", {1234.9f, 1234.9f}, {1234, 1234}, {210, 210}, {1234.9f, 1234.9f}},
    {"constant negative keeps the low bits", {-3.7f, -3.7f}, {65533, 65533}, {253, 253}, {-3.7f, -3.7f}},
    {"constant beyond 64 bits", {1e30f, 1e30f}, {0, 0}, {0, 0}, {1e30f, 1e30f}},
    {"equal within 2 FLT_MIN", {0.0f, FLT_MIN}, {0, 0}, {0, 0}, {0, 0}},
    {"non-finite samples are left out of the range",
     {nan, 1, inf, -inf, 3},
     {0, 0, 65535, 0, 65535},
     {0, 0, 255, 0, 255},
     {0, 0, FLT_MAX, 0, FLT_MAX}},
    {"constant with non-finite samples", {nan, 2, inf, 2}, {0, 2, 65535, 2}, {0, 2, 255, 2}, {0, 2, FLT_MAX, 2}},
    {"only non-finite samples", {nan, inf, -inf}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {"full float range", {-FLT_MAX, FLT_MAX}, {0, 65535}, {0, 255}, {0, FLT_MAX}},
};

// Runs one row as an n x 1 image into a destination with old content. The size assertions end the
// function early, so the sample loop can't read past a wrong-sized result.
template <class T>
void CheckAssign(const AssignCase& c, const std::vector<T>& expected) {
    const std::uint32_t n = std::uint32_t(c.src.size());
    const ip::RasterImage<float> src = FloatImage(n, 1, c.src);
    ip::RasterImage<T> out = Stale<T>();
    out.AssignFromFloat(src);
    ASSERT_EQ(out.width, n) << c.what;
    ASSERT_EQ(out.height, 1u);
    EXPECT_EQ(out.pixel_size_x, 25) << c.what;
    EXPECT_EQ(out.pixel_size_y, 50) << c.what;
    EXPECT_TRUE(out.metadata.empty()) << c.what;
    for (std::uint32_t i = 0; i < n; ++i) EXPECT_EQ(out.data[i], expected[i]) << c.what << " sample " << i;
}

TEST(AssignFromFloat, MapsOntoTheFullRangeOfEachType) {
    for (const AssignCase& c : assign_cases) {
        CheckAssign<unsigned short>(c, c.u16);
        CheckAssign<unsigned char>(c, c.u8);
        CheckAssign<float>(c, c.f32);
    }
}

TEST(AssignFromFloat, ShapeIsKeptAndRowOrderToo) {
    const ip::RasterImage<float> src = FloatImage(2, 3, {0, 1, 2, 3, 4, 5});
    ip::RasterImage<unsigned short> out;
    out.AssignFromFloat(src);
    ASSERT_EQ(out.width, 2u);
    ASSERT_EQ(out.height, 3u);
    EXPECT_EQ(out.at(1, 0), 13107);  // 65535 / 5
    // Row 2, column 0 is sample 2 * 2 + 0 = 4, and 4 * 13107 = 52428.
    EXPECT_EQ(out.at(0, 2), 52428);
    EXPECT_EQ(out.at(1, 2), 65535);
}

TEST(AssignFromFloat, EmptySourceEmptiesTheImage) {
    ip::RasterImage<float> empty;
    // Four columns and no rows: the width is not zero but there are no pixels, and the result is
    // expected to be 0 x 0, not 4 x 0.
    empty.resize(4, 0);
    empty.pixel_size_x = 7;
    ip::RasterImage<unsigned short> out = Stale<unsigned short>();
    out.AssignFromFloat(empty);
    EXPECT_EQ(out.width, 0u);
    EXPECT_EQ(out.height, 0u);
    EXPECT_EQ(out.pixel_size_x, 0);
    EXPECT_TRUE(out.metadata.empty());
}

TEST(AssignFromFloat, FloatImageOntoItself) {
    ip::RasterImage<float> img = FloatImage(3, 1, {-1, 0, 1});
    // Source and destination are one object, so the samples must be used before the reset of the
    // destination destroys them.
    img.AssignFromFloat(img);
    ASSERT_EQ(img.width, 3u);
    EXPECT_EQ(img.data[0], 0);
    EXPECT_EQ(img.data[1], FLT_MAX / 2);
    EXPECT_EQ(img.data[2], FLT_MAX);
    EXPECT_EQ(img.pixel_size_x, 25);
    EXPECT_TRUE(img.metadata.empty());
}

TEST(Lut, LinearTablesAreExact) {
    const ip::Lut<unsigned short, unsigned char> to8;
    ASSERT_EQ(to8.table.size(), 65536u);
    EXPECT_TRUE(to8.linear);
    // The 8-bit table divides by 257, which is 65535 / 255, and rounds down: 256 still gives 0,
    // 65534 gives 254, and only 65535 reaches 255.
    EXPECT_EQ(to8.table[256], 0);
    EXPECT_EQ(to8.table[257], 1);
    EXPECT_EQ(to8.table[65534], 254);
    EXPECT_EQ(to8.table[65535], 255);
    const ip::Lut<unsigned short, unsigned short> to16;
    ASSERT_EQ(to16.table.size(), 65536u);
    for (std::uint32_t i = 0; i < 65536; ++i) {
        ASSERT_EQ(to8.table[i], i / 257) << i;
        ASSERT_EQ(to16.table[i], i) << i;
    }
    ip::Lut<unsigned short, unsigned short> changed;
    // Both the entries and the flag are spoilt first, so SetLinear has to restore the two
    // together.
    changed.table.fill(3);
    changed.linear = false;
    changed.SetLinear();
    EXPECT_TRUE(changed.linear);
    EXPECT_EQ(changed.table[40000], 40000);
}

}  // namespace
