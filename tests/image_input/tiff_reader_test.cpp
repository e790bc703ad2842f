/*
 * Checks what LoadTIFF makes of TIFF files for several pixel types: stored values, refusal and
 * warning texts, progress, memory use and open descriptors. Most tests fill a TiffFile, let
 * WriteTiff encode and write it through libtiff, load the result and compare it with numbers
 * worked out in the test. Files with impossible claims are built byte by byte instead. Float files
 * need their range before they can be stretched to integer pixels, so some tests set the shared
 * limit on rows kept between two passes, through a scope guard that puts it back. The last tests
 * use sample files and skip without them.
 */
#include "image_input/tiff_reader.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "child_cost.h"
#include "foundation/exceptions.h"
#include "foundation/pixel_policy.h"
#include "reader_test_util.h"
#include "support/test_support.h"

using reader_test::ExpectCleared;
using reader_test::ExpectUntouched;
using reader_test::Filled;
using reader_test::Pick;
using reader_test::Pixels;
using reader_test::PixelTypes;
using reader_test::RecordingProgress;
using testing_support::RecordingDialogs;
using testing_support::TempDir;

namespace {

// ---------------------------------------------------------------- fixtures

// What a fixture file holds; samples are given per pixel and sample, in the
// host's order, and written through libtiff.
struct TiffFile {
    // The defaults make a 2 x 2 grey file of 8 bits, so a test sets just the fields it is about. A
    // test that changes the size or the sample count must give `values` to match, because
    // WriteTiff cuts its rows out of them without checking.
    std::uint32_t width = 2, height = 2;
    std::uint16_t samples = 1, bits = 8;
    int sample_format = SAMPLEFORMAT_UINT;  // 0: tag absent
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint16_t orientation = 0;  // 0: tag absent
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint32_t rows_per_strip = 0;  // 0: libtiff's choice
    bool tiled = false;
    bool big_endian = false;
    float x_resolution = 0, y_resolution = 0;  // 0: tags absent
    std::uint16_t resolution_unit = 0;         // 0: tag absent
    std::vector<std::pair<ttag_t, std::string>> texts;
    std::string xml_packet;
    int directories = 1;
    std::vector<double> values;  // width * height * samples, row-major
};

// Converts each double to S and copies its bytes in host order; the byte order of the file is
// libtiff's work when it writes. A value must fit S, as a double outside an integer type's range
// has no defined conversion.
template <class S>
void PutSamples(std::vector<unsigned char>& out, const std::vector<double>& values) {
    out.resize(values.size() * sizeof(S));
    for (std::size_t i = 0; i < values.size(); ++i) {
        const S v = static_cast<S>(values[i]);
        std::memcpy(out.data() + i * sizeof(S), &v, sizeof(S));
    }
}

// Chooses the stored type from the sample format first and the bit depth second. Floats not
// declared as 64 bits are stored in 4 bytes, so a 16-bit float file gets more bytes than its rows
// use; its header alone has it refused. For 1, 4 or 12 bits the caller packs the bits and passes
// one value a byte.
std::vector<unsigned char> Encode(const TiffFile& f) {
    std::vector<unsigned char> bytes;
    if (f.sample_format == SAMPLEFORMAT_IEEEFP && f.bits == 64)
        PutSamples<double>(bytes, f.values);
    else if (f.sample_format == SAMPLEFORMAT_IEEEFP)
        PutSamples<float>(bytes, f.values);
    else if (f.bits == 8)
        PutSamples<std::uint8_t>(bytes, f.values);
    else if (f.bits == 16)
        PutSamples<std::uint16_t>(bytes, f.values);
    else if (f.bits == 32)
        PutSamples<std::uint32_t>(bytes, f.values);
    else  // packed depths: the caller's values are already bytes
        PutSamples<std::uint8_t>(bytes, f.values);
    return bytes;
}

// Writes f.directories copies of the same image. It returns void because ASSERT needs that, so a
// failure in here does not stop the calling test by itself. A 0 for sample format, orientation or
// resolution leaves the tag out, which lets a test tell an absent tag from a default value.
void WriteTiff(const std::string& path, const TiffFile& f) {
    TIFF* tif = TIFFOpen(path.c_str(), f.big_endian ? "wb" : "wl");
    ASSERT_NE(tif, nullptr);
    const std::vector<unsigned char> bytes = Encode(f);
    // Rows are padded to whole bytes: 2 pixels of 1 bit take (2 + 7) / 8 = 1 byte, 2 RGB pixels of
    // 12 bits take (72 + 7) / 8 = 9.
    const std::size_t row_bytes = (std::size_t(f.width) * f.samples * f.bits + 7) / 8;
    for (int d = 0; d < f.directories; ++d) {
        // Set again for each directory, since TIFFWriteDirectory starts a new one without fields.
        // Depth and sample count come before the colour map and the default strip size, as libtiff
        // works both out from them.
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, f.width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, f.height);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, f.samples);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, f.bits);
        if (f.sample_format) TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, std::uint16_t(f.sample_format));
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, f.photometric);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, f.planar);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, f.compression);
        if (f.orientation) TIFFSetField(tif, TIFFTAG_ORIENTATION, f.orientation);
        if (f.x_resolution) TIFFSetField(tif, TIFFTAG_XRESOLUTION, f.x_resolution);
        if (f.y_resolution) TIFFSetField(tif, TIFFTAG_YRESOLUTION, f.y_resolution);
        if (f.resolution_unit) TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, f.resolution_unit);
        for (const auto& [tag, text] : f.texts) TIFFSetField(tif, tag, text.c_str());
        if (!f.xml_packet.empty())
            TIFFSetField(tif, TIFFTAG_XMLPACKET, std::uint32_t(f.xml_packet.size()), f.xml_packet.data());
        if (f.photometric == PHOTOMETRIC_PALETTE) {
            // An all-black palette of 2^bits entries a channel, 256 for 8 bits. A reader that
            // looked colours up would give zeros, so a test can see that the indices themselves
            // are loaded.
            std::vector<std::uint16_t> map(std::size_t(1) << f.bits, 0);
            TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
        }
        if (f.tiled) {
            // TIFF wants tile sides in multiples of 16. One tile is written, so a tiled fixture
            // can be at most 16 x 16; the copy below moves each packed row to the start of a
            // 16-pixel tile row and leaves the rest 0.
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16u);
            TIFFSetField(tif, TIFFTAG_TILELENGTH, 16u);
            std::vector<unsigned char> tile(TIFFTileSize(tif), 0);
            const std::size_t pixel = f.samples * f.bits / 8;
            for (std::uint32_t y = 0; y < f.height && y < 16; ++y)
                std::memcpy(tile.data() + y * 16 * pixel, bytes.data() + y * row_bytes,
                            std::min<std::size_t>(row_bytes, 16 * pixel));
            TIFFWriteTile(tif, tile.data(), 0, 0, 0, 0);
        } else if (f.planar == PLANARCONFIG_SEPARATE) {
            // With the whole height in one strip, each plane is a single strip and the strip
            // number equals the sample number. The planes are zeros and `bytes` is not used: such
            // files serve to be refused.
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, f.height);
            std::vector<unsigned char> plane(std::size_t(f.width) * f.height * f.bits / 8, 0);
            for (std::uint16_t s = 0; s < f.samples; ++s) TIFFWriteEncodedStrip(tif, s, plane.data(), plane.size());
        } else {
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP,
                         f.rows_per_strip ? f.rows_per_strip : TIFFDefaultStripSize(tif, 0));
            for (std::uint32_t y = 0; y < f.height; ++y) {
                // The row is passed as a copy, as libtiff may swap the bytes in the caller's
                // buffer when the file has the other byte order; swapping `bytes` in place would
                // spoil the next directory.
                std::vector<unsigned char> row(bytes.begin() + y * row_bytes, bytes.begin() + (y + 1) * row_bytes);
                ASSERT_EQ(TIFFWriteScanline(tif, row.data(), y, 0), 1);
            }
        }
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
}

template <class T>
class TiffReader : public ::testing::Test {};
TYPED_TEST_SUITE(TiffReader, PixelTypes);

// Expected values for one file, per destination type.
struct ValueCase {
    const char* name;
    TiffFile file;
    std::vector<double> u16, u8, f32;
};

TiffFile Grey(std::uint16_t bits, std::vector<double> values, bool min_is_white = false) {
    TiffFile f;
    f.bits = bits;
    f.values = std::move(values);
    if (min_is_white) f.photometric = PHOTOMETRIC_MINISWHITE;
    return f;
}

TiffFile Rgb(std::uint16_t bits, std::vector<double> values, bool min_is_white = false) {
    TiffFile f = Grey(bits, std::move(values), min_is_white);
    f.samples = 3;
    if (!min_is_white) f.photometric = PHOTOMETRIC_RGB;
    return f;
}

TiffFile Float(std::uint16_t samples, std::vector<double> values, bool min_is_white = false) {
    TiffFile f = Grey(32, std::move(values), min_is_white);
    f.samples = samples;
    f.sample_format = SAMPLEFORMAT_IEEEFP;
    return f;
}

// Rounds to the nearest float, so that an expected third such as 61 / 3 equals exactly what a
// float pixel holds. Comparing with the double would fail.
double F(double v) { return static_cast<float>(v); }

// Integer samples go into integer pixels by their low bits: 4660 is 0x1234 and becomes 0x34 = 52
// in 8 bits, 70000 becomes 70000 - 65536 = 4464 in 16 bits. MinIsWhite subtracts from the top of
// the pixel type for integer pixels, so an 8-bit 200 gives 65335 in 16 bits, but from the top of
// the file's depth for float pixels, which gives 55. Three samples become their mean, rounded for
// integers: 61 / 3 gives 20 and 62 / 3 gives 21.
std::vector<ValueCase> ValueCases() {
    // Not representable as a float: it rounds to 4294967296, the value expected for float pixels.
    const double u32max = 4294967295.0;
    const double v24 = 16842756.0;  // 2^24 + 2^16 + 4
    // Float samples are stretched from their own range to the whole range of an integer pixel: in
    // -1.5 .. 2.5 the value 1.0 lies at 2.5 / 4 = 0.625 and becomes 0.625 * 65535 = 40959.
    // MinIsWhite mirrors the range, so the same value lies at 0.375 and becomes 24576. For three
    // samples the means are stretched: 0.25, 0.75, 0.5 and 1.0 span 0.75, and 0.75 becomes 0.5 /
    // 0.75 * 255 = 170 in 8 bits.
    return {
        {"grey8", Grey(8, {0, 255, 200, 1}), {0, 255, 200, 1}, {0, 255, 200, 1}, {0, 255, 200, 1}},
        {"grey8_min_is_white", Grey(8, {0, 255, 200, 1}, true), {65535, 65280, 65335, 65534}, {255, 0, 55, 254},
         {255, 0, 55, 254}},
        {"grey16", Grey(16, {4660, 255, 256, 65535}), {4660, 255, 256, 65535}, {52, 255, 0, 255},
         {4660, 255, 256, 65535}},
        {"grey16_min_is_white", Grey(16, {4660, 255, 256, 65535}, true), {60875, 65280, 65279, 0}, {203, 0, 255, 0},
         {60875, 65280, 65279, 0}},
        {"grey32", Grey(32, {70000, v24, u32max, 0}), {4464, 4, 65535, 0}, {112, 4, 255, 0},
         {70000, v24, 4294967296.0, 0}},
        {"grey32_min_is_white", Grey(32, {70000, v24, u32max, 0}, true), {61071, 65531, 0, 65535}, {143, 251, 0, 255},
         {F(u32max - 70000), F(u32max - v24), 0, F(u32max)}},
        {"rgb8", Rgb(8, {10, 20, 31, 10, 20, 32, 1, 2, 4, 255, 255, 254}), {20, 21, 2, 255}, {20, 21, 2, 255},
         {F(61.0 / 3), F(62.0 / 3), F(7.0 / 3), F(764.0 / 3)}},
        {"rgb8_min_is_white", Rgb(8, {10, 20, 31, 10, 20, 32, 1, 2, 4, 255, 255, 254}, true),
         {65515, 65514, 65533, 65280}, {235, 234, 253, 0},
         {F(255 - 61.0 / 3), F(255 - 62.0 / 3), F(255 - 7.0 / 3), F(255 - 764.0 / 3)}},
        {"rgb16", Rgb(16, {300, 300, 301, 65535, 65535, 65534, 256, 256, 257, 0, 0, 2}), {300, 65535, 256, 1},
         {44, 255, 0, 1}, {F(901.0 / 3), F(196604.0 / 3), F(769.0 / 3), F(2.0 / 3)}},
        {"rgb32", Rgb(32, {u32max, u32max, u32max, 70000, 70000, 70000, 1, 1, 0, 0, 0, 0}), {65535, 4464, 1, 0},
         {255, 112, 1, 0}, {4294967296.0, 70000, F(2.0 / 3), 0}},
        {"float", Float(1, {-1.5, 2.5, 0.5, 1.0}), {0, 65535, 32768, 40959}, {0, 255, 128, 159},
         {-1.5, 2.5, 0.5, 1.0}},
        // Single-sample float data into float pixels is taken bit for bit, MinIsWhite or not.
        {"float_min_is_white", Float(1, {-1.5, 2.5, 0.5, 1.0}, true), {65535, 0, 32768, 24576}, {255, 0, 128, 96},
         {-1.5, 2.5, 0.5, 1.0}},
        // Three float samples: stretched for integer pixels, the plain mean for float pixels.
        {"float_rgb", Float(3, {0.25, 0.25, 0.25, 0.75, 0.75, 0.75, 0, 1, 0.5, 3, 0, 0}), {0, 43690, 21845, 65535},
         {0, 170, 85, 255}, {0.25, 0.75, 0.5, 1.0}},
        {"float_rgb_min_is_white", Float(3, {0.25, 0.25, 0.25, 0.75, 0.75, 0.75, 0, 1, 0.5, 3, 0, 0}, true),
         {65535, 21845, 43690, 0}, {255, 85, 170, 0}, {0.25, 0.75, 0.5, 1.0}},
    };
}

TYPED_TEST(TiffReader, StoresEachLayoutByThePixelTypesRule) {
    RecordingDialogs dialogs;
    TempDir dir;
    for (const ValueCase& c : ValueCases()) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string(c.name) + ".tif");
        WriteTiff(path, c.file);
        ip::RasterImage<TypeParam> image;
        LoadTIFF<TypeParam>(path.c_str(), &image, nullptr);
        ASSERT_EQ(image.width, 2u);
        ASSERT_EQ(image.height, 2u);
        EXPECT_EQ(Pixels(image), Pick<TypeParam>(c));
    }
    EXPECT_TRUE(dialogs.boxes.empty());
}

// A range of width 0 cannot be stretched, so integer pixels get the value itself cut to their
// width: 1000 is 3 * 256 + 232 and gives 232 in 8 bits, -3 wraps to 65533 and 253. Float pixels
// keep the value.
TYPED_TEST(TiffReader, FlatFloatFileTakesTheFirstValue) {
    TempDir dir;
    WriteTiff(dir.file("flat.tif"), Float(1, {1000, 1000, 1000, 1000}));
    WriteTiff(dir.file("flat_rgb.tif"), Float(3, std::vector<double>(12, -3.0)));
    ip::RasterImage<TypeParam> grey, rgb;
    LoadTIFF<TypeParam>(dir.file("flat.tif").c_str(), &grey, nullptr);
    LoadTIFF<TypeParam>(dir.file("flat_rgb.tif").c_str(), &rgb, nullptr);
    const double grey_expected = std::is_same_v<TypeParam, unsigned char> ? 232 : 1000;
    const double rgb_expected = std::is_same_v<TypeParam, float>            ? -3.0
                                : std::is_same_v<TypeParam, unsigned char> ? 253
                                                                           : 65533;
    EXPECT_EQ(Pixels(grey), std::vector<double>(4, grey_expected));
    EXPECT_EQ(Pixels(rgb), std::vector<double>(4, rgb_expected));
}

// ---------------------------------------------------------------- float stretch

// What the stretch of the whole float raster at once makes of a file's values.
template <class T>
ip::RasterImage<T> StretchedAtOnce(const TiffFile& f) {
    ip::RasterImage<float> values;
    values.resize(f.width, f.height);
    // i counts pixels, not samples: a colour pixel takes f.values[3 * i] to f.values[3 * i + 2]
    // and is reduced to its mean before the stretch.
    for (std::size_t i = 0; i < values.size(); ++i) {
        float v = static_cast<float>(f.values[i]);
        if (f.samples == 3)
            v = ip::PixelPolicy<float>::Mean3(static_cast<float>(f.values[3 * i]), static_cast<float>(f.values[3 * i + 1]),
                                              static_cast<float>(f.values[3 * i + 2]));
        // Negation turns the order round, so the largest value of a MinIsWhite file becomes the
        // smallest and stretches to 0.
        values.data[i] = f.photometric == PHOTOMETRIC_MINISWHITE ? -v : v;
    }
    ip::RasterImage<T> out;
    out.AssignFromFloat(values);
    return out;
}

// The float rows kept between the passes, set for one scope.
class KeptFloatRows {
public:
    // TiffFloatRowsKeptBytes gives a reference to one shared setting, so the old value is saved
    // before the new one is written, and loads are affected until this object goes.
    explicit KeptFloatRows(std::size_t bytes) : saved_(image_input::TiffFloatRowsKeptBytes()) {
        image_input::TiffFloatRowsKeptBytes() = bytes;
    }
    ~KeptFloatRows() { image_input::TiffFloatRowsKeptBytes() = saved_; }
    KeptFloatRows(const KeptFloatRows&) = delete;
    KeptFloatRows& operator=(const KeptFloatRows&) = delete;

private:
    std::size_t saved_;
};

// Float files into integer pixels give, whatever number of rows the first
// pass keeps, exactly what the stretch of the whole raster gives: random
// values, non-finite ones among them, flat and empty ranges, MinIsWhite,
// colour, compressed strips.
TYPED_TEST(TiffReader, FloatFilesStretchAsTheWholeRasterDoes) {
    // Float pixels are not stretched, so for them the test body is empty.
    if constexpr (!std::is_same_v<TypeParam, float>) {
        constexpr std::uint32_t w = 37, h = 23;
        std::mt19937 random(86);
        std::normal_distribution<double> normal(100.0, 1000.0);
        const double inf = HUGE_VAL, nan = std::nan("");
        // Shape 0 is random with non-finite values mixed in, 1 is flat at 42.5 with NaN mixed in,
        // 2 is nothing but NaN, 3 is zeros with two extremes. In shape 0 the non-finite values
        // stand at i = 5, 102, 199 and so on, which are NaN, +inf and -inf in turn.
        auto values = [&](std::size_t n, int shape) {
            std::vector<double> v(n);
            for (std::size_t i = 0; i < n; ++i) {
                v[i] = shape == 0 ? normal(random) : shape == 1 ? 42.5 : nan;
                if (shape == 0 && i % 97 == 5) v[i] = (i % 3 == 0) ? inf : (i % 3 == 1) ? -inf : nan;
                if (shape == 1 && i % 50 == 7) v[i] = i % 2 ? nan : inf;
            }
            if (shape == 3) {
                v.assign(n, 0);
                // The two extremes lie 6e38 apart, more than the largest float of about 3.4e38, so
                // a stretch that worked out its range in float would overflow to infinity. The
                // highest value comes last, so the range is not known until the whole file has
                // been read.
                v[n / 2] = -3e38;
                v[n - 1] = 3e38;
            }
            return v;
        };
        struct Case {
            const char* name;
            TiffFile file;
        };
        std::vector<Case> cases;
        for (int shape = 0; shape < 4; ++shape) {
            const char* names[] = {"random", "flat", "no finite value", "widest range"};
            cases.push_back({names[shape], Float(1, values(std::size_t(w) * h, shape))});
        }
        cases.push_back({"min is white", Float(1, values(std::size_t(w) * h, 0), true)});
        cases.push_back({"rgb", Float(3, values(std::size_t(w) * h * 3, 0))});
        cases.push_back({"lzw, 5 rows a strip", Float(1, values(std::size_t(w) * h, 0))});
        cases.back().file.compression = COMPRESSION_LZW;
        cases.back().file.rows_per_strip = 5;
        TempDir dir;
        for (Case& c : cases) {
            c.file.width = w;
            c.file.height = h;
            const std::string path = dir.file("float.tif");
            WriteTiff(path, c.file);
            const ip::RasterImage<TypeParam> expected = StretchedAtOnce<TypeParam>(c.file);
            // 1 GiB holds the whole raster, 0 keeps nothing and makes the second pass decode all
            // rows again, and 37 * 4 * 3 = 444 bytes keep three rows, so kept and decoded rows
            // meet within one image. In the file with 5 rows a strip that border falls inside a
            // strip.
            for (const std::size_t kept : {std::size_t(1) << 30, std::size_t(0), std::size_t(w) * 4 * 3}) {
                SCOPED_TRACE(::testing::Message() << c.name << ", " << kept << " bytes kept");
                const KeptFloatRows keep(kept);
                ip::RasterImage<TypeParam> image;
                LoadTIFF<TypeParam>(path.c_str(), &image, nullptr);
                ASSERT_EQ(image.width, w);
                ASSERT_EQ(image.height, h);
                EXPECT_EQ(Pixels(image), Pixels(expected));
            }
        }
    }
}

// With rows decoded twice, progress counts both passes and ends at its
// total; a stop in the second pass keeps the rows stretched so far.
TYPED_TEST(TiffReader, FloatProgressCountsBothPasses) {
    if constexpr (!std::is_same_v<TypeParam, float>) {
        std::vector<double> v(5 * 4);
        for (std::size_t i = 0; i < v.size(); ++i) v[i] = double(i) * 0.5 - 3;
        TiffFile f = Float(1, v);
        f.width = 5;
        f.height = 4;
        f.rows_per_strip = 1;
        TempDir dir;
        const std::string path = dir.file("float.tif");
        WriteTiff(path, f);
        const KeptFloatRows keep(5 * 4);  // one row
        RecordingProgress all;
        ip::RasterImage<TypeParam> full;
        LoadTIFF<TypeParam>(path.c_str(), &full, &all);
        // Four rows of 5 * 4 = 20 bytes in the first pass and, with row 0 kept, three in the
        // second: 7 reports and a total of 7 * 20 = 140.
        ASSERT_EQ(all.reports.size(), 7u);
        for (unsigned r = 0; r < 7; ++r) {
            EXPECT_EQ(all.reports[r].done, (r + 1) * 20u);
            EXPECT_EQ(all.reports[r].total, 140u);
        }
        EXPECT_EQ(Pixels(full), Pixels(StretchedAtOnce<TypeParam>(f)));

        RecordingProgress stop(6);  // the second pass's second row (image row 2)
        ip::RasterImage<TypeParam> image;
        LoadTIFF<TypeParam>(path.c_str(), &image, &stop);
        EXPECT_EQ(stop.reports.size(), 6u);
        // Reports 1 to 4 belong to the first pass, 5 and 6 to rows 1 and 2 of the second; row 0
        // comes from the kept copy. The range was known by then, so rows 0 to 2 must equal the
        // full load, and row 3 stays 0.
        for (std::uint32_t y = 0; y < 4; ++y)
            for (std::uint32_t x = 0; x < 5; ++x)
                EXPECT_EQ(image.at(x, y), y <= 2 ? full.at(x, y) : TypeParam(0)) << x << "," << y;
    }
}

// The float raster is never held whole beside the image: a 3000 x 3000
// float file (36 MB) into 16-bit pixels (18 MB) costs the image, the rows
// kept (4 MB here) and a few MB more; holding the raster would add 36 MB.
TEST(TiffFloatStretch, PeakIsTheImageAndTheRowsKept) {
    constexpr std::uint32_t side = 3000;
    TiffFile f = Float(1, {});
    f.width = f.height = side;
    f.values.resize(std::size_t(side) * side);
    // The ramp starts again after 4099 samples, so its highest value, 4098 * 0.25 = 1024.5, first
    // stands at index 4098 and is stretched to 65535.
    for (std::size_t i = 0; i < f.values.size(); ++i) f.values[i] = double(i % 4099) * 0.25;
    TempDir dir;
    const std::string path = dir.file("large_float.tif");
    WriteTiff(path, f);
    // The doubles take 9,000,000 * 8 bytes = 72 MB, more than the whole limit below, so they are
    // freed before the child process is started.
    f.values.clear();
    f.values.shrink_to_fit();
    const reader_test::ChildCost cost = reader_test::CostInChild([&] {
        const KeptFloatRows keep(std::size_t(4) << 20);
        ip::RasterImage<unsigned short> image;
        LoadTIFF<unsigned short>(path.c_str(), &image, nullptr);
        return std::to_string(image.width) + " " + std::to_string(image.at(4098, 0));
    });
    ASSERT_TRUE(cost.ran) << cost.answer;
    EXPECT_EQ(cost.answer, "3000 65535");
    const std::uint64_t image_bytes = std::uint64_t(side) * side * 2;
    // The limit is 18,000,000 bytes for the image plus 12 MiB: 4 for the rows kept and 8 to spare,
    // about 30.6 MB. The raster held whole would add 36 MB and go over it.
    EXPECT_LT(cost.peak_bytes, image_bytes + (std::uint64_t(4 + 8) << 20)) << cost.peak_bytes;
}

// The strip reads straight into the image must give what a per-row decode of
// the same samples gives, for every strip height, compression and byte order.
TYPED_TEST(TiffReader, StripReadsMatchThePlainRule) {
    TempDir dir;
    std::mt19937 random(7);
    struct Layout {
        std::uint16_t bits;
        std::uint32_t rows_per_strip;
        std::uint16_t compression;
        bool big_endian, min_is_white;
    };
    // With 23 rows, strips of 5 and 4 rows end in a short one, 23 makes one strip and 100 claims
    // more rows than the image has. The depth equals the pixel type in some runs and differs in
    // others, so both the direct read and the converting one are covered.
    const Layout layouts[] = {
        {16, 1, COMPRESSION_NONE, false, false}, {16, 5, COMPRESSION_NONE, true, false},
        {16, 23, COMPRESSION_NONE, false, true}, {16, 100, COMPRESSION_LZW, true, false},
        {16, 4, COMPRESSION_ADOBE_DEFLATE, false, true}, {8, 3, COMPRESSION_NONE, false, false},
        {8, 23, COMPRESSION_LZW, false, true}, {8, 7, COMPRESSION_PACKBITS, true, false},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(::testing::Message() << l.bits << " bits, " << l.rows_per_strip << " rows/strip, compression "
                                          << l.compression << (l.big_endian ? " MM" : " II")
                                          << (l.min_is_white ? " MinIsWhite" : ""));
        TiffFile f = Grey(l.bits, {}, l.min_is_white);
        f.width = 37;
        f.height = 23;
        f.rows_per_strip = l.rows_per_strip;
        f.compression = l.compression;
        f.big_endian = l.big_endian;
        const unsigned top = l.bits == 8 ? 255 : 65535;
        for (std::uint32_t i = 0; i < f.width * f.height; ++i) f.values.push_back(random() % (top + 1));
        const std::string path = dir.file("strips.tif");
        WriteTiff(path, f);

        std::vector<double> expected;
        // The plain rule: cut to the pixel type first and invert after that. A 16-bit 4660 gives
        // 52 in 8 bits and 255 - 52 = 203 with MinIsWhite. Float pixels invert against the file's
        // depth instead: 65535 - 4660 = 60875.
        for (double v : f.values) {
            const std::uint64_t s = static_cast<std::uint64_t>(v);
            if constexpr (std::is_same_v<TypeParam, float>)
                expected.push_back(l.min_is_white ? double(top - s) : double(s));
            else
                expected.push_back(l.min_is_white ? TypeParam(ip::PixelPolicy<TypeParam>::max_value - TypeParam(s))
                                                  : TypeParam(s));
        }
        // The pixels must not depend on whether a sink is passed, and with one a report comes for
        // each of the 23 rows, however many share a strip.
        for (bool with_sink : {false, true}) {
            RecordingProgress progress;
            ip::RasterImage<TypeParam> image;
            LoadTIFF<TypeParam>(path.c_str(), &image, with_sink ? &progress : nullptr);
            EXPECT_EQ(Pixels(image), expected);
            if (with_sink) {
                EXPECT_EQ(progress.reports.size(), f.height);
            }
        }
    }
}

// An image larger than one read of back-to-back rows, in the other byte
// order: every read lands on its own rows, and a stop in a later read keeps
// exactly the rows reported.
TYPED_TEST(TiffReader, LargeUncompressedFileReadsInPieces) {
    TempDir dir;
    TiffFile f = Grey(16, {});
    f.width = 2048;
    f.height = 1100;  // 4.3 MiB of samples
    f.big_endian = true;
    f.rows_per_strip = 7;
    // Each row is the one before it plus 31, and the largest sum, 1099 * 31 + 2047 * 7 = 48398,
    // does not wrap, so in 16-bit and float pixels no two rows are alike and a misplaced one
    // shows.
    for (std::uint32_t y = 0; y < f.height; ++y)
        for (std::uint32_t x = 0; x < f.width; ++x) f.values.push_back((y * 31 + x * 7) % 65536);
    const std::string path = dir.file("large.tif");
    WriteTiff(path, f);
    auto expected = [&](std::uint32_t x, std::uint32_t y) {
        const unsigned v = (y * 31 + x * 7) % 65536;
        return std::is_same_v<TypeParam, unsigned char> ? TypeParam(v & 0xFF) : TypeParam(v);
    };
    ip::RasterImage<TypeParam> image;
    LoadTIFF<TypeParam>(path.c_str(), &image, nullptr);
    ASSERT_EQ(image.height, 1100u);
    // Every 13th row and 17th column keeps the check quick; the strides miss the last row and
    // column, so the last pixel is checked on its own below.
    for (std::uint32_t y = 0; y < f.height; y += 13)
        for (std::uint32_t x = 0; x < f.width; x += 17) ASSERT_EQ(image.at(x, y), expected(x, y)) << x << "," << y;
    EXPECT_EQ(image.at(2047, 1099), expected(2047, 1099));

    RecordingProgress stop(1050);
    // The image still holds the full picture of the first load, so the zeros expected after the
    // stop also show that old pixels are cleared.
    LoadTIFF<TypeParam>(path.c_str(), &image, &stop);
    ASSERT_EQ(stop.reports.size(), 1050u);
    // For 16-bit pixels the samples are read straight into the image, so the row whose report
    // stops the load is in place already. For the other types the row reported last is not in the
    // image yet, which leaves 1049.
    const std::uint32_t kept = std::is_same_v<TypeParam, unsigned short> ? 1050 : 1049;
    // Row 1024 starts 1024 * 4096 bytes = 4 MiB into the samples; the other rows stand at the two
    // ends and at the border between kept and cleared ones.
    for (std::uint32_t y : {0u, 1023u, 1024u, kept - 1, kept, 1099u})
        for (std::uint32_t x : {0u, 1000u, 2047u})
            EXPECT_EQ(image.at(x, y), y < kept ? expected(x, y) : TypeParam(0)) << x << "," << y;
}

TYPED_TEST(TiffReader, ForeignOrMissingFileIsAMismatchAndLeavesTheImage) {
    TempDir dir;
    // The length is given because the bytes contain zeros, at which a string made from the bare
    // literal would end: 16 bytes and not 8.
    testing_support::WriteFile(dir.file("x.png"), std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    const int before = testing_support::OpenDescriptorCount();
    for (const std::string& path : {dir.file("x.png"), dir.file("missing.tif")}) {
        ip::RasterImage<TypeParam> image = Filled<TypeParam>(9);
        try {
            LoadTIFF<TypeParam>(path.c_str(), &image, nullptr);
            FAIL() << path;
        } catch (const ubrix::format_mismatch& e) {
            EXPECT_STREQ(e.what(), "The file is not a TIFF image.");
        }
        ExpectUntouched(image);
    }
    EXPECT_EQ(testing_support::OpenDescriptorCount(), before);
}

TYPED_TEST(TiffReader, RefusedLayoutsLeaveTheImage) {
    const std::string samples_text =
        "Unsupported or invalid samples-per-pixel value in TIFF image:\nonly single sample (integer of floating point "
        "grey value)\nor 3 samples per pixel (integer RGB) data formats are supported.";
    struct Refusal {
        const char* name;
        std::uint16_t samples, bits;
        int sample_format;
        std::uint16_t planar;
        std::string text;
    };
    // One sample (or three) of a width not read: the text names the width.
    const auto bits_text = [](unsigned bits) {
        return "Unsupported bits-per-sample value in TIFF image (" + std::to_string(bits) +
               " bits): only 8, 16 and 32 bits per sample are supported.";
    };
    // Where a layout breaks more than one rule, the expected text shows which check answers:
    // 64-bit floats are refused for their width, while 16-bit floats pass the width check and fail
    // for not matching the format. The planar file has the permitted three samples, so that its
    // planes are the reason.
    const Refusal refusals[] = {
        {"rgba", 4, 8, SAMPLEFORMAT_UINT, PLANARCONFIG_CONTIG, samples_text},
        {"two samples", 2, 8, SAMPLEFORMAT_UINT, PLANARCONFIG_CONTIG, samples_text},
        {"1 bit", 1, 1, SAMPLEFORMAT_UINT, PLANARCONFIG_CONTIG, bits_text(1)},
        {"4 bit", 1, 4, SAMPLEFORMAT_UINT, PLANARCONFIG_CONTIG, bits_text(4)},
        {"12 bit", 1, 12, SAMPLEFORMAT_UINT, PLANARCONFIG_CONTIG, bits_text(12)},
        {"12 bit rgb", 3, 12, SAMPLEFORMAT_UINT, PLANARCONFIG_CONTIG, bits_text(12)},
        {"signed", 1, 16, SAMPLEFORMAT_INT, PLANARCONFIG_CONTIG,
         "Unsupported or invalid sample format of TIFF image (only positive (unsigned) integers and floating point "
         "sample data are supported)."},
        {"double", 1, 64, SAMPLEFORMAT_IEEEFP, PLANARCONFIG_CONTIG, bits_text(64)},
        {"16-bit float", 1, 16, SAMPLEFORMAT_IEEEFP, PLANARCONFIG_CONTIG,
         "Bits per sample value in TIFF image does not correspond to the declared sample format (e.g. floating point "
         "samples must have 32 bits for storage)."},
        {"planar separate", 3, 8, SAMPLEFORMAT_UINT, PLANARCONFIG_SEPARATE,
         "TIFFs with multiple samples per pixel stored in different planes (i.e. non contiguously) are not "
         "supported."},
    };
    TempDir dir;
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        TiffFile f;
        f.samples = r.samples;
        f.bits = r.bits;
        f.sample_format = r.sample_format;
        f.planar = r.planar;
        f.photometric = r.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
        f.values.assign(std::size_t(f.width) * f.height * f.samples, 1);
        // Depths that are not whole bytes need packed rows. Two 1-bit pixels take one byte a row,
        // two 12-bit pixels take 24 bits = 3 bytes for each sample, so 9 for RGB; this agrees with
        // row_bytes in WriteTiff.
        if (r.bits < 8) f.values.assign(f.height * ((f.width * r.bits + 7) / 8), 1);
        if (r.bits == 12) f.values.assign(f.height * 3 * f.samples, 1);
        const std::string path = dir.file("refused.tif");
        WriteTiff(path, f);
        // The image starts with contents of its own, so that a refusal which resized or cleared it
        // would be noticed.
        ip::RasterImage<TypeParam> image = Filled<TypeParam>(9);
        try {
            LoadTIFF<TypeParam>(path.c_str(), &image, nullptr);
            FAIL() << "loaded";
        } catch (const ubrix::format_error& e) {
            EXPECT_EQ(e.what(), r.text);
        }
        ExpectUntouched(image);
    }
}

TYPED_TEST(TiffReader, UntypedSamplesAreUnsigned) {
    TempDir dir;
    // 0 leaves the tag out and VOID says that the type is not given; both are read as unsigned, so
    // 40000 is not taken for a negative number. In 8 bits the low byte stays: 300 gives 44 and
    // 40000 gives 64.
    for (int format : {0, int(SAMPLEFORMAT_VOID)}) {
        TiffFile f = Grey(16, {1, 2, 300, 40000});
        f.sample_format = format;
        WriteTiff(dir.file("untyped.tif"), f);
        ip::RasterImage<TypeParam> image;
        LoadTIFF<TypeParam>(dir.file("untyped.tif").c_str(), &image, nullptr);
        const std::vector<double> u8 = {1, 2, 44, 64};
        const std::vector<double> wide = {1, 2, 300, 40000};
        EXPECT_EQ(Pixels(image), (std::is_same_v<TypeParam, unsigned char> ? u8 : wide)) << format;
    }
}

TYPED_TEST(TiffReader, WarningsLetTheLoadGoOn) {
    TempDir dir;
    // A directory name long enough that the warning cuts it at 128 characters.
    const std::string sub(150, 'd');
    std::filesystem::create_directory(dir.path() / sub);
    // The directory name alone has 150 characters, so the first 128 of the path end before the
    // file name.
    const std::string two_pages = (dir.path() / sub / "two.tif").string();
    TiffFile pages = Grey(8, {1, 2, 3, 4});
    pages.directories = 2;
    WriteTiff(two_pages, pages);
    TiffFile palette = Grey(8, {0, 7, 200, 255});
    palette.photometric = PHOTOMETRIC_PALETTE;
    WriteTiff(dir.file("palette.tif"), palette);
    TiffFile flipped = Grey(8, {1, 2, 3, 4});
    flipped.orientation = ORIENTATION_BOTRIGHT;
    WriteTiff(dir.file("flipped.tif"), flipped);

    const std::string directories_warning =
        "The TIFF file " + two_pages.substr(0, 128) +
        " \nhas more then one directories, but only the first one will be read.";
    const std::string photometric_warning =
        "Unknown or not explicitly supported TIFF photometric interpretation.  Color/Grey values could be wrongly "
        "interpreted therefore.";
    const std::string orientation_warning =
        "The image has 'TIFFTAG_ORIENTATION' different from the default 'ORIENTATION_TOPLEFT'.\nThis tag is "
        "responsible for _visual_ image appiarence with respect to its physical\norigin.  Due to resulting "
        "inconsistency of visual and physical image origins, the tag\nis intentionally ignored so you may "
        "experience mirrored appearence of the image.";
    struct Case {
        std::string path, warning;
        std::vector<double> pixels;
    };
    const Case cases[] = {
        {two_pages, directories_warning, {1, 2, 3, 4}},
        {dir.file("palette.tif"), photometric_warning, {0, 7, 200, 255}},  // indices, not colours
        {dir.file("flipped.tif"), orientation_warning, {1, 2, 3, 4}},      // file order, not flipped
    };
    for (const Case& c : cases) {
        // A new recorder for each file, so that the count of one box belongs to this load.
        RecordingDialogs dialogs;
        ip::RasterImage<TypeParam> image;
        LoadTIFF<TypeParam>(c.path.c_str(), &image, nullptr);
        ASSERT_EQ(dialogs.boxes.size(), 1u) << c.path;
        EXPECT_EQ(dialogs.boxes[0].kind, platform::MessageKind::Warning);
        EXPECT_EQ(dialogs.boxes[0].text, c.warning);
        EXPECT_EQ(Pixels(image), c.pixels);
    }
}

TYPED_TEST(TiffReader, PixelSizeFromResolutionTags) {
    struct Case {
        const char* name;
        float x, y;
        std::uint16_t unit;
        float size_x, size_y;
    };
    // Sizes are micrometres a pixel: 25400 / 300 = 84.67 for an inch, 10000 / 50 = 200 for a
    // centimetre. Without a unit tag the result is 0, although TIFF names the inch as default, and
    // an axis without a resolution is 0 by itself while the other keeps its size.
    const Case cases[] = {
        {"300 dpi", 300, 300, RESUNIT_INCH, 25400.0f / 300, 25400.0f / 300},
        {"no unit tag", 300, 300, 0, 0, 0},
        {"unit none", 300, 300, RESUNIT_NONE, 0, 0},
        {"per cm", 100, 50, RESUNIT_CENTIMETER, 100, 200},
        {"only x", 100, 0, RESUNIT_CENTIMETER, 100, 0},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiffFile f = Grey(8, {1, 2, 3, 4});
        f.x_resolution = c.x;
        f.y_resolution = c.y;
        f.resolution_unit = c.unit;
        WriteTiff(dir.file("res.tif"), f);
        ip::RasterImage<TypeParam> image;
        LoadTIFF<TypeParam>(dir.file("res.tif").c_str(), &image, nullptr);
        EXPECT_FLOAT_EQ(image.pixel_size_x, c.size_x);
        EXPECT_FLOAT_EQ(image.pixel_size_y, c.size_y);
    }
    EXPECT_NEAR(25400.0f / 300, 84.67f, 0.005f);
}

TYPED_TEST(TiffReader, TextTagsBecomeRecordsInTableOrder) {
    TempDir dir;
    TiffFile f = Grey(8, {1, 2, 3, 4});
    // Written in another order than the table's.
    f.texts = {{TIFFTAG_SOFTWARE, "Vuma test"}, {TIFFTAG_IMAGEDESCRIPTION, "weld 7"}, {TIFFTAG_ARTIST, "hE1"},
               {TIFFTAG_COPYRIGHT, "(c) nobody"}};
    f.xml_packet = "<x:xmpmeta/>";
    WriteTiff(dir.file("tags.tif"), f);
    // libtiff writes a directory in ascending tag order, which would put 0x10e first. The expected
    // order fits neither that nor the order of `texts`, so it must come from the reader's table.
    const std::vector<ip::MetaPiece> expected = {
        {1, "0x13b", 1, "hE1"},   {1, "0x8298", 1, "(c) nobody"}, {1, "0x10e", 1, "weld 7"},
        {1, "0x131", 1, "Vuma test"}, {1, "0x2bc", 1, "<x:xmpmeta/>"},
    };
    for (bool float_file : {false, true}) {
        SCOPED_TRACE(float_file ? "float samples" : "integer samples");
        TiffFile g = float_file ? Float(3, std::vector<double>(12, 0.5)) : f;
        g.texts = f.texts;
        g.xml_packet = f.xml_packet;
        g.x_resolution = g.y_resolution = 300;
        g.resolution_unit = RESUNIT_INCH;
        WriteTiff(dir.file("tags.tif"), g);
        ip::RasterImage<TypeParam> image;
        LoadTIFF<TypeParam>(dir.file("tags.tif").c_str(), &image, nullptr);
        EXPECT_EQ(image.metadata, expected);
        // Float files keep the pixel size like every other file.
        EXPECT_FLOAT_EQ(image.pixel_size_x, 25400.0f / 300);
    }

    // No tag of the table: the records the image had before are gone.
    WriteTiff(dir.file("plain.tif"), Grey(8, {1, 2, 3, 4}));
    ip::RasterImage<TypeParam> image = Filled<TypeParam>(9);
    LoadTIFF<TypeParam>(dir.file("plain.tif").c_str(), &image, nullptr);
    EXPECT_TRUE(image.metadata.empty());
    EXPECT_EQ(image.pixel_size_x, 0.0f);
}

// Tiled files are refused for what they are, before the image is touched.
TYPED_TEST(TiffReader, TiledFileIsRefusedAsTiled) {
    TempDir dir;
    // Both depths are ones the reader takes in strips, so the tiling alone is the reason for the
    // refusal.
    for (std::uint16_t bits : {8, 16}) {
        TiffFile f = Grey(bits, std::vector<double>(16 * 16, 5));
        f.width = f.height = 16;
        f.tiled = true;
        f.texts = {{TIFFTAG_SOFTWARE, "tiles"}};
        WriteTiff(dir.file("tiled.tif"), f);
        ip::RasterImage<TypeParam> image = Filled<TypeParam>(9);
        const int before = testing_support::OpenDescriptorCount();
        try {
            LoadTIFF<TypeParam>(dir.file("tiled.tif").c_str(), &image, nullptr);
            FAIL() << "loaded";
        } catch (const ubrix::format_error& e) {
            EXPECT_STREQ(e.what(),
                         "Tiled TIFF files are not supported: only TIFF images whose rows are stored in strips are "
                         "read.");
        }
        ExpectUntouched(image);
        EXPECT_EQ(testing_support::OpenDescriptorCount(), before);
    }
}

// A little-endian grey TIFF written byte by byte, so that its strips can
// claim more bytes than the file holds.
// `gap` bytes lie between two strips.
std::string ShortStripTiff(std::uint16_t bits, std::uint32_t width, std::uint32_t height,
                           std::uint32_t rows_per_strip, std::size_t missing, std::uint32_t gap = 0) {
    // Rounded up: 10 rows in strips of 3 make (10 + 2) / 3 = 4 strips. The last strip is written
    // at full length too, though just one row of it belongs to the image.
    const std::uint32_t strips = (height + rows_per_strip - 1) / rows_per_strip;
    const std::uint32_t strip_bytes = width * rows_per_strip * bits / 8;
    const std::uint16_t entries = 9;
    // A header of 8 bytes, then the directory: a count of 2 bytes, 9 entries of 12 bytes and a
    // 4-byte link to the next directory. The tables start at 8 + 2 + 108 + 4 = 122, and the pixels
    // follow after one offset and one length of 4 bytes each per strip: 122 + 32 = 154 for 4
    // strips.
    const std::uint32_t ifd = 8, tables = ifd + 2 + entries * 12 + 4;
    const std::uint32_t data = tables + 8 * strips;
    reader_test::Bytes b;
    b.text("II").le16(42).le32(ifd).le16(entries);
    // One directory entry of 12 bytes. A single value of type 3 (16 bits) fills the first half of
    // the 4-byte field and is padded; otherwise the field holds a 32-bit value or, for several
    // values, the offset of their table.
    auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
        b.le16(tag).le16(type).le32(count);
        if (type == 3 && count == 1) b.le16(value).le16(0);
        else b.le32(value);
    };
    // The calls keep ascending tag order, as TIFF demands, and their number must equal `entries`,
    // because the offsets are worked out from it.
    entry(256, 4, 1, width);
    entry(257, 4, 1, height);
    entry(258, 3, 1, bits);
    entry(259, 3, 1, 1);
    entry(262, 3, 1, 1);
    entry(273, 4, strips, strips == 1 ? data : tables);
    entry(277, 3, 1, 1);
    entry(278, 4, 1, rows_per_strip);
    entry(279, 4, strips, strips == 1 ? strip_bytes : tables + 4 * strips);
    b.le32(0);
    if (strips > 1) {
        // Offsets step over the gaps while the lengths below leave them out, so the strips
        // describe the same pixel bytes with or without a gap.
        for (std::uint32_t s = 0; s < strips; ++s) b.le32(data + s * (strip_bytes + gap));
        for (std::uint32_t s = 0; s < strips; ++s) b.le32(strip_bytes);
    }
    // With several strips the tables end exactly here; with one strip there are no tables, and
    // this fills their 8 reserved bytes.
    b.pad_to(data);
    // `missing` bytes are cut off the end, so the last strip claims more than the file holds while
    // header and tables stay whole.
    const std::size_t n = std::size_t(strips) * strip_bytes - missing;
    // i counts pixel bytes and not gap bytes, so the pattern 0x40 to 0x46 runs on across a gap and
    // both variants hold the same rows.
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && i % strip_bytes == 0) b.zeros(gap);
        b.u8(0x40 + i % 7);
    }
    return b.str();
}

// Strips with gaps between them cannot be read as one run of rows; they must
// give what the same rows stored back to back give.
TYPED_TEST(TiffReader, StripsWithGapsReadLikeContiguousOnes) {
    TempDir dir;
    for (std::uint16_t bits : {8, 16}) {
        SCOPED_TRACE(bits);
        testing_support::WriteFile(dir.file("run.tif"), ShortStripTiff(bits, 33, 10, 3, 0));
        // With 5 gap bytes the second strip of the 8-bit file starts 99 + 5 = 104 bytes after the
        // first; a reader that took the strips as one run would be 5 bytes off from row 3 on.
        testing_support::WriteFile(dir.file("gaps.tif"), ShortStripTiff(bits, 33, 10, 3, 0, 5));
        ip::RasterImage<TypeParam> run, gaps;
        LoadTIFF<TypeParam>(dir.file("run.tif").c_str(), &run, nullptr);
        LoadTIFF<TypeParam>(dir.file("gaps.tif").c_str(), &gaps, nullptr);
        ASSERT_EQ(run.width, 33u);
        EXPECT_EQ(Pixels(gaps), Pixels(run));
        // The first two bytes are 0x40 and 0x41, little-endian 0x4140 as one 16-bit sample; 8-bit
        // pixels keep 0x40.
        const unsigned first = bits == 8 ? 0x40 : 0x4140;
        EXPECT_EQ(run.at(0, 0), (std::is_same_v<TypeParam, unsigned char> ? TypeParam(first & 0xFF) : TypeParam(first)));
    }
}

TYPED_TEST(TiffReader, StripPastTheEndIsAnIoErrorAndClears) {
    TempDir dir;
    for (std::uint16_t bits : {8, 16}) {
        for (std::uint32_t rows_per_strip : {2u, 16u}) {
            SCOPED_TRACE(::testing::Message() << bits << " bits, " << rows_per_strip << " rows per strip");
            const std::string path = dir.file("cut.tif");
            testing_support::WriteFile(path, ShortStripTiff(bits, 64, 16, rows_per_strip, 0));
            ip::RasterImage<TypeParam> whole;
            ASSERT_NO_THROW(LoadTIFF<TypeParam>(path.c_str(), &whole, nullptr));  // the writer is sound
            const unsigned second = bits == 8 ? 0x41 : 0x4342;  // the second sample's bytes
            EXPECT_EQ(whole.at(1, 0), (std::is_same_v<TypeParam, unsigned char> ? TypeParam(second & 0xFF)
                                                                                : TypeParam(second)));

            // Three bytes are missing, which in 16 bits ends the file in the middle of a sample.
            testing_support::WriteFile(path, ShortStripTiff(bits, 64, 16, rows_per_strip, 3));
            for (bool with_sink : {false, true}) {
                ip::RasterImage<TypeParam> image = Filled<TypeParam>(9);
                RecordingProgress progress;
                const int before = testing_support::OpenDescriptorCount();
                try {
                    LoadTIFF<TypeParam>(path.c_str(), &image, with_sink ? &progress : nullptr);
                    ADD_FAILURE() << "loaded";
                } catch (const ubrix::io_error& e) {
                    EXPECT_STREQ(e.what(), ubrix::io_error_message);
                }
                // Unlike a refused layout, a read error must not leave the old picture: the image
                // is cleared, with or without a sink.
                ExpectCleared(image);
                EXPECT_EQ(testing_support::OpenDescriptorCount(), before);
            }
        }
    }
}

// The address space the process has reserved at its peak, in kB.
std::uint64_t PeakAddressSpaceKb() {
    // The figure stands in the VmPeak line of /proc/self/status, a Linux file; if it cannot be
    // opened, the result is 0. strtoull skips the blanks in front of the number and stops at the
    // unit behind it.
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    std::uint64_t kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmPeak:", 7) == 0) kb = std::strtoull(line + 7, nullptr, 10);
    std::fclose(f);
    return kb;
}

// A few hundred bytes claiming 65535 x 65535 samples, stored or packed by a
// codec whose expansion has a bound: refused as unreadable before the image
// is sized, so the load reserves no gigabytes (measured in a child process,
// whose peak is its own).
TEST(TiffReaderClaims, AHeaderClaimingMoreRowsThanTheFileCanMakeReservesNothing) {
    for (const std::uint16_t compression : {COMPRESSION_NONE, COMPRESSION_PACKBITS, COMPRESSION_LZW,
                                            COMPRESSION_ADOBE_DEFLATE}) {
        SCOPED_TRACE(compression);
        TempDir dir;
        const std::string path = dir.file("claim.tif");
        reader_test::Bytes b;
        const std::uint16_t entries = 9;
        // The 8 data bytes start at 122, right after header and directory, so the whole file is
        // 130 bytes, yet its tags claim 65535 * 65535 * 2 bytes, nearly 8 GiB.
        const std::uint32_t data = 8 + 2 + entries * 12 + 4;
        b.text("II").le16(42).le32(8).le16(entries);
        auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
            b.le16(tag).le16(type).le32(1);
            if (type == 3) b.le16(value).le16(0);
            else b.le32(value);
        };
        entry(256, 4, 65535);
        entry(257, 4, 65535);
        entry(258, 3, 16);
        entry(259, 3, compression);
        entry(262, 3, 1);
        entry(273, 4, data);
        entry(277, 3, 1);
        entry(278, 4, 65535);
        // The strip really has these 8 bytes, so nothing is cut off; it is the number of rows that
        // they cannot yield in the four encodings.
        entry(279, 4, 8);
        b.le32(0);
        b.zeros(8);
        testing_support::WriteFile(path, b.str());

        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ends[0]);
            // The child starts with the address space it got from the parent, so this is measured
            // first and taken off; the difference is the load's own.
            const std::uint64_t before = PeakAddressSpaceKb();
            std::string outcome = "loaded";
            ip::RasterImage<unsigned short> image;
            try {
                LoadTIFF<unsigned short>(path.c_str(), &image, nullptr);
            } catch (const std::exception& e) {
                outcome = e.what();
            }
            // The shift turns kB into MB. _exit below then ends the child without running
            // destructors or exit handlers, so objects inherited from the parent, the temporary
            // directory among them, are not cleaned up twice.
            const std::string reply = std::to_string((PeakAddressSpaceKb() - before) >> 10) + " " + outcome;
            [[maybe_unused]] const ssize_t n = ::write(ends[1], reply.data(), reply.size());
            ::_exit(0);
        }
        ::close(ends[1]);
        // The parent has closed its own writing end; as long as one was open, read would wait for
        // more and not return 0 at the end of the reply.
        std::string reply;
        char buffer[256];
        for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) reply.append(buffer, std::size_t(n));
        ::close(ends[0]);
        ::waitpid(child, nullptr, 0);
        const std::size_t space = reply.find(' ');
        ASSERT_NE(space, std::string::npos) << reply;
        EXPECT_EQ(reply.substr(space + 1), ubrix::io_error_message);
        // The image alone would need about 8192 MB, so 256 leaves room for the library's buffers
        // and still tells the two apart.
        EXPECT_LT(std::strtoull(reply.c_str(), nullptr, 10), 256u) << "MB of address space reserved";
    }
}

TYPED_TEST(TiffReader, ProgressReportsEveryRowAndStopsQuietly) {
    TempDir dir;
    struct Case {
        const char* name;
        TiffFile file;
        std::string line1;
        unsigned row_bytes;
    };
    std::vector<double> grey(5 * 4), rgb(5 * 4 * 3);
    for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = 10 + i;
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = 10 + i / 3 * 3;  // equal samples: mean = sample
    auto sized = [](TiffFile f, std::uint32_t rows_per_strip) {
        f.width = 5;
        f.height = 4;
        f.rows_per_strip = rows_per_strip;
        return f;
    };
    const Case cases[] = {
        {"grey8", sized(Grey(8, grey), 4), "Loading 5 x 4 8 bpp TIFF", 5},
        {"grey16", sized(Grey(16, grey), 3), "Loading 5 x 4 16 bpp TIFF", 10},
        // MinIsWhite read straight into the image: the row kept at a stop is inverted too.
        {"grey8 white", sized(Grey(8, grey, true), 4), "Loading 5 x 4 8 bpp TIFF", 5},
        {"grey16 white", sized(Grey(16, grey, true), 1), "Loading 5 x 4 16 bpp TIFF", 10},
        {"grey32", sized(Grey(32, grey), 1), "Loading 5 x 4 32 bpp TIFF", 20},
        {"float", sized(Float(1, grey), 2), "Loading 5 x 4 floating point TIFF", 20},
        {"rgb16", sized(Rgb(16, rgb), 4), "Loading 5 x 4 3 samples-per-pixel 16 bits-per-sample TIFF", 30},
        {"float rgb", sized(Float(3, rgb), 4), "Loading 5 x 4 3 samples-per-pixel floating point TIFF", 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("progress.tif");
        WriteTiff(path, c.file);

        RecordingProgress all;
        ip::RasterImage<TypeParam> full;
        LoadTIFF<TypeParam>(path.c_str(), &full, &all);
        // The default limit on kept float rows holds these 4 small rows, so float files need no
        // second pass and give 4 reports like the others.
        ASSERT_EQ(all.reports.size(), 4u);
        for (unsigned r = 0; r < 4; ++r) {
            EXPECT_EQ(all.reports[r].line1, c.line1);
            EXPECT_EQ(all.reports[r].line2, path);
            // `done` counts bytes of the file's samples and not of the image: an RGB row of 5
            // pixels in 16 bits counts 30 for each pixel type.
            EXPECT_EQ(all.reports[r].done, (r + 1) * c.row_bytes);
            EXPECT_EQ(all.reports[r].total, 4 * c.row_bytes);
        }

        // Stop at the third report: rows 0 and 1 hold their pixels, a row
        // read straight into the image keeps row 2 too, the rest is 0.
        RecordingProgress stop(3);
        ip::RasterImage<TypeParam> image;
        EXPECT_NO_THROW(LoadTIFF<TypeParam>(path.c_str(), &image, &stop));
        EXPECT_EQ(stop.reports.size(), 3u);
        ASSERT_EQ(image.width, 5u);
        ASSERT_EQ(image.height, 4u);
        // True where the file's sample type is the pixel type: the row is then read into the image
        // itself and is there before its report. 32-bit integers have no matching pixel type.
        const bool direct = c.file.samples == 1 &&
                            (c.file.sample_format == SAMPLEFORMAT_IEEEFP ? std::is_same_v<TypeParam, float>
                             : c.file.bits == 8 ? std::is_same_v<TypeParam, unsigned char>
                             : c.file.bits == 16 ? std::is_same_v<TypeParam, unsigned short>
                                                 : false);
        const bool stretched = c.file.sample_format == SAMPLEFORMAT_IEEEFP && !std::is_same_v<TypeParam, float>;
        const std::uint32_t kept = direct ? 3 : 2;
        for (std::uint32_t y = 0; y < 4; ++y) {
            for (std::uint32_t x = 0; x < 5; ++x) {
                if (y >= kept) {
                    EXPECT_EQ(image.at(x, y), TypeParam(0)) << x << "," << y;
                } else if (!stretched) {
                    EXPECT_EQ(image.at(x, y), full.at(x, y)) << x << "," << y;
                }
            }
        }
        // Rows 0 and 1 of the grey file hold 10 to 19, so 19 becomes the top value; in the full
        // load, with 10 to 29, it gives 9 / 19 * 255 = 121 in 8 bits. This is why stretched rows
        // are not compared with `full`.
        if (stretched) {
            // Only the rows read enter the stretch: their own range spans T.
            EXPECT_EQ(image.at(0, 0), TypeParam(0));
            EXPECT_EQ(image.at(4, 1), TypeParam(ip::PixelPolicy<TypeParam>::max_value));
        }
    }
}

TYPED_TEST(TiffReader, ClosesEveryFile) {
    RecordingDialogs dialogs;
    TempDir dir;
    WriteTiff(dir.file("ok.tif"), Grey(16, {1, 2, 3, 4}));
    TiffFile bad = Grey(16, {1, 2, 3, 4});
    bad.sample_format = SAMPLEFORMAT_INT;
    WriteTiff(dir.file("bad.tif"), bad);
    const int before = testing_support::OpenDescriptorCount();
    // Three ways out are tried: a finished load, one stopped at its first report and a refused
    // one. Several turns make a leak add up.
    for (int i = 0; i < 3; ++i) {
        ip::RasterImage<TypeParam> image;
        LoadTIFF<TypeParam>(dir.file("ok.tif").c_str(), &image, nullptr);
        RecordingProgress stop(1);
        LoadTIFF<TypeParam>(dir.file("ok.tif").c_str(), &image, &stop);
        EXPECT_THROW(LoadTIFF<TypeParam>(dir.file("bad.tif").c_str(), &image, nullptr), ubrix::format_error);
    }
    EXPECT_EQ(testing_support::OpenDescriptorCount(), before);
}

// ---------------------------------------------------------------- realdata

struct RealTiff {
    const char* file;
    std::uint32_t width, height;  // 0: the load fails
    float pixel_size;              // micrometres, 0 = none
    const char* error;             // the failure's text, or null
};

const char* const kSamplesText =
    "Unsupported or invalid samples-per-pixel value in TIFF image:\nonly single sample (integer of floating point "
    "grey value)\nor 3 samples per pixel (integer RGB) data formats are supported.";
const char* const kPlanarText =
    "TIFFs with multiple samples per pixel stored in different planes (i.e. non contiguously) are not supported.";
const char* const kTiledText =
    "Tiled TIFF files are not supported: only TIFF images whose rows are stored in strips are read.";
const char* const kTwelveBitsText =
    "Unsupported bits-per-sample value in TIFF image (12 bits): only 8, 16 and 32 bits per sample are supported.";
const char* const kFourBitsText =
    "Unsupported bits-per-sample value in TIFF image (4 bits): only 8, 16 and 32 bits per sample are supported.";

const RealTiff kRealTiffs[] = {
    {"minisblack-1c-16b.tiff", 157, 151, 0, nullptr},
    {"minisblack-1c-8b.tiff", 157, 151, 0, nullptr},
    {"rgb-3c-8b.tiff", 157, 151, 0, nullptr},
    {"rgb-3c-16b.tiff", 157, 151, 0, nullptr},
    {"palette-1c-8b.tiff", 157, 151, 0, nullptr},
    {"quad-lzw-compat.tiff", 512, 384, 0, nullptr},
    {"minisblack-2c-8b-alpha.tiff", 0, 0, 0, kSamplesText},
    {"seq-1c-16b-lzw-68f373a0.tiff", 16, 16, 0, nullptr},
    {"seq-1c-16b-tiled-68f373a0.tiff", 0, 0, 0, kTiledText},
    {"cramps-tile.tif", 0, 0, 0, kTiledText},
    {"flower-minisblack-12.tif", 0, 0, 0, kTwelveBitsText},
    {"16bit.MM.cropped.tif", 64, 64, 25400.0f / 72, nullptr},
    {"tiff_tiled_planar_lzw.tiff", 0, 0, 0, kPlanarText},
    {"12in16bit.tif", 100, 100, 25400.0f / 72, nullptr},
    {"10ct_32bit_128.tiff", 128, 128, 0, nullptr},
    {"mr_1.tif", 256, 211, 25400.0f / 1200, nullptr},
    {"seq-1c-8b-tiled-lzw-20f3db0c.tiff", 0, 0, 0, kTiledText},
    {"seq-1c-16b-bigendian-68f373a0.tiff", 16, 16, 0, nullptr},
    {"ladoga.tif", 158, 118, 0, nullptr},
    {"flower-minisblack-16.tif", 73, 43, 25400.0f / 72, nullptr},
    {"quad-tile.tif", 0, 0, 0, kTiledText},
    {"tiff_strip_planar_16bit_RGB.tiff", 0, 0, 0, kPlanarText},
    {"hopper_lzw.tif", 128, 128, 10000.0f / 37.79f, nullptr},
    {"palette-1c-4b.tiff", 0, 0, 0, kFourBitsText},
};

TYPED_TEST(TiffReader, RealFilesLoadOrFailWithTheirText) {
    const std::string root = testing_support::RealDataDir();
    if (root.empty()) GTEST_SKIP() << "no realdata";
    RecordingDialogs dialogs;
    for (const RealTiff& r : kRealTiffs) {
        SCOPED_TRACE(r.file);
        const std::string path = root + "/tiff/" + r.file;
        if (!std::filesystem::exists(path)) {
            // A missing file counts as a failure but not as the end, so the rest of the table is
            // still checked.
            ADD_FAILURE() << "missing sample";
            continue;
        }
        ip::RasterImage<TypeParam> image;
        try {
            LoadTIFF<TypeParam>(path.c_str(), &image, nullptr);
            EXPECT_EQ(r.error, nullptr) << "loaded";
            EXPECT_EQ(image.width, r.width);
            EXPECT_EQ(image.height, r.height);
            EXPECT_NEAR(image.pixel_size_x, r.pixel_size, 0.01);
            EXPECT_NEAR(image.pixel_size_y, r.pixel_size, 0.01);
        } catch (const std::exception& e) {
            ASSERT_NE(r.error, nullptr) << e.what();
            EXPECT_STREQ(e.what(), r.error);
            // The image is new here, so empty is also how a refusal before sizing leaves it.
            ExpectCleared(image);
        }
    }
}

TYPED_TEST(TiffReader, RealFileTextTagsAndSamePixelsAsThePgm) {
    const std::string root = testing_support::RealDataDir();
    if (root.empty()) GTEST_SKIP() << "no realdata";
    ip::RasterImage<TypeParam> image;
    LoadTIFF<TypeParam>((root + "/tiff/minisblack-1c-8b.tiff").c_str(), &image, nullptr);
    ASSERT_EQ(image.metadata.size(), 2u);
    EXPECT_EQ(image.metadata[0].key, "0x10d");  // DocumentName before Software, as in the table
    EXPECT_EQ(image.metadata[1].key, "0x131");
    // The same picture as a binary PGM: a 15-byte header, then the bytes.
    const std::string pgm = testing_support::ReadFile(root + "/raw/minisblack-1c-8b.pgm");
    // 15 + 157 * 151 = 23722 bytes: the check pins the length of the header, on which the offset
    // in the loop rests.
    ASSERT_EQ(pgm.size(), 15u + 157 * 151);
    // The file's greys appear unscaled in wider pixels too, so one comparison serves the pixel
    // types. The cast to unsigned char matters where char is signed: a grey of 200 would come out
    // as -56.
    for (std::size_t i = 0; i < image.size(); ++i)
        ASSERT_EQ(double(image.data[i]), double(static_cast<unsigned char>(pgm[15 + i]))) << i;
}

}  // namespace
