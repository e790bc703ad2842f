// What a load may cost in memory: a long binary value keeps its record with
// a bounded text (its first bytes and its length), and a deflated dataset
// inflates only to what its image needs plus the metadata allowance.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dicom_bytes.h"
#include "dicom_deflate.h"
#include "image_input/dicom_parse.h"
#include "image_input/dicom_reader.h"
#include "reader_test_util.h"
#include "support/test_support.h"

namespace {

using namespace dicom_bytes;
using reader_test::Kind;
using reader_test::Outcome;
using reader_test::Pixels;

constexpr Encoding kEL{true, false};

const ip::MetaPiece* Record(const ip::RasterImage<unsigned short>& image, const std::string& key) {
    for (const ip::MetaPiece& r : image.metadata)
        if (r.key == key) return &r;
    return nullptr;
}

// A 3 x 1 image with a private OB value of `bytes` bytes (0, 1, 2, ...)
// before it.
std::string WithValue(std::uint32_t bytes) {
    std::string value(bytes, '\0');
    for (std::uint32_t i = 0; i < bytes; ++i) value[i] = char(i);
    Stream s(kEL);
    s.Text(0x0009, 0x0010, "LO", "ACME 1.1").Header(0x0009, 0x1001, "OB", bytes).Raw(value);
    return s.bytes() + NestedImage(kEL, 0, false);
}

TEST(DicomMemory, ALongBinaryValueKeepsItsFirstBytesAndItsLength) {
    testing_support::TempDir dir;
    testing_support::RecordingDialogs dialogs;
    struct Case {
        std::uint32_t bytes;
        std::string text;
    };
    std::string whole;
    for (std::uint32_t i = 0; i < (64u << 10); ++i) {
        static const char digits[] = "0123456789abcdef";
        if (i > 0) whole += '\\';
        whole += {digits[(i >> 4) & 15], digits[i & 15]};
    }
    const Case cases[] = {
        {64u << 10, whole},
        {(64u << 10) + 2, "00\\01\\02\\03\\04\\05\\06\\07\\08\\09\\0a\\0b\\0c\\0d\\0e\\0f\\... (65538 bytes)"},
        {64u << 20, "00\\01\\02\\03\\04\\05\\06\\07\\08\\09\\0a\\0b\\0c\\0d\\0e\\0f\\... (67108864 bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::string path = dir.file("long.dcm");
        testing_support::WriteFile(path, Part10(kExplicitLittle, WithValue(c.bytes)));
        ip::RasterImage<unsigned short> image;
        LoadDICOM<unsigned short>(path.c_str(), &image, nullptr);
        EXPECT_EQ(Pixels(image), (std::vector<double>{1, 2, 3}));
        const ip::MetaPiece* record = Record(image, "0x0009:0x1001");
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->value, c.text);
    }
}

// A deflated 64 MB value of zeros (a 65 KB file) is more than the allowance
// and its 3 x 1 image need: refused before the rest is inflated. A value
// that fits what a large image needs beside the allowance loads.
TEST(DicomMemory, ADeflatedDatasetInflatesOnlyToWhatItsImageNeeds) {
    testing_support::TempDir dir;
    testing_support::RecordingDialogs dialogs;
    const std::string zeros = dir.file("zeros.dcm");
    {
        Stream s(kEL);
        s.Text(0x0009, 0x0010, "LO", "ACME 1.1").Header(0x0009, 0x1001, "OB", 64u << 20).Raw(std::string(64u << 20, '\0'));
        testing_support::WriteFile(zeros, Part10(kDeflated, Deflate(s.bytes() + NestedImage(kEL, 0, false))));
    }
    ip::RasterImage<unsigned short> image;
    EXPECT_EQ(Outcome([&] { LoadDICOM<unsigned short>(zeros.c_str(), &image, nullptr); }),
              std::make_pair(Kind::format, image_input::InflatesTooFarText(image_input::kInflatedMetadataAllowance)));

    // 2048 x 2048 x 16 bits (8 MB) after a value of 60 MB: over the
    // allowance alone, within it and the image.
    const std::string large = dir.file("large.dcm");
    {
        Stream s(kEL);
        s.Text(0x0009, 0x0010, "LO", "ACME 1.1").Header(0x0009, 0x1001, "OB", 60u << 20).Raw(std::string(60u << 20, '\0'));
        s.US(0x0028, 0x0002, 1).Text(0x0028, 0x0004, "CS", "MONOCHROME2");
        s.US(0x0028, 0x0010, 2048).US(0x0028, 0x0011, 2048);
        s.US(0x0028, 0x0100, 16).US(0x0028, 0x0101, 16).US(0x0028, 0x0102, 15).US(0x0028, 0x0103, 0);
        std::string pixels(std::size_t(2048) * 2048 * 2, '\0');
        pixels[pixels.size() - 2] = 7;
        s.Header(0x7FE0, 0x0010, "OW", std::uint32_t(pixels.size())).Raw(pixels);
        testing_support::WriteFile(large, Part10(kDeflated, Deflate(s.bytes())));
    }
    const auto outcome = Outcome([&] { LoadDICOM<unsigned short>(large.c_str(), &image, nullptr); });
    ASSERT_EQ(outcome.first, Kind::none) << outcome.second;
    ASSERT_EQ(image.width, 2048u);
    EXPECT_EQ(image.data[image.data.size() - 1], 7);
    EXPECT_EQ(image.data[0], 0);
}

}  // namespace
