#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "display_fixture.h"
#include "processing/row_parallel.h"

namespace {

using display_test::Filled;
using display_test::Pattern;
using display_test::ProbeModel;

int Trunc(double v) { return int(std::trunc(v)); }

std::uint8_t RuleColour(const GlimmetModel& m, unsigned v, bool masked) {
    if (masked) return 253;
    if (m.latitude_warning) {
        if (v == 0) return 254;
        if (v == m.saturation_value) return 255;
    }
    return m.display_lut.table[v];
}

// The picture pixel by pixel, straight from the mapping rules of each zoom
// range; no state of the renderer is used (the reduced copies neither).
std::uint8_t Reference(const GlimmetModel& m, int X, int Y) {
    const auto& img = *m.image;
    const int W = int(img.width), H = int(img.height);
    const bool use_mask = m.MaskUsable();
    auto masked = [&](int x, int y) { return use_mask && m.mask->at(x, y) != 0; };
    const int left = m.image2screenX(0), top = m.image2screenY(0);
    const int right = m.image2screenX(float(W)), bottom = m.image2screenY(float(H));
    const int bw = int(m.bitmap.width), bh = int(m.bitmap.height);
    if (m.zoom < 1) {
        if (X < std::max(left, 0) || X >= std::min(right, bw) || Y < std::max(top, 0) || Y >= std::min(bottom, bh))
            return m.background_index;
        const int x0 = std::clamp(Trunc(m.screen2imageX(X)), 0, W), x1 = std::clamp(Trunc(m.screen2imageX(X + 1)), 0, W);
        const int y0 = std::clamp(Trunc(m.screen2imageY(Y)), 0, H), y1 = std::clamp(Trunc(m.screen2imageY(Y + 1)), 0, H);
        std::uint64_t sum = 0;
        bool any = false;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                sum += img.at(x, y);
                any = any || masked(x, y);
            }
        const std::uint64_t n = std::uint64_t(x1 - x0) * (y1 - y0);
        return RuleColour(m, n ? unsigned(sum / n) : 0u, any);
    }
    if (X < left || X >= right || Y < top || Y >= bottom) return m.background_index;
    int x, y;
    if (m.zoom > 3) {
        // The image pixel whose block, starting at the screen edge, holds X.
        x = std::max(Trunc(m.screen2imageX(0)), 0);
        while (x < W - 1 && m.image2screenX(float(x + 1)) <= X) ++x;
        y = std::max(Trunc(m.screen2imageY(0)), 0);
        while (y < H - 1 && m.image2screenY(float(y + 1)) <= Y) ++y;
    } else if (m.zoom > 1) {
        x = std::clamp(Trunc(m.screen2imageX(X)), 0, W - 1);
        y = std::clamp(Trunc(m.screen2imageY(Y)), 0, H - 1);
    } else {
        x = X + m.offset_x;
        y = Y + m.offset_y;
    }
    return RuleColour(m, img.at(x, y), masked(x, y));
}

std::string FirstDifference(const GlimmetModel& m) {
    for (int y = 0; y < int(m.bitmap.height); ++y)
        for (int x = 0; x < int(m.bitmap.width); ++x) {
            const int want = Reference(m, x, y), got = m.bitmap.at(x, y);
            if (want != got)
                return "at " + std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(got) +
                       " instead of " + std::to_string(want);
        }
    return "";
}

ip::RasterImage<unsigned char> SparseMask(const ip::RasterImage<unsigned short>& image) {
    ip::RasterImage<unsigned char> mask;
    mask.resize(image.width, image.height);
    std::uint32_t i = 0;
    for (unsigned char& v : mask) v = (i++ % 23 == 0) ? 1 : 0;
    return mask;
}

// Every regime, centred and scrolled, with and without the mask and the
// latitude warning, against the reference; then panned in steps, so the
// moved bitmap, the moved reduced copies and the strips must agree with it too.
TEST(GlimmetRender, EveryRegimeMatchesThePixelReference) {
    const float zooms[] = {0.13f, 0.3f, 0.5f, 0.77f, 1.0f, 1.5f, 2.5f, 3.0f, 3.01f, 4.0f, 7.3f};
    const std::pair<int, int> pans[] = {{7, 3}, {-2, 5}, {11, -4}, {-13, -9}, {1, 1}};
    for (unsigned w : {37u, 330u}) {
        auto image = Pattern(w, w * 2 / 3);
        image.at(1, 1) = 0;
        image.at(2, 1) = 4095;  // the saturation value
        auto mask = SparseMask(image);
        for (float zoom : zooms)
            for (int variant = 0; variant < 4; ++variant) {
                ProbeModel m(60, 45, 7);
                m.background_index = 201;
                m.latitude_warning = variant & 1;
                if (variant & 2) m.mask = &mask;
                m.SetImageAndZoom(&image, zoom);
                const std::string label = std::to_string(w) + " zoom " + std::to_string(zoom) + " variant " +
                                          std::to_string(variant);
                ASSERT_EQ(m.saturation_value, 4095);
                ASSERT_EQ(FirstDifference(m), "") << label;
                for (auto [dx, dy] : pans) {
                    m.Pan(dx, dy);
                    ASSERT_EQ(FirstDifference(m), "") << label << " after pan " << dx << "," << dy;
                }
            }
    }
}

// A large image at a low zoom is summed in bands of screen rows on threads:
// the same picture as the reference, with and without the mask.
TEST(GlimmetRender, ALargeAreaSummedInBandsMatchesThePixelReference) {
    processing_detail::SetProcessingThreads(8);
    auto image = Pattern(3001, 2003);
    auto mask = SparseMask(image);
    for (float zoom : {0.13f, 0.2f})
        for (bool with_mask : {false, true}) {
            ProbeModel m(400, 300, 7);
            if (with_mask) m.mask = &mask;
            m.SetImageAndZoom(&image, zoom);
            EXPECT_EQ(FirstDifference(m), "") << "zoom " << zoom << " mask " << with_mask;
            m.Pan(5, 3);
            EXPECT_EQ(FirstDifference(m), "") << "zoom " << zoom << " mask " << with_mask << " panned";
        }
    processing_detail::SetProcessingThreads(0);
}

// A new image's saturation value is its whole maximum's, also where the
// block reduction reads the pixels (the whole image in view) and the largest
// value lies right of or below the last block, and where only part is in view.
TEST(GlimmetRender, ANewImagesSaturationValueCountsEveryPixel) {
    processing_detail::SetProcessingThreads(8);
    struct Case {
        const char* name;
        int x, y;
        unsigned short value;
    };
    const Case cases[] = {
        {"none", -1, -1, 0},           {"first pixel", 0, 0, 4095},     {"last column", 996, 330, 4095},
        {"last row", 500, 660, 8191},  {"last pixel", 996, 660, 65535}, {"above 2^n - 1 at the end", 996, 660, 5000},
    };
    for (const Case& c : cases)
        for (float zoom : {0.13f, 0.3f, 0.5f}) {
            auto image = Filled(997, 661, 1000);
            image.at(400, 200) = 2047;  // below every placed value
            if (c.x >= 0) image.at(std::uint32_t(c.x), std::uint32_t(c.y)) = c.value;
            ProbeModel m(400, 300, 7);
            m.latitude_warning = true;
            m.SetImageAndZoom(&image, zoom);
            EXPECT_EQ(m.saturation_value, SaturationValueOf(&image)) << c.name << " zoom " << zoom;
            EXPECT_EQ(FirstDifference(m), "") << c.name << " zoom " << zoom;
            m.SetImage(&image);
            EXPECT_EQ(m.saturation_value, SaturationValueOf(&image)) << c.name << " zoom " << zoom << " again";
        }
    processing_detail::SetProcessingThreads(0);
}

// The block means of a new image with all of it in view count every pixel's
// value on the way, for the change notice; the counts are given once, only
// for that image, and not after the view was drawn anew.
TEST(GlimmetRender, ANewImagesBlockMeansCountItsValuesForTheNotice) {
    processing_detail::SetProcessingThreads(8);
    struct Case {
        std::uint32_t w, h;
        float zoom;
        bool counted;  // the whole image in view below zoom 1
    };
    ValueLut16 lut;
    for (std::uint32_t v = 0; v < 65536; ++v) lut.table[v] = std::uint16_t((v * 7) % 65536);
    lut.linear = false;
    for (const Case c : {Case{3001, 2003, 0.13f, true}, Case{997, 661, 0.3f, true}, Case{997, 661, 0.5f, false},
                         Case{300, 200, 1.0f, false}}) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " at zoom " << c.zoom);
        auto image = Pattern(c.w, c.h);
        image.at(c.w - 1, c.h - 1) = 65535;  // right of and below the last block
        ProbeModel m(400, 300, 7);
        m.SetImageAndZoom(&image, c.zoom);
        auto other = image;
        EXPECT_EQ(m.TakeValueCounts(&other), nullptr);
        m.SetImage(&image);
        const std::unique_ptr<ValueCounts> counts = m.TakeValueCounts(&image);
        ASSERT_EQ(counts != nullptr, c.counted);
        EXPECT_EQ(m.TakeValueCounts(&image), nullptr);  // given once
        if (counts) {
            const ValueLut16* luts[] = {nullptr, &lut};
            for (const ValueLut16* l : luts) {
                ubrix::vector<unsigned int> taken, counted;
                counts->Histogram(l, &taken);
                ComputeImageHistogram(image, l, &counted);
                ASSERT_EQ(taken.size(), 65536u);
                EXPECT_TRUE(std::equal(taken.data(), taken.data() + 65536, counted.data()));
            }
            EXPECT_EQ(counts->Largest(), 65535);
        }
        m.SetImage(&image);
        m.Pan(1, 1);
        m.SetZoom(c.zoom * 0.9f);
        EXPECT_EQ(m.TakeValueCounts(&image), nullptr);  // drawn anew since
    }
    processing_detail::SetProcessingThreads(0);
}

TEST(GlimmetRender, MaskWinsOverLatitudeWhichWinsOverTheMapping) {
    auto image = Filled(4, 1, 2000);
    image.at(0, 0) = 0;
    image.at(1, 0) = 4095;
    image.at(3, 0) = 0;
    ip::RasterImage<unsigned char> mask;
    mask.resize(4, 1);
    mask.data.fill(0);
    mask.at(3, 0) = 1;
    ProbeModel m(4, 1, 0);
    m.SetImageAndZoom(&image, 1.0f);
    auto row = [&] { return std::vector<int>(m.bitmap.begin(), m.bitmap.end()); };
    const int grey = m.display_lut.table[2000];
    EXPECT_EQ(row(), (std::vector<int>{0, m.display_lut.table[4095], grey, 0}));
    m.latitude_warning = true;
    m.UpdateVideo();
    EXPECT_EQ(row(), (std::vector<int>{254, 255, grey, 254}));
    EXPECT_TRUE(m.SetMask(&mask));
    EXPECT_EQ(row(), (std::vector<int>{254, 255, grey, 253}));
    // A maximum that is not 2^n - 1 turns nothing red.
    image.at(1, 0) = 4094;
    m.SetImage(&image);
    EXPECT_EQ(row(), (std::vector<int>{254, m.display_lut.table[4094], grey, 253}));
    // A mask of another size is not shown.
    ip::RasterImage<unsigned char> other;
    other.resize(5, 1);
    other.data.fill(1);
    EXPECT_FALSE(m.SetMask(&other));
    EXPECT_EQ(row()[3], 254);
}

TEST(GlimmetRender, ReducedBlocksTruncateTheMeanAndAnyMaskPixelMarksTheBlock) {
    // 2 x 2 blocks at zoom 0.5: {0, 0, 0, 1} has the mean 0.
    ip::RasterImage<unsigned short> image;
    image.resize(4, 2);
    const unsigned short values[] = {0, 0, 9, 10, 0, 1, 11, 12};
    std::copy(values, values + 8, image.begin());
    ip::RasterImage<unsigned char> mask;
    mask.resize(4, 2);
    mask.data.fill(0);
    ProbeModel m(2, 1, 0);
    m.latitude_warning = true;
    m.mask = &mask;
    m.SetImageAndZoom(&image, 0.5f);
    ASSERT_EQ(m.reduced_image.width, 2u);
    EXPECT_EQ(m.reduced_image.at(0, 0), 0);
    EXPECT_EQ(m.reduced_image.at(1, 0), 10);  // 42 / 4
    EXPECT_EQ(m.bitmap.at(0, 0), 254);
    EXPECT_EQ(m.bitmap.at(1, 0), m.display_lut.table[10]);
    mask.at(3, 1) = 1;
    EXPECT_TRUE(m.SetMask(&mask));
    EXPECT_EQ(m.bitmap.at(0, 0), 254);
    EXPECT_EQ(m.bitmap.at(1, 0), 253);
}

TEST(GlimmetRender, AMappingChangeReMapsTheReducedImageWithoutNewMeans) {
    auto image = Pattern(400, 300);
    ProbeModel m(60, 45, 7);
    m.SetImageAndZoom(&image, 0.25f);
    const std::vector<unsigned short> means(m.reduced_image.begin(), m.reduced_image.end());
    image.data.fill(0);  // unseen until the view is recomputed
    m.black = 1000;
    m.white = 3000;
    m.UpdateLUT();
    m.UpdateVideo();
    EXPECT_TRUE(std::equal(means.begin(), means.end(), m.reduced_image.begin()));
    for (std::uint32_t y = 0; y < m.bitmap.height; ++y)
        for (std::uint32_t x = 0; x < m.bitmap.width; ++x)
            ASSERT_EQ(m.bitmap.at(x, y), m.display_lut.table[m.reduced_image.at(x, y)]);
    m.UpdateView();
    EXPECT_EQ(m.bitmap.at(10, 10), 0);
}

TEST(GlimmetRender, ReducedCopiesFollowTheZoomAndTheMask) {
    auto image = Pattern(400, 300);
    auto mask = SparseMask(image);
    ProbeModel m(60, 45, 7);
    m.SetImageAndZoom(&image, 0.5f);
    EXPECT_EQ(m.reduced_image.width, m.bitmap.width);
    EXPECT_EQ(m.reduced_image.height, m.bitmap.height);
    EXPECT_TRUE(m.reduced_mask.empty());
    EXPECT_TRUE(m.SetMask(&mask));
    EXPECT_EQ(m.reduced_mask.width, m.bitmap.width);
    m.SetZoom(1.0f);
    EXPECT_TRUE(m.reduced_image.empty());
    EXPECT_TRUE(m.reduced_mask.empty());
}

TEST(GlimmetRender, SmallestAndLargestZoomRenderWithoutFault) {
    auto image = Pattern(300, 200);
    for (float zoom : {1e-5f, 64.0f}) {
        ProbeModel m(60, 45, 7);
        m.SetImageAndZoom(&image, zoom);
        m.Pan(1000000, 1000000);
        m.Pan(-3, -3);
        ASSERT_EQ(FirstDifference(m), "") << zoom;
    }
}

}  // namespace
