// The status bar's pixel readout: grey value, raw value under a LUT, and the
// SNR forms by readout mode, with the border where no SNR is computed.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include <algorithm>
#include <cstdio>
#include "viewer/navigation/pixel_readout.h"

namespace {

using viewer::SnrReadout;

using Image = ip::RasterImage<unsigned short>;
using ValueLut = ip::Lut<unsigned short, unsigned short>;

// Noise about 1000 whose rows and columns differ, so the two SNRs differ.
Image NoiseImage(int w, int h) {
    Image image;
    image.resize(w, h);
    // The fixed seed gives the same pixels on every run. Values span 1000 to 1069: a draw of 0 to
    // 39 plus a column step of 0, 15 or 30. The step varies along a row but not down a column,
    // which sets the two directions apart.
    std::mt19937 gen(7);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.at(x, y) = static_cast<unsigned short>(1000 + int(gen() % 40) + (x % 3) * 15);
    return image;
}

TEST(PixelReadout, OutsideTheImageIsABlank) {
    const Image image = NoiseImage(60, 60);
    const ValueLut lut;
    // Valid coordinates run from 0 to 59, so 60 is the first one past the right or bottom edge.
    // The blank is one space, not an empty string.
    for (auto p : {std::pair{-1, -1}, std::pair{60, 0}, std::pair{0, 60}, std::pair{-1, 5}})
        EXPECT_EQ(viewer::PixelReadoutText(image, lut, false, SnrReadout::Larger, 0, p.first, p.second), " ");
    EXPECT_EQ(viewer::PixelReadoutText(Image(), lut, false, SnrReadout::Larger, 0, 0, 0), " ");
}

TEST(PixelReadout, GreyValueAndRawValueUnderALut) {
    Image image = NoiseImage(60, 60);
    // 1234 lies above the noise range, so it can't be confused with a neighbouring pixel's value.
    image.at(3, 4) = 1234;
    ValueLut lut;
    lut.table[1234] = 77;
    lut.linear = false;
    // The table maps 1234 to 77, yet with the flag false the pixel's own value shows; with it
    // true, the mapped value leads and the raw one follows in brackets.
    EXPECT_EQ(viewer::PixelReadoutText(image, lut, false, SnrReadout::None, 0, 3, 4), "  (3,4)     GV: 1234     ");
    EXPECT_EQ(viewer::PixelReadoutText(image, lut, true, SnrReadout::None, 0, 3, 4), "  (3,4)     GV: 77 (raw: 1234)     ");
}

// In an 80 by 70 image, columns 27 to 52 and rows 27 to 42 get an SNR. The points probe both sides
// of that limit: column 26 and row 43 fall just outside, while (27,27) and (52,42) are its
// opposite corners.
TEST(PixelReadout, NoSnrWithin27PixelsOfTheBorder) {
    const Image image = NoiseImage(80, 70);
    const ValueLut lut;
    const std::string pixel = "  (26,35)     GV: ";
    EXPECT_EQ(viewer::PixelReadoutText(image, lut, false, SnrReadout::Larger, 0, 26, 35).find("SNR"), std::string::npos);
    EXPECT_EQ(viewer::PixelReadoutText(image, lut, false, SnrReadout::Larger, 0, 40, 70 - 27).find("SNR"), std::string::npos);
    EXPECT_NE(viewer::PixelReadoutText(image, lut, false, SnrReadout::Larger, 0, 27, 27).find("SNR: "), std::string::npos);
    EXPECT_NE(viewer::PixelReadoutText(image, lut, false, SnrReadout::Larger, 0, 80 - 28, 70 - 28).find("SNR: "), std::string::npos);
}

// The SNR part after the pixel text.
std::string SnrPart(const Image& image, SnrReadout mode, float srb) {
    // In the 80 by 80 images used here, (40,40) is well clear of the border, so a missing SNR
    // comes from the mode.
    const std::string t = viewer::PixelReadoutText(image, ValueLut(), false, mode, srb, 40, 40);
    const std::size_t at = t.find("SNR");
    return at == std::string::npos ? "" : t.substr(at);
}

TEST(PixelReadout, SnrFormsByMode) {
    const Image image = NoiseImage(80, 80);
    const std::string both = SnrPart(image, SnrReadout::Both, 0);
    int h = 0, v = 0;
    ASSERT_EQ(std::sscanf(both.c_str(), "SNR: (%d,%d)", &h, &v), 2) << both;
    // Equal values would leave no distinct larger side to check.
    ASSERT_NE(h, v);
    const int hi = std::max(h, v), lo = std::min(h, v);
    // The expected texts come from the Both readout, not fixed numbers: (30,45) would require "45
    // (v)" for Larger and "30 (h)" for Smaller.
    const char* hi_side = h > v ? "h" : "v";
    const char* lo_side = h > v ? "v" : "h";
    EXPECT_EQ(SnrPart(image, SnrReadout::Larger, 0), "SNR: " + std::to_string(hi) + " (" + hi_side + ")");
    EXPECT_EQ(SnrPart(image, SnrReadout::Smaller, 0), "SNR: " + std::to_string(lo) + " (" + lo_side + ")");
    EXPECT_EQ(SnrPart(image, SnrReadout::None, 0), "");
    // With a basic spatial resolution the normalised form shows.
    EXPECT_EQ(SnrPart(image, SnrReadout::Larger, 0.1f).rfind("SNR_en14784: ", 0), 0u);
}

TEST(PixelReadout, FlatImageTiesShowTheVerticalSide) {
    Image image;
    // The image must be square to be mirrored, and (40,40) lies on the diagonal, so its row and
    // column hold equal values.
    image.resize(80, 80);
    std::mt19937 gen(3);
    // Symmetric noise: a transposed copy gives equal horizontal and vertical values.
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x <= y; ++x) image.at(x, y) = image.at(y, x) = static_cast<unsigned short>(500 + gen() % 20);
    EXPECT_EQ(SnrPart(image, SnrReadout::Larger, 0).back(), ')');
    EXPECT_NE(SnrPart(image, SnrReadout::Larger, 0).find("(v)"), std::string::npos);
    EXPECT_NE(SnrPart(image, SnrReadout::Smaller, 0).find("(v)"), std::string::npos);
}

}  // namespace
