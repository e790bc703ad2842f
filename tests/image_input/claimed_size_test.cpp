// Readers whose samples must stand in the file measure the file before they
// allocate the image its header names: a few bytes claiming 30000 x 30000
// are refused at once, with the text a short read gives, and without the
// image's allocation; a file of exactly the samples' size still loads.
#include <gtest/gtest.h>

#include <dcmtk/dcmjpeg/djencode.h>
#include <dcmtk/dcmjpeg/djrploss.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "image_input/ascii_reader.h"
#include "image_input/avs_reader.h"
#include "dicom_fixture.h"
#include "image_input/bmp_reader.h"
#include "image_input/dba_reader.h"
#include "image_input/dicom_reader.h"
#include "image_input/dxml_reader.h"
#include "image_input/his_reader.h"
#include "image_input/lmg_reader.h"
#include "image_input/vff_reader.h"
#include "reader_fixtures.h"
#include "support/test_support.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocation hooks; the compiler ships no header for
// them.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace {

using namespace reader_test;
using testing_support::TempDir;
using testing_support::WriteFile;

// The largest block asked of the allocator, by anything in the process,
// while one of these exists. Seen through the sanitizer's allocation hook,
// so only in the sanitized build the tests run in.
class LargestAllocation {
public:
    LargestAllocation() {
        Install();
        largest_ = 0;
        watching_ = true;
    }
    ~LargestAllocation() { watching_ = false; }
    LargestAllocation(const LargestAllocation&) = delete;
    LargestAllocation& operator=(const LargestAllocation&) = delete;

    static bool Observable() { return Install(); }
    std::size_t bytes() const { return largest_; }

private:
    static void OnAllocation(const volatile void*, std::size_t bytes) {
        if (!watching_) return;
        std::size_t seen = largest_;
        while (bytes > seen && !largest_.compare_exchange_weak(seen, bytes)) {
        }
    }
    static void OnRelease(const volatile void*) {}
    static bool Install() {
#if defined(__SANITIZE_ADDRESS__)
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(&OnAllocation, &OnRelease) != 0;
        return installed;
#else
        return false;
#endif
    }

    static inline std::atomic<bool> watching_{false};
    static inline std::atomic<std::size_t> largest_{0};
};

template <class T>
using NamedReader = void (*)(const char*, ip::RasterImage<T>*, ubrix::ProgressInterface*);

// A file for one reader, and the data file it names when it has one.
template <class T>
struct ReaderFile {
    const char* name;
    NamedReader<T> read;
    std::string file;
    std::string companion_name = "";
    std::string companion = "";
};

std::string Dxml(unsigned columns, unsigned rows, unsigned bits) {
    auto attribute = [](const char* tag, unsigned value) {
        return std::string("<DICOM_ATTRIBUTE TAG=\"") + tag + "\" VR=\"US\">" + std::to_string(value) +
               "</DICOM_ATTRIBUTE>\n";
    };
    return "<?xml version=\"1.0\"?>\n<DICOM_DATASET>\n" + attribute("0028:0010", rows) +
           attribute("0028:0011", columns) + attribute("0028:0100", bits) + "</DICOM_DATASET>\n";
}

std::string Bytes8(const Samples& s) {
    std::string b;
    for (auto v : s) b.push_back(static_cast<char>(v));
    return b;
}

// Floating-point samples stand in the machine's byte order.
std::string HostDoubles(const Samples& s) {
    std::string b;
    for (auto v : s) {
        const double d = v;
        char bytes[sizeof d];
        std::memcpy(bytes, &d, sizeof d);
        b.append(bytes, sizeof d);
    }
    return b;
}

// A DICOM file of few samples whose attributes claim rows x columns.
std::string DicomClaim(std::uint16_t rows, std::uint16_t columns, std::uint16_t bits) {
    dicom_test::DicomWriter w;
    w.Grey(rows, columns, bits).Pixels8(std::vector<std::uint8_t>(32, 7));
    return w.Bytes();
}

// RLE: one segment of replicate runs (each two bytes for 128 samples) after
// its 64-byte header; far too few for the claim even at that ratio.
std::string RleClaim(std::uint16_t rows, std::uint16_t columns) {
    std::vector<std::uint8_t> fragment(64, 0);
    fragment[0] = 1;
    fragment[4] = 64;
    for (int i = 0; i < 8; ++i) fragment.insert(fragment.end(), {0x81, 7});
    dicom_test::DicomWriter w;
    w.Grey(rows, columns, 8).Encapsulated(EXS_RLELossless, {fragment});
    return w.Bytes(EXS_RLELossless);
}

// A baseline JPEG of 8 x 8 samples, made by the library's encoder, in a file
// whose attributes then claim rows x columns.
std::string JpegClaim(std::uint16_t rows, std::uint16_t columns) {
    DJEncoderRegistration::registerCodecs();
    dicom_test::DicomWriter w;
    std::vector<std::uint8_t> samples;
    for (int i = 0; i < 64; ++i) samples.push_back(static_cast<std::uint8_t>(100 + i));
    w.Grey(8, 8, 8).Pixels8(samples);
    const DJ_RPLossy quality(90);
    std::string bytes;
    if (w.dataset()->chooseRepresentation(EXS_JPEGProcess1, &quality).good()) {
        w.US(DCM_Rows, rows).US(DCM_Columns, columns);
        bytes = w.Bytes(EXS_JPEGProcess1);
    }
    DJEncoderRegistration::cleanup();
    return bytes;
}

// 3 x 2 samples 1 to 6, plain or as one RLE literal run.
std::string DicomExact(bool rle) {
    const std::vector<std::uint8_t> s = {1, 2, 3, 4, 5, 6};
    dicom_test::DicomWriter w;
    w.Grey(2, 3, 8);
    if (!rle) return w.Pixels8(s).Bytes();
    std::vector<std::uint8_t> fragment(64, 0);
    fragment[0] = 1;
    fragment[4] = 64;
    fragment.push_back(5);
    fragment.insert(fragment.end(), s.begin(), s.end());
    fragment.push_back(0);
    return w.Encapsulated(EXS_RLELossless, {fragment}).Bytes(EXS_RLELossless);
}

// A BMP header (40 bytes) naming width x height at the depth, its rows
// standing right behind it, and `rows` bytes of them.
std::string BmpClaim(std::uint32_t width, std::uint32_t height, unsigned bits, const std::string& rows) {
    BmpLayout s;
    s.width = 1;
    s.height = 1;
    s.bits = 24;
    s.colours = {{0, 0, 0}};
    std::string file = BmpFile(s).substr(0, 54) + rows;
    Bytes header;
    header.le32(width).le32(height).le16(1).le16(bits);
    file.replace(18, 12, header.str());
    return file;
}

// text with its first `from` made `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

constexpr unsigned kClaim = 30000;
const Samples kFew(16, 7);  // far fewer than the claim, more than nothing

// A file, and how its load fails.
template <class T>
struct Claim {
    ReaderFile<T> file;
    Kind kind;
    std::string text;
};

// 30000 x 30000, 16-bit samples unless the case says otherwise. The text
// reader's failure is the one its rows give.
template <class T>
std::vector<Claim<T>> Claims() {
    const std::string n = std::to_string(kClaim);
    const std::string io = ubrix::io_error_message;
    const std::string missed =
        "Inconsistent file for LoadASCII (load-image-from-ascii-file): missed pixels or dimensions problem.";
    const std::string not_a_number = "In LoadASCII(load-image-from-ascii-file): pixel value not a number.";
    const std::string undecodable = "Compressed DICOM pixel data could not be decoded.";
    return {
        {{"AVS, samples behind the header", &LoadAVS<T>, AvsFile("short", kClaim, kClaim, Be16Samples(kFew))},
         Kind::io, io},
        {{"AVS, data file from its byte 4", &LoadAVS<T>,
          AvsFile("short", kClaim, kClaim, "", "variable 1 file=claim.raw filetype=binary skip=4\n"), "claim.raw",
          Be16Samples(kFew)},
         Kind::io, io},
        {{"AVS, bytes", &LoadAVS<T>, AvsFile("byte", kClaim, kClaim, Bytes8(kFew))}, Kind::io, io},
        {{"HIS", &LoadHIS<T>, HisFile(0, 0, kClaim - 1, kClaim - 1, kFew)}, Kind::io, io},
        {{"VFF", &LoadVFF<T>, VffFile(kClaim, kClaim, 16, kFew)}, Kind::io, io},
        {{"DBA, divided layout", &LoadDBA<T>, DbaDividedFile(kClaim, kClaim, 65536, 65536, kFew)}, Kind::io, io},
        {{"DBA, layout with the gap", &LoadDBA<T>, DbaGapFile(2, kClaim, kClaim, kFew)}, Kind::io, io},
        {{"LMG", &LoadLMG<T>, LmgFile(kClaim, kClaim, 16, kFew)}, Kind::io, io},
        {{"DXML", &LoadDXML<T>, Dxml(kClaim, kClaim, 16), "claim.raw", Le16Samples(kFew)}, Kind::io, io},
        {{"BMP, 65535 x 65535 colours in 62 bytes", &LoadBMP<T>, BmpClaim(65535, 65535, 24, Bytes8(Samples(8, 9)))},
         Kind::io, io},
        {{"BMP, palette indices", &LoadBMP<T>, BmpClaim(kClaim, kClaim, 8, Bytes8(kFew))}, Kind::io, io},
        {{"BMP, one byte short of its rows", &LoadBMP<T>, BmpClaim(3, 2, 24, std::string(23, '\x10'))}, Kind::io,
         io},
        // Signed header numbers at the ends of their range: INT_MIN has no
        // negative in 32 bits, and neither end is a size a file holds.
        {{"BMP, height INT_MIN (rows top-down)", &LoadBMP<T>, BmpClaim(3, 0x80000000u, 24, Bytes8(Samples(1124, 9)))},
         Kind::io, io},
        {{"BMP, height INT_MAX", &LoadBMP<T>, BmpClaim(3, 0x7FFFFFFFu, 24, Bytes8(kFew))}, Kind::io, io},
        {{"BMP, width INT_MAX", &LoadBMP<T>, BmpClaim(0x7FFFFFFFu, 2, 8, Bytes8(kFew))}, Kind::io, io},
        {{"AVS, dim1 INT_MIN", &LoadAVS<T>,
          Replaced(AvsFile("short", 3, 2, Be16Samples(kFew)), "dim1=3\n", "dim1=-2147483648\n")},
         Kind::io, io},
        {{"AVS, dim1 and dim2 INT_MAX", &LoadAVS<T>, AvsFile("short", 2147483647u, 2147483647u, Be16Samples(kFew))},
         Kind::io, io},
        {{"AVS, data file from its byte INT_MAX", &LoadAVS<T>,
          AvsFile("short", 3, 2, "", "variable 1 file=claim.raw filetype=binary skip=2147483647\n"), "claim.raw",
          Be16Samples({1, 2, 3, 4, 5, 6})},
         Kind::io, io},
        {{"VFF, width -2147483648", &LoadVFF<T>, Replaced(VffFile(3, 2, 16, kFew), "size=3 ", "size=-2147483648 ")},
         Kind::io, io},
        {{"VFF, INT_MAX x INT_MAX", &LoadVFF<T>, VffFile(2147483647u, 2147483647u, 16, kFew)}, Kind::io, io},
        {{"ASCII, short rows", &LoadASCII<T>, n + " " + n + "\n1 2 3\n"}, Kind::format, missed},
        {{"ASCII, no rows", &LoadASCII<T>, n + " " + n + "\n"}, Kind::io, io},
        {{"ASCII, a value not a number", &LoadASCII<T>, n + " " + n + "\n1 x 3\n"}, Kind::format, not_a_number},
        {{"DICOM, uncompressed 65535 x 65535 x 16 bits", &LoadDICOM<T>, DicomClaim(65535, 65535, 16)}, Kind::other,
         "Unexpectedly small pixel array returned by DCMTK."},
        {{"DICOM, RLE", &LoadDICOM<T>, RleClaim(kClaim, kClaim)}, Kind::format, undecodable},
        {{"DICOM, JPEG of an 8 x 8 frame", &LoadDICOM<T>, JpegClaim(kClaim, kClaim)}, Kind::format, undecodable},
    };
}

// 3 x 2 samples 1 to 6, the file ending right after the last one.
template <class T>
std::vector<ReaderFile<T>> ExactFiles() {
    const Samples s = {1, 2, 3, 4, 5, 6};
    return {
        {"AVS shorts", &LoadAVS<T>, AvsFile("short", 3, 2, Be16Samples(s))},
        {"AVS bytes", &LoadAVS<T>, AvsFile("byte", 3, 2, Bytes8(s))},
        {"AVS doubles", &LoadAVS<T>, AvsFile("double", 3, 2, HostDoubles(s))},
        {"AVS data file from its byte 4", &LoadAVS<T>,
         AvsFile("short", 3, 2, "", "variable 1 file=exact.raw filetype=binary skip=4 endian=little-endian\n"),
         "exact.raw", "skip" + Le16Samples(s)},
        {"HIS", &LoadHIS<T>, HisFile(5, 9, 7, 10, s)},
        {"VFF 16 bits", &LoadVFF<T>, VffFile(3, 2, 16, s)},
        {"VFF 8 bits", &LoadVFF<T>, VffFile(3, 2, 8, s)},
        {"DBA divided", &LoadDBA<T>, DbaDividedFile(3, 2, 65536, 65536, s)},
        {"DBA gap", &LoadDBA<T>, DbaGapFile(3, 3, 2, s)},
        {"LMG", &LoadLMG<T>, LmgFile(3, 2, 12, s)},
        {"DXML", &LoadDXML<T>, Dxml(3, 2, 8), "exact.raw", Bytes8(s)},
        {"BMP, rows of 9 bytes and 3 of padding", &LoadBMP<T>,
         BmpClaim(3, 2, 24, Bytes8({4, 4, 4, 5, 5, 5, 6, 6, 6, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 0, 0, 0}))},
        {"ASCII, one character a value", &LoadASCII<T>, "3 2\n1 2 3\n4 5 6"},
        {"DICOM", &LoadDICOM<T>, DicomExact(false)},
        {"DICOM, RLE", &LoadDICOM<T>, DicomExact(true)},
    };
}

// Writes the case's files into dir and returns the path to load (a DXML
// file's companion is its name with ".raw").
template <class T>
std::string Place(const TempDir& dir, const ReaderFile<T>& c, const char* base) {
    const std::string path = dir.file(std::string(base) + ".f");
    WriteFile(path, c.file);
    if (!c.companion_name.empty()) WriteFile(dir.file(c.companion_name), c.companion);
    return path;
}

template <class T>
class ClaimedSize : public ::testing::Test {};
TYPED_TEST_SUITE(ClaimedSize, PixelTypes);

TYPED_TEST(ClaimedSize, FileTooShortForItsHeaderIsRefusedAtOnceWithoutTheImage) {
    using T = TypeParam;
    for (const Claim<T>& claim : Claims<T>()) {
        const ReaderFile<T>& c = claim.file;
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = Place(dir, c, "claim");
        auto image = Sentinel<T>();
        std::size_t largest = 0;
        const auto start = std::chrono::steady_clock::now();
        std::pair<Kind, std::string> outcome;
        {
            const LargestAllocation watch;
            outcome = Outcome([&] { c.read(path.c_str(), &image, nullptr); });
            largest = watch.bytes();
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(outcome.first, claim.kind);
        EXPECT_EQ(outcome.second, claim.text);
        ExpectCleared(image);
        // The readers' own buffers (stdio's, the text reader's chunk of
        // 256 KiB) stay far below one megabyte; the image claimed is 900
        // million pixels.
        if (LargestAllocation::Observable()) {
            EXPECT_LT(largest, std::size_t(1) << 20);
        }
        // Measuring the file is a system call; allocating and clearing the
        // image took seconds.
        EXPECT_LT(seconds, 0.25);
    }
}

TYPED_TEST(ClaimedSize, FileOfExactlyItsSamplesLoads) {
    using T = TypeParam;
    for (const ReaderFile<T>& c : ExactFiles<T>()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = Place(dir, c, "exact");
        ip::RasterImage<T> image;
        const auto outcome = Outcome([&] { c.read(path.c_str(), &image, nullptr); });
        ASSERT_EQ(outcome.first, Kind::none) << outcome.second;
        ASSERT_EQ(image.width, 3u);
        ASSERT_EQ(image.height, 2u);
        EXPECT_EQ(Pixels(image), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    }
}

// 2 MB of half a million empty elements: with no data set, or a data set that
// holds no attribute element, the description cannot be an image, and the
// scan before the parse tells so without the library's tree of them (220
// bytes each) or the whole file in memory.
TEST(ClaimedSizeXml, FlatDocumentThatCannotBeAnImageIsRefusedWithoutItsTree) {
    std::string empties;
    empties.reserve(2000000);
    for (int i = 0; i < 500000; ++i) empties += "<a/>";
    const struct {
        const char* name;
        std::string file;
        Kind kind;
        std::string text;
    } cases[] = {
        {"no data set", empties, Kind::mismatch, "The file is not a DXML (DICOM XML) image."},
        {"a data set of them", "<DICOM_DATASET>" + empties + "</DICOM_DATASET>", Kind::format,
         "Empty DXML image (one of dimentions or 'bits_alocated' are zero)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("flat.xml");
        WriteFile(path, c.file);
        ip::RasterImage<unsigned short> image;
        std::size_t largest = 0;
        std::pair<Kind, std::string> outcome;
        {
            const LargestAllocation watch;
            outcome = Outcome([&] { LoadDXML<unsigned short>(path.c_str(), &image, nullptr); });
            largest = watch.bytes();
        }
        EXPECT_EQ(outcome.first, c.kind);
        EXPECT_EQ(outcome.second, c.text);
        if (LargestAllocation::Observable()) {
            EXPECT_LT(largest, std::size_t(1) << 20);
        }
    }
}

// The watch itself: without it the first test proves nothing about memory.
TEST(ClaimedSizeWatch, SeesALargeAllocation) {
    if (!LargestAllocation::Observable()) GTEST_SKIP() << "allocations are seen in the sanitized build only";
    const LargestAllocation watch;
    ip::RasterImage<unsigned short> image;
    image.resize(2048, 1024);
    EXPECT_GE(watch.bytes(), std::size_t(2048) * 1024 * 2);
}

}  // namespace
