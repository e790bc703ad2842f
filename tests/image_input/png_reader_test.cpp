/*
 * Writes small PNG files through libpng, damages some of them byte by byte, and checks what
 * LoadPNG makes of each for every pixel type. A PngFile describes a picture; WritePng packs its
 * rows and writes it, and tests that need damage read the bytes back, cut or patch them and store
 * them again. Three outcomes are told apart: a refusal that leaves the image as it was, a failure
 * that empties it, and a partial load that keeps rows. Loads whose memory and time matter run in a
 * child process, which reports through a text file.
 */
#include "image_input/png_reader.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>
#include <tiffio.h>

#include <sys/resource.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

#include "foundation/exceptions.h"
#include "image_input/raw_samples.h"
#include "reader_test_util.h"
#include "support/child_process.h"
#include "support/test_support.h"

using reader_test::ExpectUntouched;
using reader_test::Filled;
using reader_test::Pick;
using reader_test::Pixels;
using reader_test::PixelTypes;
using reader_test::RecordingProgress;
using testing_support::RecordingDialogs;
using testing_support::TempDir;

namespace {

// Expected both for a chunk whose length field claims too much and for a file that ends inside a
// chunk before the image data.
const char* const kChunkPastEndText =
    "The PNG file is damaged: one of its chunks is longer than what is left of the file.";
const char* const kHeaderErrorText =
    "unknown/unspecified error during reading of PNG file\n(may be file corruption, i/o error or out of memory)";

// ---------------------------------------------------------------- fixtures

struct PngText {
    std::string key, text;
    // The value also picks the chunk type libpng writes: tEXt for none, zTXt for
    // PNG_TEXT_COMPRESSION_zTXt, iTXt for the PNG_ITXT values.
    int compression = PNG_TEXT_COMPRESSION_NONE;
};

// A PNG written through libpng. Samples are listed per pixel and sample, as
// numbers; the writer packs them in the file's own layout.
struct PngFile {
    // A width of 4 is what Png() divides by to find the height. Code that changes the width
    // afterwards must set the height too, so that width x height x channels still matches the
    // number of samples.
    std::uint32_t width = 4, height = 1;
    int color_type = PNG_COLOR_TYPE_GRAY;
    int bit_depth = 8;
    bool interlaced = false;
    std::vector<unsigned> samples;
    std::vector<png_color> palette;
    std::vector<png_byte> palette_alpha;  // tRNS of a palette file
    // -1 stands for no tRNS because 0 is a valid grey value.
    int trns_grey = -1;                   // tRNS of a grey file
    bool trns_rgb = false;                // tRNS of an RGB file
    int sbit = 0;                         // significant bits of every channel, 0: no sBIT
    bool phys = false;
    png_uint_32 phys_x = 0, phys_y = 0;
    int phys_unit = PNG_RESOLUTION_METER;
    std::vector<PngText> texts_before, texts_after;
    int level = 6;                    // zlib level
    std::size_t idat_size = 0;        // bytes per IDAT chunk, 0: libpng's choice
};

// Samples per pixel as the file stores them. A palette file has one index per pixel, though it
// loads as RGB.
int Channels(int color_type) {
    switch (color_type) {
        case PNG_COLOR_TYPE_GRAY: return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB: return 3;
        case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
        default: return 1;  // palette indices
    }
}

// Samples are taken row after row from the flat list. Each row starts on a new byte, as PNG
// requires.
std::vector<std::vector<png_byte>> PackRows(const PngFile& f) {
    const std::size_t per_row = std::size_t(f.width) * Channels(f.color_type);
    std::vector<std::vector<png_byte>> rows;
    for (std::uint32_t y = 0; y < f.height; ++y) {
        // The bits are rounded up to whole bytes: 4 pixels of 1 bit need (4 + 7) / 8 = 1 byte. The
        // zeros matter, as the packing of small depths below only sets bits.
        std::vector<png_byte> row((per_row * f.bit_depth + 7) / 8, 0);
        for (std::size_t i = 0; i < per_row; ++i) {
            const unsigned v = f.samples[y * per_row + i];
            if (f.bit_depth == 16) {
                // Most significant byte first: 0x1234 is stored as 12 34.
                row[2 * i] = png_byte(v >> 8);
                row[2 * i + 1] = png_byte(v);
            } else if (f.bit_depth == 8) {
                row[i] = png_byte(v);
            } else {
                // The first sample takes the highest bits. With 2 bits, sample 1 starts at bit 2
                // and is shifted left by 8 - 2 - 2 = 4, so 0, 1, 2, 3 become 0x1B. A value too
                // large for the depth would spill into its neighbours.
                const std::size_t bit = i * f.bit_depth;
                row[bit / 8] |= png_byte(v << (8 - f.bit_depth - bit % 8));
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Appends texts to the info structure. The entries only point into the strings of texts, which is
// enough because png_set_text makes its own copies.
void SetTexts(png_structp png, png_infop info, const std::vector<PngText>& texts) {
    std::vector<png_text> entries(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        entries[i] = png_text{};
        entries[i].compression = texts[i].compression;
        entries[i].key = const_cast<char*>(texts[i].key.c_str());
        entries[i].text = const_cast<char*>(texts[i].text.c_str());
        entries[i].text_length = texts[i].text.size();
        // Language and translated keyword are used by iTXt alone; empty strings leave both fields
        // blank.
        entries[i].lang = const_cast<char*>("");
        entries[i].lang_key = const_cast<char*>("");
    }
    if (!entries.empty()) png_set_text(png, info, entries.data(), int(entries.size()));
}

// The library's calls in a frame of plain values: its error return jumps here.
bool WriteWithLibpng(std::FILE* file, const PngFile* f, png_bytepp rows) {
    // With no handlers given, libpng's default error handler jumps to the setjmp point below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) return false;
    // Returns 0 when set and non-zero after an error in one of the later calls, so this branch is
    // the clean-up for all of them.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, f->level);
    // The buffer size limits how much data one IDAT chunk holds, so a small value spreads the
    // image over many chunks.
    if (f->idat_size) png_set_compression_buffer_size(png, f->idat_size);
    // Without compression and filtering the rows stand in the file as they are, and none depends
    // on the one above.
    if (f->level == 0) png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_IHDR(png, info, f->width, f->height, f->bit_depth, f->color_type,
                 f->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!f->palette.empty()) png_set_PLTE(png, info, f->palette.data(), int(f->palette.size()));
    if (!f->palette_alpha.empty())
        png_set_tRNS(png, info, f->palette_alpha.data(), int(f->palette_alpha.size()), nullptr);
    if (f->trns_grey >= 0 || f->trns_rgb) {
        png_color_16 colour{};
        colour.gray = png_uint_16(f->trns_grey >= 0 ? f->trns_grey : 0);
        // The transparent colour is (1, 1, 1), which no pixel of the RGB tRNS case has. A grey
        // file uses the gray member instead.
        colour.red = colour.green = colour.blue = 1;
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    if (f->sbit) {
        png_color_8 bits{};
        // One value serves grey and colour files, since libpng writes just the members that fit
        // the colour type. Alpha is declared fully significant.
        bits.gray = bits.red = bits.green = bits.blue = png_byte(f->sbit);
        bits.alpha = png_byte(f->bit_depth);
        png_set_sBIT(png, info, &bits);
    }
    if (f->phys) png_set_pHYs(png, info, f->phys_x, f->phys_y, f->phys_unit);
    // These must be set before png_write_info, which writes the chunks that go in front of the
    // image data.
    SetTexts(png, info, f->texts_before);
    png_write_info(png, info);
    // png_write_image runs all seven Adam7 passes; the row loop makes a single pass and suits
    // plain files only.
    if (f->interlaced) {
        png_write_image(png, rows);
    } else {
        for (std::uint32_t y = 0; y < f->height; ++y) png_write_row(png, rows[y]);
    }
    SetTexts(png, info, f->texts_after);  // set after the header: written behind the image data
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Returns void because the ASSERT macros need that. A failure here ends the helper but not the
// calling test.
void WritePng(const std::string& path, const PngFile& f) {
    std::vector<std::vector<png_byte>> rows = PackRows(f);
    // The pointers lead into rows, which must stay alive and unchanged until the file is written.
    std::vector<png_bytep> pointers;
    for (auto& r : rows) pointers.push_back(r.data());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const bool ok = WriteWithLibpng(file, &f, pointers.data());
    std::fclose(file);
    ASSERT_TRUE(ok) << path;
}

PngFile Png(int color_type, int bits, std::vector<unsigned> samples) {
    PngFile f;
    f.color_type = color_type;
    f.bit_depth = bits;
    f.samples = std::move(samples);
    // The height follows from the sample count at width 4: 12 RGB samples are 12 / (4 * 3) = 1
    // row. Leftover samples that fill no row are ignored.
    f.height = std::uint32_t(f.samples.size() / (f.width * Channels(color_type)));
    return f;
}

PngFile Palette(int bits, std::vector<unsigned> indices) {
    PngFile f = Png(PNG_COLOR_TYPE_PALETTE, bits, std::move(indices));
    // The channel means are 61/3, 0, 764/3 and 7/3, so three entries show how a fraction is
    // rounded. With four entries, indices go from 0 to 3.
    f.palette = {{10, 20, 31}, {0, 0, 0}, {255, 255, 254}, {1, 2, 4}};
    return f;
}

template <class T>
class PngReader : public ::testing::Test {};
TYPED_TEST_SUITE(PngReader, PixelTypes);

// One file with its expected pixels for unsigned short, unsigned char and float, kept as doubles
// so that one comparison serves all three.
struct ValueCase {
    const char* name;
    PngFile file;
    std::vector<double> u16, u8, f32;
};

// Rounds to float precision first: 61.0 / 3 as a double differs from the float a pixel can hold,
// and the comparison is exact.
double F(double v) { return static_cast<float>(v); }

std::vector<ValueCase> ValueCases() {
    const int G = PNG_COLOR_TYPE_GRAY, GA = PNG_COLOR_TYPE_GRAY_ALPHA, C = PNG_COLOR_TYPE_RGB,
              CA = PNG_COLOR_TYPE_RGB_ALPHA;
    // An unsigned char pixel keeps the low byte of a 16-bit sample, without scaling or clamping:
    // 4660 is 0x1234 and gives 0x34 = 52, and 256 gives 0.
    const std::vector<double> g8 = {200, 0, 255, 1}, g16 = {4660, 65535, 256, 255}, g16_u8 = {52, 255, 0, 255};
    // Colour becomes the mean of the three channels, rounded to nearest for the integer types: (10
    // + 20 + 31) / 3 = 20.33 gives 20, 2/3 gives 1 and 1/3 gives 0. Float keeps the fraction.
    const std::vector<double> c8 = {20, 20, 1, 0}, c8_f = {F(61.0 / 3), 20, F(2.0 / 3), F(1.0 / 3)};
    // The mean is rounded first and then cut to its low byte for unsigned char: 3002 / 3 rounds to
    // 1001, and 1001 - 3 * 256 = 233.
    const std::vector<double> c16 = {65535, 256, 300, 1001}, c16_u8 = {255, 0, 44, 233},
                              c16_f = {F(196604.0 / 3), F(769.0 / 3), 300, F(3002.0 / 3)};
    const std::vector<double> pal = {20, 0, 255, 2}, pal_f = {F(61.0 / 3), 0, F(764.0 / 3), F(7.0 / 3)};
    PngFile grey_trns = Png(G, 8, {200, 0, 255, 1});
    // 200 is the value of the first pixel, and the expected pixels are the same as without tRNS:
    // transparency has no effect on a grey file.
    grey_trns.trns_grey = 200;
    PngFile rgb_trns = Png(C, 8, {10, 20, 31, 10, 20, 30, 0, 0, 2, 0, 0, 1});
    rgb_trns.trns_rgb = true;
    PngFile grey4_sbit = Png(G, 4, {0, 5, 10, 15});
    // Two significant bits of four shift the samples down by two: 5, 10 and 15 load as 1, 2 and 3.
    grey4_sbit.sbit = 2;
    PngFile grey16_sbit = Png(G, 16, {4660, 65535, 256, 255});
    // For 16-bit samples no such shift is expected; the values are those of the file without sBIT.
    grey16_sbit.sbit = 12;
    // In the alpha cases the last sample of each pixel varies from 0 to the maximum while the
    // expected values stay those of the opaque files, so alpha is neither stored nor multiplied
    // in.
    return {
        {"grey1", Png(G, 1, {0, 1, 1, 0}), {0, 1, 1, 0}, {0, 1, 1, 0}, {0, 1, 1, 0}},
        {"grey2", Png(G, 2, {0, 1, 2, 3}), {0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {"grey4", Png(G, 4, {0, 5, 10, 15}), {0, 5, 10, 15}, {0, 5, 10, 15}, {0, 5, 10, 15}},
        {"grey4 sBIT 2", grey4_sbit, {0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {"grey8", Png(G, 8, {200, 0, 255, 1}), g8, g8, g8},
        {"grey8 tRNS", grey_trns, g8, g8, g8},
        {"grey16", Png(G, 16, {0x1234, 65535, 256, 255}), g16, g16_u8, g16},
        {"grey16 sBIT 12", grey16_sbit, g16, g16_u8, g16},
        {"grey+alpha8", Png(GA, 8, {200, 7, 0, 255, 255, 0, 1, 1}), g8, g8, g8},
        {"grey+alpha16", Png(GA, 16, {0x1234, 1, 65535, 0, 256, 9, 255, 65535}), g16, g16_u8, g16},
        {"rgb8", Png(C, 8, {10, 20, 31, 10, 20, 30, 0, 0, 2, 0, 0, 1}), c8, c8, c8_f},
        {"rgb8 edges", Png(C, 8, {1, 1, 0, 1, 0, 0, 255, 255, 254, 255, 255, 255}), {1, 0, 255, 255},
         {1, 0, 255, 255}, {F(2.0 / 3), F(1.0 / 3), F(764.0 / 3), 255}},
        {"rgb8 tRNS", rgb_trns, c8, c8, c8_f},
        {"rgb16", Png(C, 16, {65535, 65535, 65534, 256, 256, 257, 300, 300, 300, 1000, 1001, 1001}), c16, c16_u8,
         c16_f},
        {"rgba8", Png(CA, 8, {10, 20, 31, 0, 10, 20, 30, 255, 0, 0, 2, 7, 0, 0, 1, 1}), c8, c8, c8_f},
        {"rgba16",
         Png(CA, 16, {65535, 65535, 65534, 0, 256, 256, 257, 1, 300, 300, 300, 65535, 1000, 1001, 1001, 9}), c16,
         c16_u8, c16_f},
        {"palette8", Palette(8, {0, 1, 2, 3}), pal, pal, pal_f},
        {"palette2", Palette(2, {0, 1, 2, 3}), pal, pal, pal_f},
    };
}

TYPED_TEST(PngReader, StoresEachLayoutByThePixelTypesRule) {
    RecordingDialogs dialogs;
    TempDir dir;
    for (const ValueCase& c : ValueCases()) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("values.png");
        WritePng(path, c.file);
        ip::RasterImage<TypeParam> image;
        LoadPNG<TypeParam>(path.c_str(), &image, nullptr);
        ASSERT_EQ(image.width, 4u);
        ASSERT_EQ(image.height, 1u);
        EXPECT_EQ(Pixels(image), Pick<TypeParam>(c));
    }
    // Checked once after the loop: no load of a sound file may open a message box.
    EXPECT_TRUE(dialogs.boxes.empty());
}

// The file stores 16-bit samples most significant byte first; the reader asks
// for a swap only where the host is little-endian.
TYPED_TEST(PngReader, SixteenBitSamplesArriveInHostOrder) {
    TempDir dir;
    WritePng(dir.file("order.png"), Png(PNG_COLOR_TYPE_GRAY, 16, {0x1234, 0x00FF, 0xFF00, 0xABCD}));
    const std::string bytes = testing_support::ReadFile(dir.file("order.png"));
    ip::RasterImage<TypeParam> image;
    LoadPNG<TypeParam>(dir.file("order.png").c_str(), &image, nullptr);
    // With an unknown host order the reader could not tell whether to swap, and the values below
    // would prove nothing.
    ASSERT_NE(HostByteOrder(), ByteOrder::Unknown);
    // No sample reads the same with its bytes swapped: 0x1234 would arrive as 0x3412, and 0x00FF
    // and 0xFF00 would trade places. The unsigned char row holds the low bytes.
    const std::vector<double> wide = {0x1234, 0x00FF, 0xFF00, 0xABCD}, low = {0x34, 0xFF, 0x00, 0xCD};
    EXPECT_EQ(Pixels(image), (std::is_same_v<TypeParam, unsigned char> ? low : wide));
}

TYPED_TEST(PngReader, RefusedVariantsLeaveTheImage) {
    PngFile palette_alpha = Palette(8, {0, 1, 2, 3});
    // Two alpha values for four palette entries are valid; PNG treats the entries without one as
    // opaque.
    palette_alpha.palette_alpha = {255, 0};
    // 32 samples at width 4 make 8 rows.
    PngFile adam7 = Png(PNG_COLOR_TYPE_GRAY, 8, std::vector<unsigned>(4 * 8, 3));
    adam7.interlaced = true;
    PngFile adam7_16 = Png(PNG_COLOR_TYPE_GRAY, 16, std::vector<unsigned>(4 * 8, 3));
    adam7_16.interlaced = true;
    const struct {
        const char* name;
        PngFile file;
        std::string text;
    } cases[] = {
        {"palette with tRNS", palette_alpha, "Unexpected (and unsupported) number of channels (samples/pixel)"},
        {"Adam7", adam7, "Interlaced PNG files are not supported"},
        {"Adam7 16", adam7_16, "Interlaced PNG files are not supported"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WritePng(dir.file("refused.png"), c.file);
        // The image starts with known contents, so the check after the refusal shows that nothing
        // was resized or overwritten before the variant was recognised.
        ip::RasterImage<TypeParam> image = Filled<TypeParam>(9);
        try {
            LoadPNG<TypeParam>(dir.file("refused.png").c_str(), &image, nullptr);
            FAIL() << "loaded";
        } catch (const ubrix::format_error& e) {
            EXPECT_EQ(e.what(), c.text);
        }
        ExpectUntouched(image);
    }
}

TYPED_TEST(PngReader, NotAPngOrMissingFile) {
    TempDir dir;
    // Five of the eight signature bytes, so a correct beginning alone is not enough.
    testing_support::WriteFile(dir.file("short.png"), "\x89PNG\r");
    testing_support::WriteFile(dir.file("text.png"), "just some text, long enough\n");
    // The length 11 is given because the bytes contain zeros, at which a plain string literal
    // would end.
    testing_support::WriteFile(dir.file("jpeg.png"), std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11));
    const int before = testing_support::OpenDescriptorCount();
    for (const char* name : {"short.png", "text.png", "jpeg.png"}) {
        ip::RasterImage<TypeParam> image = Filled<TypeParam>(9);
        try {
            LoadPNG<TypeParam>(dir.file(name).c_str(), &image, nullptr);
            FAIL() << name;
        } catch (const ubrix::format_mismatch& e) {
            EXPECT_STREQ(e.what(), "The file is not a PNG image.");
        }
        ExpectUntouched(image);
    }
    ip::RasterImage<TypeParam> image = Filled<TypeParam>(9);
    try {
        LoadPNG<TypeParam>(dir.file("missing.png").c_str(), &image, nullptr);
        FAIL() << "missing file loaded";
    } catch (const ubrix::io_error& e) {
        EXPECT_STREQ(e.what(), ubrix::io_error_message);
    }
    ExpectUntouched(image);
    // A null image makes the call return without an exception, even where opening the file would
    // give io_error.
    EXPECT_NO_THROW(LoadPNG<TypeParam>(dir.file("missing.png").c_str(), nullptr, nullptr));
    EXPECT_EQ(testing_support::OpenDescriptorCount(), before);
}

TYPED_TEST(PngReader, DamagedHeaderIsARuntimeError) {
    TempDir dir;
    WritePng(dir.file("whole.png"), Png(PNG_COLOR_TYPE_GRAY, 8, {1, 2, 3, 4}));
    const std::string whole = testing_support::ReadFile(dir.file("whole.png"));
    std::string bad_crc = whole;
    // Offset 29 is 8 bytes of signature, 4 of length, 4 of type and 13 of data. The XOR with a
    // non-zero value is certain to change the byte.
    bad_crc[29] ^= 0x55;  // the IHDR's CRC
    // The first file is the bare signature with no chunk behind it, the second a complete file
    // with a wrong checksum.
    const std::string files[] = {whole.substr(0, 8), bad_crc};
    const int before = testing_support::OpenDescriptorCount();
    for (const std::string& bytes : files) {
        testing_support::WriteFile(dir.file("damaged.png"), bytes);
        ip::RasterImage<TypeParam> image = Filled<TypeParam>(9);
        try {
            LoadPNG<TypeParam>(dir.file("damaged.png").c_str(), &image, nullptr);
            FAIL() << bytes.size() << " bytes loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(),
                         "unknown/unspecified error during reading of PNG file\n(may be file corruption, i/o error or "
                         "out of memory)");
        }
        // Both faults lie in the header, so the image must not have been resized yet.
        ExpectUntouched(image);
    }
    EXPECT_EQ(testing_support::OpenDescriptorCount(), before);
}

TYPED_TEST(PngReader, PixelSizeFromPhys) {
    // The size is 1,000,000 divided by the pixels per metre, in micrometres: 10000 gives 100, 4000
    // gives 250. When one axis is 0 it takes the size of the other, and a pHYs without a unit
    // states only an aspect ratio, so both sizes stay 0.
    const struct {
        const char* name;
        bool phys;
        png_uint_32 x, y;
        int unit;
        float size_x, size_y;
    } cases[] = {
        {"10000 per metre", true, 10000, 10000, PNG_RESOLUTION_METER, 100, 100},
        {"differing", true, 2000, 4000, PNG_RESOLUTION_METER, 500, 250},
        {"only x", true, 2835, 0, PNG_RESOLUTION_METER, 1e6f / 2835, 1e6f / 2835},
        {"only y", true, 0, 2000, PNG_RESOLUTION_METER, 500, 500},
        {"aspect only", true, 1000, 4000, PNG_RESOLUTION_UNKNOWN, 0, 0},
        {"no pHYs", false, 0, 0, 0, 0, 0},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PngFile f = Png(PNG_COLOR_TYPE_GRAY, 8, {1, 2, 3, 4});
        f.phys = c.phys;
        f.phys_x = c.x;
        f.phys_y = c.y;
        f.phys_unit = c.unit;
        WritePng(dir.file("phys.png"), f);
        ip::RasterImage<TypeParam> image = Filled<TypeParam>(9);
        LoadPNG<TypeParam>(dir.file("phys.png").c_str(), &image, nullptr);
        EXPECT_FLOAT_EQ(image.pixel_size_x, c.size_x);
        EXPECT_FLOAT_EQ(image.pixel_size_y, c.size_y);
    }
}

TYPED_TEST(PngReader, TextChunksBeforeTheImageDataBecomeRecords) {
    TempDir dir;
    PngFile f = Png(PNG_COLOR_TYPE_RGB, 8, std::vector<unsigned>(12, 5));
    // One text of each chunk type: tEXt, zTXt and iTXt. Their order in the file is the order
    // expected of the records.
    f.texts_before = {{"Title", "Weld 7"},
                      {"Description", "compressed words, compressed words", PNG_TEXT_COMPRESSION_zTXt},
                      {"Author", "hE1", PNG_ITXT_COMPRESSION_NONE}};
    // These two are written behind the image data and are absent from the expected records.
    f.texts_after = {{"Comment", "after the pixels"}, {"Software", "zipped", PNG_TEXT_COMPRESSION_zTXt}};
    WritePng(dir.file("text.png"), f);
    ip::RasterImage<TypeParam> image = Filled<TypeParam>(9);
    LoadPNG<TypeParam>(dir.file("text.png").c_str(), &image, nullptr);
    const std::vector<ip::MetaPiece> expected = {
        {0, "Title", 1, "Weld 7"},
        {0, "Description", 1, "compressed words, compressed words"},
        {0, "Author", 1, "hE1"},
    };
    EXPECT_EQ(image.metadata, expected);

    PngFile after = Png(PNG_COLOR_TYPE_GRAY, 8, {1, 2, 3, 4});
    after.texts_after = {{"Title", "Weld 7"}};
    WritePng(dir.file("after.png"), after);
    // Loads into the image that still holds three records; they must be gone, and the title behind
    // the pixels must not replace them.
    LoadPNG<TypeParam>(dir.file("after.png").c_str(), &image, nullptr);
    EXPECT_TRUE(image.metadata.empty());
}

// Small stored IDAT chunks, so that a cut inside the image data leaves the
// rows before it decodable.
PngFile TallGrey(int bits) {
    PngFile f;
    f.width = 16;
    f.height = 64;
    f.bit_depth = bits;
    // Row y holds y + 1 in each pixel, so a row that was read is never mistaken for one left at 0.
    // The largest value, 64, fits every pixel type.
    for (std::uint32_t y = 0; y < f.height; ++y)
        for (std::uint32_t x = 0; x < f.width; ++x) f.samples.push_back(y + 1);
    // At level 0 zlib stores the bytes unchanged, so the length of the cut file decides how many
    // rows survive.
    f.level = 0;
    f.idat_size = 128;
    // The pixel size and the title are there to be lost: the cut test expects neither, although
    // both stand before the image data.
    f.phys = true;
    f.phys_x = f.phys_y = 10000;
    f.texts_before = {{"Title", "cut"}};
    return f;
}

TYPED_TEST(PngReader, CutInsideTheImageDataWarnsAndKeepsTheRowsRead) {
    TempDir dir;
    for (int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        WritePng(dir.file("tall.png"), TallGrey(bits));
        const std::string whole = testing_support::ReadFile(dir.file("tall.png"));
        // Two thirds of the file ends well behind the header chunks but before the last rows.
        testing_support::WriteFile(dir.file("cut.png"), whole.substr(0, whole.size() * 2 / 3));

        RecordingDialogs dialogs;
        ip::RasterImage<TypeParam> image = Filled<TypeParam>(9);
        const int before = testing_support::OpenDescriptorCount();
        // Damage inside the image data is no exception: the load returns normally and tells the
        // user through one warning box.
        ASSERT_NO_THROW(LoadPNG<TypeParam>(dir.file("cut.png").c_str(), &image, nullptr));
        EXPECT_EQ(testing_support::OpenDescriptorCount(), before);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].kind, platform::MessageKind::Warning);
        EXPECT_EQ(dialogs.boxes[0].text,
                  "An error occured during reading of the PNG file (file corruption or i/o error)\n\nThe image will be "
                  "displayed, but is probaly incomplete!");
        ASSERT_EQ(image.width, 16u);
        ASSERT_EQ(image.height, 64u);
        EXPECT_EQ(image.pixel_size_x, 0.0f);
        EXPECT_EQ(image.pixel_size_y, 0.0f);
        EXPECT_TRUE(image.metadata.empty());
        // Rows 0 .. k-1 hold their values, every later row is 0.
        std::uint32_t k = 0;
        while (k < 64 && image.at(0, k) == TypeParam(k + 1)) ++k;
        // Both limits are needed: k = 0 would mean that no row was kept, k = 64 that the cut lost
        // nothing.
        EXPECT_GT(k, 0u);
        EXPECT_LT(k, 64u);
        // Compares whole rows, so a row that was filled only in part fails as well.
        for (std::uint32_t y = 0; y < 64; ++y)
            for (std::uint32_t x = 0; x < 16; ++x)
                ASSERT_EQ(image.at(x, y), y < k ? TypeParam(y + 1) : TypeParam(0)) << x << "," << y;
    }
}

// A header whose rows no deflate stream of the file's size can hold (at
// most 1032 bytes of one) is refused before the image is allocated, as a
// short file is; the cut file above still loads its part.
TYPED_TEST(PngReader, AClaimBeyondWhatTheBytesCanInflateToIsRefusedAtOnce) {
    TempDir dir;
    const struct {
        const char* name;
        PngFile file;
    } cases[] = {
        {"grey 16 bits", Png(PNG_COLOR_TYPE_GRAY, 16, {1, 2, 3, 4})},
        {"RGB 8 bits", Png(PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})},
        {"palette 2 bits", Palette(2, {0, 1, 2, 3})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WritePng(dir.file("small.png"), c.file);
        std::string bytes = testing_support::ReadFile(dir.file("small.png"));
        // IHDR's width and height (bytes 16 to 23) become 65535, its CRC
        // (over the type and data, bytes 12 to 28) made anew.
        for (int at : {16, 20}) bytes.replace(at, 4, std::string("\0\0\xFF\xFF", 4));
        // 17 bytes are the 4 of the type and the 13 of data. Without a fresh checksum the file
        // would fail as a damaged header and never reach the size check.
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + 12), 17);
        // The checksum is stored most significant byte first, at the shifts 24, 16, 8 and 0.
        for (int i = 0; i < 4; ++i) bytes[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
        testing_support::WriteFile(dir.file("claim.png"), bytes);

        RecordingDialogs dialogs;
        ip::RasterImage<TypeParam> image = Filled<TypeParam>(9);
        // Even the 2-bit palette claims 65535 rows of 16384 bytes, about 1 GB, from a file that
        // can inflate to a small fraction of that.
        EXPECT_THROW(LoadPNG<TypeParam>(dir.file("claim.png").c_str(), &image, nullptr), ubrix::io_error);
        EXPECT_TRUE(dialogs.boxes.empty());
        // Unlike the refused variants, this failure leaves an empty image and not the old
        // contents.
        EXPECT_EQ(image.width, 0u);
        EXPECT_EQ(image.height, 0u);
    }
}

// One chunk as the file stores it; the length field may say other than the data.
std::string Chunk(const char type[5], const std::string& data, std::uint32_t length_field) {
    // Builds length, type, data and checksum in that order.
    std::string chunk;
    // Most significant byte first: 60 << 20 is stored as 03 C0 00 00.
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<char>(length_field >> shift));
    chunk.append(type, 4);
    chunk += data;
    // The checksum starts behind the length field and covers type and data. It is right for the
    // data given even when the length field is not, so the length is the one false thing in the
    // chunk.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.data() + 4), uInt(chunk.size() - 4));
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<char>(crc >> shift));
    return chunk;
}

// A 32 x 32 grey PNG with the chunks put between its IHDR and its image data.
std::string GreyWithChunks(const std::string& chunks) {
    PngFile f = Png(PNG_COLOR_TYPE_GRAY, 8, std::vector<unsigned>(32 * 32, 7));
    // 1024 samples at width 4 gave 256 rows; both sides are set to 32 here, which needs the same
    // number of samples.
    f.width = f.height = 32;
    TempDir dir;
    WritePng(dir.file("grey.png"), f);
    std::string bytes = testing_support::ReadFile(dir.file("grey.png"));
    // 8 bytes of signature and the IHDR chunk of 4 + 4 + 13 + 4 = 25 bytes.
    constexpr std::size_t kAfterIhdr = 8 + 25;
    return bytes.insert(kAfterIhdr, chunks);
}

// The peak resident memory of this process in KiB, and the processor time
// it used: a busy machine stretches the wall clock, not these.
long PeakKiB() {
    // On Linux ru_maxrss is in KiB and is a high-water mark that never falls. A large load would
    // hide the growth of later ones in the same process, hence one child per load.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double ProcessorSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // User and system time are added, as large allocations cost time in the kernel too.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Loads the file in a child process: its peak memory above what the child
// held before, the processor time of the load, the text of the exception a
// load ended with (or "" after a load), and the records the image kept.
struct ChildLoad {
    testing_support::ChildOutcome outcome;
    // The -1 values remain when the child left no report.
    long grown_kib = -1;
    double seconds = -1;
    std::string error;
    std::size_t records = 0, width = 0;
};

// The image and the exception live in the child, whose memory the parent does not see, so the
// results travel through a file in a temporary directory.
template <class T>
ChildLoad LoadInChild(const std::string& path, double deadline) {
    TempDir report;
    const std::string out = report.file("report.txt");
    ChildLoad load;
    load.outcome = testing_support::RunInChild(
        [&] {
            ip::RasterImage<T> image;
            std::string error;
            // Taken directly before the load, so that the start-up of the child is not counted.
            const long before = PeakKiB();
            const double start = ProcessorSeconds();
            try {
                LoadPNG<T>(path.c_str(), &image, nullptr);
            } catch (const std::exception& e) {
                error = e.what();
            }
            // Read before the report is written, to keep the cost of that out of the figures.
            const long grown = PeakKiB() - before;
            const double seconds = ProcessorSeconds() - start;
            std::FILE* f = std::fopen(out.c_str(), "w");
            // The exit code 2 tells a report that could not be opened from a load that ended.
            if (!f) return 2;
            // Four numbers go on the first line and the error text behind it. The text comes last
            // because it may contain line breaks itself.
            std::fprintf(f, "%ld %.3f %zu %zu\n%s", grown, seconds, image.metadata.size(), std::size_t(image.width),
                         error.c_str());
            std::fclose(f);
            return 0;
        },
        deadline);
    const std::string text = testing_support::ReadFile(out);
    const std::size_t line = text.find('\n');
    // Without a first line there is nothing to parse; the caller gets the outcome with the other
    // fields at their defaults.
    if (line == std::string::npos) return load;
    std::sscanf(text.c_str(), "%ld %lf %zu %zu", &load.grown_kib, &load.seconds, &load.records, &load.width);
    load.error = text.substr(line + 1);
    return load;
}

// A chunk whose length field claims 60 MB or 2 GB in a file of 300 bytes
// cannot be read: it is refused as damaged before the library takes the
// memory, and in well under a second; so is a file cut short inside a chunk
// before the image data. The same chunks with their true length load.
TYPED_TEST(PngReader, AChunkLongerThanTheFileIsRefusedAtOnce) {
    // The three text types yield one record each. A suggested palette, a colour profile and an
    // unknown chunk yield none, but their lengths must be checked all the same.
    const struct {
        const char* type;
        std::string data;
        std::size_t records;  // kept with the true length
    } cases[] = {
        {"tEXt", std::string("Title\0Weld 7", 12), 1},
        {"zTXt", std::string("Title\0\0", 7) + std::string("\x78\x9c\x4b\x4c\x04\x00\x01\x25\x00\xc3", 10), 1},
        {"iTXt", std::string("Title\0\0\0\0\0Weld 7", 16), 1},
        {"sPLT", std::string("sp\0\x08", 4) + std::string("\x01\x02\x03\x04\x00\x05", 6), 0},
        {"iCCP", std::string("icc\0\0\x78\x9c\x03\x00\x00\x00\x00\x01", 14), 0},
        {"vuMa", "unknown and ancillary", 0},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        testing_support::WriteFile(dir.file("true.png"), GreyWithChunks(Chunk(c.type, c.data, uInt(c.data.size()))));
        // The chunk with its true length loads first. This shows that the refusals below come from
        // the length and not from the chunk itself.
        const ChildLoad whole = LoadInChild<TypeParam>(dir.file("true.png"), 120);
        ASSERT_TRUE(whole.outcome.in_time) << whole.outcome.error_output;
        EXPECT_EQ(whole.error, "");
        EXPECT_EQ(whole.width, 32u);
        EXPECT_EQ(whole.records, c.records);

        const std::string whole_file = GreyWithChunks(Chunk(c.type, c.data, uInt(c.data.size())));
        // 0x7F000000 is about 2.1 billion and still below the 2^31 - 1 that PNG allows, so the
        // number alone does not make the chunk invalid; the size of the file does.
        const std::string files[] = {GreyWithChunks(Chunk(c.type, c.data, 60u << 20)),
                                     GreyWithChunks(Chunk(c.type, c.data, 0x7F000000u)),
                                     whole_file.substr(0, 8 + 25 + 8 + c.data.size() / 2)};
        for (const std::string& claim : files) {
            // Keeps the fixture honest: growth measured below cannot come from the size of the
            // file.
            ASSERT_LT(claim.size(), 400u);
            testing_support::WriteFile(dir.file("claim.png"), claim);
            const ChildLoad refused = LoadInChild<TypeParam>(dir.file("claim.png"), 120);
            ASSERT_TRUE(refused.outcome.in_time) << refused.outcome.error_output;
            // The child ended by itself with its report written, so the error compared next is the
            // one the load gave.
            EXPECT_EQ(refused.outcome.exit_code, 0);
            EXPECT_EQ(refused.error, kChunkPastEndText);
            EXPECT_EQ(refused.width, 0u);
            EXPECT_LT(refused.grown_kib, 8 * 1024);  // a few MB: neither 60 MB nor 2 GB
            EXPECT_LT(refused.seconds, 0.1);
        }
    }
}

// The header cut inside IHDR is damaged too; a file cut inside its image
// data still shows the rows it holds, with the warning.
TYPED_TEST(PngReader, AFileCutShortIsDamaged) {
    TempDir dir;
    WritePng(dir.file("whole.png"), Png(PNG_COLOR_TYPE_GRAY, 8, {1, 2, 3, 4}));
    const std::string whole = testing_support::ReadFile(dir.file("whole.png"));
    // 20 bytes are the signature, the length and type of IHDR, and the first 4 of its 13 data
    // bytes: the width is there, the height is not.
    testing_support::WriteFile(dir.file("cut.png"), whole.substr(0, 20));
    ip::RasterImage<TypeParam> image = Filled<TypeParam>(9);
    try {
        LoadPNG<TypeParam>(dir.file("cut.png").c_str(), &image, nullptr);
        FAIL() << "loaded";
    } catch (const ubrix::format_error& e) {
        EXPECT_STREQ(e.what(), kChunkPastEndText);
    }
    ExpectUntouched(image);
}

// Deflate makes up to 1032 bytes of one: 100 zTXt chunks of 8 KB that each
// inflate to 8 MB of text would be 800 MB of text from a file of 800 KB.
// What the library is given for such text is bounded by twice the file's
// size plus 64 MB, and it stops inflating there; the image loads with the
// texts that fit. A text of zeros keeps nothing, yet costs the inflating.
TYPED_TEST(PngReader, CompressedTextIsBoundedInAll) {
    for (const char byte : {'w', '\0'}) {
        SCOPED_TRACE(int(byte));
        std::vector<Bytef> text(8000000, Bytef(byte));
        std::vector<Bytef> packed(compressBound(uLong(text.size())));
        // In and out: compress2 takes the room available here and replaces it with the packed
        // size, which is why body uses packed_size and not packed.size().
        uLongf packed_size = uLongf(packed.size());
        ASSERT_EQ(compress2(packed.data(), &packed_size, text.data(), uLong(text.size()), 9), Z_OK);
        // Keyword, its closing zero, and a zero for the compression method, followed by the
        // deflated text. The length 7 keeps both zeros in the string.
        const std::string body =
            std::string("Title\0\0", 7) + std::string(packed.begin(), packed.begin() + packed_size);
        const std::string one = Chunk("zTXt", body, uInt(body.size()));
        std::string chunks;
        for (int i = 0; i < 100; ++i) chunks += one;
        TempDir dir;
        testing_support::WriteFile(dir.file("bombs.png"), GreyWithChunks(chunks));

        const ChildLoad load = LoadInChild<TypeParam>(dir.file("bombs.png"), 300);
        ASSERT_TRUE(load.outcome.in_time) << load.outcome.seconds;
        EXPECT_EQ(load.error, "");
        EXPECT_EQ(load.width, 32u);
        // The bound is about 67 million bytes plus 1.6 million for the file, and each text has 8
        // million: eight fit, and the ninth passes it. The test leaves room for 1 to 9.
        EXPECT_GE(load.records, 1u);
        EXPECT_LE(load.records, 9u);
        // 64 MB of text and the records made of it; 800 MB before the bound.
        EXPECT_LT(load.grown_kib, 200 * 1024);
        EXPECT_LT(load.seconds, 15.0);
    }
}

TYPED_TEST(PngReader, ProgressReportsEveryRowAndStopsQuietly) {
    TempDir dir;
    const struct {
        const char* name;
        PngFile file;
        std::string line1;
        // The size of a row as decoded, not as stored: 4-bit grey widens to one byte per pixel, a
        // palette index to three, and rgb16 has 4 * 3 * 2 = 24.
        unsigned row_bytes;
    } cases[] = {
        {"grey4", Png(PNG_COLOR_TYPE_GRAY, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), "Loading 4 x 3 8 bpp PNG", 4},
        {"grey8", Png(PNG_COLOR_TYPE_GRAY, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), "Loading 4 x 3 8 bpp PNG", 4},
        {"grey16", Png(PNG_COLOR_TYPE_GRAY, 16, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), "Loading 4 x 3 16 bpp PNG",
         8},
        {"rgb16", Png(PNG_COLOR_TYPE_RGB, 16, std::vector<unsigned>(36, 7)), "Loading 4 x 3 16 bpp RGB PNG", 24},
        {"palette", Palette(8, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}), "Loading 4 x 3 8 bpp RGB PNG", 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PngFile f = c.file;
        // The pixel size and the title are in the file so that their absence after a stop means
        // something.
        f.phys = true;
        f.phys_x = f.phys_y = 10000;
        f.texts_before = {{"Title", "progress"}};
        const std::string path = dir.file("progress.png");
        WritePng(path, f);

        RecordingProgress all;
        ip::RasterImage<TypeParam> full;
        LoadPNG<TypeParam>(path.c_str(), &full, &all);
        ASSERT_EQ(all.reports.size(), 3u);
        for (unsigned r = 0; r < 3; ++r) {
            EXPECT_EQ(all.reports[r].line1, c.line1);
            EXPECT_EQ(all.reports[r].line2, path);
            // The count is cumulative and comes after each row: grey16 reports 8, 16 and 24 of 24.
            EXPECT_EQ(all.reports[r].done, (r + 1) * c.row_bytes);
            EXPECT_EQ(all.reports[r].total, 3 * c.row_bytes);
        }
        EXPECT_EQ(full.metadata.size(), 1u);

        // A stop at the first report: only a row read straight into the
        // image is kept; no pixel size, no records, no warning.
        RecordingDialogs dialogs;
        // This sink asks for a stop at its first report, which arrives when row 0 has been
        // decoded.
        RecordingProgress stop(1);
        ip::RasterImage<TypeParam> image = Filled<TypeParam>(9);
        EXPECT_NO_THROW(LoadPNG<TypeParam>(path.c_str(), &image, &stop));
        EXPECT_EQ(stop.reports.size(), 1u);
        ASSERT_EQ(image.width, 4u);
        ASSERT_EQ(image.height, 3u);
        const int bits = c.file.bit_depth <= 8 ? 8 : 16;
        // When the file's samples have the layout of the pixel type, rows are decoded into the
        // image itself and row 0 is there at the report. Otherwise the row is still unconverted at
        // that moment and the image holds zeros. Float never matches a PNG layout.
        const bool direct = c.file.color_type == PNG_COLOR_TYPE_GRAY &&
                            ((bits == 8 && std::is_same_v<TypeParam, unsigned char>) ||
                             (bits == 16 && std::is_same_v<TypeParam, unsigned short>));
        for (std::uint32_t y = 0; y < 3; ++y)
            for (std::uint32_t x = 0; x < 4; ++x)
                EXPECT_EQ(image.at(x, y), (direct && y == 0) ? full.at(x, y) : TypeParam(0)) << x << "," << y;
        EXPECT_EQ(image.pixel_size_x, 0.0f);
        EXPECT_TRUE(image.metadata.empty());
        EXPECT_TRUE(dialogs.boxes.empty());
    }
}

// An exception of a sink after the resize empties the image and closes the file.
class ThrowingProgress : public RecordingProgress {
public:
    // std::logic_error is no kind of std::runtime_error, so the test can tell the sink's own
    // exception from an error of the reader.
    bool ReportBytes(const char*, const char*, unsigned, unsigned) override { throw std::logic_error("sink"); }
};

TYPED_TEST(PngReader, SinkExceptionEmptiesTheImage) {
    TempDir dir;
    // 24 RGB samples make two rows, so the exception comes while a row is still to be read.
    WritePng(dir.file("p.png"), Png(PNG_COLOR_TYPE_RGB, 8, std::vector<unsigned>(24, 7)));
    ip::RasterImage<TypeParam> image = Filled<TypeParam>(9);
    ThrowingProgress progress;
    const int before = testing_support::OpenDescriptorCount();
    EXPECT_THROW(LoadPNG<TypeParam>(dir.file("p.png").c_str(), &image, &progress), std::logic_error);
    // The descriptor count must be back although the load was left by an exception from foreign
    // code.
    EXPECT_EQ(testing_support::OpenDescriptorCount(), before);
    EXPECT_EQ(image.width, 0u);
    EXPECT_EQ(image.height, 0u);
    EXPECT_TRUE(image.metadata.empty());
    EXPECT_EQ(image.pixel_size_x, 0.0f);
}

// ---------------------------------------------------------------- realdata

struct RealPng {
    const char* file;
    // A width of 0 marks a file that must be refused as interlaced.
    std::uint32_t width, height;  // 0: the load fails
    // Expected for both axes; 0 when the file gives no usable size.
    float pixel_size;
    std::size_t records;
};

const RealPng kRealPngs[] = {
    {"basn0g01.png", 32, 32, 0, 0},  {"basn0g04.png", 32, 32, 0, 0},   {"basn0g08.png", 32, 32, 0, 0},
    {"basn0g16.png", 32, 32, 0, 0},  {"basn2c08.png", 32, 32, 0, 0},   {"basn2c16.png", 32, 32, 0, 0},
    {"basn3p02.png", 32, 32, 0, 0},  {"basn3p04.png", 32, 32, 0, 0},   {"basn3p08.png", 32, 32, 0, 0},
    {"basn4a08.png", 32, 32, 0, 0},  {"basn6a16.png", 32, 32, 0, 0},   {"ftbwn0g16.png", 32, 32, 0, 0},
    {"cdfn2c08.png", 8, 32, 0, 0},   {"cdhn2c08.png", 32, 8, 0, 0},    {"cdun2c08.png", 32, 32, 1000, 0},
    {"ct1n0g04.png", 32, 32, 0, 6},  {"ctzn0g04.png", 32, 32, 0, 6},   {"ctjn0g04.png", 32, 32, 0, 6},
    {"cthn0g04.png", 32, 32, 0, 6},  {"mr_1.png", 256, 211, 0, 1},     {"basi0g08.png", 0, 0, 0, 0},
    {"basi0g16.png", 0, 0, 0, 0},
};

TYPED_TEST(PngReader, RealFilesLoadOrFailWithTheirText) {
    const std::string root = testing_support::RealDataDir();
    // Without the sample folder the test is skipped. With the folder, a single missing file is a
    // failure, so an incomplete set does not pass unnoticed.
    if (root.empty()) GTEST_SKIP() << "no realdata";
    RecordingDialogs dialogs;
    for (const RealPng& r : kRealPngs) {
        SCOPED_TRACE(r.file);
        const std::string path = root + "/png/" + r.file;
        if (!std::filesystem::exists(path)) {
            ADD_FAILURE() << "missing sample";
            continue;
        }
        // A new image for each file, so nothing carries over from the one before.
        ip::RasterImage<TypeParam> image;
        if (r.width == 0) {
            try {
                LoadPNG<TypeParam>(path.c_str(), &image, nullptr);
                ADD_FAILURE() << "loaded";
            } catch (const ubrix::format_error& e) {
                EXPECT_STREQ(e.what(), "Interlaced PNG files are not supported");
            }
            continue;
        }
        LoadPNG<TypeParam>(path.c_str(), &image, nullptr);
        EXPECT_EQ(image.width, r.width);
        EXPECT_EQ(image.height, r.height);
        // The size comes from a division in float, so a small tolerance is allowed: 1000 pixels
        // per metre give about 1000 micrometres.
        EXPECT_NEAR(image.pixel_size_x, r.pixel_size, 0.01);
        EXPECT_NEAR(image.pixel_size_y, r.pixel_size, 0.01);
        EXPECT_EQ(image.metadata.size(), r.records);
    }
    EXPECT_TRUE(dialogs.boxes.empty());
}

TYPED_TEST(PngReader, RealFileTextAndPaletteValues) {
    const std::string root = testing_support::RealDataDir();
    if (root.empty()) GTEST_SKIP() << "no realdata";
    ip::RasterImage<TypeParam> image;
    LoadPNG<TypeParam>((root + "/png/ct1n0g04.png").c_str(), &image, nullptr);
    // Asserted because the lines below index the records.
    ASSERT_EQ(image.metadata.size(), 6u);
    EXPECT_EQ(image.metadata[0].key, "Title");
    EXPECT_EQ(image.metadata[0].key_type, 0);
    EXPECT_EQ(image.metadata[0].value_type, 1);
    // The same image is used again: six records and not twelve show that a load replaces the old
    // ones.
    LoadPNG<TypeParam>((root + "/png/ctzn0g04.png").c_str(), &image, nullptr);
    ASSERT_EQ(image.metadata.size(), 6u);
    EXPECT_EQ(image.metadata[2].key, "Copyright");  // a zTXt chunk, decompressed
    EXPECT_FALSE(image.metadata[2].value.empty());
    // The decompressed text must end before its terminating zero and not carry it along.
    EXPECT_EQ(image.metadata[2].value.find('\0'), std::string::npos);
}

// The same picture as TIFF and PNG must give the same pixels.
TYPED_TEST(PngReader, RealPngMatchesTheTiffOfTheSamePicture) {
    const std::string root = testing_support::RealDataDir();
    if (root.empty()) GTEST_SKIP() << "no realdata";
    // Only tests that the file can be opened, so that a missing TIFF skips the test instead of
    // failing it.
    std::FILE* probe = std::fopen((root + "/tiff/mr_1.tif").c_str(), "rb");
    if (!probe) GTEST_SKIP() << "no mr_1.tif";
    std::fclose(probe);
    ip::RasterImage<TypeParam> png, tiff;
    LoadPNG<TypeParam>((root + "/png/mr_1.png").c_str(), &png, nullptr);
    // Decoded with libtiff directly: this test is about the PNG reader.
    TIFF* tif = TIFFOpen((root + "/tiff/mr_1.tif").c_str(), "r");
    ASSERT_NE(tif, nullptr);
    std::uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    // Equal sizes are asserted first, because the loop reads both pictures with the TIFF's width
    // and height.
    ASSERT_EQ(png.width, w);
    ASSERT_EQ(png.height, h);
    std::vector<unsigned char> row(TIFFScanlineSize(tif));
    for (std::uint32_t y = 0; y < h; ++y) {
        ASSERT_EQ(TIFFReadScanline(tif, row.data(), y, 0), 1);
        // row[x] takes one byte per pixel, which holds for an 8-bit grey TIFF. Both sides are
        // compared as double, so the same line serves all pixel types.
        for (std::uint32_t x = 0; x < w; ++x) ASSERT_EQ(double(png.at(x, y)), double(row[x])) << x << "," << y;
    }
    TIFFClose(tif);
}

}  // namespace
