// LoadAVS<T>: AVS field headers with embedded and separate samples, byte
// order, the header checks and their order, the per-type values and the
// reader contract for the three pixel types.
#include "image_input/avs_reader.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "image_input/load_image.h"
#include "reader_test_util.h"
#include "support/test_support.h"

namespace {

using reader_test::Bytes;
using reader_test::IsCleared;
using reader_test::IsSentinel;
using reader_test::Kind;
using reader_test::Outcome;
using reader_test::PixelTypes;
using reader_test::RecordingProgress;
using reader_test::Sentinel;
using testing_support::OpenDescriptorCount;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// A header of the given keyword lines (one per element) after the magic line.
std::string AvsHeader(const std::vector<std::string>& lines) {
    // The loader's magic check is case-sensitive and needs the blank after '#'. Each element gets
    // its own newline, so whatever is appended to the header starts at the beginning of a line,
    // which is where the form feed marker has to stand.
    std::string h = "# AVS field file\n";
    for (const std::string& l : lines) h += l + "\n";
    return h;
}

// The order of these seven lines matters to callers: the failure table drops lines by index (0
// ndim, 1 dim1, 2 dim2, 4 veclen, 5 data, 6 field). Inserting or moving a line here shifts those
// indices and makes the cases test something else.
std::vector<std::string> BaseLines(const std::string& data, unsigned w, unsigned h) {
    return {"ndim=2", "dim1=" + std::to_string(w), "dim2=" + std::to_string(h), "nspace=2", "veclen=1",
            "data=" + data, "field=uniform"};
}

// Header, the two form feeds, then the samples in the same file.
std::string EmbeddedAvs(const std::vector<std::string>& lines, const std::string& samples) {
    // The samples begin at the very next byte after the second form feed, with no padding or
    // newline, so a byte added between them would shift every pixel.
    return AvsHeader(lines) + "\f\f" + samples;
}

// Packs each value into one byte, so the values have to stay within 0 to 255; the result may
// contain zero bytes and must be handled by length, not as a C string.
std::string ByteSamples(const std::vector<unsigned>& v) {
    Bytes b;
    for (unsigned x : v) b.u8(x);
    return b;
}

// Runs the loader inside Outcome so that a failure comes back as a kind and a text to compare. The
// image is passed by pointer and stays with the caller, who can then check what the failed call
// did to it.
template <class T>
std::pair<Kind, std::string> RunAvs(const std::string& path, ip::RasterImage<T>* image,
                                    ubrix::ProgressInterface* progress = nullptr) {
    return Outcome([&] { LoadAVS<T>(path.c_str(), image, progress); });
}

// The class is empty because the tests need no shared state; it exists so that each test body is
// instantiated once per pixel type, available as TypeParam.
template <class T>
class AvsContract : public ::testing::Test {};
TYPED_TEST_SUITE(AvsContract, PixelTypes);

// The header written without blanks around '=', samples behind two form
// feeds: the 12 bytes in row order, pixel sizes 0, no metadata, one report
// per row with the header's path.
TYPED_TEST(AvsContract, EmbeddedBytesFillTheImageRowByRow) {
    TempDir dir;
    const std::string path = dir.file("m.fld");
    // The values above 127 detect a signed read: 255 taken as a signed char would become -1, which
    // is 65535 as an unsigned short and -1 as a float.
    const std::vector<unsigned> bytes = {0, 1, 2, 3, 10, 11, 12, 13, 253, 254, 255, 128};
    // Here dim2 does have blanks around its '=', so both spellings are covered. The comment, label
    // and unit lines must be passed over, and nspace is left out to show that it is not required.
    WriteFile(path, EmbeddedAvs({"# a comment", "ndim=2", "dim1=4", "dim2 = 3", "veclen=1", "data=byte",
                                 "field=uniform", "label=x", "unit=mm"},
                                ByteSamples(bytes)));
    // The load starts from an image that already has marked content, so the checks below show that
    // it was replaced and not merely left at its defaults.
    auto image = Sentinel<TypeParam>();
    RecordingProgress progress;
    // Counted immediately before the call, so that only files opened by the loader can make a
    // difference afterwards.
    const int before = OpenDescriptorCount();
    LoadAVS<TypeParam>(path.c_str(), &image, &progress);
    EXPECT_EQ(OpenDescriptorCount(), before);
    // The sizes are asserted, not just expected, because the loop below indexes 12 pixels and
    // would run past the data of a smaller image.
    ASSERT_EQ(image.width, 4u);
    ASSERT_EQ(image.height, 3u);
    for (std::size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(image.data[i], TypeParam(bytes[i])) << i;
    EXPECT_EQ(image.pixel_size_x, 0);
    EXPECT_EQ(image.pixel_size_y, 0);
    EXPECT_TRUE(image.metadata.empty());
    ASSERT_EQ(progress.reports.size(), 3u);
    for (unsigned r = 0; r < 3; ++r) {
        EXPECT_EQ(progress.reports[r].line1, "Loading 4 x 3 AVS Field");
        EXPECT_EQ(progress.reports[r].line2, path);
        // The count is cumulative, 4, 8 and 12 of 12. With one-byte samples, pixels and bytes give
        // the same numbers, so this case does not tell which of the two is reported.
        EXPECT_EQ(progress.reports[r].done, 4 * (r + 1));
        EXPECT_EQ(progress.reports[r].total, 12u);
    }
}

// Failures before the resize leave the image as it was; after it the image
// is empty. Each case closes every file it opened.
TYPED_TEST(AvsContract, FailuresInTheirOrderWithTheImageLeftOrCleared) {
    // The cleared flag records on which side of the resize a failure falls: false expects the
    // marked image untouched, true expects it emptied.
    struct Case {
        const char* name;
        std::string file;
        Kind kind;
        std::string text;
        bool cleared;
    };
    const std::string samples = ByteSamples({1, 2, 3, 4});
    // Takes the lines by value, so base stays intact for the next case. A drop index past the end,
    // such as 99, removes nothing, and extra goes to the end of the header, not to the dropped
    // place: with(base, 0, "ndim=3") removes ndim=2 and appends ndim=3 after field.
    auto with = [&](std::vector<std::string> lines, std::size_t drop, const std::string& extra) {
        if (drop < lines.size()) lines.erase(lines.begin() + std::ptrdiff_t(drop));
        if (!extra.empty()) lines.push_back(extra);
        return EmbeddedAvs(lines, samples);
    };
    // A 2 x 2 byte image needs exactly the four bytes in samples, so a case built from base fails
    // only for the line it changes.
    const auto base = BaseLines("byte", 2, 2);
    const std::string io = ubrix::io_error_message;
    const std::string not_avs = "The file is not an AVS Field (not in AVS FLD format).";
    // Texts are compared whole, so they must match the loader letter for letter. The flags show
    // that the data file is opened before the resize, while the sample type and byte order are
    // judged after it. The "bad endian" case names the header itself as its data file, so the open
    // succeeds and only the word pdp is refused. The type name is case-sensitive, hence "Short".
    // "one byte short" supplies three of the four bytes needed.
    const std::vector<Case> cases = {
        {"empty file", "", Kind::io, io, false},
        {"no blank after #", "#AVS field\nndim=2\n", Kind::mismatch, not_avs, false},
        {"lower case", "# avs\n", Kind::mismatch, not_avs, false},
        {"short magic", "# AV", Kind::mismatch, not_avs, false},
        {"binary", std::string("\x00\x70\x01\x02", 4), Kind::mismatch, not_avs, false},
        {"ndim 3", with(base, 0, "ndim=3"), Kind::format, "This AVS Field is not a 2D image.", false},
        {"no ndim", with(base, 0, ""), Kind::format, "This AVS Field is not a 2D image.", false},
        {"dim1 0", with(base, 1, "dim1=0"), Kind::format, "Empty FLD Field (one or both dimentions are equal to 0).",
         false},
        {"no dim2", with(base, 2, ""), Kind::format, "Empty FLD Field (one or both dimentions are equal to 0).",
         false},
        {"no veclen", with(base, 4, ""), Kind::format,
         "Only scalar AVS Fields are supported ('veclen' must be equal to 1)", false},
        {"veclen 3", with(base, 4, "veclen=3"), Kind::format,
         "Only scalar AVS Fields are supported ('veclen' must be equal to 1)", false},
        {"no field", with(base, 6, ""), Kind::format,
         "Unsupported AVS Field mapping: only uniform fields are supported!", false},
        {"rectilinear", with(base, 6, "field=rectilinear"), Kind::format,
         "Unsupported AVS Field mapping: only uniform fields are supported!", false},
        {"ascii data file", with(base, 99, "variable 1 file=d.txt filetype=ascii skip=6"), Kind::format,
         "ASCII data files of AVS Fields are not supported.", false},
        {"missing data file", with(base, 99, "variable 1 file=absent.raw filetype=binary"), Kind::io, io, false},
        {"Short", with(BaseLines("Short", 2, 2), 99, ""), Kind::format, "Unsupported data type in AVS Field.", true},
        {"xdr_short", with(BaseLines("xdr_short", 2, 2), 99, ""), Kind::format, "Unsupported data type in AVS Field.",
         true},
        {"no data", with(base, 5, ""), Kind::format, "Unsupported data type in AVS Field.", true},
        {"bad endian", with(BaseLines("short", 2, 2), 99, "variable 1 file=m.fld filetype=binary skip=0 endian=pdp"),
         Kind::format, "Unsupported/unknown byte order in AVS Field.", true},
        {"one byte short", EmbeddedAvs(base, ByteSamples({1, 2, 3})), Kind::io, io, true},
        {"no form feeds", AvsHeader(base), Kind::io, io, true},
    };
    // One directory serves all cases, with m.fld overwritten each time. Neither d.txt nor
    // absent.raw is ever created: the ASCII case must be refused from the header alone, and the
    // other must fail on opening.
    TempDir dir;
    const std::string path = dir.file("m.fld");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, c.file);
        // Marked afresh for each case, because an earlier case may have cleared it.
        auto image = Sentinel<TypeParam>();
        const int before = OpenDescriptorCount();
        const auto [kind, text] = RunAvs(path, &image);
        EXPECT_EQ(OpenDescriptorCount(), before);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(text, c.text);
        EXPECT_TRUE(c.cleared ? IsCleared(image) : IsSentinel(image));
    }
}

// The header file is never created, so the open fails before anything is known about the image,
// which therefore has to keep its content.
TYPED_TEST(AvsContract, MissingHeaderIsAnInputOutputError) {
    TempDir dir;
    auto image = Sentinel<TypeParam>();
    const auto [kind, text] = RunAvs(dir.file("absent.fld"), &image);
    EXPECT_EQ(kind, Kind::io);
    EXPECT_EQ(text, ubrix::io_error_message);
    EXPECT_TRUE(IsSentinel(image));
}

// Through the whole chain an AVS field is taken by its own slot, embedded or
// with a separate data file; no earlier slot claims it.
TYPED_TEST(AvsContract, TakenByItsOwnSlotInTheChain) {
    TempDir dir;
    // The separate variant holds the same 2 x 3 picture as the embedded one, but as 16-bit
    // samples, so one set of expectations serves both files.
    std::vector<std::string> separate = BaseLines("short", 2, 3);
    separate.push_back("variable 1 file=data.bin filetype=binary skip=2 endian=ibm");
    // The two 0xEE bytes are what skip=2 has to step over; if they were read, the first pixel
    // would be 0xEEEE and not 1. The samples are little-endian to agree with endian=ibm.
    WriteFile(dir.file("data.bin"), Bytes().u8(0xEE).u8(0xEE).le16(1).le16(2).le16(3).le16(4).le16(5).le16(6));
    const std::string files[] = {EmbeddedAvs(BaseLines("byte", 2, 3), ByteSamples({1, 2, 3, 4, 5, 6})),
                                 AvsHeader(separate)};
    for (const std::string& file : files) {
        // The name has no .fld extension, so the chain has to recognise the field by its content.
        const std::string path = dir.file("image.dat");
        WriteFile(path, file);
        ip::RasterImage<TypeParam> image;
        RecordingProgress progress;
        LoadImage<TypeParam>(path.c_str(), &image, &progress);
        ASSERT_EQ(image.width, 2u);
        ASSERT_EQ(image.height, 3u);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(image.data[i], TypeParam(i + 1));
        ASSERT_EQ(progress.reports.size(), 3u);
        // The values alone would not show which reader ran; the title of the report does.
        EXPECT_EQ(progress.reports[0].line1, "Loading 2 x 3 AVS Field");
    }
}

// A stop at the first report is a normal return: full size, the first row
// read, the rows not reached zero.
TYPED_TEST(AvsContract, StopAtFirstReportKeepsFullSizeAndZeroesTheRest) {
    TempDir dir;
    const std::string path = dir.file("m.fld");
    // Without a variable line, 16-bit samples are read as big-endian, so they are written that way
    // here.
    WriteFile(path, EmbeddedAvs(BaseLines("short", 2, 3), Bytes().be16(1).be16(2).be16(3).be16(4).be16(5).be16(6)));
    auto image = Sentinel<TypeParam>();
    // The argument makes the progress object ask for a stop at its first report, which comes after
    // row 0 has been stored.
    RecordingProgress progress(1);
    const int before = OpenDescriptorCount();
    LoadAVS<TypeParam>(path.c_str(), &image, &progress);
    EXPECT_EQ(OpenDescriptorCount(), before);
    EXPECT_EQ(progress.reports.size(), 1u);
    ASSERT_EQ(image.width, 2u);
    ASSERT_EQ(image.height, 3u);
    // Only the first row, 1 and 2, was read. The four zeros also show that the resize wiped the
    // marked content, since nothing else wrote to those pixels.
    const TypeParam expected[] = {1, 2, 0, 0, 0, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(image.data[i], expected[i]) << i;
}

// One field of every sample kind, byte order and a few values each; the
// expectations are what each pixel type stores.
struct ValueCase {
    const char* name;
    std::string data;
    std::string endian;  // "" means no variable line
    std::string samples;
    // Three expectations for the same three samples, one per pixel type; Expected picks the one
    // that matches the type under test.
    std::vector<unsigned short> u16;
    std::vector<unsigned char> u8;
    std::vector<float> f;
};

// Integer pixels keep the low bits: 70000 is 0x11170, giving 0x1170 = 4464 in 16 bits and 0x70 =
// 112 in 8. Floating samples are first cut toward zero, then wrapped: 1000.7 gives 1000 and 232,
// -1 gives 65535 and 255, NaN gives 0. Float pixels round large integers, so 16777217 becomes
// 16777216. The "short ibm" case stores big-endian bytes on purpose, so 0x1234 reads as 0x3412.
// Float samples are little-endian whatever the endian word says.
std::vector<ValueCase> ValueCases() {
    const float nan = std::nanf("");
    return {
        {"short, no endian: big", "short", "", Bytes().be16(0x1234).be16(0xFFFF).be16(0x0100),
         {0x1234, 0xFFFF, 0x0100}, {0x34, 0xFF, 0x00}, {4660, 65535, 256}},
        {"short big-endian", "short", "big-endian", Bytes().be16(0x1234).be16(0xFFFF).be16(0x0100),
         {0x1234, 0xFFFF, 0x0100}, {0x34, 0xFF, 0x00}, {4660, 65535, 256}},
        {"short little-endian", "short", "little-endian", Bytes().le16(0x1234).le16(0xFFFF).le16(0x0100),
         {0x1234, 0xFFFF, 0x0100}, {0x34, 0xFF, 0x00}, {4660, 65535, 256}},
        {"short ibm", "short", "ibm", Bytes().be16(0x1234).be16(0x0001).be16(0x0100),
         {0x3412, 0x0100, 0x0001}, {0x12, 0x00, 0x01}, {13330, 256, 1}},
        {"integer, no endian: big", "integer", "", Bytes().be32(70000).be32(65538).be32(4294967295u),
         {4464, 2, 65535}, {112, 2, 255}, {70000, 65538, 4294967296.0f}},
        {"integer ibm", "integer", "ibm", Bytes().le32(70000).le32(256).le32(16777217),
         {4464, 256, 1}, {112, 0, 1}, {70000, 256, 16777216.0f}},
        {"float big-endian word ignored", "float", "big-endian",
         Bytes().lef32(1000.7f).lef32(255.999f).lef32(-1.0f), {1000, 255, 65535}, {232, 255, 255},
         {1000.7f, 255.999f, -1.0f}},
        {"float unknown endian word", "float", "vax", Bytes().lef32(-0.9f).lef32(256.0f).lef32(nan), {0, 256, 0},
         {0, 0, 0}, {-0.9f, 256.0f, nan}},
        {"double", "double", "", [] {
             Bytes b;
             for (double d : {1e-3, 65536.0, 1234.9}) {
                 // The bit pattern is copied out with memcpy and written low word first, which
                 // gives the eight bytes in little-endian order.
                 std::uint64_t bits;
                 std::memcpy(&bits, &d, 8);
                 b.le32(std::uint32_t(bits)).le32(std::uint32_t(bits >> 32));
             }
             return b.str();
         }(),
         {0, 0, 1234}, {0, 0, 210}, {float(1e-3), 65536.0f, 1234.9f}},
    };
}

// The branches must be chosen with if constexpr, because the three vectors have different types
// and only the one matching T converts to the return type. The reference points into c and is
// valid only as long as c is.
template <class T>
const std::vector<T>& Expected(const ValueCase& c) {
    if constexpr (std::is_same_v<T, unsigned short>) return c.u16;
    else if constexpr (std::is_same_v<T, unsigned char>) return c.u8;
    else return c.f;
}

TYPED_TEST(AvsContract, SampleKindsAndByteOrdersGiveTheTypesValues) {
    TempDir dir;
    for (const ValueCase& c : ValueCases()) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("v.fld");
        std::vector<std::string> lines = BaseLines(c.data, 3, 1);
        std::string file;
        // The byte order is stated on the variable line, which also names a data file, so a case
        // with an endian word needs its samples in v.dat; the others embed them.
        if (c.endian.empty()) {
            file = EmbeddedAvs(lines, c.samples);
        } else {
            // The skip=0 is needed: the line is matched in a fixed order and matching stops at the
            // first difference, so an endian word directly after filetype would go unread.
            lines.push_back("variable 1 file=v.dat filetype=binary skip=0 endian=" + c.endian);
            file = AvsHeader(lines);
            WriteFile(dir.file("v.dat"), c.samples);
        }
        WriteFile(path, file);
        ip::RasterImage<TypeParam> image;
        LoadAVS<TypeParam>(path.c_str(), &image, nullptr);
        ASSERT_EQ(image.width, 3u);
        ASSERT_EQ(image.height, 1u);
        const auto& expected = Expected<TypeParam>(c);
        for (int i = 0; i < 3; ++i) {
            // NaN compares unequal even to itself, so it needs its own check. The integer types
            // skip this block and expect the plain 0 from the table.
            if constexpr (std::is_same_v<TypeParam, float>) {
                if (std::isnan(expected[i])) {
                    EXPECT_TRUE(std::isnan(image.data[i])) << i;
                    continue;
                }
            }
            EXPECT_EQ(image.data[i], expected[i]) << i;
        }
    }
}

// The variable line: a data file beside the header, read from skip on; the
// values read before the first mismatch of the pattern count.
TEST(AvsDataFile, VariableLineVariants) {
    struct Case {
        const char* line;
        std::string data;  // content of d.raw
        std::vector<unsigned short> expected;
    };
    // Sixteen filler bytes serve both skip=16 and skip=0x10. If the hexadecimal form were taken as
    // 0, the first sample would be 0x5555 and not 7.
    const std::string gap(16, '\x55');
    // The parts are matched in the order file, filetype, skip, endian. With endian written
    // directly after filetype, the word is not reached and big-endian stays in force: the bytes 00
    // 05 give 5, where little-endian would give 1280. The last row uses the smallest 32-bit
    // integer, which has no positive counterpart, so negating it is not an option.
    const Case cases[] = {
        {"variable 1 file=d.raw filetype=binary skip=16 endian=little-endian",
         gap + Bytes().le16(0x0102).le16(0x0304).str(), {0x0102, 0x0304}},
        {"variable 1 file=d.raw filetype=binary skip=0x10 endian=ibm", gap + Bytes().le16(7).le16(8).str(), {7, 8}},
        // no skip: neither skip nor endian set, so big-endian from the first byte
        {"variable 1 file=d.raw filetype=binary", Bytes().be16(0x0A0B).be16(0x0C0D), {0x0A0B, 0x0C0D}},
        {"variable 1 file=d.raw filetype=binary endian=little-endian", Bytes().be16(5).be16(6), {5, 6}},
        {"variable 1 file=d.raw", Bytes().be16(9).be16(10), {9, 10}},
        {"variable 1   file=  d.raw   filetype=binary  skip= 2 endian= ibm", Bytes().u8(0).u8(0).le16(3).le16(4),
         {3, 4}},
        // a negative skip leaves the file at its start
        {"variable 1 file=d.raw filetype=binary skip=-4 endian=big-endian", Bytes().be16(11).be16(12), {11, 12}},
        {"variable 1 file=d.raw filetype=binary skip=-2147483648 endian=big-endian", Bytes().be16(11).be16(12),
         {11, 12}},
    };
    TempDir dir;
    const std::string path = dir.file("h.fld");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> lines = BaseLines("short", 2, 1);
        lines.push_back(c.line);
        // The file other.raw is never created, so a loader that followed this line would fail on
        // opening it.
        lines.push_back("variable 2 file=other.raw filetype=binary skip=0");  // only variable 1 counts
        WriteFile(path, AvsHeader(lines));
        WriteFile(dir.file("d.raw"), c.data);
        ip::RasterImage<unsigned short> image;
        LoadAVS<unsigned short>(path.c_str(), &image, nullptr);
        ASSERT_EQ(image.width, 2u);
        EXPECT_EQ(image.data[0], c.expected[0]);
        EXPECT_EQ(image.data[1], c.expected[1]);
    }
}

// A skip past the end of the data file makes the read fail.
TEST(AvsDataFile, SkipPastTheEndIsAShortRead) {
    TempDir dir;
    std::vector<std::string> lines = BaseLines("byte", 2, 1);
    lines.push_back("variable 1 file=d.raw filetype=binary skip=100");
    WriteFile(dir.file("h.fld"), AvsHeader(lines));
    // Two bytes are enough for the 2 x 1 image, so without the skip this file would load; the
    // failure can come only from the skip.
    WriteFile(dir.file("d.raw"), "ab");
    ip::RasterImage<unsigned char> image;
    EXPECT_THROW(LoadAVS<unsigned char>(dir.file("h.fld").c_str(), &image, nullptr), ubrix::io_error);
    // The short read comes after the resize, so the image ends up empty and not half filled.
    EXPECT_EQ(image.width, 0u);
}

// Names are not cut at a buffer length, and an absolute name is used as it stands.
TEST(AvsDataFile, LongAndAbsoluteNames) {
    // The second directory holds the file with the absolute name. Joining that name to the
    // header's directory would not find it.
    TempDir dir, other;
    // The name is 204 characters long, well beyond the 126 characters kept in the decoy file
    // below.
    const std::string long_name = std::string(200, 'n') + ".raw";
    const std::string absolute = other.file("abs.raw");
    WriteFile(dir.file(long_name), ByteSamples({21, 22}));
    WriteFile(absolute, ByteSamples({31, 32}));
    WriteFile(dir.file(long_name.substr(0, 126)), ByteSamples({99, 99}));  // what a cut name would open
    // Each data file holds two consecutive values, so the first one identifies the file that was
    // opened: 21 for the long name, 31 for the absolute one, and 99 would mean the cut name.
    for (const auto& [name, first] : {std::pair{long_name, 21}, std::pair{absolute, 31}}) {
        std::vector<std::string> lines = BaseLines("byte", 2, 1);
        lines.push_back("variable 1 file=" + name + " filetype=binary");
        WriteFile(dir.file("h.fld"), AvsHeader(lines));
        ip::RasterImage<unsigned char> image;
        LoadAVS<unsigned char>(dir.file("h.fld").c_str(), &image, nullptr);
        ASSERT_EQ(image.width, 2u);
        EXPECT_EQ(image.data[0], first);
        EXPECT_EQ(image.data[1], first + 1);
    }
}

// Long lines are whole lines: a keyword deep inside a comment is no keyword,
// and a keyword line longer than any fixed buffer still reads.
TEST(AvsHeaderLines, LongLinesAreNotSplit) {
    TempDir dir;
    std::vector<std::string> lines = BaseLines("byte", 2, 1);
    // The '#' and 126 letters make 127 characters, as many as fgets reads into a 128-byte buffer.
    // Read in such pieces, the rest "dim1=7" would look like a line of its own and, coming later,
    // would replace the width of 2.
    lines.push_back("#" + std::string(126, 'x') + "dim1=7");  // after the real dim1
    // Here dim2=5 stands inside the value of label. A keyword counts only at the start of its
    // line, so the height must not become 5.
    lines.push_back("label=" + std::string(300, 'y') + " dim2=5");
    // The value sits behind 200 blanks, so a line cut short would lose the digit altogether.
    lines.push_back("dim2 =" + std::string(200, ' ') + "1");
    WriteFile(dir.file("h.fld"), EmbeddedAvs(lines, ByteSamples({4, 5})));
    ip::RasterImage<unsigned short> image;
    LoadAVS<unsigned short>(dir.file("h.fld").c_str(), &image, nullptr);
    ASSERT_EQ(image.width, 2u);
    ASSERT_EQ(image.height, 1u);
    EXPECT_EQ(image.data[0], 4);
    EXPECT_EQ(image.data[1], 5);
}

// Two form feeds at the start of a line end the header; the samples start
// after the first pair in the file, a later line counts over an earlier one.
TEST(AvsHeaderLines, LaterLinesOverrideAndTheMarkerEndsTheHeader) {
    TempDir dir;
    // The 9 x 9 size is a decoy: the file has far fewer than 81 samples, so the load succeeds only
    // if the later dim1 and dim2 lines win.
    std::vector<std::string> lines = BaseLines("byte", 9, 9);
    lines.push_back("dim1=3");
    lines.push_back("dim2=1");
    // Hexadecimal is accepted for header numbers. Read as decimal, the value would stop at 0 and
    // the field would be refused as not 2-D.
    lines.push_back("ndim = 0x2");
    // The text after the samples looks like a header line but lies behind the marker. If it were
    // parsed, the width would be 1; as it is, the extra bytes are ignored.
    WriteFile(dir.file("h.fld"), AvsHeader(lines) + "\f\f" + ByteSamples({1, 2, 3}) + "\ndim1=1\n");
    ip::RasterImage<float> image;
    LoadAVS<float>(dir.file("h.fld").c_str(), &image, nullptr);
    ASSERT_EQ(image.width, 3u);
    ASSERT_EQ(image.height, 1u);
    EXPECT_EQ(image.data[2], 3.0f);
}

TEST(AvsLocale, CommaLocaleReadsTheSameHeader) {
    TempDir dir;
    WriteFile(dir.file("h.fld"), EmbeddedAvs(BaseLines("float", 2, 1), Bytes().lef32(1.5f).lef32(-2.25f)));
    // Copied into a string because the buffer returned by setlocale may be overwritten by the next
    // call to it.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // A failed setlocale leaves the locale unchanged, so nothing has to be restored before
    // skipping.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    ip::RasterImage<float> image;
    LoadAVS<float>(dir.file("h.fld").c_str(), &image, nullptr);
    // The locale belongs to the whole process, so it is put back before the assertions: a failing
    // ASSERT returns at once and would leave later tests with the comma locale.
    std::setlocale(LC_ALL, previous.c_str());
    ASSERT_EQ(image.width, 2u);
    // Both values are exact in binary, so strict equality holds.
    EXPECT_EQ(image.data[0], 1.5f);
    EXPECT_EQ(image.data[1], -2.25f);
}

// The sample fields are external ASCII fields of three dimensions: refused
// as not 2-D; the same headers cut down to one 2-D scalar give the refusal of
// ASCII data files (their variable lines say filetype=ascii).
TEST(AvsRealData, ExternalAsciiFieldsAreRefused) {
    const std::string root = testing_support::RealDataDir();
    if (root.empty()) GTEST_SKIP() << "no realdata folder";
    // Counts the headers found, so that a folder without any .fld file fails the test at the end
    // instead of passing with nothing checked.
    int seen = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root + "/avs")) {
        if (entry.path().extension() != ".fld") continue;
        ++seen;
        SCOPED_TRACE(entry.path().string());
        auto image = Sentinel<unsigned short>();
        const auto [kind, text] = RunAvs(entry.path().string(), &image);
        EXPECT_EQ(kind, Kind::format);
        EXPECT_EQ(text, "This AVS Field is not a 2D image.");
        EXPECT_TRUE(IsSentinel(image));
        // The chain has to report the AVS reader's own refusal. If a later slot were tried after
        // it, the text would differ or the file would load.
        try {
            LoadImage<float>(entry.path().string().c_str(), nullptr, nullptr);
            ip::RasterImage<float> chained;
            LoadImage<float>(entry.path().string().c_str(), &chained, nullptr);
            ADD_FAILURE() << "the chain loaded it";
        } catch (const ubrix::format_error& e) {
            EXPECT_STREQ(e.what(), "This AVS Field is not a 2D image.");
        }

        std::string header = ReadFile(entry.path().string());
        // The replacement has the same length and relies on the spelling "ndim=3" without blanks;
        // if it is absent, find returns npos and replace throws.
        header.replace(header.find("ndim=3"), 6, "ndim=2");
        const std::size_t veclen = header.find("veclen=");
        // Overwrites the one character behind "veclen=", which is seven characters long, so the
        // sample headers need a single-digit vector length written without blanks.
        header.replace(veclen + 7, 1, "1");
        TempDir dir;
        // Only the header is copied, not its data files, so the refusal has to come from the
        // variable line before any data file is opened.
        const std::string copy = dir.file(entry.path().filename().string());
        WriteFile(copy, header);
        const auto [kind2, text2] = RunAvs(copy, &image);
        EXPECT_EQ(kind2, Kind::format);
        EXPECT_EQ(text2, "ASCII data files of AVS Fields are not supported.");
        // This is still the image from the first refusal, so the check covers both calls.
        EXPECT_TRUE(IsSentinel(image));
    }
    EXPECT_GT(seen, 0);
}

}  // namespace
