// TIFF reader cases the format tests leave out: every text-tag row of the
// table in one file, and the mean of three 32-bit samples for float pixels.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "image_input/tiff_reader.h"
#include "reader_test_util.h"
#include "support/test_support.h"

using reader_test::Bytes;
using reader_test::Pixels;
using reader_test::PixelTypes;
using testing_support::TempDir;

namespace {

// A little-endian, single-strip TIFF of one row with any further IFD entries,
// written byte by byte so that each tag has the type the test says.
struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count;
    std::string value;  // count values of the type, little-endian
};

struct Row {
    std::uint16_t width, samples, bits;
    std::string pixels;  // the row's samples, little-endian
};

std::string TinyTiff(const Row& row, std::vector<Entry> extra) {
    auto short_value = [](std::uint16_t v) { return Bytes().le16(v).str(); };
    auto long_value = [](std::uint32_t v) { return Bytes().le32(v).str(); };
    Bytes bits;
    for (unsigned s = 0; s < row.samples; ++s) bits.le16(row.bits);
    std::vector<Entry> entries = {
        {256, 3, 1, short_value(row.width)},
        {257, 3, 1, short_value(1)},
        {258, 3, row.samples, bits.str()},
        {259, 3, 1, short_value(1)},
        {262, 3, 1, short_value(row.samples == 3 ? 2 : 1)},
        {273, 4, 1, long_value(8)},
        {277, 3, 1, short_value(row.samples)},
        {278, 4, 1, long_value(1)},
        {279, 4, 1, long_value(static_cast<std::uint32_t>(row.pixels.size()))},
    };
    entries.insert(entries.end(), extra.begin(), extra.end());
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });

    Bytes file;
    file.text("II").le16(42).le32(0).text(row.pixels);  // the strip at offset 8
    while (file.size() % 2) file.u8(0);
    const std::size_t ifd = file.size();
    const std::size_t data = ifd + 2 + entries.size() * 12 + 4;
    std::string overflow;
    Bytes table;
    table.le16(static_cast<unsigned>(entries.size()));
    for (const Entry& e : entries) {
        table.le16(e.tag).le16(e.type).le32(e.count);
        if (e.value.size() <= 4) {
            std::string v = e.value;
            v.resize(4, '\0');
            table.text(v);
        } else {
            table.le32(static_cast<std::uint32_t>(data + overflow.size()));
            overflow += e.value;
            if (overflow.size() % 2) overflow.push_back('\0');
        }
    }
    table.le32(0);
    std::string out = file.str() + table.str() + overflow;
    const std::string offset = Bytes().le32(static_cast<std::uint32_t>(ifd)).str();
    out.replace(4, 4, offset);
    return out;
}

Entry Ascii(std::uint16_t tag, const std::string& text) {
    return {tag, 2, static_cast<std::uint32_t>(text.size() + 1), text + std::string(1, '\0')};
}

template <class T>
class TiffTextTags : public ::testing::Test {};
TYPED_TEST_SUITE(TiffTextTags, PixelTypes);

// libtiff 4.5 drops the fax-only rows BadLines and ConsecutiveBadLines
// outside fax files, and fax files are refused for their 1-bit samples, so
// those two rows never give a record; the other thirteen all do.
TYPED_TEST(TiffTextTags, EveryTableTagBecomesARecordInTableOrder) {
    const std::vector<Entry> tags = {
        Ascii(269, "doc"),  Ascii(270, "desc"),  Ascii(271, "make"),   Ascii(272, "model"),
        Ascii(285, "page"), Ascii(305, "soft"),  Ascii(306, "2026:12:15 09:00:00"),
        Ascii(315, "artist"), Ascii(316, "host"), Ascii(337, "printer"),
        {700, 1, 5, "<x/>z"},
        {33723, 4, 2, "IPTCdata"},
        Ascii(33432, "(c)"),
    };
    TempDir dir;
    const std::string path = dir.file("tags.tif");
    testing_support::WriteFile(path, TinyTiff({2, 1, 8, {char(7), char(9)}}, tags));
    ip::RasterImage<TypeParam> image;
    LoadTIFF<TypeParam>(path.c_str(), &image, nullptr);
    EXPECT_EQ(Pixels(image), (std::vector<double>{7, 9}));
    const std::vector<ip::MetaPiece> expected = {
        {1, "0x13b", 1, "artist"}, {1, "0x8298", 1, "(c)"},    {1, "0x132", 1, "2026:12:15 09:00:00"},
        {1, "0x10d", 1, "doc"},    {1, "0x11d", 1, "page"},    {1, "0x10e", 1, "desc"},
        {1, "0x13c", 1, "host"},   {1, "0x10f", 1, "make"},    {1, "0x110", 1, "model"},
        {1, "0x151", 1, "printer"}, {1, "0x131", 1, "soft"},   {1, "0x2bc", 1, "<x/>z"},
        {1, "0x83bb", 1, "IPTCdata"},
    };
    ASSERT_EQ(image.metadata.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(image.metadata[i].key_type, expected[i].key_type);
        EXPECT_EQ(image.metadata[i].key, expected[i].key);
        EXPECT_EQ(int(image.metadata[i].value_type), int(expected[i].value_type));
        EXPECT_EQ(image.metadata[i].value, expected[i].value);
    }
}

// Float pixels hold the sum times the double nearest 1/3, formed in extended
// precision and rounded once. Means of 32-bit samples that lie halfway between
// two floats show the difference to a division in double: 2^25 + 6 lies
// between 2^25 + 4 and 2^25 + 8, and the product, a hair below it, rounds down.
TEST(TiffFloatMean, MeanOfThirtyTwoBitSamplesIsRoundedOnceFromTheExtendedProduct) {
    struct Case {
        std::uint32_t r, g, b;
        float expected;
    };
    const Case cases[] = {
        {33554438u, 33554438u, 33554438u, 33554436.0f},  // 2^25 + 6, halfway: down
        {33554434u, 33554434u, 33554434u, 33554432.0f},  // 2^25 + 2, halfway: down
        {1u, 2u, 4u, static_cast<float>(7.0 / 3)},
        {4294967295u, 4294967295u, 4294967295u, 4294967296.0f},
    };
    Bytes row;
    for (const Case& c : cases) row.le32(c.r).le32(c.g).le32(c.b);
    TempDir dir;
    const std::string path = dir.file("rgb32.tif");
    testing_support::WriteFile(path, TinyTiff({std::size(cases), 3, 32, row.str()}, {}));
    ip::RasterImage<float> image;
    LoadTIFF<float>(path.c_str(), &image, nullptr);
    ASSERT_EQ(image.width, std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(image.data[i], cases[i].expected) << i;
}

}  // namespace
