/*
 * Checks LoadDICOM from end to end for several pixel types: a DicomWriter builds a dataset, Save
 * puts it into a temporary directory, the loader fills a RasterImage, and the result is compared
 * with listed values, a formula or a twin file. Failure tests start from a filled sentinel image,
 * because the stage of the failure decides its fate: a declined file or refused header leaves it
 * alone, while a failure at the pixel data empties it. RecordingDialogs is created before a load
 * that may warn, since it collects the message boxes. The closing tests use the LoadImage chain
 * and sample files.
 */
#include "image_input/dicom_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dicom_fixture.h"
#include "foundation/exceptions.h"
#include "foundation/known_meta_keys.h"
#include "image_input/load_image.h"
#include "reader_test_util.h"
#include "support/test_support.h"

using dicom_test::DicomWriter;
using reader_test::ExpectCleared;
using reader_test::Pick;
using reader_test::Pixels;
using reader_test::PixelTypes;
using testing_support::RecordingDialogs;
using testing_support::TempDir;

namespace {

// Holds no state; it exists so that each typed test runs once for every type in PixelTypes.
template <class T>
class DicomReader : public ::testing::Test {};
TYPED_TEST_SUITE(DicomReader, PixelTypes);

// An image that a reader must leave alone when it declines or refuses; 2 x 1,
// unlike the shared sentinel, as these tests were written around it.
template <class T>
ip::RasterImage<T> Sentinel() {
    ip::RasterImage<T> image;
    image.resize(2, 1);
    // Small whole numbers that each pixel type holds exactly, and different from each other, so
    // that ExpectSentinel can compare them without a tolerance.
    image.data[0] = T(7);
    image.data[1] = T(9);
    image.pixel_size_x = 3;
    // One record with a plain key. The metadata test loads over this image and checks that the key
    // "k" is gone afterwards.
    image.metadata.emplace_back(ip::MetaPiece::plain_key, "k", ip::MetaPiece::text_value, "v");
    return image;
}

// Looks at the size, the pixels, the pixel size and the number of records, so a reader that had
// begun to fill any of these before refusing is caught. Keep its values in step with Sentinel.
template <class T>
void ExpectSentinel(const ip::RasterImage<T>& image) {
    EXPECT_EQ(image.width, 2u);
    EXPECT_EQ(image.height, 1u);
    EXPECT_EQ(Pixels(image), (std::vector<double>{7, 9}));
    EXPECT_EQ(image.pixel_size_x, 3.0f);
    EXPECT_EQ(image.metadata.size(), 1u);
}

// Returns the path even when the write failed, because the failure is already recorded by EXPECT
// and the load that follows will fail by itself. With meta false the dataset is written bare,
// without preamble and meta header.
std::string Save(const TempDir& dir, DicomWriter& w, const std::string& name,
                 E_TransferSyntax xfer = EXS_LittleEndianExplicit, bool meta = true) {
    const std::string path = dir.file(name);
    EXPECT_TRUE(w.Save(path, xfer, meta)) << name;
    return path;
}

// ---------------------------------------------------------------------------
// Values per pixel type.

struct ValueCase {
    // Shown by SCOPED_TRACE when the case fails.
    const char* name;
    // Fills an empty writer with the header and the pixel data of the case.
    std::function<void(DicomWriter&)> build;
    // One expected list for each pixel type, chosen by Pick. The integer lists hold the low 16 or
    // 8 bits of the result, not a clamped value: 256 is 0 in u8. The float list holds the nearest
    // float.
    std::vector<double> u16, u8, f32;
};

// Overrides the Bits Stored and High Bit that Grey has put in, so it has to wrap the Grey call and
// not come before it. The writer is returned so that the pixel call can follow in the same
// expression.
DicomWriter& Stored(DicomWriter& w, std::uint16_t bits_stored, std::uint16_t high_bit) {
    return w.US(DCM_BitsStored, bits_stored).US(DCM_HighBit, high_bit);
}

// The order of the steps shows in the numbers: the stored bits are shifted and masked first,
// MONOCHROME1 then inverts within those bits, and the pixel type cuts or rounds last. At 16 bits
// 0x1234 inverts to 65535 - 4660 = 60875, whose low byte is 203.
const std::vector<ValueCase>& ValueCases() {
    static const std::vector<ValueCase> cases = {
        {"16-bit MONOCHROME2",
         [](DicomWriter& w) { w.Grey(1, 4, 16).Pixels16({0x1234, 256, 65535, 0}); },
         {0x1234, 256, 65535, 0}, {0x34, 0, 255, 0}, {4660, 256, 65535, 0}},
        {"16-bit MONOCHROME1",
         [](DicomWriter& w) { w.Grey(1, 4, 16, "MONOCHROME1").Pixels16({0x1234, 0, 65535, 1}); },
         {65535 - 0x1234, 65535, 0, 65534}, {203, 255, 0, 254}, {65535 - 0x1234, 65535, 0, 65534}},
        {"Bits Stored 12, High Bit 11: bits above are dropped",
         [](DicomWriter& w) { Stored(w.Grey(1, 4, 16), 12, 11).Pixels16({0xF123, 0x0ABC, 0xFFFF, 0}); },
         {291, 2748, 4095, 0}, {0x23, 0xBC, 255, 0}, {291, 2748, 4095, 0}},
        {"Bits Stored 12, High Bit 11, MONOCHROME1",
         [](DicomWriter& w) {
             // Inversion stays within 12 bits: 0x0ABC is 2748 and gives 4095 - 2748 = 1347, low
             // byte 67. In 0xF000 the set bits lie above High Bit, so it counts as 0 and gives
             // 4095.
             Stored(w.Grey(1, 4, 16, "MONOCHROME1"), 12, 11).Pixels16({0x0ABC, 0, 0x0FFF, 0xF000});
         },
         {1347, 4095, 0, 4095}, {67, 255, 0, 255}, {1347, 4095, 0, 4095}},
        {"Bits Stored 12, High Bit 15: shifted by 4",
         [](DicomWriter& w) { Stored(w.Grey(1, 4, 16), 12, 15).Pixels16({0xABC0, 0x0010, 0xFFF0, 0x000F}); },
         {2748, 1, 4095, 0}, {188, 1, 255, 0}, {2748, 1, 4095, 0}},
        {"Bits Stored 12, High Bit 15, MONOCHROME1",
         [](DicomWriter& w) { Stored(w.Grey(1, 2, 16, "MONOCHROME1"), 12, 15).Pixels16({0xABC0, 0x000F}); },
         {1347, 4095}, {67, 255}, {1347, 4095}},
        {"8-bit MONOCHROME2",
         [](DicomWriter& w) { w.Grey(1, 4, 8).Pixels8({200, 0, 255, 7}); },
         {200, 0, 255, 7}, {200, 0, 255, 7}, {200, 0, 255, 7}},
        {"8-bit MONOCHROME1",
         [](DicomWriter& w) { w.Grey(1, 2, 8, "MONOCHROME1").Pixels8({0, 255}); },
         {255, 0}, {255, 0}, {255, 0}},
        {"Bits Stored 1 inverts within one bit",
         [](DicomWriter& w) { Stored(w.Grey(1, 4, 8, "MONOCHROME1"), 1, 0).Pixels8({0, 1, 0xFE, 0xFF}); },
         {1, 0, 1, 0}, {1, 0, 1, 0}, {1, 0, 1, 0}},
        {"Bits Stored 4, MONOCHROME1",
         [](DicomWriter& w) { Stored(w.Grey(1, 1, 8, "MONOCHROME1"), 4, 3).Pixels8({3}); },
         {12}, {12}, {12}},
        {"no Bits Stored nor High Bit: samples whole",
         [](DicomWriter& w) {
             // Both tags are removed, since Grey writes them. The full 16 bits then count as
             // stored, so 0x8001 keeps its top bit and is 32769, or 1 in its low byte.
             w.Grey(1, 2, 16).Remove(DCM_BitsStored).Remove(DCM_HighBit).Pixels16({0xFFFF, 0x8001});
         },
         {65535, 0x8001}, {255, 1}, {65535, 0x8001}},
        {"Pixel Representation 1 is read unsigned",
         [](DicomWriter& w) { w.Grey(1, 2, 16).US(DCM_PixelRepresentation, 1).Pixels16({0xFFFE, 0xFFFF}); },
         {65534, 65535}, {254, 255}, {65534, 65535}},
        {"32-bit MONOCHROME2",
         [](DicomWriter& w) { w.Grey(1, 4, 32).Pixels32({(1u << 24) + 1, 4294967295u, 0x00012345, 70000}); },
         {1, 65535, 0x2345, 70000 - 65536}, {1, 255, 0x45, 70000 & 255},
         {16777216.0, 4294967296.0, 0x12345, 70000}},
        {"32-bit MONOCHROME1",
         [](DicomWriter& w) { w.Grey(1, 2, 32, "MONOCHROME1").Pixels32({0, 4294967295u}); },
         {65535, 0}, {255, 0}, {4294967296.0, 0}},
        {"Bits Stored 0 gives zeros",
         [](DicomWriter& w) { Stored(w.Grey(1, 2, 32, "MONOCHROME1"), 0, 31).Pixels32({5, 4294967295u}); },
         {0, 0}, {0, 0}, {0, 0}},
        {"8-bit RGB interleaved",
         [](DicomWriter& w) { w.Rgb(1, 4, 8, 0).Pixels8({10, 20, 31, 10, 20, 32, 255, 255, 255, 0, 0, 1}); },
         {20, 21, 255, 0}, {20, 21, 255, 0}, {20.333334f, 20.666666f, 255, 0.33333334f}},
        {"8-bit RGB planar",
         [](DicomWriter& w) { w.Rgb(1, 4, 8, 1).Pixels8({10, 10, 255, 0, 20, 20, 255, 0, 31, 32, 255, 1}); },
         {20, 21, 255, 0}, {20, 21, 255, 0}, {20.333334f, 20.666666f, 255, 0.33333334f}},
        {"16-bit RGB",
         [](DicomWriter& w) {
             // Colour becomes the mean of the three samples: 1000 + 1001 + 1001 = 3002, and a
             // third of that is 1000.6667 as a float and 1001 when rounded to an integer. The
             // 8-bit image keeps the low byte of 1001, which is 233.
             w.Rgb(1, 3, 16, 0).Pixels16({300, 300, 300, 1000, 1001, 1001, 65535, 65535, 65534});
         },
         {300, 1001, 65535}, {44, 233, 255}, {300, 1000.6667f, 65534.668f}},
        {"three frames: the last one",
         [](DicomWriter& w) {
             // Four bytes a frame, so the third frame starts at byte 8 and its values are the last
             // four.
             w.Grey(2, 2, 8).Put(DCM_NumberOfFrames, EVR_IS, "3").Pixels8({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
         },
         {8, 9, 10, 11}, {8, 9, 10, 11}, {8, 9, 10, 11}},
        {"Number of Frames 010 is decimal",
         [](DicomWriter& w) {
             std::vector<std::uint8_t> bytes;
             // Byte i holds 3 * i, so the result tells which frame was taken: ten frames read as
             // decimal give byte 9, value 27, while an octal reading would be eight frames and
             // value 21.
             for (int i = 0; i < 10; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 3));
             w.Grey(1, 1, 8).Put(DCM_NumberOfFrames, EVR_IS, "010").Pixels8(bytes);
         },
         {27}, {27}, {27}},
        {"three RGB frames",
         [](DicomWriter& w) {
             // Twelve bytes a frame, with the first two frames left at zero. The last one starts
             // at byte 24, and its first pixel 24, 25, 26 has the mean 25; a read from an earlier
             // frame would give 0.
             std::vector<std::uint8_t> bytes(36, 0);
             for (int i = 24; i < 36; ++i) bytes[i] = static_cast<std::uint8_t>(i);
             w.Rgb(2, 2, 8, 0).Put(DCM_NumberOfFrames, EVR_IS, "3").Pixels8(bytes);
         },
         {25, 28, 31, 34}, {25, 28, 31, 34}, {25, 28, 31, 34}},
    };
    return cases;
}

TYPED_TEST(DicomReader, StoresTheValuesOfItsPixelType) {
    TempDir dir;
    // The cases with several frames raise a warning, which is caught here. What the warnings say
    // is checked in a test of its own.
    RecordingDialogs dialogs;
    int n = 0;
    for (const ValueCase& c : ValueCases()) {
        SCOPED_TRACE(c.name);
        DicomWriter w;
        c.build(w);
        // The running number gives each case its own file, as the case names hold spaces and
        // colons.
        const std::string path = Save(dir, w, std::string("v").append(std::to_string(n++)).append(".dcm"));
        ip::RasterImage<TypeParam> image;
        LoadDICOM<TypeParam>(path.c_str(), &image, nullptr);
        const std::vector<double>& want = Pick<TypeParam>(c);
        // The cases give a number of values and no shape, so the area is checked here; the row
        // order has its own test below.
        EXPECT_EQ(image.width * image.height, want.size());
        EXPECT_EQ(Pixels(image), want);
    }
}

// Rows and columns land where they belong (no flip, no transpose).
TYPED_TEST(DicomReader, KeepsRowOrder) {
    TempDir dir;
    DicomWriter w;
    // Two rows of three columns with six different values, so a swap of width and height, a flip
    // or a transpose moves at least one of the pixels checked below.
    w.Grey(2, 3, 16).Pixels16({1, 2, 3, 4, 5, 6});
    const std::string path = Save(dir, w, "rows.dcm");
    ip::RasterImage<TypeParam> image;
    LoadDICOM<TypeParam>(path.c_str(), &image, nullptr);
    ASSERT_EQ(image.width, 3u);
    ASSERT_EQ(image.height, 2u);
    // at takes the column first and the row second: column 0 of row 1 is the fourth sample, and
    // column 2 of row 0 is the third.
    EXPECT_EQ(image.at(0, 1), TypeParam(4));
    EXPECT_EQ(image.at(2, 0), TypeParam(3));
}

// The same dataset in every uncompressed encoding, and without meta header,
// at every bit depth and in both VRs of 8-bit data: a big-endian file gives
// the pixels of its little-endian twin (8-bit OW swapped back per word, with
// odd sizes that split a word between rows, planes or frames; a 32-bit
// sample whole, not with its halves swapped).
TYPED_TEST(DicomReader, EveryUncompressedEncodingGivesTheSamePixels) {
    TempDir dir;
    std::vector<std::uint16_t> samples;
    std::vector<std::uint32_t> samples32;
    // More than the 4096 bytes the library reads at once, so Pixel Data is read later from the file.
    for (int i = 0; i < 64 * 80; ++i) {
        // Sample 1 is 0x0102 + 3 = 0x0105, with two different bytes, so an unswapped word would
        // show as 0x0501. The layouts below use this value for their second pixel.
        samples.push_back(static_cast<std::uint16_t>(0x0102 * i + 3));
        // Both halves distinct and not 0, so a swap of halves shows in every pixel type.
        samples32.push_back(0x00030000u * std::uint32_t(i % 7 + 1) + 0x0102u * std::uint32_t(i) + 3);
    }
    // Each 16-bit sample is narrowed to its low byte, which gives 5120 bytes for the 64 x 80
    // images.
    const std::vector<std::uint8_t> bytes(samples.begin(), samples.end());
    std::vector<std::uint8_t> ramp, colour, frames;
    // Odd sizes for the word-swapped layouts: 13 x 9 = 117 bytes in the ramp, 45 bytes of colour
    // with planes of 15, and two frames of 15 bytes. The second frame therefore starts at byte 15,
    // in the middle of a 16-bit word.
    for (int i = 0; i < 13 * 9; ++i) ramp.push_back(static_cast<std::uint8_t>(7 * i % 251));
    for (int i = 0; i < 3 * 5 * 3; ++i) colour.push_back(static_cast<std::uint8_t>(29 * i + 5));
    for (int i = 0; i < 2 * 3 * 5; ++i) frames.push_back(static_cast<std::uint8_t>(11 * i + 1));

    struct Layout {
        // Shown in the failure trace together with the name of the encoding.
        const char* name;
        // Header and pixels are separate so that the twin can take the same header with other
        // pixel data. The pixel function also gets the transfer syntax, which Pixels32Words needs
        // to lay out its words.
        std::function<void(DicomWriter&)> header;
        std::function<void(DicomWriter&, E_TransferSyntax)> pixels;
        // 8-bit layouts are compared with the same bytes as OB in explicit
        // little endian; the others with their first encoding and this value
        // of the second pixel.
        const std::vector<std::uint8_t>* ob_twin;
        // Read only for a layout without a twin; the layouts with one pass 0.
        std::uint32_t second;
    };
    // The lambdas hold references to the sample vectors above, so those must stay alive and
    // unchanged while the layouts are in use.
    const Layout layouts[] = {
        {"8-bit OB", [](DicomWriter& w) { w.Grey(64, 80, 8); },
         [&](DicomWriter& w, E_TransferSyntax) { w.Pixels8(bytes); }, nullptr, 0x0105 & 0xFF},
        {"8-bit OW", [](DicomWriter& w) { w.Grey(64, 80, 8); },
         [&](DicomWriter& w, E_TransferSyntax) { w.Pixels8Words(bytes); }, &bytes, 0},
        {"8-bit OW 13 x 9 ramp", [](DicomWriter& w) { w.Grey(9, 13, 8); },
         [&](DicomWriter& w, E_TransferSyntax) { w.Pixels8Words(ramp); }, &ramp, 0},
        {"8-bit OW RGB, odd length", [](DicomWriter& w) { w.Rgb(3, 5, 8, 0); },
         [&](DicomWriter& w, E_TransferSyntax) { w.Pixels8Words(colour); }, &colour, 0},
        {"8-bit OW RGB planar, odd planes", [](DicomWriter& w) { w.Rgb(3, 5, 8, 1); },
         [&](DicomWriter& w, E_TransferSyntax) { w.Pixels8Words(colour); }, &colour, 0},
        {"8-bit OW, last frame at an odd offset",
         [](DicomWriter& w) { w.Grey(3, 5, 8).Put(DCM_NumberOfFrames, EVR_IS, "2"); },
         [&](DicomWriter& w, E_TransferSyntax) { w.Pixels8Words(frames); }, &frames, 0},
        {"16-bit", [](DicomWriter& w) { w.Grey(64, 80, 16); },
         [&](DicomWriter& w, E_TransferSyntax) { w.Pixels16(samples); }, nullptr, 0x0105},
        {"32-bit", [](DicomWriter& w) { w.Grey(64, 80, 32); },
         [&](DicomWriter& w, E_TransferSyntax xfer) { w.Pixels32Words(samples32, xfer); }, nullptr, samples32[1]},
    };
    struct Encoding {
        const char* name;
        E_TransferSyntax xfer;
        bool meta;
    };
    // The first entry becomes the reference of the layouts without a twin, so explicit little
    // endian has to stay in front.
    const Encoding encodings[] = {{"explicit little", EXS_LittleEndianExplicit, true},
                                  {"implicit little", EXS_LittleEndianImplicit, true},
                                  {"explicit big", EXS_BigEndianExplicit, true},
                                  {"deflated", EXS_DeflatedLittleEndianExplicit, true},
                                  {"bare dataset", EXS_LittleEndianExplicit, false},
                                  {"bare implicit dataset", EXS_LittleEndianImplicit, false}};
    int n = 0;
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        // Starts empty for each layout. It is filled by the twin or, failing that, by the first
        // encoding, and the later encodings are compared with it.
        ip::RasterImage<TypeParam> reference;
        if (layout.ob_twin) {
            DicomWriter w;
            layout.header(w);
            w.Pixels8(*layout.ob_twin);
            const std::string path = Save(dir, w, "twin" + std::to_string(n++) + ".dcm");
            LoadDICOM<TypeParam>(path.c_str(), &reference, nullptr);
        }
        for (const Encoding& e : encodings) {
            SCOPED_TRACE(e.name);
            DicomWriter w;
            layout.header(w);
            layout.pixels(w, e.xfer);
            const std::string path = Save(dir, w, "e" + std::to_string(n++) + ".dcm", e.xfer, e.meta);
            ip::RasterImage<TypeParam> image;
            LoadDICOM<TypeParam>(path.c_str(), &image, nullptr);
            // Without this check the layouts that have no twin would only be compared with
            // themselves. The second pixel ties the reference to a value known from the input,
            // such as 0x0105 for the 16-bit layout.
            if (reference.empty()) {
                reference = image;
                ASSERT_GE(image.width, 2u);
                EXPECT_EQ(image.at(1, 0), ip::PixelPolicy<TypeParam>::FromInteger(layout.second));
            }
            EXPECT_EQ(image.width, reference.width);
            EXPECT_EQ(image.height, reference.height);
            EXPECT_EQ(Pixels(image), Pixels(reference));
        }
    }
    // The ramp's values 0, 7, 14 ... weighted by their position from 1.
    DicomWriter w;
    // Weights by position make the sum depend on the order, so two exchanged neighbours with
    // different values change it. The ramp wraps at 251: entry 35 is 245 and entry 36 is 252 - 251
    // = 1. It is read from a big-endian file, where the bytes lie swapped.
    w.Grey(9, 13, 8).Pixels8Words(ramp);
    const std::string path = Save(dir, w, "ramp.dcm", EXS_BigEndianExplicit);
    ip::RasterImage<TypeParam> image;
    LoadDICOM<TypeParam>(path.c_str(), &image, nullptr);
    double weighted = 0;
    for (std::size_t i = 0; i < image.data.size(); ++i) weighted += double(i + 1) * double(image.data[i]);
    EXPECT_EQ(weighted, 843045.0);
}

// The big-endian fixture above holds its 8-bit OW value as the library's
// converter writes it: each 16-bit word swapped, the pad byte first in the last.
TEST(DicomFixture, EightBitWordsOfABigEndianFileAreSwapped) {
    TempDir dir;
    DicomWriter w;
    // Three bytes are padded to the words 01 02 and 03 00, which appear in the file as 02 01 and
    // 00 03.
    w.Grey(1, 3, 8).Pixels8Words({1, 2, 3});
    const std::string path = Save(dir, w, "be.dcm", EXS_BigEndianExplicit);
    const std::string file = testing_support::ReadFile(path);
    // The tag, the VR, two reserved bytes and a big-endian length of 4 come before the data. The
    // size 16 is passed explicitly because the literal holds zero bytes, at which a plain C string
    // would end.
    const std::string element("\x7f\xe0\x00\x10OW\x00\x00\x00\x00\x00\x04\x02\x01\x00\x03", 16);
    EXPECT_NE(file.find(element), std::string::npos);
}

// Images larger than one conversion chunk, against a per-pixel formula.
TYPED_TEST(DicomReader, LargeImagesMatchThePerPixelRule) {
    TempDir dir;
    using P = ip::PixelPolicy<TypeParam>;
    {
        const int w = 300, h = 300;
        std::vector<std::uint16_t> samples(w * h);
        // The factor is odd, so 65536 samples in a row are all different, and pixels taken from
        // the wrong place show up.
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint16_t>(i * 40503u);
        DicomWriter dw;
        // High Bit 15 with 12 stored bits and inversion puts the shift, the mask and the inversion
        // to work in one image.
        Stored(dw.Grey(h, w, 16, "MONOCHROME1"), 12, 15).Pixels16(samples);
        const std::string path = Save(dir, dw, "grey.dcm");
        ip::RasterImage<TypeParam> image;
        LoadDICOM<TypeParam>(path.c_str(), &image, nullptr);
        ASSERT_EQ(image.data.size(), samples.size());
        // Sample 1 is 40503, or 0x9E37; shifted by 4 it is 2531 and inverted 4095 - 2531 = 1564.
        // ASSERT ends the test at the first wrong pixel, where EXPECT could print up to 90000
        // messages.
        for (std::size_t i = 0; i < samples.size(); ++i)
            ASSERT_EQ(image.data[i], P::FromInteger(4095u - ((samples[i] >> 4) & 4095u))) << i;
    }
    {
        const int w = 200, h = 150;
        const std::size_t n = std::size_t(w) * h;
        std::vector<std::uint16_t> planes(3 * n);
        // The product is shifted before it is narrowed, so a sample comes from bits 16 to 31 and
        // neighbours differ widely.
        for (std::size_t i = 0; i < planes.size(); ++i) planes[i] = static_cast<std::uint16_t>(i * 2654435761u >> 16);
        DicomWriter dw;
        dw.Rgb(h, w, 16, 1).Pixels16(planes);
        const std::string path = Save(dir, dw, "rgb.dcm");
        ip::RasterImage<TypeParam> image;
        LoadDICOM<TypeParam>(path.c_str(), &image, nullptr);
        ASSERT_EQ(image.data.size(), n);
        // By plane, pixel i takes one sample from each third of the array: with n = 30000, pixel 0
        // is the mean of samples 0, 30000 and 60000.
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ(image.data[i], P::Mean3(planes[i], planes[n + i], planes[2 * n + i])) << i;
    }
}

// ---------------------------------------------------------------------------
// Compressed copies made with the library's command-line tools.

bool HaveTool(const char* tool) {
    // Asks the shell whether it can find the tool; an exit status of 0 means yes. The tests skip
    // when a tool is missing and do not fail.
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The text goes to the shell as one command line, so paths put into it must not need quoting. A
// nonzero exit status counts as failure, and the tool's own output is dropped.
bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

TYPED_TEST(DicomReader, CompressedCopiesDecodeToTheSamePixels) {
    if (!HaveTool("dcmcrle") || !HaveTool("dcmcjpeg")) GTEST_SKIP() << "dcmtk tools missing";
    TempDir dir;
    std::vector<std::uint16_t> samples16;
    std::vector<std::uint8_t> samples8;
    for (int i = 0; i < 8 * 6; ++i) {
        // Kept below 4096 to fit the 12 stored bits set for this image: entry 5 is 4885 - 4096 =
        // 789. Larger values would lose their top bits in the loader.
        samples16.push_back(static_cast<std::uint16_t>((i * 977) % 4096));
        samples8.push_back(static_cast<std::uint8_t>((i * 37) % 256));
    }
    DicomWriter w16;
    Stored(w16.Grey(6, 8, 16), 12, 11).Pixels16(samples16);
    DicomWriter w8;
    w8.Grey(6, 8, 8).Pixels8(samples8);
    DicomWriter rgb;
    std::vector<std::uint8_t> rgb_bytes;
    for (int i = 0; i < 8 * 6 * 3; ++i) rgb_bytes.push_back(static_cast<std::uint8_t>((i * 53) % 256));
    rgb.Rgb(6, 8, 8, 0).Pixels8(rgb_bytes);
    const std::string plain16 = Save(dir, w16, "plain16.dcm");
    const std::string plain8 = Save(dir, w8, "plain8.dcm");
    const std::string plain_rgb = Save(dir, rgb, "rgb.dcm");

    struct Copy {
        const char* tool;
        const char* options;
        const std::string* source;
    };
    // The JPEG options here, +e1 and +el, choose lossless modes, and RLE is lossless too, so the
    // decoded pixels can be compared for equality with those of the source file.
    const Copy copies[] = {{"dcmcrle", "", &plain16},         {"dcmcrle", "", &plain8},
                           {"dcmcrle", "", &plain_rgb},       {"dcmcjpeg", "+e1", &plain16},
                           {"dcmcjpeg", "+e1", &plain8},      {"dcmcjpeg", "+el", &plain16},
                           {"dcmcjpeg", "+e1", &plain_rgb}};
    int n = 0;
    for (const Copy& c : copies) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.options + " " + *c.source);
        const std::string out = dir.file("c" + std::to_string(n++) + ".dcm");
        // Stops when the tool fails, because there would be no output file to load.
        ASSERT_TRUE(Run(std::string(c.tool) + " " + c.options + " " + *c.source + " " + out));
        ip::RasterImage<TypeParam> plain, decoded;
        LoadDICOM<TypeParam>(c.source->c_str(), &plain, nullptr);
        LoadDICOM<TypeParam>(out.c_str(), &decoded, nullptr);
        // The size is checked against the numbers of the input and not just against the plain
        // file, so an error common to both loads would show.
        EXPECT_EQ(decoded.width, 8u);
        EXPECT_EQ(decoded.height, 6u);
        EXPECT_EQ(Pixels(decoded), Pixels(plain));
    }

    // Lossy baseline (8-bit) and extended (12-bit), without the tool's rescaling of
    // the value range: the size and values near a smooth original.
    for (int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        DicomWriter smooth;
        std::vector<std::uint16_t> values;
        // A gentle slope from 100 to 100 + 28 + 21 = 149. Lossy coding changes it little, and
        // values within 8 of it stay between 92 and 157, so nothing wraps in an 8-bit image.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) values.push_back(static_cast<std::uint16_t>(100 + 4 * x + 3 * y));
        if (bits == 8) {
            smooth.Grey(8, 8, 8).Pixels8(std::vector<std::uint8_t>(values.begin(), values.end()));
        } else {
            Stored(smooth.Grey(8, 8, 16), 12, 11).Pixels16(values);
        }
        const std::string source = Save(dir, smooth, "smooth" + std::to_string(bits) + ".dcm");
        const std::string lossy = dir.file("lossy" + std::to_string(bits) + ".dcm");
        ASSERT_TRUE(Run(std::string("dcmcjpeg +sr ") + (bits == 8 ? "+eb " : "+ee ") + source + " " + lossy));
        ip::RasterImage<TypeParam> decoded;
        LoadDICOM<TypeParam>(lossy.c_str(), &decoded, nullptr);
        ASSERT_EQ(decoded.width, 8u);
        ASSERT_EQ(decoded.height, 8u);
        // The loss is bounded by 8, not by 0. The size checks above come first as ASSERT, since
        // this loop indexes the decoded data by the number of original values.
        for (std::size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(double(decoded.data[i]), values[i], 8.0) << i;
    }
}

// No JPEG-LS decoder is registered: such a file is refused, the image emptied.
TYPED_TEST(DicomReader, UndecodableCompressionIsAFormatError) {
    // The JPEG-LS file is made by the tool, so without it there is nothing to load.
    if (!HaveTool("dcmcjpls")) GTEST_SKIP() << "dcmcjpls missing";
    TempDir dir;
    DicomWriter w;
    w.Grey(4, 4, 16).Pixels16(std::vector<std::uint16_t>(16, 300));
    const std::string plain = Save(dir, w, "plain.dcm");
    const std::string jls = dir.file("jls.dcm");
    ASSERT_TRUE(Run("dcmcjpls " + plain + " " + jls));
    RecordingDialogs dialogs;
    // Filled in advance, so that ExpectCleared shows the loader emptied it. The header of this
    // file is acceptable and the failure comes later, at decoding, unlike the refusals that keep
    // the sentinel.
    ip::RasterImage<TypeParam> image = Sentinel<TypeParam>();
    try {
        LoadDICOM<TypeParam>(jls.c_str(), &image, nullptr);
        FAIL() << "loaded";
    } catch (const ubrix::format_error& e) {
        EXPECT_STREQ(e.what(), "Compressed DICOM pixel data could not be decoded.");
    }
    ExpectCleared(image);
}

// ---------------------------------------------------------------------------
// The reader contract.

// A 10 x 3 XYZ dark frame of zeros. Without a preamble the library reads it as
// an implicit-VR dataset of empty elements ((000A,0003), (0000,0000), ...),
// with neither Rows nor Pixel Data.
std::string DarkXyzFrame() {
    reader_test::Bytes xyz;
    // 4 bytes of size and 60 bytes of zeros make 64, which is eight elements of 8 bytes. The first
    // has tag (000A,0003) and length 0, so the parse comes out even and reports no error by
    // itself.
    xyz.le16(10).le16(3).zeros(2 * 10 * 3);
    return xyz;
}

TYPED_TEST(DicomReader, ForeignFilesAreMismatchesAndLeaveTheImage) {
    TempDir dir;
    RecordingDialogs dialogs;
    // Four ways not to be DICOM: a raw frame that happens to parse, a text, an empty file and a
    // path that does not exist. They must end in the same exception, which is the type a reader
    // uses to decline.
    testing_support::WriteFile(dir.file("small.xyz"), DarkXyzFrame());
    testing_support::WriteFile(dir.file("text.txt"), "2 2\n1 2\n3 4\n");
    testing_support::WriteFile(dir.file("empty"), "");
    for (const std::string& path :
         {dir.file("small.xyz"), dir.file("text.txt"), dir.file("empty"), dir.file("missing.dcm")}) {
        SCOPED_TRACE(path);
        ip::RasterImage<TypeParam> image = Sentinel<TypeParam>();
        // Counted before the load and again after the exception, so a file left open on the error
        // path is noticed.
        const int before = testing_support::OpenDescriptorCount();
        try {
            LoadDICOM<TypeParam>(path.c_str(), &image, nullptr);
            FAIL() << "loaded";
        } catch (const ubrix::format_mismatch& e) {
            // rfind with position 0 tests for a prefix. The status code that follows differs
            // between the files and is not compared.
            EXPECT_EQ(std::string(e.what()).rfind("The file cannot be treated as a DICOM image (status code: ", 0), 0u)
                << e.what();
        }
        EXPECT_EQ(testing_support::OpenDescriptorCount(), before);
        ExpectSentinel(image);
    }
    // Declining must be silent, as another reader may still take the file.
    EXPECT_TRUE(dialogs.boxes.empty());
}

TYPED_TEST(DicomReader, RefusedHeadersLeaveTheImage) {
    struct Case {
        // The whole exception text, compared with its line breaks. It is kept as a pointer, so the
        // strings built below have to outlive the table.
        const char* text;
        std::function<void(DicomWriter&)> build;
        // True unless a case says otherwise; false writes the dataset without preamble and meta
        // header.
        bool meta = true;
    };
    const std::string photometric_text =
        "Unsupported or unknown DICOM photometric interpretation (only MONOCHROME1, MONOCHROME2 and RGB are "
        "supported).";
    const std::string mismatch_text =
        "Missmatch between DICOM \"Photometric Interpretation\" and \"Samples per Pixel\".\n(like rgb-image with "
        "one sample per pixel or monochrome image with more than one samples per pixel)";
    // Each case breaks one rule of an otherwise plain header. Examples at the limits: 9 bits
    // stored in 8 allocated, High Bit 16 where 15 is the highest, and High Bit 10, which leaves
    // room for 11 bits where 12 are claimed. The comparison of the colour model is exact, so
    // "monochrome2" in small letters is refused.
    const Case cases[] = {
        {"Mandatory tag 0028:0010 (\"Rows\") is missing.", [](DicomWriter& w) { w.Grey(1, 1, 8).Remove(DCM_Rows); }},
        {"Mandatory tag 0028:0010 (\"Rows\") is missing.",
         [](DicomWriter& w) { w.Grey(1, 1, 8).Remove(DCM_Rows).Remove(DCM_PixelData); }},
        {"Mandatory tag 0028:0011 (\"Columns\") is missing.",
         [](DicomWriter& w) { w.Grey(1, 1, 8).Remove(DCM_Columns).Pixels8({1}); }},
        {"Either the number of rows or number of columns is set to zero.",
         [](DicomWriter& w) { w.Grey(0, 1, 8).Pixels8({1}); }},
        {"Mandatory tag 0028:0100 (\"Bits Allocated\") is missing.",
         [](DicomWriter& w) { w.Grey(1, 1, 8).Remove(DCM_BitsAllocated).Pixels8({1}); }},
        {"Unsupported \"Bits Allocated\" (DICOM tag 0028:0100) (!=8,16,32).",
         [](DicomWriter& w) { w.Grey(1, 1, 8).US(DCM_BitsAllocated, 12).Pixels8({1, 1}); }},
        {"Invalid \"Bits Stored\" value (more bits stored as allocated).",
         [](DicomWriter& w) { w.Grey(1, 1, 8).US(DCM_BitsStored, 9).Pixels8({1}); }},
        {"Invalid \"High Bit\" Tag (the value does not match to \"Bits Allocated\" / \"Bits Stored\").",
         [](DicomWriter& w) { w.Grey(1, 1, 16).US(DCM_HighBit, 16).Pixels16({1}); }},
        {"Invalid \"High Bit\" Tag (the value does not match to \"Bits Allocated\" / \"Bits Stored\").",
         [](DicomWriter& w) { Stored(w.Grey(1, 1, 16), 12, 10).Pixels16({1}); }},
        {"Mismatch between between DICOM \"Pixel Representation\" and \"Bits Allocated\"",
         [](DicomWriter& w) { w.Grey(1, 1, 8).US(DCM_PixelRepresentation, 2).Pixels8({1}); }},
        {"Mismatch between between DICOM \"Pixel Representation\" and \"Bits Allocated\"",
         [](DicomWriter& w) { w.Grey(1, 1, 16).US(DCM_PixelRepresentation, 4).Pixels16({1}); }},
        {"Invalid/unsupported \"Samples per Pixel\" value (DICOM tag 0028:0002) - neither \"1\" nor \"3\".",
         [](DicomWriter& w) { w.Grey(1, 1, 8).Remove(DCM_SamplesPerPixel).Pixels8({1}); }},
        {"Invalid/unsupported \"Samples per Pixel\" value (DICOM tag 0028:0002) - neither \"1\" nor \"3\".",
         [](DicomWriter& w) { w.Grey(1, 1, 8).US(DCM_SamplesPerPixel, 2).Pixels8({1, 1}); }},
        {"Mandatory DICOM tag \"Photometric Interpretation\" (0028:0004) is missing or invalid.\n",
         [](DicomWriter& w) { w.Grey(1, 1, 8).Remove(DCM_PhotometricInterpretation).Pixels8({1}); }},
        {"Mandatory DICOM tag \"Photometric Interpretation\" (0028:0004) is missing or invalid.\n",
         [](DicomWriter& w) { w.Grey(1, 1, 8, "").Pixels8({1}); }},
        {photometric_text.c_str(), [](DicomWriter& w) { w.Grey(1, 1, 8, "YBR_FULL").Pixels8({1}); }},
        {photometric_text.c_str(), [](DicomWriter& w) { w.Grey(1, 1, 8, "monochrome2").Pixels8({1}); }},
        {mismatch_text.c_str(), [](DicomWriter& w) { w.Grey(1, 1, 8, "RGB").Pixels8({1}); }},
        {mismatch_text.c_str(),
         [](DicomWriter& w) { w.Grey(1, 1, 8).US(DCM_SamplesPerPixel, 3).Pixels8({1, 1, 1}); }},
        // Without "DICM" the missing Rows still refuses when Pixel Data is there.
        {"Mandatory tag 0028:0010 (\"Rows\") is missing.",
         [](DicomWriter& w) { w.Grey(1, 1, 8).Remove(DCM_Rows).Pixels8({1}); }, false},
    };
    TempDir dir;
    RecordingDialogs dialogs;
    int n = 0;
    for (const Case& c : cases) {
        // The number is part of the trace because several cases share the same text.
        SCOPED_TRACE(std::to_string(n) + ": " + c.text);
        DicomWriter w;
        c.build(w);
        const std::string path = Save(dir, w, "r" + std::to_string(n++) + ".dcm", EXS_LittleEndianExplicit, c.meta);
        ip::RasterImage<TypeParam> image = Sentinel<TypeParam>();
        try {
            LoadDICOM<TypeParam>(path.c_str(), &image, nullptr);
            FAIL() << "loaded";
        } catch (const ubrix::format_error& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
        // The header is judged before the image is touched, so the sentinel must have survived.
        ExpectSentinel(image);
    }
}

TYPED_TEST(DicomReader, ShortPixelDataEmptiesTheImage) {
    TempDir dir;
    RecordingDialogs dialogs;
    // The headers are valid here and the data is too small or absent, so the failure comes after
    // the header was accepted. It is expected as another exception type and with an emptied image.
    struct Case {
        const char* name;
        std::function<void(DicomWriter&)> build;
        const char* text;
    };
    const Case cases[] = {
        {"one byte short", [](DicomWriter& w) { w.Grey(3, 3, 8).Pixels8({1, 2, 3, 4, 5, 6, 7, 8}); },
         "Unexpectedly small pixel array returned by DCMTK."},
        {"last frame missing",
         [](DicomWriter& w) { w.Grey(1, 2, 16).Put(DCM_NumberOfFrames, EVR_IS, "3").Pixels16({1, 2, 3, 4}); },
         "Unexpectedly small pixel array returned by DCMTK."},
        {"frame count beyond 64 bits of bytes",
         [](DicomWriter& w) {
             // A frame is 4,000,000 bytes, and the product with this count does not fit 64 bits.
             // The loader has to report too little data and must not work with a wrapped size.
             w.Grey(1000, 1000, 32).Put(DCM_NumberOfFrames, EVR_IS, "9223372036854775807").Pixels8({1, 2, 3, 4});
         },
         "Unexpectedly small pixel array returned by DCMTK."},
        {"no Pixel Data", [](DicomWriter& w) { w.Grey(1, 1, 8); },
         "Failed to load DICOM pixel array.  Low of memory?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DicomWriter w;
        c.build(w);
        const std::string path = Save(dir, w, std::string(c.name) + ".dcm");
        ip::RasterImage<TypeParam> image = Sentinel<TypeParam>();
        const int before = testing_support::OpenDescriptorCount();
        try {
            LoadDICOM<TypeParam>(path.c_str(), &image, nullptr);
            FAIL() << "loaded";
        } catch (const ubrix::format_error&) {
            // This handler stands first, so a format_error is reported as the wrong kind even if
            // it is a std::runtime_error as well.
            FAIL() << "a pixel-array failure is not a format error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
        EXPECT_EQ(testing_support::OpenDescriptorCount(), before);
        // The opposite of the refused headers: once the pixel step has begun, the old image is not
        // kept.
        ExpectCleared(image);
    }
}

TYPED_TEST(DicomReader, ReportsOnceAndCannotBeStopped) {
    TempDir dir;
    DicomWriter w;
    w.Rgb(2, 3, 16, 0).Pixels16(std::vector<std::uint16_t>(18, 5));
    const std::string path = Save(dir, w, "p.dcm");
    RecordingDialogs dialogs;
    // The answer false would stop a load that listened to it. Here the image must still arrive
    // complete, with a single report made.
    reader_test::RecordingProgress progress(0);  // answers false at once
    ip::RasterImage<TypeParam> image;
    LoadDICOM<TypeParam>(path.c_str(), &image, &progress);
    ASSERT_EQ(progress.reports.size(), 1u);
    // Width comes first although Rows is written first, and the depth counts the whole pixel: 3
    // samples of 16 bits are 48.
    EXPECT_EQ(progress.reports[0].line1, "Loading 3 x 2 x 48 bpp DICOM file");
    EXPECT_EQ(progress.reports[0].line2, path);
    EXPECT_EQ(Pixels(image), std::vector<double>(6, 5));
}

TYPED_TEST(DicomReader, Warnings) {
    TempDir dir;
    struct Case {
        const char* name;
        std::function<void(DicomWriter&)> build;
        // In the order in which the boxes appear; an empty list means that no box may appear.
        std::vector<std::string> warnings;  // "%s" stands for the path
    };
    const std::string frames = "DICOM file %s\nhas more then one image/frame stored in it.  Using the last one.";
    // " 2" shows that a leading blank does not hide the number, while "x3" is no number and counts
    // as one frame without a warning. The last case raises two warnings, that about frames first.
    const Case cases[] = {
        {"frames", [](DicomWriter& w) { w.Grey(1, 1, 8).Put(DCM_NumberOfFrames, EVR_IS, " 2").Pixels8({1, 2}); },
         {frames}},
        {"one frame", [](DicomWriter& w) { w.Grey(1, 1, 8).Put(DCM_NumberOfFrames, EVR_IS, "1").Pixels8({1}); }, {}},
        {"frames not a number",
         [](DicomWriter& w) { w.Grey(1, 1, 8).Put(DCM_NumberOfFrames, EVR_IS, "x3").Pixels8({1}); }, {}},
        {"RGB without planar configuration",
         [](DicomWriter& w) { w.Rgb(1, 1, 8, -1).Pixels8({1, 2, 3}); },
         {"Unable to determine image planar configuration (DICOM tag 0028:0006).  Assuming \"Grouped by "
          "Location\"."}},
        {"grey with planar configuration",
         [](DicomWriter& w) {
             w.Grey(1, 1, 8).US(DCM_PlanarConfiguration, 1).Put(DCM_NumberOfFrames, EVR_IS, "2").Pixels8({1, 2});
         },
         {frames,
          "Planar configuration different as \"grouped by location\" (DICOM tag 0028:0006 value != 0) is given for "
          "the monochrome image. Ignoring."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DicomWriter w;
        c.build(w);
        const std::string path = Save(dir, w, std::string(c.name) + ".dcm");
        // Created anew for each case, so the count starts at zero and an earlier warning cannot be
        // mistaken for this one.
        RecordingDialogs dialogs;
        ip::RasterImage<TypeParam> image;
        LoadDICOM<TypeParam>(path.c_str(), &image, nullptr);
        EXPECT_EQ(image.width, 1u);
        // ASSERT, because the loop below indexes the boxes by the number of expected warnings.
        ASSERT_EQ(dialogs.boxes.size(), c.warnings.size());
        for (std::size_t i = 0; i < c.warnings.size(); ++i) {
            std::string want = c.warnings[i];
            const auto at = want.find("%s");
            // The message holds at most the first 128 characters of the path, so the expected text
            // is cut in the same way.
            if (at != std::string::npos) want.replace(at, 2, path.substr(0, 128));
            EXPECT_EQ(dialogs.boxes[i].kind, platform::MessageKind::Warning);
            EXPECT_EQ(dialogs.boxes[i].text, want);
        }
    }
}

TEST(DicomReaderWarnings, LongPathIsCutInTheFramesWarning) {
    TempDir dir;
    // A directory name of 150 characters takes the path beyond 128 wherever the temporary
    // directory lies, so the cut is certain to happen.
    const std::string sub = dir.file(std::string(150, 'd'));
    std::filesystem::create_directory(sub);
    DicomWriter w;
    w.Grey(1, 1, 8).Put(DCM_NumberOfFrames, EVR_IS, "2").Pixels8({1, 2});
    const std::string path = sub + "/f.dcm";
    ASSERT_TRUE(w.Save(path));
    RecordingDialogs dialogs;
    ip::RasterImage<unsigned short> image;
    LoadDICOM<unsigned short>(path.c_str(), &image, nullptr);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "DICOM file " + path.substr(0, 128) +
                                         "\nhas more then one image/frame stored in it.  Using the last one.");
}

// ---------------------------------------------------------------------------
// Metadata and pixel size.

const ip::MetaPiece* FindRecord(const std::vector<ip::MetaPiece>& records, const std::string& key) {
    // Returns the first match or null. The pointer leads into the vector and holds until the
    // vector changes.
    for (const ip::MetaPiece& r : records)
        if (r.key == key) return &r;
    return nullptr;
}

TYPED_TEST(DicomReader, MetadataRecordsKeysValuesAndTypes) {
    TempDir dir;
    DicomWriter w;
    // Values that raise no warning, so this test needs no dialog recorder. Number of Frames is
    // expected among the records, while the planar configuration is left out of them.
    w.Grey(1, 2, 16).US(DCM_PlanarConfiguration, 0).Put(DCM_NumberOfFrames, EVR_IS, "1");
    w.USArray(DCM_AcquisitionMatrix, {1, 2, 3, 4});
    w.FD(DCM_DiffusionBValue, 2.5);
    w.OB(DCM_EncapsulatedDocument, {0x41, 0x42});
    w.Put(DCM_Modality, EVR_CS, "DX");
    w.Put(DCM_PatientName, EVR_PN, "Ward^A");
    // A private creator at element 0x0010 reserves the elements 0x1000 to 0x10FF of its group,
    // which is why the value in the next line has element 0x1001.
    w.Put(DcmTagKey(0x0011, 0x0010), EVR_LO, "astm.org/diconde/iod/Component");
    w.Put(DcmTagKey(0x0011, 0x1001), EVR_LO, "Plant 7");
    w.Pixels16({1, 2});
    const std::string path = dir.file("meta.dcm");
    // Group lengths are switched on to get an element number of zero, (0008,0000), into the file.
    ASSERT_TRUE(w.Save(path, EXS_LittleEndianExplicit, true, EGL_withGL));

    // Loaded over the sentinel, so its record "k" must be gone: metadata is replaced and not
    // appended to.
    ip::RasterImage<TypeParam> image = Sentinel<TypeParam>();
    LoadDICOM<TypeParam>(path.c_str(), &image, nullptr);
    const auto& records = image.metadata;
    // Apart from "k", these are the tags that describe the layout of the pixels, and the pixel
    // data itself.
    for (const char* excluded : {"0x0028:0x0010", "0x0028:0x0011", "0x0028:0x0100", "0x0028:0x0101",
                                 "0x0028:0x0102", "0x0028:0x0103", "0x0028:0x0002", "0x0028:0x0004",
                                 "0x0028:0x0006", "0x7fe0:0x0010", "k"})
        EXPECT_EQ(FindRecord(records, excluded), nullptr) << excluded;

    struct Want {
        const char* key;
        std::uint8_t type;
        const char* value;
    };
    // Several values are joined by a backslash, and bytes are written as hexadecimal text. The key
    // of element 0 reads "000000" and not "0x0000", as printf puts no 0x before a zero. Its null
    // value means that the length itself is not compared.
    const Want wants[] = {{"0x0028:0x0008", ip::MetaPiece::text_value, "1"},
                          {"0x0018:0x1310", ip::MetaPiece::integer_value, "1\\2\\3\\4"},
                          {"0x0018:0x9087", ip::MetaPiece::float_value, "2.5"},
                          {"0x0042:0x0011", ip::MetaPiece::text_value, "41\\42"},
                          {"0x0008:0x0060", ip::MetaPiece::text_value, "DX"},
                          {"0x0010:0x0010", ip::MetaPiece::text_value, "Ward^A"},
                          {"0x0011:0x1001", ip::MetaPiece::text_value, "Plant 7"},
                          {"0x0008:000000", ip::MetaPiece::integer_value, nullptr}};
    for (const Want& want : wants) {
        SCOPED_TRACE(want.key);
        const ip::MetaPiece* r = FindRecord(records, want.key);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->key_type, ip::MetaPiece::dicom_tag);
        EXPECT_EQ(r->value_type, want.type);
        if (want.value) {
            EXPECT_EQ(r->value, want.value);
        }
    }
    // Records keep the dataset's element order.
    std::vector<std::string> keys;
    for (const auto& r : records) keys.push_back(r.key);
    // Comparing the keys as text works because they have a fixed width and lowercase digits.
    // "000000" also sorts before "0x...", in line with element 0 coming first.
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << "dataset order is ascending tag order";

    // The DICONDE private block is named once its creator has been seen.
    std::vector<ip::KnownPrivateCreatorItem> reservations;
    std::vector<std::string> names;
    for (const ip::MetaPiece& r : records) {
        unsigned group = 0, element = 0;
        // %x accepts digits with and without 0x, so the key with "000000" is read as well.
        ASSERT_EQ(std::sscanf(r.key.c_str(), "%x:%x", &group, &element), 2) << r.key;
        const ip::DicomTagKey tag(static_cast<std::uint16_t>(group), static_cast<std::uint16_t>(element));
        // Done before the lookup, so that the creator element itself can be named too.
        ip::ReserveKnownPrivateCreator(tag, r.value, &reservations);
        const char* name = nullptr;
        if (ip::LookupKnownTagName(tag, r.value, reservations, &name, nullptr)) names.push_back(name);
    }
    EXPECT_EQ(reservations.size(), 1u);
    EXPECT_NE(std::find(names.begin(), names.end(), "DICONDE PrivateCreator"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Component Site Name"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Component Name"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Modality"), names.end());
}

TYPED_TEST(DicomReader, PixelSizeFromTheSpacingAttributes) {
    struct Case {
        const char* name;
        // Spacings are text in millimetres as in the file, and the expected sizes are in
        // micrometres.
        const char* pixel_spacing;     // null: absent
        const char* imager_spacing;    // null: absent
        const char* detector_spacing;  // null: absent
        // 0 in both means that no size was found.
        float size_x, size_y;
        // Whether Pixel Spacing appears among the metadata. An unreadable text such as "abc" does
        // not, while "0" or "nan" does although it gives no size.
        bool pixel_spacing_recorded;
    };
    // The first value is the distance between rows, so "0.1\0.2" gives 100 in y and 200 in x. If
    // one of two values is unusable, both are dropped. 1e37 mm is a valid float, but times 1000 it
    // passes the largest float, about 3.4e38.
    const Case cases[] = {
        {"two values: rows first", "0.1\\0.2", nullptr, nullptr, 200, 100, true},
        {"one value", "0.15", nullptr, nullptr, 150, 150, true},
        {"not a number", "abc", nullptr, nullptr, 0, 0, false},
        {"pixel spacing wins", "0.1\\0.2", "0.3", "0.4", 200, 100, true},
        {"imager spacing alone", nullptr, "0.3", nullptr, 300, 300, false},
        {"imager after an unreadable pixel spacing", "abc", "0.3\\0.25", nullptr, 250, 300, false},
        {"detector spacing alone", nullptr, nullptr, "0.05\\0.07", 70, 50, false},
        // Only a positive finite number is a size; a spacing that reads as
        // another is recorded and leaves the sizes to the next spacing.
        {"negative", "-0.5", nullptr, nullptr, 0, 0, true},
        {"zero", "0", nullptr, nullptr, 0, 0, true},
        {"NaN", "nan", nullptr, nullptr, 0, 0, true},
        {"inf", "inf\\0.2", nullptr, nullptr, 0, 0, true},
        {"beyond a float in micrometres", "1e37", nullptr, nullptr, 0, 0, true},
        {"one of two negative", "0.1\\-0.2", nullptr, nullptr, 0, 0, true},
        {"imager spacing after a pixel spacing of 0", "0", "0.02", nullptr, 20, 20, true},
        {"detector spacing after a negative imager spacing", nullptr, "-0.3", "0.05", 50, 50, false},
    };
    TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DicomWriter w;
        w.Grey(1, 1, 8).Pixels8({1});
        // Null leaves the attribute out, which is not the same as an unreadable one; the table has
        // cases for both.
        if (c.pixel_spacing) w.Put(DCM_PixelSpacing, EVR_DS, c.pixel_spacing);
        if (c.imager_spacing) w.Put(DCM_ImagerPixelSpacing, EVR_DS, c.imager_spacing);
        if (c.detector_spacing) w.Put(DCM_DetectorElementSpacing, EVR_DS, c.detector_spacing);
        const std::string path = Save(dir, w, "s" + std::to_string(n++) + ".dcm");
        ip::RasterImage<TypeParam> image;
        LoadDICOM<TypeParam>(path.c_str(), &image, nullptr);
        // Compared with a few units of rounding allowed, since 0.1 and the like have no exact
        // binary form.
        EXPECT_FLOAT_EQ(image.pixel_size_x, c.size_x);
        EXPECT_FLOAT_EQ(image.pixel_size_y, c.size_y);
        EXPECT_EQ(FindRecord(image.metadata, "0x0028:0x0030") != nullptr, c.pixel_spacing_recorded);
        // A spacing that was not needed is recorded as it stands.
        if (c.imager_spacing && c.pixel_spacing_recorded) {
            EXPECT_NE(FindRecord(image.metadata, "0x0018:0x1164"), nullptr);
        }
    }
}

// ---------------------------------------------------------------------------
// Through the loading chain.

TYPED_TEST(DicomReader, ChainTakesDicomAtItsSlotAndPassesSmallRawFilesOn) {
    TempDir dir;
    RecordingDialogs dialogs;
    DicomWriter w;
    w.Grey(1, 2, 16).Pixels16({10, 20});
    const std::string dicom = Save(dir, w, "chain.dcm");
    ip::RasterImage<TypeParam> image;
    // Loaded through the chain with nothing said about the format, so the DICOM reader has to take
    // the file when its turn comes.
    LoadImage<TypeParam>(dicom.c_str(), &image, nullptr);
    EXPECT_EQ(Pixels(image), (std::vector<double>{10, 20}));

    // The dark frame parses as a dataset but must reach the XYZ slot.
    testing_support::WriteFile(dir.file("dark.xyz"), DarkXyzFrame());
    ip::RasterImage<TypeParam> raw;
    // The DICOM reader declines this file as a mismatch, which lets the chain go on. An error of
    // another kind or a half-filled image at that point would keep the frame from loading as 10 x
    // 3.
    LoadImage<TypeParam>(dir.file("dark.xyz").c_str(), &raw, nullptr);
    EXPECT_EQ(raw.width, 10u);
    EXPECT_EQ(raw.height, 3u);
    EXPECT_EQ(Pixels(raw), std::vector<double>(30, 0));
}

// ---------------------------------------------------------------------------
// Public sample files.

struct RealCase {
    const char* file;
    // Not read for a file that is expected to be refused; such rows hold 0.
    unsigned width, height;
    float pixel_size;        // micrometres, both directions; 0: none
    const char* error;       // format_error text; null: loads
    const char* same_as;     // another sample with the same pixels, or null
};

TYPED_TEST(DicomReader, RealDataFiles) {
    const std::string root = testing_support::RealDataDir();
    if (root.empty()) GTEST_SKIP() << "no realdata";
    const char* ybr = "Unsupported or unknown DICOM photometric interpretation (only MONOCHROME1, MONOCHROME2 and RGB "
                      "are supported).";
    // Most rows state size and pixel size. Rows with same_as are other encodings of one image,
    // which checks the decoding against real data without storing any pixel values here.
    const RealCase cases[] = {
        {"dicom/CT_small.dcm", 128, 128, 661.468f, nullptr, nullptr},
        {"dicom/MR_small.dcm", 64, 64, 312.5f, nullptr, nullptr},
        {"dicom/MR_small_RLE.dcm", 64, 64, 312.5f, nullptr, "dicom/MR_small.dcm"},
        {"dicom/MR_small_implicit.dcm", 64, 64, 312.5f, nullptr, "dicom/MR_small.dcm"},
        {"dicom/MR_small_bigendian.dcm", 64, 64, 312.5f, nullptr, "dicom/MR_small.dcm"},
        {"dicom/JPGExtended.dcm", 256, 1024, 2260, nullptr, nullptr},
        {"dicom/JPEG-lossy.dcm", 256, 1024, 2260, nullptr, nullptr},
        {"dicom/JPGLosslessP14SV1_1s_1f_8b.dcm", 1024, 768, 0, nullptr, nullptr},
        {"dicom/JPEG-LL.dcm", 256, 1024, 2260, nullptr, nullptr},
        {"dicom/emri_small.dcm", 64, 64, 0, nullptr, nullptr},
        {"dicom/emri_small_RLE.dcm", 64, 64, 0, nullptr, "dicom/emri_small.dcm"},
        {"dicom/vlut_04.dcm", 512, 512, 0, nullptr, nullptr},
        {"dicom/mlut_18.dcm", 512, 512, 0, nullptr, nullptr},
        {"dicom/eCT_Supplemental.dcm", 512, 512, 0, nullptr, nullptr},
        {"dicom/SC_rgb.dcm", 100, 100, 1000, nullptr, nullptr},
        {"dicom/HasFragmentSequence.dcm", 512, 512, 0, nullptr, nullptr},
        {"dicom/CR-ModalitySequenceLUT.dcm", 1976, 1576, 150, nullptr, nullptr},
        {"dicom/GH1301.dcm", 32, 32, 0, nullptr, nullptr},
        {"dicom/D_CLUNIE_CT1_RLE_FRAGS.dcm", 512, 512, 661.468f, nullptr, nullptr},
        {"dicom/IM-0001-0001-0001.dcm", 512, 512, 291.015625f, nullptr, nullptr},
        {"dicom/GH184.dcm", 128, 128, 5468.75f, nullptr, nullptr},
        {"dicom/CR-MONO1-10-chest", 440, 440, 0, nullptr, nullptr},
        {"dicom/RI6XDosiGap.dcm", 1024, 768, 0, nullptr, nullptr},
        {"dicom/GH538-jpeg1.dcm", 0, 0, 0, ybr, nullptr},
        {"diconde/pydiconde_minimal.dcm", 0, 0, 0, "Mandatory tag 0028:0010 (\"Rows\") is missing.", nullptr},
    };
    RecordingDialogs dialogs;
    for (const RealCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = root + "/" + c.file;
        // Starts filled in both branches: a refusal must leave it as it is, and a successful load
        // must replace it.
        ip::RasterImage<TypeParam> image = Sentinel<TypeParam>();
        const int before = testing_support::OpenDescriptorCount();
        if (c.error) {
            try {
                LoadDICOM<TypeParam>(path.c_str(), &image, nullptr);
                // Does not leave the test, unlike FAIL, so the checks after it and the remaining
                // files still run.
                ADD_FAILURE() << "loaded";
            } catch (const ubrix::format_error& e) {
                EXPECT_STREQ(e.what(), c.error);
            }
            ExpectSentinel(image);
        } else {
            // An unexpected exception ends the test with the file name in the trace, before the
            // size checks look at an image that was never loaded.
            ASSERT_NO_THROW(LoadDICOM<TypeParam>(path.c_str(), &image, nullptr));
            EXPECT_EQ(image.width, c.width);
            EXPECT_EQ(image.height, c.height);
            EXPECT_FLOAT_EQ(image.pixel_size_x, c.pixel_size);
            EXPECT_FLOAT_EQ(image.pixel_size_y, c.pixel_size);
            EXPECT_FALSE(image.metadata.empty());
            if (c.same_as) {
                ip::RasterImage<TypeParam> other;
                // The other file is loaded in the same run and with the same pixel type, so both
                // go through the same conversion and can be compared exactly.
                LoadDICOM<TypeParam>((root + "/" + c.same_as).c_str(), &other, nullptr);
                EXPECT_EQ(Pixels(image), Pixels(other));
            }
        }
        // Checked after successful and refused loads alike, so neither path may keep the file
        // open.
        EXPECT_EQ(testing_support::OpenDescriptorCount(), before);
    }
}

// This copy has a stray byte before its first element; the library cannot
// parse it, so the slot declines and the chain goes on.
TYPED_TEST(DicomReader, RealDataDatasetWithAStrayLeadingByteIsDeclined) {
    const std::string root = testing_support::RealDataDir();
    if (root.empty()) GTEST_SKIP() << "no realdata";
    ip::RasterImage<TypeParam> image = Sentinel<TypeParam>();
    // The exception type matters here: a mismatch lets the chain try the next reader.
    EXPECT_THROW(LoadDICOM<TypeParam>((root + "/dicom/no_meta.dcm").c_str(), &image, nullptr),
                 ubrix::format_mismatch);
    ExpectSentinel(image);
}

}  // namespace
