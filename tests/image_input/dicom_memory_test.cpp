// What a load may cost in memory: a long binary value keeps its record with
// a bounded text (its first bytes and its length), and a deflated dataset
// inflates only to what its Pixel Data gives the reader plus the metadata
// allowance, whatever its attributes claim.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <string>
#include <tuple>
#include <vector>

#include "dicom_bytes.h"
#include "dicom_deflate.h"
#include "peak_memory.h"
#include "image_input/dicom_parse.h"
#include "image_input/dicom_reader.h"
#include "reader_test_util.h"
#include "support/test_support.h"

namespace {

using namespace dicom_bytes;
using reader_test::Kind;
using reader_test::Outcome;
using reader_test::Pixels;
using peak_memory::PeakAboveIdle;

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

// Image attributes (16 bits, MONOCHROME2) claiming rows x columns x frames.
std::string Claim(std::uint16_t rows, std::uint16_t columns, const char* frames) {
    Stream s(kEL);
    s.US(0x0028, 0x0002, 1).Text(0x0028, 0x0004, "CS", "MONOCHROME2").Text(0x0028, 0x0008, "IS", frames);
    s.US(0x0028, 0x0010, rows).US(0x0028, 0x0011, columns);
    s.US(0x0028, 0x0100, 16).US(0x0028, 0x0101, 16).US(0x0028, 0x0102, 15).US(0x0028, 0x0103, 0);
    return s.bytes();
}

// Deflated files of a megabyte or so whose attributes claim a vast image and
// whose values inflate to a gigabyte: only Pixel Data may take what the
// reader takes of it, and only when it holds that much; each is refused
// when its inflation passes the allowance, a few MB above the idle process.
TEST(DicomMemory, WhatTheAttributesClaimGivesNoOtherValueRoom) {
    testing_support::TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        std::uint64_t budget;
    };
    const std::string two_bytes = Stream(kEL).Header(0x7FE0, 0x0010, "OW", 2).U16(7).bytes();
    const auto after_pixels = [](std::uint16_t element, std::uint32_t mib) {
        return Stream(kEL).Header(0x7FE1, element, "OB", mib << 20).bytes();
    };
    const Case cases[] = {
        {"65535 x 65535 x 1000 claimed, two 512 MB values after Pixel Data",
         Part10(kDeflated, DeflateWithZeros({{Claim(65535, 65535, "1000") + two_bytes + after_pixels(0x1001, 512), 512},
                                             {after_pixels(0x1002, 512), 512}})),
         image_input::kInflatedMetadataAllowance},
        {"4 x 4 x 2147483647 claimed, one 1000 MB value after Pixel Data",
         Part10(kDeflated, DeflateWithZeros({{Claim(4, 4, "2147483647") + two_bytes + after_pixels(0x1001, 1000), 1000}})),
         image_input::kInflatedMetadataAllowance},
        {"65535 x 65535 claimed, Pixel Data of 1000 MB",
         Part10(kDeflated, DeflateWithZeros(
                              {{Claim(65535, 65535, "1") + Stream(kEL).Header(0x7FE0, 0x0010, "OW", 1000u << 20).bytes(), 1000}})),
         image_input::kInflatedMetadataAllowance},
        {"4 x 4 claimed, Pixel Data of 1000 MB",
         Part10(kDeflated, DeflateWithZeros(
                              {{Claim(4, 4, "1") + Stream(kEL).Header(0x7FE0, 0x0010, "OW", 1000u << 20).bytes(), 1000}})),
         image_input::kInflatedMetadataAllowance + 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("claims.dcm");
        testing_support::WriteFile(path, c.bytes);
        EXPECT_LT(c.bytes.size(), std::size_t(2) << 20);
        const auto [peak, outcome] = PeakAboveIdle([&] {
            testing_support::RecordingDialogs dialogs;
            ip::RasterImage<unsigned short> image;
            return Outcome([&] { LoadDICOM<unsigned short>(path.c_str(), &image, nullptr); }).second;
        });
        EXPECT_EQ(outcome, image_input::InflatesTooFarText(c.budget));
        // The library allocates a value's buffer before it reads it; untouched,
        // that costs no memory, but the address sanitizer marks its shadow (an
        // eighth of it).
        std::uint64_t most = std::uint64_t(16) << 20;
#ifdef __SANITIZE_ADDRESS__
        most += (std::uint64_t(1000) << 20) / 8;
#endif
        EXPECT_LT(peak, most) << peak;
    }
}

}  // namespace

namespace {

using peak_memory::kResidentPerByte;

// What the promise allows a load that yields a 3 x 1 image: 256 MB over the
// idle process, and a few MB for what the test's own child holds.
constexpr std::uint64_t kPromisedPeak = std::uint64_t(256) << 20;
constexpr std::uint64_t kFewMb = std::uint64_t(8) << 20;

struct MemoryShape {
    const char* name;
    const char* transfer_syntax;
    std::function<std::string(std::uint32_t n)> dataset;
    std::uint32_t n;
};

// A private creator of `bytes` bytes (as UN: the dictionary makes it LO),
// then the 256 elements of its block, each of which gets a copy of it.
std::string CreatorCopies(std::uint32_t bytes) {
    Stream s(kEL);
    s.Header(0x0009, 0x0010, "UN", bytes).Raw(std::string(bytes, 'A'));
    for (std::uint32_t i = 0; i < 256; ++i) s.Text(0x0009, std::uint16_t(0x1000 + i), "LO", "x");
    return s.bytes() + NestedImage(kEL, 0, false);
}

// n empty elements of ascending tags (of groups no private creator can
// reserve): eight bytes each in the file, a few hundred in the library's
// objects.
std::string EmptyElements(std::uint32_t n) {
    Stream s(kEL);
    for (std::uint32_t i = 0; i < n; ++i) s.Header(std::uint16_t(0x0100 + 2 * (i >> 16)), std::uint16_t(i), "LO", 0);
    return s.bytes() + NestedImage(kEL, 0, false);
}

// n values of 4 KB, which the library reads with the elements (values up
// to the parse's read length are held), then the image.
std::string ValuesHeld(std::uint32_t n) {
    Stream s(kEL);
    const std::string value(4096, 'v');
    for (std::uint32_t i = 0; i < n; ++i)
        s.Header(std::uint16_t(0x0100 + 2 * (i >> 16)), std::uint16_t(i), "OB", 4096).Raw(value);
    return s.bytes() + NestedImage(kEL, 0, false);
}

std::string MemoryFile(const MemoryShape& shape, std::uint32_t n) {
    const std::string dataset = shape.dataset(n);
    return Part10(shape.transfer_syntax, shape.transfer_syntax == std::string(kDeflated) ? Deflate(dataset) : dataset);
}

}  // namespace

// Shapes whose memory no model charges, N and 8N, in a child process each:
// what the library builds is measured, so the file of 8N either loads with
// a peak that grew about as much as its work, or is refused as too costly
// (by its memory, or by its time where the sanitizers' allocator makes the
// library slower than it is) with a peak a few MB over the promise (the
// sanitizers' padding aside).
TEST(DicomMemory, WhatTheLibraryBuildsIsMeasuredNotModelled) {
    testing_support::TempDir dir;
    const MemoryShape shapes[] = {
        {"a creator copied into its block, deflated", kDeflated, CreatorCopies, 128u << 10},
        {"a creator copied into its block, explicit", kExplicitLittle, CreatorCopies, 128u << 10},
        {"empty elements, deflated", kDeflated, EmptyElements, 20000},
        {"empty elements, explicit", kExplicitLittle, EmptyElements, 20000},
        {"values of 4 KB held, explicit", kExplicitLittle, ValuesHeld, 500},
    };
    for (const MemoryShape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        std::uint64_t peaks[2] = {};
        std::string outcomes[2];
        for (int i = 0; i < 2; ++i) {
            const std::string path = dir.file("memory.dcm");
            testing_support::WriteFile(path, MemoryFile(shape, i == 0 ? shape.n : 8 * shape.n));
            std::tie(peaks[i], outcomes[i]) = PeakAboveIdle([&] {
                testing_support::RecordingDialogs dialogs;
                ip::RasterImage<unsigned short> image;
                return Outcome([&] { LoadDICOM<unsigned short>(path.c_str(), &image, nullptr); }).second;
            });
        }
        std::printf("%s: %llu MB for N (%s), %llu MB for 8N (%s)\n", shape.name,
                    static_cast<unsigned long long>(peaks[0] >> 20), outcomes[0].empty() ? "loads" : outcomes[0].c_str(),
                    static_cast<unsigned long long>(peaks[1] >> 20), outcomes[1].empty() ? "loads" : outcomes[1].c_str());
        EXPECT_EQ(outcomes[0], "");
        if (outcomes[1].empty()) {
            EXPECT_LT(peaks[1], 10 * peaks[0] + kFewMb);
        } else {
            EXPECT_EQ(outcomes[1], image_input::TooCostlyText());
        }
        EXPECT_LT(peaks[1], std::uint64_t(kResidentPerByte * double(kPromisedPeak + kFewMb)));
    }
}
