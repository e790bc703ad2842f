/*
 * Checks ReadRawSamples against real files: helpers write bytes to a temporary file, open it, size
 * an image and let the reader fill it. One table covers byte order, scaling and conversion for the
 * pixel types, and the typed tests repeat the rules on reports, stops, short files and empty
 * images for each type in PixelTypes. The image must have its size before the call, because the
 * reader gets no other count of samples. A progress sink sees one report per row and can end the
 * read; a short file raises an error but keeps the complete rows.
 */
#include "image_input/raw_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <cstdio>
#include <memory>

#include "foundation/exceptions.h"
#include "reader_test_util.h"
#include "support/test_support.h"

using reader_test::Bytes;
using reader_test::PixelTypes;
using reader_test::RecordingProgress;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Lets unique_ptr close the file on each way out of a test, including an exception. unique_ptr
// does not call its deleter for null, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The file name is fixed, so a second call with the same directory replaces the first file. The
// caller owns the directory and must keep it while the file is in use.
File OpenBytes(const TempDir& dir, const std::string& bytes) {
    const std::string path = dir.file("samples.raw");
    WriteFile(path, bytes);
    return File(std::fopen(path.c_str(), "rb"));
}

// Reads width x height samples of S from bytes into a fresh image of T.
template <class S, class T>
ip::RasterImage<T> Read(const std::string& bytes, std::uint32_t w, std::uint32_t h, ByteOrder order,
                        float scale = 1, float offset = 0, ubrix::ProgressInterface* progress = nullptr) {
    // Declared before the file, so that the file is closed before the directory object is
    // destroyed.
    TempDir dir;
    File f = OpenBytes(dir, bytes);
    ip::RasterImage<T> image;
    image.resize(w, h);
    // Only the sample type is spelled out; the pixel type follows from the image pointer.
    ReadRawSamples<S>(f.get(), order, scale, offset, &image, progress, "head", "path");
    return image;
}

// The table below rests on this: little-endian samples are expected unswapped, and FloatBytes and
// DoubleBytes write the host's own byte order.
TEST(HostByteOrder, IsLittleEndianOnThisMachine) { EXPECT_EQ(HostByteOrder(), ByteOrder::LittleEndian); }

// One sample of a source type, stored into each pixel type.
struct ValueCase {
    const char* name;
    std::string bytes;
    int sample_type;  // 1 u8, 2 u16, 4 u32, 5 float, 8 double
    ByteOrder order;
    // Applied as sample x scale + offset before the value is converted: 100 x 2.5 - 0.75 = 249.25,
    // stored as 249 in integer pixels.
    float scale, offset;
    unsigned as_u16;
    unsigned as_u8;
    float as_float;
};

// Turns the run-time type number into the template argument Read needs. Any number without a case
// of its own is read as double, so a new sample type needs a case here.
template <class T>
T ReadOne(const ValueCase& c) {
    switch (c.sample_type) {
        case 1: return Read<unsigned char, T>(c.bytes, 1, 1, c.order, c.scale, c.offset).at(0, 0);
        case 2: return Read<unsigned short, T>(c.bytes, 1, 1, c.order, c.scale, c.offset).at(0, 0);
        case 4: return Read<std::uint32_t, T>(c.bytes, 1, 1, c.order, c.scale, c.offset).at(0, 0);
        case 5: return Read<float, T>(c.bytes, 1, 1, c.order, c.scale, c.offset).at(0, 0);
        default: return Read<double, T>(c.bytes, 1, 1, c.order, c.scale, c.offset).at(0, 0);
    }
}

// Copies the value's bytes as they lie in memory, without a conversion that could change them.
std::string FloatBytes(float f) { return std::string(reinterpret_cast<const char*>(&f), 4); }
std::string DoubleBytes(double d) { return std::string(reinterpret_cast<const char*>(&d), 8); }

TEST(ReadRawSamples, SwapsAndConvertsEachSampleTypeIntoEachPixelType) {
    // Integer pixels take the value cut towards zero and wrapped: 70000 - 65536 = 4464, and 4464
    // mod 256 = 112; -1 becomes 65535 and 255. Big-endian, unknown and Pdp order all swap integer
    // samples wider than a byte, while float and double are left alone. The bytes of 300, 00 00 01
    // 2C, read low byte first give 0x2C010000 = 738263040, whose low 16 bits are 0. The largest
    // 32-bit value has no exact float and rounds to 4294967296.
    const ValueCase cases[] = {
        {"u16 big-endian", Bytes().u8(0x12).u8(0x34), 2, ByteOrder::BigEndian, 1, 0, 0x1234, 0x34, 4660},
        {"u16 little-endian", Bytes().u8(0x12).u8(0x34), 2, ByteOrder::LittleEndian, 1, 0, 0x3412, 0x12, 13330},
        {"u16 unknown order swaps", Bytes().u8(0x12).u8(0x34), 2, ByteOrder::Unknown, 1, 0, 0x1234, 0x34, 4660},
        {"u32 big-endian", Bytes().be32(65538), 4, ByteOrder::BigEndian, 1, 0, 2, 2, 65538},
        {"u32 70000 wraps", Bytes().le32(70000), 4, ByteOrder::LittleEndian, 1, 0, 4464, 112, 70000},
        {"u8 never swapped", Bytes().u8(200), 1, ByteOrder::BigEndian, 1, 0, 200, 200, 200},
        {"float never swapped", FloatBytes(1234.9f), 5, ByteOrder::BigEndian, 1, 0, 1234, 1234 % 256, 1234.9f},
        {"float -1 wraps", FloatBytes(-1.0f), 5, ByteOrder::LittleEndian, 1, 0, 65535, 255, -1.0f},
        {"double 65536", DoubleBytes(65536.0), 8, ByteOrder::BigEndian, 1, 0, 0, 0, 65536.0f},
        {"u16 scaled", Bytes().le16(100), 2, ByteOrder::LittleEndian, 2.5f, -0.75f, 249, 249, 249.25f},
        {"u8 offset only", Bytes().u8(10), 1, ByteOrder::LittleEndian, 1, 300, 310, 54, 310},
        {"float scaled", FloatBytes(3.0f), 5, ByteOrder::LittleEndian, -1, 0, 65533, 253, -3.0f},
        {"u32 300 big-endian", Bytes().be32(300), 4, ByteOrder::BigEndian, 1, 0, 300, 44, 300},
        {"u32 300 bytes read little-endian", Bytes().be32(300), 4, ByteOrder::LittleEndian, 1, 0, 0, 0, 738263040.0f},
        {"u32 all ones", Bytes().be32(0xFFFFFFFFu), 4, ByteOrder::BigEndian, 1, 0, 65535, 255, 4294967296.0f},
        {"u32 pdp order swaps", Bytes().be32(256), 4, ByteOrder::Pdp, 1, 0, 256, 0, 256},
        {"float 1e30", FloatBytes(1.0e30f), 5, ByteOrder::LittleEndian, 1, 0, 0, 0, 1.0e30f},
        {"float 255.9", FloatBytes(255.9f), 5, ByteOrder::LittleEndian, 1, 0, 255, 255, 255.9f},
        {"u8 scale 2 offset -10", Bytes().u8(255), 1, ByteOrder::LittleEndian, 2, -10, 500, 244, 500},
        {"u8 half", Bytes().u8(3), 1, ByteOrder::LittleEndian, 0.5f, 0, 1, 1, 1.5f},
        {"double 0.1", DoubleBytes(0.1), 8, ByteOrder::LittleEndian, 1, 0, 0, 0, 0.1f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadOne<unsigned short>(c), c.as_u16);
        EXPECT_EQ(ReadOne<unsigned char>(c), c.as_u8);
        EXPECT_FLOAT_EQ(ReadOne<float>(c), c.as_float);
    }
}

TEST(ReadRawSamples, FloatSamplesPassBitForBitAndNanBecomesZeroInIntegerPixels) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Read below as big-endian on purpose: a swap would turn these patterns into other numbers.
    const std::string bytes = FloatBytes(nan) + FloatBytes(inf) + FloatBytes(-inf);
    const auto f = Read<float, float>(bytes, 3, 1, ByteOrder::BigEndian);
    // NaN compares unequal even to itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan(f.at(0, 0)));
    EXPECT_EQ(f.at(1, 0), inf);
    EXPECT_EQ(f.at(2, 0), -inf);
    // Both infinities become 0 as well, so no value without an integer counterpart reaches the
    // conversion unhandled.
    const auto u = Read<float, unsigned short>(bytes, 3, 1, ByteOrder::BigEndian);
    EXPECT_EQ(u.at(0, 0), 0);
    EXPECT_EQ(u.at(1, 0), 0);
    EXPECT_EQ(u.at(2, 0), 0);
}

TEST(ReadRawSamples, BulkReadSwapsEverySample) {
    // 3 x 2 big-endian 16-bit samples, read without a sink (one read) and with one.
    Bytes b;
    // The two bytes of each value differ, so one sample left unswapped shows: 1 would read as 256
    // and 0xFF00 as 255.
    for (unsigned v : {1u, 2u, 0x0304u, 0xFF00u, 5u, 0xABCDu}) b.be16(v);
    RecordingProgress progress;
    // The casts give both list entries one type; a bare nullptr beside a pointer would leave the
    // list's type undeduced.
    for (ubrix::ProgressInterface* p : {static_cast<ubrix::ProgressInterface*>(nullptr),
                                        static_cast<ubrix::ProgressInterface*>(&progress)}) {
        auto image = Read<unsigned short, unsigned short>(b, 3, 2, ByteOrder::BigEndian, 1, 0, p);
        const unsigned expect[] = {1, 2, 0x0304, 0xFF00, 5, 0xABCD};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(image.data[i], expect[i]) << i;
    }
}

template <class T>
class RawSamplesContract : public ::testing::Test {};
TYPED_TEST_SUITE(RawSamplesContract, PixelTypes);

TYPED_TEST(RawSamplesContract, ReportsOneRowOfSourceBytesPerRow) {
    Bytes b;
    // Samples 1 to 6 in two columns and three rows, so the last pixel must be 6.
    for (int i = 0; i < 6; ++i) b.le16(i + 1);
    RecordingProgress progress;
    auto image = Read<unsigned short, TypeParam>(b, 2, 3, ByteOrder::LittleEndian, 1, 0, &progress);
    ASSERT_EQ(progress.reports.size(), 3u);
    for (unsigned r = 0; r < 3; ++r) {
        EXPECT_EQ(progress.reports[r].line1, "head");
        EXPECT_EQ(progress.reports[r].line2, "path");
        // Progress counts bytes of the file, not of the image: two samples of two bytes make 4 per
        // row and 12 in total, whatever the pixel type.
        EXPECT_EQ(progress.reports[r].done, (r + 1) * 4);
        EXPECT_EQ(progress.reports[r].total, 12u);
    }
    EXPECT_EQ(image.at(1, 2), TypeParam(6));
}

TYPED_TEST(RawSamplesContract, StopAtFirstReportKeepsFirstRowAndZeroesTheRest) {
    Bytes b;
    // The samples run from 7 to 12. None is zero, so a zero pixel can only be one that was not
    // read.
    for (int i = 0; i < 6; ++i) b.le16(i + 7);
    RecordingProgress progress(1);
    auto image = Read<unsigned short, TypeParam>(b, 2, 3, ByteOrder::LittleEndian, 1, 0, &progress);
    EXPECT_EQ(progress.reports.size(), 1u);
    // Stopping does not shrink the image; the rows not reached are zeroed instead.
    EXPECT_EQ(image.width, 2u);
    EXPECT_EQ(image.height, 3u);
    EXPECT_EQ(image.at(0, 0), TypeParam(7));
    EXPECT_EQ(image.at(1, 0), TypeParam(8));
    for (std::uint32_t i = 2; i < 6; ++i) EXPECT_EQ(image.data[i], TypeParam(0)) << i;
}

TYPED_TEST(RawSamplesContract, ShortReadThrowsAfterStoringCompleteRows) {
    Bytes b;
    for (int i = 0; i < 6; ++i) b.le16(i + 1);
    // The last sample loses its second byte. Sample 5 is still complete in the file, but its row
    // is not.
    const std::string short_file = b.str().substr(0, 11);  // one byte short
    for (bool with_sink : {false, true}) {
        SCOPED_TRACE(with_sink);
        TempDir dir;
        File f = OpenBytes(dir, short_file);
        // The image is kept outside the Read helper, which could not return it once the reader
        // throws.
        ip::RasterImage<TypeParam> image;
        image.resize(2, 3);
        RecordingProgress progress;
        try {
            ReadRawSamples<unsigned short>(f.get(), ByteOrder::LittleEndian, 1, 0, &image,
                                           with_sink ? &progress : nullptr, "h", "p");
            FAIL() << "no exception";
        } catch (const ubrix::io_error& e) {
            EXPECT_STREQ(e.what(), ubrix::io_error_message);
        }
        if (with_sink) {
            // Rows one and two are reported; the incomplete third is not.
            EXPECT_EQ(progress.reports.size(), 2u);
        }
        EXPECT_EQ(image.at(0, 1), TypeParam(3));
        EXPECT_EQ(image.at(1, 1), TypeParam(4));
        // Sample 5 was present, yet the pixel is 0: a row is stored whole or not at all.
        EXPECT_EQ(image.at(0, 2), TypeParam(0));
        EXPECT_EQ(image.at(1, 2), TypeParam(0));
    }
}

TYPED_TEST(RawSamplesContract, ConvertingPathShortReadThrows) {
    TempDir dir;
    // Nine bytes of the 16 that a 2 x 2 image needs: the first row is complete, the second has one
    // byte.
    File f = OpenBytes(dir, Bytes().le32(1).le32(2).u8(0));
    ip::RasterImage<TypeParam> image;
    image.resize(2, 2);
    EXPECT_THROW(ReadRawSamples<std::uint32_t>(f.get(), ByteOrder::LittleEndian, 1, 0, &image, nullptr, "h", "p"),
                 ubrix::io_error);
    EXPECT_EQ(image.at(1, 0), TypeParam(2));
    EXPECT_EQ(image.at(0, 1), TypeParam(0));
}

TYPED_TEST(RawSamplesContract, ImageWithoutPixelsReadsNothing) {
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{0, 0}, {0, 4}, {4, 0}};
    for (auto [w, h] : sizes) {
        for (bool with_sink : {false, true}) {
            TempDir dir;
            // The file is empty, so asking it for even one sample would be a short read and throw.
            File f = OpenBytes(dir, "");
            ip::RasterImage<TypeParam> image;
            image.resize(w, h);
            RecordingProgress progress;
            EXPECT_NO_THROW(ReadRawSamples<unsigned short>(f.get(), ByteOrder::LittleEndian, 1, 0, &image,
                                                           with_sink ? &progress : nullptr, "h", "p"));
            EXPECT_TRUE(progress.reports.empty());
        }
    }
}


// Images larger than one read: the reads in several pieces must keep row
// order, reports, stop position and short-read handling of a row-by-row read.
template <class S>
std::string LargeFile(std::uint32_t w, std::uint32_t h, std::size_t cut) {
    Bytes b;
    for (std::uint32_t i = 0; i < w * h; ++i) {
        if constexpr (sizeof(S) == 1) b.u8(i * 7);
        else b.be16(i * 7);
    }
    return b.str().substr(0, b.size() - cut);
}

// Repeats the pattern of LargeFile for one index: the cast to S wraps as the stored sample did.
// For 16 bits, index 10000 gives 70000 - 65536 = 4464, which the pixel policy then turns into T.
template <class S, class T>
T Expected(std::uint32_t i) {
    const auto v = static_cast<S>(i * 7);
    return ip::PixelPolicy<T>::FromInteger(v);
}

TYPED_TEST(RawSamplesContract, ReadsInPiecesLikeRowByRow) {
    const std::uint32_t w = 1000, h = 700;  // 1.4 MB of 16-bit samples
    // -1 never stops. 1 stops inside the first piece, 600 well into the data, and 700 at the last
    // row, where a stop still counts as incomplete although nothing is left to read.
    for (int stop_at : {-1, 1, 600, 700}) {
        SCOPED_TRACE(stop_at);
        TempDir dir;
        File f = OpenBytes(dir, LargeFile<unsigned short>(w, h, 0));
        ip::RasterImage<TypeParam> image;
        image.resize(w, h);
        RecordingProgress progress(stop_at);
        const bool complete = ReadRawSamples<unsigned short>(f.get(), ByteOrder::BigEndian, 1, 0, &image, &progress, "h", "p");
        const std::uint32_t rows = stop_at < 0 ? h : std::uint32_t(stop_at);
        EXPECT_EQ(complete, stop_at < 0);
        EXPECT_EQ(progress.reports.size(), rows);
        // The file must stand right after the last reported row, even where a larger piece was
        // read: 600 rows end at byte 600 x 1000 x 2 = 1200000. Callers that read on from there
        // depend on it. The cast comes first so that the product is formed in off_t.
        EXPECT_EQ(ftello(f.get()), off_t(rows) * w * 2);
        // Mismatches are counted and checked once; a check per pixel could print hundreds of
        // thousands of failures.
        std::uint32_t wrong = 0;
        for (std::uint32_t i = 0; i < w * h; ++i)
            wrong += image.data[i] != (i < rows * w ? Expected<unsigned short, TypeParam>(i) : TypeParam(0));
        EXPECT_EQ(wrong, 0u);
    }
}

TYPED_TEST(RawSamplesContract, ShortReadInALaterPiece) {
    const std::uint32_t w = 1500, h = 800;  // 8-bit samples: three pieces
    for (bool with_sink : {false, true}) {
        TempDir dir;
        // One missing byte makes only the last row incomplete, so 799 of the 800 rows must be
        // stored and reported.
        File f = OpenBytes(dir, LargeFile<unsigned char>(w, h, 1));
        ip::RasterImage<TypeParam> image;
        image.resize(w, h);
        RecordingProgress progress;
        EXPECT_THROW(ReadRawSamples<unsigned char>(f.get(), ByteOrder::BigEndian, 1, 0, &image,
                                                   with_sink ? &progress : nullptr, "h", "p"),
                     ubrix::io_error);
        if (with_sink) {
            EXPECT_EQ(progress.reports.size(), h - 1);
        }
        std::uint32_t wrong = 0;
        for (std::uint32_t i = 0; i < w * h; ++i)
            wrong += image.data[i] != (i < (h - 1) * w ? Expected<unsigned char, TypeParam>(i) : TypeParam(0));
        EXPECT_EQ(wrong, 0u);
    }
}

}  // namespace
