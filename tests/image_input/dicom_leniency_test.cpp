// Files that the library and other DICOM tools read load with their pixels:
// what a careless writer, a network store or the library's own converter
// makes (private sequences in implicit VR, elements out of order, zero
// padding after the dataset, VRs that are no standard VR); only elements so
// far out of order that sorting them would take the library minutes are
// refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcistrmb.h>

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

constexpr Encoding kEL{true, false}, kIL{false, false};

// A sequence of `items` items, each holding the given elements.
std::string Items(Encoding e, std::uint16_t group, std::uint16_t element, const char* vr, int items,
                  const std::function<void(Stream&)>& item) {
    Stream s(e);
    s.Header(group, element, vr, kUndefined);
    for (int i = 0; i < items; ++i) {
        s.Item();
        item(s);
        s.ItemEnd();
    }
    s.SequenceEnd();
    return s.bytes();
}

std::string ImplicitPrivateSequence(int items, bool defined) {
    Stream head(kIL);
    head.Image(3).Text(0x0029, 0x0010, "LO", "ACME 1.1");
    Stream body(kIL);
    for (int i = 0; i < items; ++i) {
        Stream item(kIL);
        item.Text(0x0029, 0x1001, "LO", "value " + std::to_string(i));
        body.Item(defined ? std::uint32_t(item.bytes().size()) : kUndefined).Raw(item.bytes());
        if (!defined) body.ItemEnd();
    }
    if (!defined) body.SequenceEnd();
    Stream seq(kIL);
    seq.Header(0x0029, 0x1010, "", defined ? std::uint32_t(body.bytes().size()) : kUndefined).Raw(body.bytes());
    return Part10(kImplicitLittle, head.bytes() + seq.bytes() + Stream(kIL).Pixels(3).bytes());
}

// (0010,0021) before (0010,0020) in each item.
std::string OutOfOrderItems(int items) {
    Stream head(kEL);
    head.Image(3);
    return Part10(kExplicitLittle, head.bytes() + Items(kEL, 0x0040, 0xA730, "SQ", items, [](Stream& s) {
                                       s.Text(0x0010, 0x0021, "LO", "issuer").Text(0x0010, 0x0020, "LO", "ID");
                                   }) + Stream(kEL).Pixels(3).bytes());
}

std::string Padded(Encoding e, const char* syntax, std::size_t zeros) {
    return Part10(syntax, NestedImage(e, 1, false)) + std::string(zeros, '\0');
}

// An explicit file holding a private UN sequence of items, converted to
// implicit VR by the library, as its converter does.
std::string ConvertedToImplicit(int items) {
    Stream head(kEL);
    head.Image(3);
    Stream un(kEL);
    un.Header(0x0029, 0x1010, "UN", kUndefined);
    Stream inner(kIL);
    for (int i = 0; i < items; ++i) inner.Item().Text(0x0029, 0x1001, "LO", "x").ItemEnd();
    inner.SequenceEnd();
    const std::string explicit_file = Part10(kExplicitLittle, head.bytes() + Stream(kEL).Text(0x0029, 0x0010, "LO", "ACME 1.1").bytes() +
                                                                   un.bytes() + inner.bytes() + Stream(kEL).Pixels(3).bytes());
    DcmInputBufferStream in;
    in.setBuffer(explicit_file.data(), offile_off_t(explicit_file.size()));
    in.setEos();
    DcmFileFormat file;
    file.transferInit();
    EXPECT_TRUE(file.read(in).good());
    file.transferEnd();
    testing_support::TempDir dir;
    const std::string path = dir.file("converted.dcm");
    EXPECT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianImplicit).good());
    return testing_support::ReadFile(path);
}

// 500 frames whose per-frame items hold Pixel Measures before Frame Content.
std::string ManyFramesOutOfOrder() {
    Stream head(kEL);
    head.US(0x0028, 0x0002, 1).Text(0x0028, 0x0004, "CS", "MONOCHROME2").Text(0x0028, 0x0008, "IS", "500");
    head.US(0x0028, 0x0010, 1).US(0x0028, 0x0011, 3);
    head.US(0x0028, 0x0100, 8).US(0x0028, 0x0101, 8).US(0x0028, 0x0102, 7).US(0x0028, 0x0103, 0);
    const std::string groups = Items(kEL, 0x5200, 0x9230, "SQ", 500, [](Stream& s) {
        s.Raw(Items(kEL, 0x0028, 0x9110, "SQ", 1, [](Stream& m) { m.Text(0x0028, 0x0030, "DS", "0.1\\0.1"); }));
        s.Raw(Items(kEL, 0x0020, 0x9111, "SQ", 1, [](Stream& c) { c.Text(0x0020, 0x9157, "UL", ""); }));
    });
    std::string pixels;
    for (int f = 0; f < 500; ++f) pixels += std::string("\1\2\3", 3);
    return Part10(kExplicitLittle, head.bytes() + groups +
                                       Stream(kEL).Header(0x7FE0, 0x0010, "OB", std::uint32_t(pixels.size())).Raw(pixels).bytes());
}

// The library's private dictionary knows (0009,xx00) of this creator as a
// sequence, so in implicit VR it parses the value as one.
std::string KnownPrivateSequence(int items) {
    Stream head(kIL);
    head.Image(3).Text(0x0009, 0x0010, "LO", "DCMTK_ANONYMIZER");
    Stream seq(kIL);
    seq.Header(0x0009, 0x1000, "", kUndefined);
    for (int i = 0; i < items; ++i) seq.Item().Text(0x0009, 0x1010, "LO", "x").ItemEnd();
    seq.SequenceEnd();
    return Part10(kImplicitLittle, head.bytes() + seq.bytes() + Stream(kIL).Pixels(3).bytes());
}

TEST(DicomLeniency, FilesTheLibraryReadsLoadWithTheirPixels) {
    testing_support::TempDir dir;
    testing_support::RecordingDialogs dialogs;
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"an implicit private sequence of 200 items", ImplicitPrivateSequence(200, false)},
        {"an implicit private sequence of 200 items, defined lengths", ImplicitPrivateSequence(200, true)},
        {"a flat implicit private sequence of 128 items", ImplicitPrivateSequence(128, false)},
        {"65 items with elements out of order", OutOfOrderItems(65)},
        {"explicit, 1000 zero bytes after", Padded(kEL, kExplicitLittle, 1000)},
        {"explicit, 4096 zero bytes after", Padded(kEL, kExplicitLittle, 4096)},
        {"implicit, 768 zero bytes after", Padded(kIL, kImplicitLittle, 768)},
        // Fewer bytes than an element's header: padding to a block of the medium.
        {"explicit, 7 zero bytes after", Padded(kEL, kExplicitLittle, 7)},
        {"explicit, 12 zero bytes after", Padded(kEL, kExplicitLittle, 12)},
        {"implicit, 3 zero bytes after", Padded(kIL, kImplicitLittle, 3)},
        {"explicit, 7 spaces after", Part10(kExplicitLittle, NestedImage(kEL, 1, false)) + "       "},
        {"a 1000-item UN sequence converted to implicit VR", ConvertedToImplicit(1000)},
        {"500 frames, per-frame items out of order", ManyFramesOutOfOrder()},
        {"a private sequence the dictionary knows, 130 items in implicit VR", KnownPrivateSequence(130)},
        {"a VR of ?? with a two-byte length",
         Part10(kExplicitLittle, Stream(kEL).Header(0x0010, 0x0010, "??", 4).Raw("ABCD").bytes() +
                                     NestedImage(kEL, 0, false))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("lenient.dcm");
        testing_support::WriteFile(path, c.bytes);
        ip::RasterImage<unsigned short> image;
        const auto outcome = Outcome([&] { LoadDICOM<unsigned short>(path.c_str(), &image, nullptr); });
        ASSERT_EQ(outcome.first, Kind::none) << outcome.second;
        EXPECT_EQ(Pixels(image), (std::vector<double>{1, 2, 3}));
    }
}

// Only a tail too short for an element's header is padding: a file cut
// inside its Pixel Data, or one whose last bytes are a header cut short with
// no image before them, is still no image.
TEST(DicomLeniency, AFileCutInsideItsValuesIsStillRefused) {
    testing_support::TempDir dir;
    testing_support::RecordingDialogs dialogs;
    const std::string whole = Part10(kExplicitLittle, NestedImage(kEL, 1, false));
    const std::string no_image = Part10(kExplicitLittle, Stream(kEL).Text(0x0010, 0x0010, "PN", "A^B").bytes());
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"cut 3 bytes into the last pixel", whole.substr(0, whole.size() - 3)},
        {"no image, then 5 bytes of a header", no_image + std::string("\x10\x00\x20\x00\x4C", 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("cut.dcm");
        testing_support::WriteFile(path, c.bytes);
        ip::RasterImage<unsigned short> image;
        const auto outcome = Outcome([&] { LoadDICOM<unsigned short>(path.c_str(), &image, nullptr); });
        EXPECT_NE(outcome.first, Kind::none);
        EXPECT_EQ(image.width, 0u);
    }
}

// The library sorts each element into its list, walking back from the end
// past every greater one: elements in falling order cost the square of
// their number. Those of careless writers, even a shuffled list of
// thousands or many short reversed items, load; a list of 20 000 in falling
// order (200 million steps) is refused as too costly before they are
// walked, in either byte order.
TEST(DicomLeniency, ElementsOutOfOrderLoadUntilTheirSortingCostsTooMuch) {
    testing_support::TempDir dir;
    testing_support::RecordingDialogs dialogs;
    std::vector<std::uint16_t> shuffled(3000);
    for (std::size_t i = 0; i < shuffled.size(); ++i) shuffled[i] = std::uint16_t(0x1000 + i);
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(75));
    const auto list = [](Encoding e, const std::vector<std::uint16_t>& elements) {
        Stream s(e);
        for (const std::uint16_t element : elements) s.Text(0x0009, element, "LO", "x");
        return s.bytes();
    };
    std::vector<std::uint16_t> falling(20000);
    for (std::size_t i = 0; i < falling.size(); ++i) falling[i] = std::uint16_t(0xFFFF - i);
    std::vector<std::uint16_t> reversed(10);
    for (std::size_t i = 0; i < reversed.size(); ++i) reversed[i] = std::uint16_t(0x1010 - i);
    Stream items(kEL);
    items.Header(0x0040, 0xA730, "SQ", kUndefined);
    for (int i = 0; i < 2000; ++i) items.Item().Raw(list(kEL, reversed)).ItemEnd();
    items.SequenceEnd();
    const Encoding kEB{true, true};
    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
    };
    const Case cases[] = {
        {"3000 elements shuffled", Part10(kExplicitLittle, list(kEL, shuffled) + NestedImage(kEL, 0, false)), true},
        {"2000 items of 10 reversed elements", Part10(kExplicitLittle, items.bytes() + NestedImage(kEL, 0, false)), true},
        {"20 000 elements falling", Part10(kExplicitLittle, list(kEL, falling) + NestedImage(kEL, 0, false)), false},
        {"20 000 elements falling, big endian", Part10(kExplicitBig, list(kEB, falling) + NestedImage(kEB, 0, false)),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("order.dcm");
        testing_support::WriteFile(path, c.bytes);
        ip::RasterImage<unsigned short> image;
        const auto outcome = Outcome([&] { LoadDICOM<unsigned short>(path.c_str(), &image, nullptr); });
        if (c.loads) {
            ASSERT_EQ(outcome.first, Kind::none) << outcome.second;
            EXPECT_EQ(Pixels(image), (std::vector<double>{1, 2, 3}));
        } else {
            EXPECT_EQ(outcome, std::make_pair(Kind::format, image_input::TooCostlyText()));
        }
    }
}

// The image attributes, then a block of ascending private elements, then
// Pixel Data: the library inserts each at the end (0.3 s for 12 000 in
// explicit VR). And a deflated 2048 x 1040 16-bit image whose pixels
// alternate FFFE and E000, item tags in every read of its value, holding no
// sequence. Both load with their pixels.
TEST(DicomLeniency, BlocksAfterTheImageAndItemLikePixelsLoad) {
    testing_support::TempDir dir;
    testing_support::RecordingDialogs dialogs;
    const auto ascending = [](Encoding e, int n) {
        Stream s(e);
        s.Image(3);
        for (int i = 0; i < n; ++i) s.Text(0x0009, std::uint16_t(0x1000 + i), "LO", "x");
        return s.Pixels(3).bytes();
    };
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"12 000 ascending, explicit", Part10(kExplicitLittle, ascending(kEL, 12000))},
        {"20 000 ascending, implicit", Part10(kImplicitLittle, ascending(kIL, 20000))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("block.dcm");
        testing_support::WriteFile(path, c.bytes);
        ip::RasterImage<unsigned short> image;
        const auto outcome = Outcome([&] { LoadDICOM<unsigned short>(path.c_str(), &image, nullptr); });
        ASSERT_EQ(outcome.first, Kind::none) << outcome.second;
        EXPECT_EQ(Pixels(image), (std::vector<double>{1, 2, 3}));
    }

    constexpr std::uint16_t kColumns = 2048, kRows = 1040;
    Stream s(kEL);
    s.US(0x0028, 0x0002, 1).Text(0x0028, 0x0004, "CS", "MONOCHROME2");
    s.US(0x0028, 0x0010, kRows).US(0x0028, 0x0011, kColumns);
    s.US(0x0028, 0x0100, 16).US(0x0028, 0x0101, 16).US(0x0028, 0x0102, 15).US(0x0028, 0x0103, 0);
    s.Header(0x7FE0, 0x0010, "OW", std::uint32_t(kRows) * kColumns * 2);
    for (std::uint32_t i = 0; i < std::uint32_t(kRows) * kColumns; ++i) s.U16(i % 2 ? 0xE000 : 0xFFFE);
    const std::string file = Part10(kDeflated, Deflate(s.bytes()));
    EXPECT_LT(file.size(), 8000u);
    const std::string path = dir.file("pattern.dcm");
    testing_support::WriteFile(path, file);
    ip::RasterImage<unsigned short> image;
    const auto outcome = Outcome([&] { LoadDICOM<unsigned short>(path.c_str(), &image, nullptr); });
    ASSERT_EQ(outcome.first, Kind::none) << outcome.second;
    ASSERT_EQ(image.width, kColumns);
    ASSERT_EQ(image.height, kRows);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < image.data.size(); ++i) wrong += image.data[i] != (i % 2 ? 0xE000 : 0xFFFE);
    EXPECT_EQ(wrong, 0u);
}

}  // namespace
