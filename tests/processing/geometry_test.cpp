// Rotations, flips, crop and resize.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "kernel_references.h"
#include "processing/crop.h"
#include "processing/geometry.h"
#include "processing/resize.h"
#include "processing_fixtures.h"

using fixtures::FromRows;
using fixtures::Image;
using fixtures::Rows;
using R = std::vector<std::vector<int>>;

namespace {

// One mapping with its result written out. The functions take source and destination separately,
// and both may be the same image.
struct GeometryCase {
    const char* name;
    void (*raster)(const Image&, Image*);
    R expected;  // of the 3 x 2 image (1 2 3), (4 5 6)
};

// The clockwise turn reads the left column from the bottom up, so its first row is 4 1. The
// counter-clockwise one reads the right column from the top down and starts with 3 6.
const GeometryCase kGeometry[] = {
    {"rotate_90cw", Rotate90CWRaster, {{4, 1}, {5, 2}, {6, 3}}},
    {"rotate_90ccw", Rotate90CCWRaster, {{3, 6}, {2, 5}, {1, 4}}},
    {"rotate_180", Rotate180Raster, {{6, 5, 4}, {3, 2, 1}}},
    {"flip_horizontal", FlipHorizontalRaster, {{3, 2, 1}, {6, 5, 4}}},
    {"flip_vertical", FlipVerticalRaster, {{4, 5, 6}, {1, 2, 3}}},
};

TEST(Geometry, MappingsIntoSeparateDestinationAndInPlace) {
    for (const auto& c : kGeometry) {
        SCOPED_TRACE(c.name);
        const Image src = fixtures::WithAttributes(FromRows({{1, 2, 3}, {4, 5, 6}}));
        // The destination starts with another size and with attributes of its own, so the test
        // shows that it is resized and that its old pixel sizes and metadata are cleared, not kept
        // or taken from the source.
        Image dst = fixtures::WithAttributes(FromRows({{9}}));
        c.raster(src, &dst);
        EXPECT_EQ(Rows(dst), c.expected);
        EXPECT_EQ(dst.pixel_size_x, 0.0f);
        EXPECT_TRUE(dst.metadata.empty());

        // In place the attributes survive, unlike with a separate destination. The pixel sizes
        // stay in their fields, 12.5 for x and 25 for y, for the quarter turns too.
        Image self = src;
        c.raster(self, &self);
        EXPECT_EQ(Rows(self), c.expected);
        EXPECT_EQ(self.pixel_size_x, 12.5f);
        EXPECT_EQ(self.pixel_size_y, 25.0f);
        EXPECT_EQ(self.metadata, src.metadata);
    }
}

TEST(Geometry, RoundTripsRestoreTheImage) {
    // Odd and even sizes, wider than one tile of the 90-degree rotation.
    for (auto [w, h] : {std::pair{131u, 70u}, std::pair{64u, 1u}, std::pair{1u, 1u}, std::pair{2u, 129u}}) {
        const Image src = fixtures::WithAttributes(fixtures::Random(w, h, w * 7 + h));
        Image im = src;
        // Each turn swaps width and height of the same image, so four of them also test that an
        // in-place turn copes with a change of shape, 131 x 70 to 70 x 131 and back.
        for (int i = 0; i < 4; ++i) Rotate90CWRaster(im, &im);
        EXPECT_EQ(Rows(im), Rows(src));
        EXPECT_EQ(im.metadata, src.metadata);
        Image t;
        Rotate90CWRaster(src, &t);
        Rotate90CCWRaster(t, &t);
        EXPECT_EQ(Rows(t), Rows(src));
        // One clockwise turn is three counter-clockwise ones.
        Image cw, ccw = src;
        // A round trip alone would not notice if both turns went the wrong way. Comparing one
        // clockwise turn with three opposite ones ties the two directions together.
        Rotate90CWRaster(src, &cw);
        for (int i = 0; i < 3; ++i) Rotate90CCWRaster(ccw, &ccw);
        EXPECT_EQ(Rows(cw), Rows(ccw));
        for (auto f : {Rotate180Raster, FlipHorizontalRaster, FlipVerticalRaster}) {
            Image twice = src;
            f(twice, &twice);
            f(twice, &twice);
            EXPECT_EQ(Rows(twice), Rows(src));
            EXPECT_EQ(twice.pixel_size_x, src.pixel_size_x);
        }
    }
}

// The quarter turns pixel by pixel from their index mappings.
Image TurnedByMapping(const Image& src, bool clockwise) {
    const std::uint32_t W = src.width, H = src.height;
    Image out;
    // The sides swap: a source of 3 x 2 becomes 2 wide and 3 high.
    out.resize(H, W);
    for (std::uint32_t y = 0; y < H; ++y)
        for (std::uint32_t x = 0; x < W; ++x) {
            if (clockwise) {
                // Source row y becomes column H - 1 - y. In the 3 x 2 example the 4 at x = 0, y =
                // 1 goes to row 0, column 0.
                out.row(x)[H - 1 - y] = src.row(y)[x];
            } else {
                // Source column x becomes row W - 1 - x. The 3 at x = 2, y = 0 goes to row 0,
                // column 0.
                out.row(W - 1 - x)[y] = src.row(y)[x];
            }
        }
    return out;
}

TEST(Geometry, QuarterTurnsFollowTheMappingOnEverySize) {
    // Sizes around the 8-pixel blocks and the 64-pixel tiles, odd and even,
    // single rows and columns; on 8 threads the wider ones cut tiles at the
    // edges of the threads' bands.
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {
        {1, 1},   {1, 77},   {77, 1},   {7, 9},    {8, 8},   {9, 16},  {16, 9},
        {64, 64}, {65, 63},  {128, 64}, {130, 201}, {201, 130}, {1, 200}, {300, 2}};
    for (unsigned threads : {1u, 8u}) {
        // Holds the number of threads for one round of the loop. It must stay a named object,
        // since a temporary would end before the first turn runs.
        const kernel_reference::ThreadCount count(threads);
        for (auto [w, h] : sizes)
            for (bool clockwise : {true, false}) {
                SCOPED_TRACE(testing::Message() << w << " x " << h << (clockwise ? " cw" : " ccw") << ", threads "
                                                << threads);
                const auto turn = clockwise ? Rotate90CWRaster : Rotate90CCWRaster;
                const Image src = fixtures::WithAttributes(fixtures::Random(w, h, w * 131 + h));
                const Image want = TurnedByMapping(src, clockwise);
                Image dst;
                turn(src, &dst);
                EXPECT_EQ(Rows(dst), Rows(want));
                // The in-place turn has to agree with the mapping for square and for oblong
                // images, where a pixel's target may still hold a source pixel that has not been
                // read.
                Image self = src;
                turn(self, &self);
                EXPECT_EQ(Rows(self), Rows(want));
                EXPECT_EQ(self.metadata, src.metadata);
            }
    }
}

TEST(Geometry, EmptyAndNullImages) {
    // The destination is not empty beforehand, so an early return that forgets to clear it would
    // be noticed.
    Image empty, dst = FromRows({{1, 2}});
    for (const auto& c : kGeometry) {
        c.raster(empty, &dst);
        EXPECT_TRUE(dst.empty());
        EXPECT_EQ(dst.width, 0u);
        // With an empty source a null destination is accepted. The in-place forms below likewise
        // take null or an empty image without effect.
        c.raster(empty, nullptr);
    }
    Rotate180InPlace(nullptr);
    FlipHorizontalInPlace(&empty);
    FlipVerticalInPlace(&empty);
}

// ---- crop ----

TEST(Crop, WindowsTable) {
    struct Case {
        CropWindow w;
        bool valid;
        std::uint32_t width, height;
        int first;  // expected top-left value (source value = 10 y + x)
    };
    // x1 and y1 lie one past the window, so {2, 3, 6, 5} is 4 wide and 2 high and starts at 10 * 3
    // + 2 = 32. Refused are windows that reach past an edge by one, start below zero, have no
    // width or run backwards.
    const Case cases[] = {
        {{0, 0, 1, 1}, true, 1, 1, 0},     {{0, 0, 10, 10}, true, 10, 10, 0}, {{2, 3, 6, 5}, true, 4, 2, 32},
        {{9, 9, 10, 10}, true, 1, 1, 99},  {{0, 0, 11, 5}, false, 0, 0, 0},  {{-1, 0, 4, 4}, false, 0, 0, 0},
        {{3, 0, 3, 4}, false, 0, 0, 0},    {{5, 0, 2, 4}, false, 0, 0, 0},   {{0, 0, 10, 11}, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w.x0 << " " << c.w.y0 << " " << c.w.x1 << " " << c.w.y1);
        Image im;
        im.resize(10, 10);
        for (std::uint32_t y = 0; y < 10; ++y)
            for (std::uint32_t x = 0; x < 10; ++x) im.row(y)[x] = static_cast<unsigned short>(10 * y + x);
        im = fixtures::WithAttributes(im);
        const Image before = im;
        // A refusal must come before any change: pixels and metadata are compared with a copy
        // taken beforehand. Invalid windows are not clipped to the image.
        if (!c.valid) {
            try {
                CropRaster(&im, c.w);
                ADD_FAILURE() << "accepted";
            } catch (const std::invalid_argument& e) {
                EXPECT_STREQ(e.what(), "Invalid cropping window provided.");
            }
            EXPECT_EQ(Rows(im), Rows(before));
            EXPECT_EQ(im.metadata, before.metadata);
            continue;
        }
        CropRaster(&im, c.w);
        ASSERT_EQ(im.width, c.width);
        ASSERT_EQ(im.height, c.height);
        // Inside the window the source pattern goes on with the same steps, so a wrong row stride
        // would show from the second row on.
        for (std::uint32_t y = 0; y < im.height; ++y)
            for (std::uint32_t x = 0; x < im.width; ++x) EXPECT_EQ(im.row(y)[x], c.first + 10 * y + x);
        // An accepted crop drops pixel sizes and metadata, even for the window {0, 0, 10, 10},
        // which keeps the pixels as they are.
        EXPECT_EQ(im.pixel_size_x, 0.0f);
        EXPECT_TRUE(im.metadata.empty());
    }
}

TEST(Crop, EmptyImageRefusesEveryWindow) {
    Image empty;
    EXPECT_THROW(CropRaster(&empty, {0, 0, 1, 1}), std::invalid_argument);
    // A null image is passed over silently, whereas an empty one is refused, since no window fits
    // into it.
    CropRaster(nullptr, {0, 0, 1, 1});
}

// ---- resize ----

void ExpectRefusal(const Image& src, float fx, float fy, int reduce, int enlarge, const char* text) {
    // The destination begins as a copy with attributes, so any resizing, clearing or partial
    // writing before the exception shows up in the comparison below.
    Image dst = fixtures::WithAttributes(src);
    const Image before = dst;
    try {
        ResizeByFactors(src, fx, fy, ResizeReduceMethod(reduce), ResizeEnlargeMethod(enlarge), &dst);
        ADD_FAILURE() << "accepted " << fx << " " << fy;
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), text);
    }
    EXPECT_EQ(Rows(dst), Rows(before));
    EXPECT_EQ(dst.metadata, before.metadata);
}

TEST(Resize, CaseTable) {
    struct Case {
        const char* name;
        Image src;
        float fx, fy;
        int reduce, enlarge;
        R expected;
    };
    // For three columns halved the blocks are columns 0 to 1 and column 2 alone: (1 + 2 + 4 + 5) /
    // 4 = 3 and (3 + 6) / 2 = 4.5, cut to 4. The sizes themselves are rounded half up, so 5 * 0.5
    // gives 3 columns. In the reduce column 0 averages and 1 takes the nearest pixel; in the
    // enlarge column 1 replicates. A method is read only if the factors need it, so 7 passes at
    // factor 1.
    const Case cases[] = {
        {"3x3 halved: blocks 2, 1 per axis", FromRows({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}), 0.5f, 0.5f, 0, 0,
         {{3, 4}, {7, 9}}},
        {"truncated, not rounded", FromRows({{1, 2}, {2, 2}}), 0.5f, 0.5f, 0, 1, {{1}}},
        {"nearest takes 0, 2, 4", FromRows({{10, 11, 12, 13, 14}}), 0.5f, 1.0f, 1, 0, {{10, 12, 14}}},
        {"replication by 2", FromRows({{10, 20}}), 2.0f, 1.0f, 0, 1, {{10, 10, 20, 20}}},
        {"replication by 1.5", FromRows({{10, 20}}), 1.5f, 1.0f, 0, 1, {{10, 10, 20}}},
        {"replication of rows", FromRows({{1}, {2}}), 1.0f, 2.0f, 0, 1, {{1}, {1}, {2}, {2}}},
        {"factors 1 copy, methods unread", FromRows({{5, 6}}), 1.0f, 1.0f, 7, 7, {{5, 6}}},
        {"block means by 1/3", FromRows({{0, 3, 6, 9, 12, 15}}), 1.0f / 3.0f, 1.0f, 0, 0, {{3, 12}}},
        {"reduction ignores enlarge method", FromRows({{4, 8}, {12, 16}}), 0.5f, 0.5f, 0, 0, {{10}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image src = fixtures::WithAttributes(c.src);
        Image dst;
        ResizeByFactors(src, c.fx, c.fy, ResizeReduceMethod(c.reduce), ResizeEnlargeMethod(c.enlarge), &dst);
        EXPECT_EQ(Rows(dst), c.expected);
        // A pixel covers more ground after a reduction: 12.5 becomes 25 at factor 0.5. Metadata is
        // dropped even at factor 1, and also when the image is resized onto itself.
        EXPECT_FLOAT_EQ(dst.pixel_size_x, 12.5f / c.fx);
        EXPECT_FLOAT_EQ(dst.pixel_size_y, 25.0f / c.fy);
        EXPECT_TRUE(dst.metadata.empty());
        // Onto itself: the same pixels.
        ResizeByFactors(src, c.fx, c.fy, ResizeReduceMethod(c.reduce), ResizeEnlargeMethod(c.enlarge), &src);
        EXPECT_EQ(Rows(src), c.expected);
        EXPECT_TRUE(src.metadata.empty());
    }
}

TEST(Resize, RefusalsLeaveTheDestinationAlone) {
    const Image src = FromRows({{1, 2}, {3, 4}});
    // One factor above 1 and one below are refused together, before the methods are looked at
    // closely.
    ExpectRefusal(src, 2.0f, 0.5f, 0, 1, "Sorry, an antidirectional resizing is not supported yet.");
    ExpectRefusal(src, 2.0f, 2.0f, 0, 0, "Sorry, the '1st-order Interpolation' method is not implemented yet.");
    ExpectRefusal(src, 2.0f, 2.0f, 0, 2, "Invalid enlarge method specified.");
    ExpectRefusal(src, 0.5f, 0.5f, 2, 0, "Invalid reduce method specified.");
    // Factors 0.5 and 0.5 have a path of their own, so a bad method is tried both there and with
    // 0.25, where the general reduction runs.
    ExpectRefusal(src, 0.25f, 0.5f, 3, 0, "Invalid reduce method specified.");
    ExpectRefusal(src, 3e9f, 1.0f, 0, 1, "Some of resize factors are invalid or not specified at all.");
    // Each side alone, 140000, would fit in 32 bits, but the product of nearly 2e10 pixels would
    // not. The line above fails already on one side of 6e9.
    ExpectRefusal(src, 70000.0f, 70000.0f, 0, 1, "Some of resize factors are invalid or not specified at all.");
}

TEST(Resize, TinyFactorsEmptyTheImage) {
    Image im = fixtures::WithAttributes(fixtures::Random(100, 100, 1));
    // 100 * 0.001 = 0.1 rounds to a side of 0. This is not refused: the image becomes empty and
    // loses its attributes, so callers have to expect an empty result.
    ResizeByFactors(im, 0.001f, 0.001f, kReduceAveraging, kEnlargeReplication, &im);
    EXPECT_TRUE(im.empty());
    EXPECT_EQ(im.pixel_size_x, 0.0f);
    EXPECT_TRUE(im.metadata.empty());
}

TEST(Resize, SourceIndicesStayInsideNearTheEdge) {
    // Factors just below 1 whose single-precision positions reach one past
    // the last column, for both reduction methods.
    struct Case {
        std::uint32_t width;
        float factor;
        int reduce;
    };
    for (const Case c : {Case{8521, 0.99994129f, 0}, Case{3351, 0.99987584f, 1}, Case{8521, 0.99994129f, 1},
                         Case{3351, 0.99987584f, 0}}) {
        Image src;
        src.resize(c.width, 1);
        // Both widths are below 60000, so each pixel holds its own column number, and the last
        // output value tells which source column was read.
        for (std::uint32_t x = 0; x < c.width; ++x) src.row(0)[x] = static_cast<unsigned short>(x % 60000);
        Image dst;
        ResizeByFactors(src, c.factor, 1.0f, ResizeReduceMethod(c.reduce), kEnlargeReplication, &dst);
        ASSERT_EQ(dst.width, ResizeTargetSize(c.width, c.factor));
        // Every output value is one of the source's, and the last is near the end.
        EXPECT_GE(dst.row(0)[dst.width - 1], (c.width - 3) % 60000) << c.width;
    }
}

TEST(Resize, SidesBeyondExactFloatsStayInsideTheSource) {
    // 2^24 + 3 rounds up to 2^24 + 4 in single precision: factor 1 gives a
    // target one wider than the source, factor 0.5 one more than half.
    Image src;
    // The width is 16777219. From 2^24 on, single precision steps by 2, so odd widths have no
    // exact value.
    src.resize((1u << 24) + 3, 1);
    for (std::uint32_t x = 0; x < src.width; ++x) src.row(0)[x] = static_cast<unsigned short>(x & 1023);
    Image out;
    ResizeByFactors(src, 1.0f, 1.0f, kReduceAveraging, kEnlargeReplication, &out);
    ASSERT_EQ(out.width, src.width + 1);
    // The extra column has no source of its own and repeats the last one. Without a clamp the read
    // would go one past the end of the row.
    EXPECT_EQ(out.row(0)[src.width], src.row(0)[src.width - 1]);
    EXPECT_EQ(out.row(0)[1000], 1000);
    // Run once with fy = 1 and once with fy = 0.5, so the general means and the 2 x 2 halving both
    // meet the odd width. The values of the second are easy to state because there is one source
    // row.
    ResizeByFactors(src, 0.5f, 1.0f, kReduceAveraging, kEnlargeReplication, &out);
    EXPECT_EQ(out.width, ResizeTargetSize(src.width, 0.5f));
    ResizeByFactors(src, 0.5f, 0.5f, kReduceAveraging, kEnlargeReplication, &out);
    EXPECT_EQ(out.width, ResizeTargetSize(src.width, 0.5f));
    EXPECT_EQ(out.row(0)[0], 0);  // (0 + 1) / 2 over the one source row
}

Image Flat(std::uint32_t w, std::uint32_t h, int v) {
    Image im;
    im.resize(w, h);
    im.data.fill(static_cast<unsigned short>(v));
    return im;
}

// The block means by their definition: block ends half_up((i + 1) / factor)
// in single precision, clamped into the source; a block left empty near the
// edge takes the nearest source index; each block summed in integers.
struct OracleBlock {
    // Both indices belong to the block, so even the smallest one has first equal to last and holds
    // one pixel.
    std::uint32_t first, last;
};
std::vector<OracleBlock> OracleBlocks(std::uint32_t size, std::uint32_t out, float factor) {
    std::vector<OracleBlock> blocks;
    std::uint64_t begin = 0;
    for (std::uint32_t i = 0; i < out; ++i) {
        // The division is done in single precision on purpose of matching the definition and
        // widened only afterwards, so that q - f is exact. A division in double would put some
        // block ends elsewhere.
        const double q = static_cast<float>(std::uint64_t(i) + 1) / factor;
        const double f = std::floor(q);
        // For size 3 and factor 0.5 the ends are 2 and 4, the second clamped to 3, which gives the
        // blocks 0 to 1 and 2 to 2.
        const std::uint64_t end = std::min<std::uint64_t>(size, std::uint64_t(q - f >= 0.5 ? f + 1 : f));
        if (end > begin) {
            blocks.push_back({std::uint32_t(begin), std::uint32_t(end - 1)});
        } else {
            // When the source is used up, begin equals size, so size - 1 is taken. The block is
            // never empty, and the division by count in OracleBlockMeans relies on that. The size
            // itself must not be 0.
            const std::uint32_t n = std::uint32_t(std::min<std::uint64_t>(begin, size - 1));
            blocks.push_back({n, n});
        }
        begin = std::max(begin, end);
    }
    return blocks;
}

Image OracleBlockMeans(const Image& src, float fx, float fy) {
    const auto bx = OracleBlocks(src.width, std::uint32_t(ResizeTargetSize(src.width, fx)), fx);
    const auto by = OracleBlocks(src.height, std::uint32_t(ResizeTargetSize(src.height, fy)), fy);
    Image out;
    out.resize(std::uint32_t(bx.size()), std::uint32_t(by.size()));
    for (std::uint32_t j = 0; j < by.size(); ++j)
        for (std::uint32_t i = 0; i < bx.size(); ++i) {
            // 64 bits are needed: a million pixels of 65535 add up to about 6.6e10. The quotient
            // is cut, not rounded, so 7 / 4 gives 1.
            std::uint64_t sum = 0, count = 0;
            for (std::uint32_t y = by[j].first; y <= by[j].last; ++y)
                for (std::uint32_t x = bx[i].first; x <= bx[i].last; ++x, ++count) sum += src.row(y)[x];
            out.row(j)[i] = static_cast<unsigned short>(sum / count);
        }
    return out;
}

TEST(Resize, FastHalvingEqualsBlockMeans) {
    // The 2 x 2 path against the block means by their definition for every
    // parity, narrower and wider than one vector step of 16 source columns,
    // single rows and columns, the largest values, into a separate image and
    // onto the source.
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{7, 5},  {8, 6},  {1, 3},  {9, 1},   {16, 2},
                                                             {17, 3}, {32, 1}, {1, 33}, {47, 9},  {64, 64},
                                                             {95, 7}, {33, 34}, {2, 1}, {131, 70}};
    for (unsigned threads : {1u, 8u}) {
        const kernel_reference::ThreadCount count(threads);
        for (auto [w, h] : sizes) {
            // Values from 65533 to 65535 make the sum of four reach 262140, which overflows 16
            // bits, and lie so close together that a lost bit changes the mean. The flat images
            // check both ends of the range.
            const Image inputs[] = {fixtures::Random(w, h, w + 31 * h), fixtures::Random(w, h, w, 65533, 65535),
                                    Flat(w, h, 65535), Flat(w, h, 0)};
            for (const Image& src : inputs) {
                SCOPED_TRACE(testing::Message() << w << " x " << h << ", threads " << threads);
                const Image want = OracleBlockMeans(src, 0.5f, 0.5f);
                Image fast;
                ResizeByFactors(src, 0.5f, 0.5f, kReduceAveraging, kEnlargeReplication, &fast);
                EXPECT_EQ(Rows(fast), Rows(want));
                // Onto itself the output is written into the memory still being read, so a row or
                // vector step that ran ahead of its source would destroy pixels.
                Image self = src;
                ResizeByFactors(self, 0.5f, 0.5f, kReduceAveraging, kEnlargeReplication, &self);
                EXPECT_EQ(Rows(self), Rows(want));
            }
        }
    }
}

TEST(Resize, BlockMeansAreExactIntegerMeans) {
    struct Case {
        const char* name;
        Image src;
        float fx, fy;
    };
    // Flat blocks whose sums pass 2^24, where a single-precision sum drifts
    // (to 50007 and 40521), and noise of awkward sizes and factors.
    const Case cases[] = {
        {"100 x 100 of 50001 by 0.01", Flat(100, 100, 50001), 0.01f, 0.01f},
        {"1000 x 1000 of 40000 by 0.001", Flat(1000, 1000, 40000), 0.001f, 0.001f},
        {"1000 x 1000 of 65535 by 0.001", Flat(1000, 1000, 65535), 0.001f, 0.001f},
        {"noise 97 x 61", fixtures::Random(97, 61, 3), 0.3f, 0.7f},
        {"noise 500 x 3", fixtures::Random(500, 3, 4), 0.013f, 0.9f},
        {"noise 1 x 77", fixtures::Random(1, 77, 5), 1.0f, 0.11f},
        {"noise 77 x 1", fixtures::Random(77, 1, 6), 0.11f, 1.0f},
        {"noise near 1", fixtures::Random(333, 41, 7), 0.99f, 0.98f},
        {"extremes", fixtures::Random(64, 64, 8, 65534, 65535), 0.37f, 0.37f},
        // Integer reductions: blocks of one width, the last one narrower.
        {"noise by 1/4", fixtures::Random(103, 37, 9), 0.25f, 0.25f},
        {"noise by 1/3 and 1/5", fixtures::Random(101, 52, 10), 1.0f / 3.0f, 0.2f},
        {"rows only by 1/4", fixtures::Random(9, 40, 11), 1.0f, 0.25f},
        {"columns only by 1/7", fixtures::Random(50, 3, 12), 1.0f / 7.0f, 1.0f},
        {"extremes by 1/4", fixtures::Random(66, 66, 13, 65534, 65535), 0.25f, 0.25f},
        {"256 x 256 of 65535 by 1/256", Flat(256, 256, 65535), 1.0f / 256.0f, 1.0f / 256.0f},
        {"257 x 300 of 65535 by 1/256", Flat(257, 300, 65535), 1.0f / 256.0f, 1.0f / 256.0f},
    };
    // The flat 100 x 100 block already sums to 500010000, well past 2^24. A 256 x 256 block of
    // 65535 gives 4294901760, just under 2^32, while the 1000 x 1000 blocks exceed it, so the sums
    // are tried on both sides of that limit.
    for (unsigned threads : {1u, 8u}) {
        const kernel_reference::ThreadCount count(threads);
        for (const Case& c : cases) {
            Image dst;
            ResizeByFactors(c.src, c.fx, c.fy, kReduceAveraging, kEnlargeReplication, &dst);
            EXPECT_EQ(Rows(dst), Rows(OracleBlockMeans(c.src, c.fx, c.fy))) << c.name << ", threads " << threads;
        }
    }
    Image flat;
    ResizeByFactors(Flat(100, 100, 50001), 0.01f, 0.01f, kReduceAveraging, kEnlargeReplication, &flat);
    // Checked against the plain number as well, so that a mistake shared with the reference would
    // still be noticed.
    EXPECT_EQ(Rows(flat), (R{{50001}}));
}

TEST(Resize, BandsOnThreadsGiveTheImageOfOneThread) {
    // Large enough for several bands of every case.
    const Image src = fixtures::Random(1201, 803, 9);
    struct Case {
        float fx, fy;
        int reduce, enlarge;
    };
    // In order: a copy, the halving, the general means, the nearest pixel for a reduction,
    // replication in both directions, replication of rows alone and nearest in columns alone.
    const Case cases[] = {{1.0f, 1.0f, 0, 0}, {0.5f, 0.5f, 0, 0}, {0.37f, 0.41f, 0, 0}, {0.37f, 0.41f, 1, 0},
                          {1.7f, 2.3f, 0, 1},  {1.0f, 3.0f, 0, 1}, {0.5f, 1.0f, 1, 0}};
    for (const Case& c : cases) {
        Image one, many;
        {
            // The braces end this setting before the next one is made, so the two thread counts do
            // not overlap.
            const kernel_reference::ThreadCount count(1);
            ResizeByFactors(src, c.fx, c.fy, ResizeReduceMethod(c.reduce), ResizeEnlargeMethod(c.enlarge), &one);
        }
        {
            const kernel_reference::ThreadCount count(8);
            ResizeByFactors(src, c.fx, c.fy, ResizeReduceMethod(c.reduce), ResizeEnlargeMethod(c.enlarge), &many);
        }
        EXPECT_EQ(Rows(many), Rows(one)) << c.fx << " x " << c.fy << " reduce " << c.reduce;
    }
}

TEST(Resize, RasterIntoALargerDestination) {
    const Image src = FromRows({{1, 2}, {3, 4}});
    Image dst = FromRows({{9, 9, 9}, {9, 9, 9}, {9, 9, 9}});
    // The last two arguments place the result: 2 x 2 pixels at (1, 1) just fit into 3 x 3. The
    // destination is not resized, and the pixels outside the placed area keep their 9.
    ResizeRaster(src, 1.0f, 1.0f, 0, 0, &dst, 1, 1);
    EXPECT_EQ(Rows(dst), (R{{9, 9, 9}, {9, 1, 2}, {9, 3, 4}}));
    // An offset of 2 would need four columns. The result must fit completely, since nothing is cut
    // at the edge; the same holds below for a result of 4 x 4 at offset 0.
    EXPECT_THROW(ResizeRaster(src, 1.0f, 1.0f, 0, 0, &dst, 2, 0), std::invalid_argument);
    try {
        ResizeRaster(src, 2.0f, 2.0f, 0, 1, &dst, 0, 0);
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "The provided image is too small to store result.");
    }
}

}  // namespace
