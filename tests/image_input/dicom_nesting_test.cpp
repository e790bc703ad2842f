// The library parses a DICOM file by recursing once a sequence or item
// level, so the reader measures the nesting over the bytes first: a file
// nested beyond the limit, in any encoding, is declined at once (as a damaged
// file is) instead of overflowing the stack, one at the limit loads, and the
// real files are followed to their end. A file whose first element cannot
// start a dataset, 50 MB of zeros among them, is declined before the parse.
#include <gtest/gtest.h>

#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dicom_bytes.h"
#include "foundation/exceptions.h"
#include "foundation/regular_file.h"
#include "image_input/dicom_nesting.h"
#include "image_input/dicom_reader.h"
#include "image_input/load_image.h"
#include "reader_test_util.h"
#include "support/test_support.h"

namespace {

using namespace dicom_bytes;
using image_input::DicomVerdict;
using image_input::kMaxDicomNesting;
using reader_test::ExpectSentinel;
using reader_test::Kind;
using reader_test::Outcome;
using reader_test::Pixels;
using reader_test::Sentinel;
using testing_support::RecordingDialogs;
using testing_support::TempDir;
using testing_support::WriteFile;

const char* const kNotDicom = "The file cannot be treated as a DICOM image (status code: 0)";
const std::string kTooDeep = "The file cannot be treated as a DICOM image (sequences nested deeper than " +
                             std::to_string(kMaxDicomNesting) + " levels)";

// Raw deflate, as the deflated transfer syntax holds the dataset.
std::string Deflate(const std::string& raw) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&z, raw.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

constexpr Encoding kEL{true, false}, kIL{false, false}, kEB{true, true};

// A 3 x 1 image nesting `pairs` sequences, each with its item (two levels).
struct Form {
    const char* name;
    std::function<std::string(std::uint32_t pairs)> file;
};

const std::vector<Form>& Forms() {
    static const std::vector<Form> forms = {
        {"explicit little endian, undefined lengths",
         [](std::uint32_t n) { return Part10(kExplicitLittle, NestedImage(kEL, n, false)); }},
        {"explicit little endian, defined lengths",
         [](std::uint32_t n) { return Part10(kExplicitLittle, NestedImage(kEL, n, true)); }},
        {"implicit little endian, undefined lengths",
         [](std::uint32_t n) { return Part10(kImplicitLittle, NestedImage(kIL, n, false)); }},
        {"implicit little endian, defined lengths",
         [](std::uint32_t n) { return Part10(kImplicitLittle, NestedImage(kIL, n, true)); }},
        {"explicit big endian, undefined lengths",
         [](std::uint32_t n) { return Part10(kExplicitBig, NestedImage(kEB, n, false)); }},
        {"explicit big endian, defined lengths",
         [](std::uint32_t n) { return Part10(kExplicitBig, NestedImage(kEB, n, true)); }},
        {"deflated", [](std::uint32_t n) { return Part10(kDeflated, Deflate(NestedImage(kEL, n, false))); }},
        {"implicit without preamble or meta group", [](std::uint32_t n) { return NestedImage(kIL, n, false); }},
        {"explicit without preamble or meta group", [](std::uint32_t n) { return NestedImage(kEL, n, true); }},
        // A private element of VR UN and undefined length is read as a
        // sequence whose items are implicit VR, whatever the file's syntax.
        {"UN of undefined length, implicit inside",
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

image_input::DicomNesting Measure(const std::string& path) {
    const ubrix::RegularFile file = ubrix::OpenRegularFile(path);
    return image_input::MeasureDicomNesting(file.fd(), file.size());
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(DicomNesting, AFileNestedToTheLimitLoads) {
    TempDir dir;
    RecordingDialogs dialogs;
    for (const Form& form : Forms()) {
        SCOPED_TRACE(form.name);
        const std::string path = dir.file("limit.dcm");
        WriteFile(path, form.file(kMaxDicomNesting / 2));
        const image_input::DicomNesting nesting = Measure(path);
        EXPECT_EQ(nesting.verdict, DicomVerdict::parse);
        EXPECT_EQ(nesting.depth, kMaxDicomNesting);
        EXPECT_TRUE(nesting.followed);
        ip::RasterImage<unsigned short> image;
        const auto outcome = Outcome([&] { LoadDICOM<unsigned short>(path.c_str(), &image, nullptr); });
        ASSERT_EQ(outcome.first, Kind::none) << outcome.second;
        EXPECT_EQ(Pixels(image), (std::vector<double>{1, 2, 3}));
    }
}

// One pair beyond the limit, the 6 000 and 100 000 of the crash reports:
// declined, the image left as it was, in the time of reading the file once.
TEST(DicomNesting, AFileNestedBeyondTheLimitIsDeclinedAtOnce) {
    TempDir dir;
    RecordingDialogs dialogs;
    for (const Form& form : Forms()) {
        for (const std::uint32_t pairs : {kMaxDicomNesting / 2 + 1, 6000u, 100000u}) {
            SCOPED_TRACE(std::string(form.name) + ", " + std::to_string(pairs));
            const std::string path = dir.file("deep.dcm");
            WriteFile(path, form.file(pairs));
            EXPECT_EQ(Measure(path).verdict, DicomVerdict::too_deep);
            auto image = Sentinel<unsigned short>();
            const auto start = std::chrono::steady_clock::now();
            const auto outcome = Outcome([&] { LoadDICOM<unsigned short>(path.c_str(), &image, nullptr); });
            EXPECT_LT(SecondsSince(start), 1.0);
            EXPECT_EQ(outcome.first, Kind::mismatch);
            EXPECT_EQ(outcome.second, kTooDeep);
            ExpectSentinel(image);
        }
    }
    // Through the chain, which the other readers decline as well.
    const std::string path = dir.file("deep.dcm");
    WriteFile(path, Forms()[0].file(100000));
    ip::RasterImage<float> image;
    EXPECT_EQ(Outcome([&] { LoadImage<float>(path.c_str(), &image, nullptr); }),
              std::make_pair(Kind::mismatch, std::string("Unsupported image format.")));
}

// Where the walk cannot follow the bytes (here an element where a sequence
// holds only items), the item tags left bound what the library could still
// nest: few of them let it parse (it refuses the file itself), many do not.
TEST(DicomNesting, BytesTheWalkCannotFollowAreBoundedByTheirItemTags) {
    TempDir dir;
    struct Case {
        std::uint32_t item_tags;
        DicomVerdict verdict;
    };
    for (const Case c : {Case{10, DicomVerdict::parse}, Case{kMaxDicomNesting / 2, DicomVerdict::too_deep}}) {
        SCOPED_TRACE(c.item_tags);
        Stream s(kEL);
        s.Image(3).Header(0x0040, 0xA730, "SQ", kUndefined).Text(0x0010, 0x0020, "LO", "ID");
        for (std::uint32_t i = 0; i < c.item_tags; ++i) s.Item();
        const std::string path = dir.file("unfollowed.dcm");
        WriteFile(path, Part10(kExplicitLittle, s.bytes()));
        const image_input::DicomNesting nesting = Measure(path);
        EXPECT_EQ(nesting.verdict, c.verdict);
        EXPECT_FALSE(nesting.followed);
    }
}

TEST(DicomNesting, RealFilesAreFollowedToTheirEnd) {
    const std::string root = testing_support::RealDataDir();
    if (root.empty()) GTEST_SKIP() << "no realdata";
    int files = 0;
    for (const char* folder : {"dicom", "diconde"}) {
        for (const auto& entry : std::filesystem::directory_iterator(root + "/" + folder)) {
            if (entry.path().filename() == "no_meta.dcm") continue;  // a stray byte first: not parsed
            SCOPED_TRACE(entry.path().string());
            const image_input::DicomNesting nesting = Measure(entry.path().string());
            EXPECT_EQ(nesting.verdict, DicomVerdict::parse);
            EXPECT_TRUE(nesting.followed);
            EXPECT_LE(nesting.depth, 8u);
            ++files;
        }
    }
    EXPECT_GT(files, 20);
}

// Without the preamble the first element must be able to start a dataset,
// and elements far out of order are no dataset;
// a dataset without the meta group (implicit VR from group 0008 on, as
// CR-MONO1-10-chest among the real files) still is.
TEST(DicomNesting, AFirstElementThatCannotStartADatasetIsDeclinedBeforeTheParse) {
    TempDir dir;
    RecordingDialogs dialogs;
    struct Case {
        const char* name;
        std::string bytes;
        DicomVerdict verdict;
    };
    const std::string image = NestedImage(kIL, 0, false);
    const Case cases[] = {
        {"zeros", std::string(4096, '\0'), DicomVerdict::not_dicom},
        {"command group first", Stream(kIL).US(0x0000, 0x0100, 1).bytes() + image, DicomVerdict::not_dicom},
        {"item first", Stream(kIL).Item(8).bytes() + image, DicomVerdict::not_dicom},
        {"a value beyond the file", Stream(kIL).Header(0x0008, 0x0005, "CS", 1 << 20).bytes() + image,
         DicomVerdict::not_dicom},
        {"shorter than an element", std::string("\x08\x00\x05", 3), DicomVerdict::not_dicom},
        {"elements far out of order", [] {
             Stream s(kIL);
             for (std::uint16_t e = 200; e > 0; --e) s.Text(0x0009, e, "LO", "x");
             return s.bytes();
         }() + image,
         DicomVerdict::not_dicom},
        {"implicit from group 0008", Stream(kIL).Text(0x0008, 0x0005, "CS", "ISO_IR 100").bytes() + image,
         DicomVerdict::parse},
        {"explicit from group 0008", Stream(kEL).Text(0x0008, 0x0005, "CS", "ISO_IR 100").bytes() +
                                         NestedImage(kEL, 0, false),
         DicomVerdict::parse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("first.dcm");
        WriteFile(path, c.bytes);
        EXPECT_EQ(Measure(path).verdict, c.verdict);
        auto loaded = Sentinel<unsigned short>();
        const auto outcome = Outcome([&] { LoadDICOM<unsigned short>(path.c_str(), &loaded, nullptr); });
        if (c.verdict == DicomVerdict::parse) {
            EXPECT_EQ(outcome.first, Kind::none) << outcome.second;
            EXPECT_EQ(Pixels(loaded), (std::vector<double>{1, 2, 3}));
        } else {
            EXPECT_EQ(outcome, std::make_pair(Kind::mismatch, std::string(kNotDicom)));
            ExpectSentinel(loaded);
        }
    }
}

// 50 MB of zeros took the parse 47 s, a few bytes a read, as a stream of
// empty elements (0000,0000); after the preamble, or behind the 4-byte
// header of a dark raw frame, they are the same stream. Files sparse:
// written in no time.
TEST(DicomNesting, FiftyMegabytesOfZerosAreDeclinedAtOnce) {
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
        EXPECT_EQ(Measure(path).verdict, DicomVerdict::not_dicom);
        for (int n = 0; n < 2; ++n) {
            auto image = Sentinel<unsigned short>();
            const auto start = std::chrono::steady_clock::now();
            const auto outcome = Outcome([&] { LoadDICOM<unsigned short>(path.c_str(), &image, nullptr); });
            EXPECT_LT(SecondsSince(start), 0.5);
            EXPECT_EQ(outcome, std::make_pair(Kind::mismatch, std::string(kNotDicom)));
            ExpectSentinel(image);
        }
    }
}

}  // namespace
