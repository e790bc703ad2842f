// Erosion, dilation and the pseudo-plastic relief.
#include <gtest/gtest.h>

#include "kernel_references.h"
#include "processing/morphology.h"
#include "processing/pseudo_plast.h"
#include "processing_fixtures.h"

using fixtures::FromRows;
using fixtures::Image;
using fixtures::Rows;
using R = std::vector<std::vector<int>>;

namespace {

Image Flat(std::uint32_t w, std::uint32_t h, int v) {
    Image im;
    im.resize(w, h);
    im.data.fill(static_cast<unsigned short>(v));
    return im;
}

// Radius 1, limit 5: a pixel above half the range of its 3 x 3 window is replaced if at most five
// of its eight neighbours are above it too.
Image Erode(const Image& src) {
    Image out;
    ErodeRaster(src, 1, 5, &out);
    return out;
}

// Limit 3 is a minimum here: a pixel below the threshold is replaced once at least three
// neighbours lie above it, by the mean of those.
Image Dilate(const Image& src) {
    Image out;
    DilateRaster(src, 1, 3, &out);
    return out;
}

TEST(Morphology, Cases) {
    // A flat window has range 0 and threshold 0. Dilation finds no pixel below that; erosion finds
    // 1 and 5000 above it, but so are all eight neighbours, more than the limit of 5.
    for (int v : {0, 1, 5000}) {
        EXPECT_EQ(Rows(Erode(Flat(5, 5, v))), Rows(Flat(5, 5, v)));
        EXPECT_EQ(Rows(Dilate(Flat(5, 5, v))), Rows(Flat(5, 5, v)));
    }
    // Threshold (5000 - 100) / 2 = 2450. The centre has no neighbour above it and erodes to 100;
    // for dilation, each dark pixel sees one bright neighbour, short of three.
    Image bright = Flat(5, 5, 100);
    bright.row(2)[2] = 5000;
    EXPECT_EQ(Rows(Erode(bright)), Rows(Flat(5, 5, 100)));
    EXPECT_EQ(Rows(Dilate(bright)), Rows(bright));

    // The mirror case: all eight neighbours of the pit exceed 2450, so dilation fills it, while
    // each bright pixel around it keeps seven bright neighbours and resists erosion.
    Image dark = Flat(5, 5, 5000);
    dark.row(2)[2] = 100;
    EXPECT_EQ(Rows(Dilate(dark)), Rows(Flat(5, 5, 5000)));
    EXPECT_EQ(Rows(Erode(dark)), Rows(dark));

    Image mild = Flat(5, 5, 10000);  // threshold is half the range (1000), not the mid-level
    mild.row(2)[2] = 12000;
    EXPECT_EQ(Rows(Erode(mild)), Rows(mild));

    // Each block pixel has three bright neighbours, within the limit, and takes the mean of the
    // five dark ones. Decisions must come from source values, not from pixels already eroded.
    Image block = Flat(6, 6, 100);
    for (int y = 2; y < 4; ++y)
        for (int x = 2; x < 4; ++x) block.row(y)[x] = 5000;
    EXPECT_EQ(Rows(Erode(block)), Rows(Flat(6, 6, 100)));

    // Edges never change; a mean of darker neighbours is truncated.
    const Image edge = FromRows({{9000, 9000, 9000}, {1, 9000, 2}, {9000, 9000, 9000}});
    // The centre stays as well: six neighbours exceed the threshold of 4499.5, one more than the
    // limit.
    EXPECT_EQ(Rows(Erode(edge)), Rows(edge));
    const Image spot = FromRows({{0, 1, 0}, {0, 9000, 2}, {0, 0, 0}});
    EXPECT_EQ(Erode(spot).row(1)[1], 3 / 8);
    const Image pit = FromRows({{7, 8, 8}, {9, 0, 8}, {8, 8, 8}});
    EXPECT_EQ(Dilate(pit).row(1)[1], (7 + 8 * 5 + 9 + 8) / 8);
    // Two columns cannot hold a 3 x 3 window, so the image comes back as it was.
    const Image narrow = FromRows({{0, 9000}, {9000, 0}, {0, 0}});
    EXPECT_EQ(Rows(Erode(narrow)), Rows(narrow));
}

TEST(Morphology, InPlaceEqualsSeparateAndKeepsAttributes) {
    const Image src = fixtures::WithAttributes(fixtures::Random(40, 30, 3, 0, 3000));
    for (bool erode : {true, false}) {
        for (std::uint32_t r : {1u, 2u}) {
            // Radius 2 has 24 neighbours: a limit near half of them changes pixels of noise.
            const std::uint32_t limit = r == 1 ? (erode ? 5 : 3) : 12;
            Image sep, self = src;
            (erode ? ErodeRaster : DilateRaster)(src, r, limit, &sep);
            (erode ? ErodeRaster : DilateRaster)(self, r, limit, &self);
            EXPECT_EQ(Rows(sep), Rows(self));
            // Without this check, two outputs that both left the source untouched would pass the
            // comparison above.
            EXPECT_NE(Rows(sep), Rows(src)) << erode << " r " << r;
            EXPECT_EQ(sep.metadata, src.metadata);
            EXPECT_EQ(self.metadata, src.metadata);
            EXPECT_EQ(sep.pixel_size_x, src.pixel_size_x);
            EXPECT_EQ(self.pixel_size_y, src.pixel_size_y);
        }
    }
    Image keep = src;
    ErodeRaster(src, 0, 5, &keep);  // radius 0: nothing
    ErodeRaster(src, 1, 5, nullptr);
    EXPECT_EQ(Rows(keep), Rows(src));
}

TEST(Morphology, LargerRadiusCountsTheWholeNeighbourhood) {
    // r = 2: a bright centre, 25 pixels, 24 neighbours at or below t: replaced by their mean.
    Image im = Flat(7, 7, 100);
    im.row(3)[3] = 10000;
    // The 124 sits in the corner of the 5 x 5 window, so the mean is 2424 / 24 = 101; a scan that
    // missed the corner would give 100.
    im.row(1)[1] = 124;  // 24 darker neighbours sum to 23 x 100 + 124
    Image out;
    ErodeRaster(im, 2, 5, &out);
    EXPECT_EQ(out.row(3)[3], (23 * 100 + 124) / 24);
}

// Only the extremes 0 and 65535, half and half: ranges of 65535, thresholds
// of 32767.5, sums at their largest.
Image Extremes(std::uint32_t w, std::uint32_t h, unsigned seed) {
    Image im = fixtures::Random(w, h, seed, 0, 1);
    for (auto& v : im.data) v = v ? 65535 : 0;
    return im;
}

TEST(Morphology, MatchesTheFullScanOnAwkwardSizesAndThreads) {
    struct Size {
        std::uint32_t w, h;
    };
    // Radius 1 leaves 15 outputs on a row of 17 and 16 on a row of 18, either side of the vector
    // minimum. Images smaller than a window must come back unchanged.
    const Size sizes[] = {{1, 9},   {9, 1},   {2, 2},  {3, 3},  {5, 5},    {4, 7},    {17, 9},
                          {18, 9},  {19, 4},  {37, 23}, {70, 5}, {5, 70}, {129, 31}, {23, 260}};
    struct Window {
        // The erosion limit is the most neighbours above the threshold that still allow a change,
        // the dilation limit the fewest that are needed.
        std::uint32_t r, erode_limit, dilate_limit;
    };
    // Radius 1 with the operations' limits and the extremes; the radii the
    // vector rows count (sides up to 15, on rows of at least 16 outputs), the
    // side of 15 with limits past the square; radii whose extremes are
    // compared by block prefixes and whose means divide in double precision
    // (more than 255 neighbours).
    const Window windows[] = {{1, 5, 3},   {1, 0, 8},   {1, 8, 0},      {2, 12, 12},
                              {3, 20, 30}, {4, 40, 40}, {7, 300, 300}, {7, 100, 0}, {8, 144, 144}};
    for (unsigned threads : {1u, 8u}) {
        // Scoped to one pass, so the setting is put back to 0 even when a failed ASSERT leaves the
        // test early.
        const kernel_reference::ThreadCount count(threads);
        for (const Size& s : sizes) {
            // Small values make ties with the threshold common: a range of 2 gives exactly 1, and
            // a 1 is not above it. In the flat 65535 image no neighbour is at or below the
            // threshold of 0, so an erosion limit that admits every neighbour writes 0.
            const Image inputs[] = {fixtures::Random(s.w, s.h, s.w * 31 + s.h), fixtures::Random(s.w, s.h, 5, 0, 3),
                                    Extremes(s.w, s.h, s.w + 7 * s.h), Flat(s.w, s.h, 65535)};
            for (const Image& src : inputs)
                for (const Window& win : windows)
                    for (bool erode : {true, false}) {
                        const std::uint32_t limit = erode ? win.erode_limit : win.dilate_limit;
                        const Image want = kernel_reference::Morph(src, erode, win.r, limit);
                        Image sep, self = src;
                        (erode ? ErodeRaster : DilateRaster)(src, win.r, limit, &sep);
                        (erode ? ErodeRaster : DilateRaster)(self, win.r, limit, &self);
                        ASSERT_EQ(Rows(sep), Rows(want))
                            << s.w << "x" << s.h << " r " << win.r << " erode " << erode << " threads " << threads;
                        ASSERT_EQ(Rows(self), Rows(want)) << "in place";
                    }
        }
    }
}

TEST(Morphology, SumsBeyondThirtyTwoBitsMatchTheFullScan) {
    // Radius 128: 66048 neighbours, whose sum of 65535s passes 2^32.
    const Image src = Extremes(259, 258, 3);
    // A side of 257 leaves just 3 x 2 outputs, and the limit 33024 is half the neighbours.
    for (bool erode : {true, false}) {
        Image out;
        (erode ? ErodeRaster : DilateRaster)(src, 128, 33024, &out);
        EXPECT_EQ(Rows(out), Rows(kernel_reference::Morph(src, erode, 128, 33024))) << erode;
    }
}

// ---- relief ----

Image Relief(const Image& src, int dx, int dy, int offset) {
    Image out;
    // Each result is the offset plus half the pixel minus half its partner at (x - dx, y - dy),
    // clamped to 16 bits; a pixel whose partner falls outside gets the bare offset.
    PseudoPlastRaster(src, dx, dy, static_cast<std::uint16_t>(offset), &out);
    return out;
}

TEST(PseudoPlast, Cases) {
    const Image ramp = FromRows({{0, 1, 2}, {3, 4, 5}, {6, 7, 8}});
    // The first row and column have no partner; elsewhere the difference is 4, as in 4 - 0 or 8 -
    // 4, and half of it is 2.
    EXPECT_EQ(Rows(Relief(ramp, 1, 1, 0)), (R{{0, 0, 0}, {0, 2, 2}, {0, 2, 2}}));
    EXPECT_EQ(Rows(Relief(Flat(4, 3, 777), 1, 0, 32768)), Rows(Flat(4, 3, 32768)));
    EXPECT_EQ(Rows(Relief(FromRows({{11, 10}}), 1, 0, 32767)), (R{{32767, 32766}}));  // 32766.5 truncated
    // A negative shift takes the partner from the right: 100 + 5 - 20 = 85 and 100 + 10 - 40 = 70,
    // then two pixels without one.
    EXPECT_EQ(Rows(Relief(FromRows({{10, 20, 40, 80}}), -2, 0, 100)), (R{{85, 70, 100, 100}}));
    EXPECT_EQ(Rows(Relief(FromRows({{10}, {30}, {70}}), 0, 1, 100)), (R{{100}, {110}, {120}}));
    EXPECT_EQ(Rows(Relief(FromRows({{60000, 0}}), -1, 0, 65535)), (R{{65535, 65535}}));  // clamped high
    EXPECT_EQ(Rows(Relief(FromRows({{0, 60000}}), -1, 0, 0)), (R{{0, 0}}));             // clamped low
    EXPECT_EQ(Rows(Relief(ramp, 3, 0, 5)), Rows(Flat(3, 3, 5)));
    EXPECT_EQ(Rows(Relief(ramp, 0, -3, 5)), Rows(Flat(3, 3, 5)));
    // Subtracting INT32_MIN from a coordinate does not fit in 32-bit signed arithmetic, yet the
    // result must still be a plain offset.
    EXPECT_EQ(Rows(Relief(ramp, INT32_MIN, 0, 5)), Rows(Flat(3, 3, 5)));
}

TEST(PseudoPlast, InPlaceEqualsSeparateForEveryDirection) {
    const Image src = fixtures::WithAttributes(fixtures::Random(13, 11, 7));
    // Both signs matter in place, since the partner may lie before or after the pixel being
    // written. Shifts of 12 and 10 leave one column or row with partners, 13 and 11 none.
    for (int dx : {-3, -1, 0, 2, 12, 13})
        for (int dy : {-2, 0, 1, 10, 11}) {
            Image sep = Relief(src, dx, dy, 1000);
            // The relief leaves the pixel size of a new destination at 0, whereas erosion and
            // dilation copy it.
            EXPECT_EQ(sep.pixel_size_x, 0.0f);
            Image self = src;
            PseudoPlastRaster(self, dx, dy, 1000, &self);
            EXPECT_EQ(Rows(self), Rows(sep)) << dx << ", " << dy;
            EXPECT_EQ(self.metadata, src.metadata);
            for (std::uint32_t y = 0; y < 11; ++y)
                for (std::uint32_t x = 0; x < 13; ++x) {
                    // The subtraction is unsigned 32-bit, so 0 - 2 becomes 4294967294 and it is
                    // the upper bound below that rejects it.
                    const long long qx = x - dx, qy = y - dy;
                    const bool partner = qx >= 0 && qx < 13 && qy >= 0 && qy < 11;
                    // Halves are exact in double, so the fraction is dropped only once, in the
                    // final cast.
                    const double v = partner ? 1000 + src.row(y)[x] * 0.5 - src.row(std::uint32_t(qy))[qx] * 0.5 : 1000;
                    ASSERT_EQ(sep.row(y)[x], v < 0 ? 0 : static_cast<unsigned short>(std::min(v, 65535.0)));
                }
        }
    // An empty source must empty a destination that already holds pixels.
    Image empty, dst = src;
    PseudoPlastRaster(empty, 1, 1, 5, &dst);
    EXPECT_TRUE(dst.empty());
    PseudoPlastRaster(src, 1, 1, 5, nullptr);
}

}  // namespace
