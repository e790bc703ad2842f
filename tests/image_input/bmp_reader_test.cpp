// BMP reader: every depth and header size, row order, strides, palettes and
// refusals, for every pixel type.
#include "image_input/bmp_reader.h"

#include <gtest/gtest.h>

#include <new>

#include "foundation/exceptions.h"
#include "reader_fixtures.h"
#include "support/test_support.h"

using namespace reader_test;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// The directory exists only for the duration of the call, which is enough because the image is
// returned by value. Exceptions from the loader pass straight to the caller.
template <class T>
ip::RasterImage<T> LoadBytes(const std::string& bytes, ubrix::ProgressInterface* progress = nullptr) {
    TempDir dir;
    WriteFile(dir.file("f.bmp"), bytes);
    ip::RasterImage<T> image;
    LoadBMP<T>(dir.file("f.bmp").c_str(), &image, progress);
    return image;
}

// The grey of a colour with this blue + green + red sum, per pixel type.
template <class T>
T Grey(unsigned sum) {
    // Float keeps the fraction, while the integer types round to nearest: a sum of 61 gives 62 / 3
    // = 20 and a sum of 62 gives 63 / 3 = 21. The largest sum, 765, gives 255, so nothing
    // overflows a byte.
    if constexpr (std::is_same_v<T, float>) return static_cast<float>(sum / 3.0);
    else return static_cast<T>((sum + 1) / 3);
}

// Distinct colours whose sums leave every remainder modulo 3.
Bgr Colour(unsigned i) {
    // The channels are in the order blue, green, red. For i = 0, 1, 2 the sums are 3, 152 and 301,
    // with remainders 0, 2 and 1, so rounding down, rounding up and exact division all occur.
    return {static_cast<unsigned char>((i * 37 + 1) % 256), static_cast<unsigned char>((i * 11) % 256),
            static_cast<unsigned char>((i * 101 + 2) % 256)};
}
unsigned Sum(const Bgr& c) { return unsigned(c.b) + c.g + c.r; }

// Builds a 5 x 3 picture with its pixels listed top row first for both row orders; only the sign
// of the height tells them apart. The odd width leaves unused bits or padding at the end of most
// row layouts.
BmpLayout Picture(unsigned bits, unsigned header_size, bool top_down) {
    BmpLayout s;
    s.header_size = header_size;
    s.bits = bits;
    s.width = 5;
    s.height = top_down ? -3 : 3;
    const unsigned n = 15;
    if (bits <= 8) {
        const unsigned entries = 1u << bits;
        // At most 16 entries are written, even at 8 bpp where 256 are possible, so that depth also
        // tests a palette shorter than its maximum.
        for (unsigned i = 0; i < std::min(entries, 16u); ++i) s.palette.push_back(Colour(i));
        // The modulo keeps each index inside the palette. With 16 entries the first row is 0, 7,
        // 14, 5, 12 and the second begins with 4, so swapped rows would be noticed.
        for (unsigned i = 0; i < n; ++i) s.indices.push_back((i * 7 + i / 5) % s.palette.size());
    } else {
        for (unsigned i = 0; i < n; ++i) s.colours.push_back(Colour(i + 20));
        // A non-zero fourth byte would change the result at 32 bpp if the reader added it to the
        // sum.
        s.fourth = 0xEE;
    }
    return s;
}

template <class T>
class BmpDepths : public ::testing::Test {};
TYPED_TEST_SUITE(BmpDepths, PixelTypes);

TYPED_TEST(BmpDepths, EveryDepthAndHeaderSizeGivesTheMeanOfBlueGreenRed) {
    // Six depths, four header sizes and two row orders, less the top-down core headers, make 42
    // files for each pixel type.
    for (unsigned bits : {1u, 2u, 4u, 8u, 24u, 32u}) {
        for (unsigned header : {12u, 40u, 108u, 124u}) {
            for (bool top_down : {false, true}) {
                if (top_down && header == 12) continue;  // core headers have unsigned sizes
                SCOPED_TRACE(testing::Message() << bits << " bpp, header " << header << (top_down ? ", top-down" : ""));
                const BmpLayout spec = Picture(bits, header, top_down);
                RecordingProgress progress;
                const auto image = LoadBytes<TypeParam>(BmpFile(spec), &progress);
                ASSERT_EQ(image.width, 5u);
                ASSERT_EQ(image.height, 3u);
                for (unsigned i = 0; i < 15; ++i) {
                    // Up to 8 bpp the pixel is an index to be looked up in the palette; above that
                    // the colour is stored directly.
                    const Bgr c = bits <= 8 ? spec.palette[spec.indices[i]] : spec.colours[i];
                    EXPECT_EQ(image.data[i], Grey<TypeParam>(Sum(c))) << i;
                }
                EXPECT_EQ(image.pixel_size_x, 0.0f);
                EXPECT_EQ(image.pixel_size_y, 0.0f);
                ASSERT_EQ(progress.reports.size(), 3u);
                // The height is reported as 3 for top-down files too, although their header holds
                // -3.
                EXPECT_EQ(progress.reports[0].line1, "Loading 5 x 3 " + std::to_string(bits) + "bpp BMP");
            }
        }
    }
}

TYPED_TEST(BmpDepths, MeanValuesPerType) {
    struct Case {
        Bgr colour;
        unsigned u16;
        float f;
    };
    // The integer column follows (sum + 1) / 3: 61 gives 20, 2 gives 1, 1 gives 0 and 764 gives
    // 255. The same column serves unsigned char, since no mean exceeds 255.
    const Case cases[] = {
        {{10, 20, 31}, 20, 61.0f / 3}, {{10, 20, 30}, 20, 20},  {{0, 0, 2}, 1, 2.0f / 3},
        {{0, 0, 1}, 0, 1.0f / 3},      {{255, 255, 254}, 255, 764.0f / 3}, {{255, 0, 0}, 85, 85},
    };
    for (const auto& c : cases) {
        BmpLayout s;
        s.width = 1;
        s.height = 1;
        s.bits = 32;
        s.colours = {c.colour};
        s.fourth = 255;
        const TypeParam v = LoadBytes<TypeParam>(BmpFile(s)).at(0, 0);
        // The table divides in float, while the reader's result may have been rounded along
        // another path, so a difference of a few units in the last place is allowed.
        if constexpr (std::is_same_v<TypeParam, float>) EXPECT_FLOAT_EQ(v, c.f);
        else EXPECT_EQ(v, TypeParam(c.u16));
    }
}

TEST(BmpReader, GreyPaletteGivesItsLevels) {
    BmpLayout s;
    s.width = 256;
    s.height = 1;
    s.bits = 8;
    for (unsigned i = 0; i < 256; ++i) {
        s.palette.push_back({(unsigned char)i, (unsigned char)i, (unsigned char)i});
        // The indices run backwards, so pixel x must show level 255 - x. A reader that returned
        // the position or ignored the palette order would fail.
        s.indices.push_back(255 - i);
    }
    const auto u16 = LoadBytes<unsigned short>(BmpFile(s));
    const auto f = LoadBytes<float>(BmpFile(s));
    for (unsigned x = 0; x < 256; ++x) {
        EXPECT_EQ(u16.at(x, 0), 255 - x);
        EXPECT_EQ(f.at(x, 0), float(255 - x));
    }
}

TEST(BmpReader, IndicesBeyondTheFilePaletteAreBlack) {
    BmpLayout s;
    s.width = 3;
    s.height = 1;
    s.bits = 8;
    // Two entries at a depth that allows 256. Index 2 is the first one past the end and 255 the
    // largest possible, so both ends of the gap are tested.
    s.palette = {{30, 30, 30}, {60, 60, 60}};
    s.indices = {1, 2, 255};
    const auto image = LoadBytes<unsigned short>(BmpFile(s));
    EXPECT_EQ(image.at(0, 0), 60);
    EXPECT_EQ(image.at(1, 0), 0);
    EXPECT_EQ(image.at(2, 0), 0);
}

TEST(BmpReader, StridesFollowTheDepth) {
    // The stride is the row's bits rounded up to whole groups of 32. For instance, 33 pixels of 1
    // bit need 5 bytes and take 8, and 5 pixels of 24 bits need 15 and take 16.
    struct Case {
        unsigned bits;
        int width;
        unsigned stride;
    };
    for (const Case& c : {Case{1, 9, 4}, Case{1, 33, 8}, Case{4, 3, 4}, Case{24, 1, 4}, Case{24, 5, 16},
                          Case{8, 5, 8}, Case{32, 3, 12}, Case{2, 17, 8}}) {
        SCOPED_TRACE(testing::Message() << c.bits << " bpp, width " << c.width);
        BmpLayout s;
        s.width = c.width;
        s.height = 2;
        s.bits = c.bits;
        if (c.bits <= 8) {
            // Each pixel uses entry 1, level 3. Entry 0 is black, so a pixel that was missed or
            // read from the padding shows up as 0.
            s.palette = {{0, 0, 0}, {3, 3, 3}};
            s.indices.assign(2 * c.width, 1);
        } else {
            s.colours.assign(2 * c.width, Bgr{3, 3, 3});
        }
        const std::string file = BmpFile(s);
        // Checks the generated file before the reader: 54 bytes of headers, 4 per palette entry
        // and two padded rows. At 1 bpp and width 33 that is 54 + 8 + 16 = 78.
        ASSERT_EQ(file.size(), 54 + 4 * s.palette.size() + 2 * c.stride);
        RecordingProgress progress;
        const auto image = LoadBytes<unsigned char>(file, &progress);
        ASSERT_EQ(progress.reports.size(), 2u);
        // Progress is counted in file bytes with the padding included, so a 24-bit row of 5 pixels
        // adds 16, not 15.
        EXPECT_EQ(progress.reports[0].done, c.stride);
        EXPECT_EQ(progress.reports[1].total, 2 * c.stride);
        for (unsigned i = 0; i < image.size(); ++i) EXPECT_EQ(image.data[i], 3) << i;
    }
}

TEST(BmpReader, LowNibbleAfterTheLastPixelIsIgnored) {
    BmpLayout s;
    s.width = 3;
    s.height = 1;
    s.bits = 4;
    for (unsigned i = 0; i < 16; ++i) s.palette.push_back({(unsigned char)(i * 3), (unsigned char)(i * 3), (unsigned char)(i * 3)});
    s.indices = {1, 2, 3};
    std::string file = BmpFile(s);
    // The palette of 16 entries takes 64 bytes after the 54 of the headers, so the row starts at
    // byte 118. Pixels 0 and 1 share that byte, and pixel 2 is the high half of the next one.
    file[54 + 64 + 1] = static_cast<char>(0x3F);  // pixel 2 = 3, padding nibble = 15
    const auto image = LoadBytes<unsigned short>(file);
    // Entry 3 has the level 9; taking the low half by mistake would give entry 15 and the level
    // 45.
    EXPECT_EQ(image.at(2, 0), 9);
}

TEST(BmpReader, FirstFileRowIsTheBottomRow) {
    BmpLayout s;
    s.width = 1;
    s.height = 3;
    s.bits = 24;
    s.colours = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}};  // top row first
    const std::string file = BmpFile(s);
    // With no palette the pixels start at byte 54. Checking the stored order first ensures that a
    // generator and a reader that both ignored it could not cancel out.
    EXPECT_EQ(static_cast<unsigned char>(file[54]), 3);  // stored first
    const auto image = LoadBytes<unsigned short>(file);
    EXPECT_EQ(image.at(0, 0), 1);
    EXPECT_EQ(image.at(0, 2), 3);
}

TEST(BmpReader, Refusals) {
    // Produces a valid 2 x 2 file description; each refusal below alters a copy, so the expected
    // text can be tied to that alteration.
    const auto good = [] {
        BmpLayout s;
        s.width = 2;
        s.height = 2;
        s.bits = 24;
        s.colours.assign(4, Bgr{1, 2, 3});
        return s;
    };
    struct Case {
        const char* name;
        std::string file;
        const char* text;  // format_error text
    };
    BmpLayout bits16 = good(), bitfields = good(), rle8 = good(), zero_w = good(), zero_h = good(), planes = good(),
            negative_w = good(), core_zero = good();
    bits16.bits = 16;
    bitfields.bits = 32;
    bitfields.compression = 3;
    rle8.bits = 8;
    rle8.palette = {{0, 0, 0}};
    rle8.indices.assign(4, 0);
    rle8.compression = 1;
    zero_w.width = 0;
    zero_h.height = 0;
    planes.planes = 2;
    // Only the height may be negative, where it marks top-down rows; a negative width has no such
    // meaning and is refused.
    negative_w.width = -2;
    core_zero.header_size = 12;
    core_zero.height = 0;
    // The width field starts at byte 18, after the 14-byte file header and the 4-byte header size.
    // The replacement string is given its length explicitly, because it starts with zero bytes and
    // would otherwise be empty.
    const Case cases[] = {
        {"16 bpp", BmpFile(bits16), "Unsupported bits-per-pixel value (bpp=16, !=1|2|4|8|24|32) in BMP file."},
        {"bit fields", BmpFile(bitfields), "Compressed BMP images are not supported"},
        {"RLE8", BmpFile(rle8), "Compressed BMP images are not supported"},
        {"width 0", BmpFile(zero_w), "BMP image has zero dimentions"},
        {"height 0", BmpFile(zero_h), "BMP image has zero dimentions"},
        {"core height 0", BmpFile(core_zero), "BMP image has zero dimentions"},
        {"two planes", BmpFile(planes), "Multiplanes BMP images are not supported"},
        {"negative width", BmpFile(negative_w), "BMP images with a negative width are not supported"},
        // INT_MIN, which has no negative in 32 bits, in the width's four bytes.
        {"width INT_MIN", BmpFile(negative_w).replace(18, 4, std::string("\0\0\0\x80", 4)),
         "BMP images with a negative width are not supported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir.file("f"), c.file);
        ip::RasterImage<float> image;
        // The image gets one pixel of value 5 beforehand, so the checks after the catch can show
        // that a refusal leaves both size and content alone.
        image.resize(1, 1);
        image.at(0, 0) = 5;
        try {
            LoadBMP<float>(dir.file("f").c_str(), &image, nullptr);
            ADD_FAILURE() << "loaded";
        } catch (const ubrix::format_error& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
        EXPECT_EQ(image.width, 1u);
        EXPECT_EQ(image.at(0, 0), 5.0f);
    }
}

TEST(BmpReader, RecognitionAndShortHeaders) {
    const std::string bmp = BmpFile([] {
        BmpLayout s;
        s.width = 1;
        s.height = 1;
        s.bits = 24;
        s.colours = {{9, 9, 9}};
        return s;
    }());
    // Both signature bytes are needed, in upper case and in order. A file too short to hold them,
    // even an empty one, counts as not a BMP and not as a read error.
    for (const std::string& foreign : {std::string(""), std::string("B"), std::string("bm") + bmp.substr(2),
                                       std::string("MB") + bmp.substr(2), std::string("3 1\n1 2 3\n")}) {
        TempDir dir;
        WriteFile(dir.file("f"), foreign);
        ip::RasterImage<unsigned short> image;
        try {
            LoadBMP<unsigned short>(dir.file("f").c_str(), &image, nullptr);
            ADD_FAILURE() << "loaded";
        } catch (const ubrix::format_mismatch& e) {
            EXPECT_STREQ(e.what(), "The file is not a BMP image.");
        }
    }
    // "BM" followed by a header cut short: the file is a BMP that cannot be read.
    for (std::size_t size : {2u, 13u, 14u, 25u, 30u, 53u}) {
        TempDir dir;
        WriteFile(dir.file("f"), bmp.substr(0, size));
        ip::RasterImage<unsigned short> image;
        EXPECT_THROW(LoadBMP<unsigned short>(dir.file("f").c_str(), &image, nullptr), ubrix::io_error) << size;
    }
}

// A size beyond the image model (100000 x 100000) in a file that cannot hold
// it is the short file's input/output error, found before the resize.
TEST(BmpReader, SizeBeyondTheImageModelIsRefusedBeforeTheResize) {
    std::string file = BmpFile([] {
        BmpLayout t;
        t.width = 1;
        t.height = 1;
        t.bits = 8;
        t.palette = {{0, 0, 0}};
        t.indices = {0};
        return t;
    }());
    // Overwrites width and height, four little-endian bytes each from byte 18 on. The negative
    // height, stored through its unsigned 32-bit form, makes the file top-down; the product would
    // be 10,000,000,000 pixels, more than 32 bits can count.
    file.replace(18, 8, Bytes().le32(100000).le32(std::uint32_t(-100000)).str());
    TempDir dir;
    WriteFile(dir.file("f"), file);
    ip::RasterImage<unsigned short> image;
    image.resize(2, 2);
    EXPECT_THROW(LoadBMP<unsigned short>(dir.file("f").c_str(), &image, nullptr), ubrix::io_error);
    // The image held 2 x 2 pixels before the call. Unlike the format refusals above, which leave
    // the image alone, this input/output error leaves it empty.
    EXPECT_EQ(image.width, 0u);
}

}  // namespace
