// The library parses a DICOM file by recursing once a sequence or item
// level. Whatever the bytes say about their own structure (a VR the library
// reads with a short length, a meta group longer or shorter than its
// elements, a deflated dataset), no file can make it recurse past its stack:
// a file nested to the limit loads, one nested beyond it is refused with the
// reason, on any thread with the stack for the limit, and a file of zeros is
// no dataset.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include "dicom_bytes.h"
#include "dicom_deflate.h"
#include "foundation/exceptions.h"
#include "foundation/regular_file.h"
#include "image_input/dicom_parse.h"
#include "image_input/dicom_reader.h"
#include "image_input/load_image.h"
#include "reader_test_util.h"
#include "support/test_support.h"

namespace {

using namespace dicom_bytes;
using image_input::kMaxDicomNesting;
using reader_test::ExpectSentinel;
using reader_test::Kind;
using reader_test::Outcome;
using reader_test::Pixels;
using reader_test::Sentinel;
using testing_support::RecordingDialogs;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kNotDicom = image_input::kNotDicomText;

constexpr Encoding kEL{true, false}, kIL{false, false}, kEB{true, true};

// A 3 x 1 image nesting `pairs` sequences, each with its item (two levels).
struct Form {
    const char* name;
    bool preamble;
    std::function<std::string(std::uint32_t pairs)> file;
};

const std::vector<Form>& Forms() {
    static const std::vector<Form> forms = {
        {"explicit little endian, undefined lengths", true,
         [](std::uint32_t n) { return Part10(kExplicitLittle, NestedImage(kEL, n, false)); }},
        {"explicit little endian, defined lengths", true,
         [](std::uint32_t n) { return Part10(kExplicitLittle, NestedImage(kEL, n, true)); }},
        {"implicit little endian, undefined lengths", true,
         [](std::uint32_t n) { return Part10(kImplicitLittle, NestedImage(kIL, n, false)); }},
        {"implicit little endian, defined lengths", true,
         [](std::uint32_t n) { return Part10(kImplicitLittle, NestedImage(kIL, n, true)); }},
        {"explicit big endian, undefined lengths", true,
         [](std::uint32_t n) { return Part10(kExplicitBig, NestedImage(kEB, n, false)); }},
        {"explicit big endian, defined lengths", true,
         [](std::uint32_t n) { return Part10(kExplicitBig, NestedImage(kEB, n, true)); }},
        {"deflated", true, [](std::uint32_t n) { return Part10(kDeflated, Deflate(NestedImage(kEL, n, false))); }},
        {"implicit without preamble or meta group", false,
         [](std::uint32_t n) { return NestedImage(kIL, n, false); }},
        {"explicit without preamble or meta group", false,
         [](std::uint32_t n) { return NestedImage(kEL, n, true); }},
        // A private element of VR UN and undefined length is read as a
        // sequence whose items are implicit VR, whatever the file's syntax.
        {"UN of undefined length, implicit inside", true,
         [](std::uint32_t n) {
             Stream outer(kEL), inner(kIL), tail(kEL);
             outer.Image(3).Header(0x0029, 0x1010, "UN", kUndefined).Item();
             inner.Nested(n - 1, false);
             tail.ItemEnd().SequenceEnd().Pixels(3);
             return Part10(kExplicitLittle, outer.bytes() + inner.bytes() + tail.bytes());
         }},
    };
    return forms;
}

image_input::DicomParse Parse(const std::string& path) {
    const ubrix::RegularFile file = ubrix::OpenRegularFile(path);
    return image_input::ParseDicomFile(file, 4096);
}

TEST(DicomNesting, AFileNestedToTheLimitLoads) {
    TempDir dir;
    RecordingDialogs dialogs;
    for (const Form& form : Forms()) {
        SCOPED_TRACE(form.name);
        const std::string path = dir.file("limit.dcm");
        WriteFile(path, form.file(kMaxDicomNesting / 2));
        EXPECT_EQ(Parse(path).depth, kMaxDicomNesting);
        ip::RasterImage<unsigned short> image;
        const auto outcome = Outcome([&] { LoadDICOM<unsigned short>(path.c_str(), &image, nullptr); });
        ASSERT_EQ(outcome.first, Kind::none) << outcome.second;
        EXPECT_EQ(Pixels(image), (std::vector<double>{1, 2, 3}));
    }
}

// One pair beyond the limit, and 6 000 of the crash reports (the 8 MB main
// stack ends from about 5 600 on; 100 000 once): refused with the reason,
// the image left as it was. A file the preamble names DICOM says so through
// the chain too.
TEST(DicomNesting, AFileNestedBeyondTheLimitIsRefusedWithTheReason) {
    TempDir dir;
    RecordingDialogs dialogs;
    for (const Form& form : Forms()) {
        for (const std::uint32_t pairs : {kMaxDicomNesting / 2 + 1, 6000u}) {
            SCOPED_TRACE(std::string(form.name) + ", " + std::to_string(pairs));
            const std::string path = dir.file("deep.dcm");
            WriteFile(path, form.file(pairs));
            auto image = Sentinel<unsigned short>();
            const auto outcome = Outcome([&] { LoadDICOM<unsigned short>(path.c_str(), &image, nullptr); });
            EXPECT_EQ(outcome, std::make_pair(form.preamble ? Kind::format : Kind::mismatch,
                                              image_input::TooDeepText()));
            ExpectSentinel(image);
        }
    }
    const std::string path = dir.file("deep.dcm");
    WriteFile(path, Forms()[2].file(100000));
    auto deep = Sentinel<unsigned short>();
    EXPECT_EQ(Outcome([&] { LoadDICOM<unsigned short>(path.c_str(), &deep, nullptr); }),
              std::make_pair(Kind::format, image_input::TooDeepText()));
    ip::RasterImage<float> image;
    EXPECT_EQ(Outcome([&] { LoadImage<float>(path.c_str(), &image, nullptr); }),
              std::make_pair(Kind::format, image_input::TooDeepText()));
}

// Files that hid a nest of 100 000 levels (8 000 behind the short meta
// group) from a walk of their elements, each a crash of the program: the
// library parses what they hold, and they are refused as too deep. Here
// 8 000, deeper than the main stack takes.
TEST(DicomNesting, HeadersThatHideANestFromAWalkAreRefusedAsTooDeep) {
    TempDir dir;
    RecordingDialogs dialogs;
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::string nest = Stream(kEL).Nested(8000, false).bytes();
    const std::string pixels = Stream(kEL).Pixels(3).bytes();
    const std::string image = Stream(kEL).Image(3).bytes();
    // The deflated syntax, its UID padded to 300 bytes.
    std::string long_uid = kDeflated;
    long_uid.resize(300, ' ');
    Stream long_uid_meta;
    long_uid_meta.Header(0x0002, 0x0001, "OB", 2).Raw(std::string("\0\1", 2));
    long_uid_meta.Header(0x0002, 0x0010, "UI", std::uint32_t(long_uid.size())).Raw(long_uid);
    // A meta group that ends before the Transfer Syntax UID naming deflate,
    // which is then read as the first element of a raw explicit dataset.
    Stream short_meta;
    short_meta.Header(0x0002, 0x0001, "OB", 2).Raw(std::string("\0\1", 2));
    short_meta.Text(0x0002, 0x0002, "UI", "1.2.840.10008.5.1.4.1.1.7").Text(0x0002, 0x0003, "UI", "1.2.3.4");
    const std::string after_short = Stream(kEL).Text(0x0002, 0x0010, "UI", kDeflated).bytes();
    const Case cases[] = {
        {"a VR of ?? read with a two-byte length",
         Part10(kExplicitLittle, image + Stream(kEL).Header(0x0010, 0x0010, "??", 4).Raw("\xF0\xFF\xFF\x7F").bytes() +
                                     nest + pixels)},
        {"a VR of lower-case letters", Part10(kExplicitLittle, image +
                                                                   Stream(kEL)
                                                                       .Header(0x0010, 0x0010, "ab", 4)
                                                                       .Raw("\xF0\xFF\xFF\x7F")
                                                                       .bytes() +
                                                                   nest + pixels)},
        // The library reads 11 00 10 00 58 58 00 01 00 00 00 00 as one more
        // meta element, (0011,0010) of VR XX and no value; a walk of
        // implicit VR reads a length of 0x01005858.
        {"a meta group length 12 bytes too large",
         Part10Of(MetaElements(kExplicitLittle),
                  Stream(kIL).Header(0x0011, 0x0010, "", 0x01005858).U32(0).bytes() + image + nest + pixels, 12)},
        {"a meta group length that ends before the Transfer Syntax UID",
         Part10Of(short_meta.bytes(), after_short + image + Stream(kEL).Nested(8000, false).bytes() + pixels)},
        {"a Transfer Syntax UID of 300 bytes", Part10Of(long_uid_meta.bytes(), Deflate(image + nest + pixels))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("hidden.dcm");
        WriteFile(path, c.bytes);
        auto image_read = Sentinel<unsigned short>();
        const auto outcome = Outcome([&] { LoadDICOM<unsigned short>(path.c_str(), &image_read, nullptr); });
        EXPECT_EQ(outcome, std::make_pair(Kind::format, image_input::TooDeepText()));
        ExpectSentinel(image_read);
    }
}

// The thread a load runs on needs only the stack to destroy a dataset at
// the limit (kDestroyStack): a nest at the limit loads on a 512 KB thread,
// and so do the many flat items of an enhanced multi-frame file; the nest
// one beyond is refused there as on the main thread.
TEST(DicomNesting, ALoadNeedsOnlyTheStackForTheLimit) {
    TempDir dir;
    RecordingDialogs dialogs;
    Stream flat(kEL);
    flat.Image(3).Header(0x5200, 0x9230, "SQ", kUndefined);
    for (int i = 0; i < 20000; ++i) flat.Item().Text(0x0020, 0x9157, "UL", "").ItemEnd();
    flat.SequenceEnd().Pixels(3);
    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
    };
    const Case cases[] = {
        {"nested to the limit", Part10(kExplicitLittle, NestedImage(kEL, kMaxDicomNesting / 2, false)), true},
        {"20 000 items in one sequence", Part10(kExplicitLittle, flat.bytes()), true},
        {"nested 3 000 deep", Part10(kImplicitLittle, NestedImage(kIL, 3000, false)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("stack.dcm");
        WriteFile(path, c.bytes);
        ip::RasterImage<unsigned short> image;
        std::pair<Kind, std::string> outcome;
        OnThread(512 << 10, [&] { outcome = Outcome([&] { LoadDICOM<unsigned short>(path.c_str(), &image, nullptr); }); });
        if (c.loads) {
            EXPECT_EQ(outcome.first, Kind::none) << outcome.second;
            EXPECT_EQ(Pixels(image), (std::vector<double>{1, 2, 3}));
        } else {
            EXPECT_EQ(outcome, std::make_pair(Kind::format, image_input::TooDeepText()));
        }
    }
}

// Without the preamble the first element must be able to start a dataset;
// a dataset without the meta group (implicit VR from group 0008 on, as
// CR-MONO1-10-chest among the real files) still is, and so is one whose
// elements a careless writer put out of order.
TEST(DicomNesting, AFirstElementThatCannotStartADatasetIsDeclinedBeforeTheParse) {
    TempDir dir;
    RecordingDialogs dialogs;
    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
    };
    const std::string image = NestedImage(kIL, 0, false);
    const Case cases[] = {
        {"zeros", std::string(4096, '\0'), false},
        {"command group first", Stream(kIL).US(0x0000, 0x0100, 1).bytes() + image, false},
        {"item first", Stream(kIL).Item(8).bytes() + image, false},
        {"a value beyond the file", Stream(kIL).Header(0x0008, 0x0005, "CS", 1 << 20).bytes() + image, false},
        {"shorter than an element", std::string("\x08\x00\x05", 3), false},
        {"elements far out of order", [] {
             Stream s(kIL);
             for (std::uint16_t e = 200; e > 0; --e) s.Text(0x0009, e, "LO", "x");
             return s.bytes();
         }() + image,
         true},
        {"implicit from group 0008", Stream(kIL).Text(0x0008, 0x0005, "CS", "ISO_IR 100").bytes() + image, true},
        {"explicit from group 0008",
         Stream(kEL).Text(0x0008, 0x0005, "CS", "ISO_IR 100").bytes() + NestedImage(kEL, 0, false), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("first.dcm");
        WriteFile(path, c.bytes);
        auto loaded = Sentinel<unsigned short>();
        const auto outcome = Outcome([&] { LoadDICOM<unsigned short>(path.c_str(), &loaded, nullptr); });
        if (c.loads) {
            EXPECT_EQ(outcome.first, Kind::none) << outcome.second;
            EXPECT_EQ(Pixels(loaded), (std::vector<double>{1, 2, 3}));
        } else {
            EXPECT_EQ(outcome, std::make_pair(Kind::mismatch, kNotDicom));
            ExpectSentinel(loaded);
        }
    }
}

// 50 MB of zeros took the parse 47 s, a few bytes a read, as a stream of
// empty elements (0000,0000); after the preamble, or behind the 4-byte
// header of a dark raw frame, they are the same stream. The parse stops
// after kMostZeroHeaderReads of them: a few element headers of zeros are
// read (and dropped by the library as repeats) where more than that is no
// dataset. Files sparse: written in no time.
TEST(DicomNesting, ZerosAreNoDataset) {
    TempDir dir;
    RecordingDialogs dialogs;
    struct Case {
        const char* name;
        std::string head;
    };
    const Case cases[] = {
        {"zeros", ""},
        {"zeros after the preamble", std::string(128, '\0') + "DICM"},
        {"a 5000 x 5000 XYZ frame of zeros", Stream(kIL).U16(5000).U16(5000).bytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("zeros");
        WriteFile(path, c.head);
        ASSERT_EQ(::truncate(path.c_str(), 50 << 20), 0);
        for (int n = 0; n < 2; ++n) {
            auto image = Sentinel<unsigned short>();
            const auto outcome = Outcome([&] { LoadDICOM<unsigned short>(path.c_str(), &image, nullptr); });
            EXPECT_EQ(outcome, std::make_pair(Kind::mismatch, kNotDicom));
            ExpectSentinel(image);
        }
    }
    // Empty elements (0000,0000), four header reads each in explicit VR,
    // before an image: a few are taken, more are zeros.
    for (const unsigned elements : {image_input::kMostZeroHeaderReads / 4 - 1, image_input::kMostZeroHeaderReads / 4}) {
        SCOPED_TRACE(elements);
        const std::string path = dir.file("empty.dcm");
        WriteFile(path, Part10(kExplicitLittle, Stream(kEL).Text(0x0008, 0x0005, "CS", "ISO_IR 100").bytes() +
                                                    std::string(8 * elements, '\0') + NestedImage(kEL, 0, false)));
        ip::RasterImage<unsigned short> image;
        const auto outcome = Outcome([&] { LoadDICOM<unsigned short>(path.c_str(), &image, nullptr); });
        if (elements < image_input::kMostZeroHeaderReads / 4)
            EXPECT_EQ(outcome.first, Kind::none) << outcome.second;
        else
            EXPECT_EQ(outcome, std::make_pair(Kind::mismatch, kNotDicom));
    }
}

TEST(DicomNesting, RealFilesNestAFewLevels) {
    const std::string root = testing_support::RealDataDir();
    if (root.empty()) GTEST_SKIP() << "no realdata";
    int files = 0;
    for (const char* folder : {"dicom", "diconde"}) {
        for (const auto& entry : std::filesystem::directory_iterator(root + "/" + folder)) {
            if (entry.path().filename() == "no_meta.dcm") continue;  // a stray byte first: not parsed
            SCOPED_TRACE(entry.path().string());
            EXPECT_LE(Parse(entry.path().string()).depth, 8u);
            ++files;
        }
    }
    EXPECT_GT(files, 20);
}

}  // namespace
