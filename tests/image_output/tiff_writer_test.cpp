/*
 * Saves small generated 8-bit images and one huge 16-bit image with SaveTIFF, then checks what
 * ended up on disk. Pixels come back through LoadImage, while tags are read with libtiff directly,
 * so they are not judged by the project's own reader. Other tests cover saves that do not
 * complete: a refused input or an unwritable target throws, and a progress callback returning
 * false ends the save without an exception. In those cases the folder must hold just what it held
 * before. Each test creates its own temporary folder.
 */
#include <gtest/gtest.h>
#include <tiffio.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/image.h"
#include "image_input/load_image.h"
#include "image_output/tiff_writer.h"
#include "support/test_support.h"

namespace {

using testing_support::TempDir;

// Gives values 0 to 4 in which direct neighbours differ: one column to the right adds 3 modulo 5,
// one row down adds 2, so (1, 0) holds 3 and (0, 1) holds 2. A read-back shifted by one pixel
// therefore fails, but a shift by five columns would go unnoticed.
ip::RasterImage<unsigned char> BadPixelMap(unsigned w, unsigned h) {
    ip::RasterImage<unsigned char> map;
    map.resize(w, h);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) map.at(x, y) = static_cast<unsigned char>((x * 3 + y * 7) % 5);
    return map;
}

// ReadTags does not check the query results of the five integer fields, so a tag that cannot be
// read leaves its 0 here. The resolutions need separate flags because their absence is itself
// tested.
struct TiffTags {
    std::string software;
    uint16_t sample_format = 0, photometric = 0, compression = 0, bits = 0, unit = 0;
    bool has_x = false, has_y = false;
    float xres = 0, yres = 0;
};

TiffTags ReadTags(const std::string& path) {
    TiffTags t;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    // EXPECT instead of ASSERT, because the fatal macros return without a value and this function
    // has to return one. After a failed open the caller goes on with the defaults.
    EXPECT_NE(tif, nullptr);
    if (!tif) return t;
    char* sw = nullptr;
    // The string belongs to the TIFF handle, so it must be copied before TIFFClose.
    if (TIFFGetField(tif, TIFFTAG_SOFTWARE, &sw) == 1) t.software = sw;
    TIFFGetField(tif, TIFFTAG_SAMPLEFORMAT, &t.sample_format);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &t.photometric);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &t.compression);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &t.bits);
    TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &t.unit);
    t.has_x = TIFFGetField(tif, TIFFTAG_XRESOLUTION, &t.xres) == 1;
    // libtiff keeps both resolutions in one field set: an unset one reads as 0.
    t.has_y = TIFFGetField(tif, TIFFTAG_YRESOLUTION, &t.yres) == 1 && t.yres != 0;
    TIFFClose(tif);
    return t;
}

// With 0 as the bit depth the file keeps the 8 bits of the source pixels. The map is given no
// pixel size, so neither resolution tag may appear.
TEST(SaveTIFF, BadPixelMapRoundTripWithLzw) {
    TempDir dir;
    const auto map = BadPixelMap(37, 11);
    const std::string path = dir.file("map.tif");
    const int rect[4] = {0, 0, 37, 11};
    SaveTIFF(map, path.c_str(), 0, COMPRESSION_LZW, rect, nullptr, nullptr);

    ip::RasterImage<unsigned char> back;
    LoadImage(path.c_str(), &back, nullptr);
    // Fatal checks, because the memcmp below reads map.size() bytes from both buffers and would
    // run past a smaller one.
    ASSERT_EQ(back.width, 37u);
    ASSERT_EQ(back.height, 11u);
    EXPECT_EQ(0, std::memcmp(back.data.data(), map.data.data(), map.size()));

    const TiffTags t = ReadTags(path);
    EXPECT_EQ(t.software.rfind("Vuma! v1.11.1", 0), 0u) << t.software;
    EXPECT_EQ(t.sample_format, SAMPLEFORMAT_UINT);
    EXPECT_EQ(t.photometric, PHOTOMETRIC_MINISBLACK);
    EXPECT_EQ(t.compression, COMPRESSION_LZW);
    EXPECT_EQ(t.bits, 8);
    EXPECT_FALSE(t.has_x);
    EXPECT_FALSE(t.has_y);
}

// Pixel sizes turn into pixels per centimetre as 10000 / size, so 12.5 gives 800. A size of 0 in y
// yields no tag for that axis, independently of x. The requested 12 bits are stored as 16.
TEST(SaveTIFF, ResolutionFromPixelSizeAndSixteenBitWidening) {
    TempDir dir;
    auto map = BadPixelMap(5, 4);
    // The pattern ends at 4; 255 adds the largest source value, which has to read back as 255 and
    // not stretched to the 16-bit range.
    map.at(0, 0) = 255;
    map.pixel_size_x = 12.5f;
    map.pixel_size_y = 0;
    const std::string path = dir.file("wide.tif");
    const int rect[4] = {0, 0, 5, 4};
    SaveTIFF(map, path.c_str(), 12, COMPRESSION_NONE, rect, nullptr, nullptr);

    const TiffTags t = ReadTags(path);
    EXPECT_EQ(t.unit, RESUNIT_CENTIMETER);
    ASSERT_TRUE(t.has_x);
    EXPECT_FLOAT_EQ(t.xres, 800.0f);
    EXPECT_FALSE(t.has_y);
    EXPECT_EQ(t.bits, 16);
    EXPECT_EQ(t.compression, COMPRESSION_NONE);

    ip::RasterImage<unsigned short> back;
    LoadImage(path.c_str(), &back, nullptr);
    ASSERT_EQ(back.size(), map.size());
    for (unsigned i = 0; i < map.size(); ++i) EXPECT_EQ(back.data[i], map.data[i]) << i;  // no scaling
}

// The corners may come in descending order. The first corner is included and the second is not, so
// 10 down to 5 selects columns 10, 9, 8, 7 and 6. They are still stored from left to right, hence
// the x + 6 in the comparison.
TEST(SaveTIFF, RectangleSelectsColumnsAndRows) {
    TempDir dir;
    const auto map = BadPixelMap(12, 6);
    const std::string path = dir.file("part.tif");
    const int rect[4] = {10, 0, 5, 4};  // columns 6..10, rows 0..3
    SaveTIFF(map, path.c_str(), 8, COMPRESSION_NONE, rect, nullptr, nullptr);
    ip::RasterImage<unsigned char> back;
    LoadImage(path.c_str(), &back, nullptr);
    ASSERT_EQ(back.width, 5u);
    ASSERT_EQ(back.height, 4u);
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 5; ++x) EXPECT_EQ(back.at(x, y), map.at(x + 6, y));
}

// Keys are hexadecimal with or without the 0x prefix. A record that cannot become a tag is handed
// back to the caller and does not make the save fail.
TEST(SaveTIFF, RecordsBecomeTagsOrGoToTheUnwrittenList) {
    TempDir dir;
    auto map = BadPixelMap(4, 4);
    using M = ip::MetaPiece;
    map.metadata = {
        M(1, "0x131", 1, "someone else"),   // Software: written, then replaced
        M(1, "0x10e", 1, "a description"),  // ImageDescription: written
        M(1, "11a", 3, "72"),               // XResolution is RATIONAL: never written
        M(0, "0x10e", 1, "plain key"),      // not a TIFF tag
        M(2, "0x0010:0x0010", 1, "dicom"),  // not a TIFF tag
        M(1, "zz", 1, "not hex"),
        M(1, "0x112", 1, "3"),              // Orientation with a text value type: refused
        M(1, "0x112", 0, "3"),              // with value type 0: written as an integer
        M(1, "0x10a", 2, "7"),              // FillOrder 7: the library refuses it
    };
    std::vector<M> unwritten;
    const std::string path = dir.file("records.tif");
    const int rect[4] = {0, 0, 4, 4};
    SaveTIFF(map, path.c_str(), 0, COMPRESSION_NONE, rect, &unwritten, nullptr);

    // The unwritten records keep their order from the metadata. Index 0 is absent although its
    // text does not survive: it was written before the program's own Software text replaced it.
    const std::vector<M> expected = {map.metadata[2], map.metadata[3], map.metadata[4],
                                     map.metadata[5], map.metadata[6], map.metadata[8]};
    EXPECT_EQ(unwritten, expected);

    TIFF* tif = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    // libtiff points this into memory of the open handle, so both texts are compared before
    // TIFFClose.
    char* text = nullptr;
    ASSERT_EQ(TIFFGetField(tif, TIFFTAG_SOFTWARE, &text), 1);
    EXPECT_EQ(std::string(text).rfind("Vuma! v1.11.1", 0), 0u);
    ASSERT_EQ(TIFFGetField(tif, TIFFTAG_IMAGEDESCRIPTION, &text), 1);
    EXPECT_STREQ(text, "a description");
    uint16_t orientation = 0;
    ASSERT_EQ(TIFFGetField(tif, TIFFTAG_ORIENTATION, &orientation), 1);
    EXPECT_EQ(orientation, 3);
    TIFFClose(tif);
}

// Integer values read as "%li" does (decimal, 0x hexadecimal, 0 octal);
// keys as "%x" does (leading blanks, 0x prefix, text after the number).
TEST(SaveTIFF, IntegerRecordValuesAndKeysReadLikeTheirConversions) {
    struct Case {
        const char* key;
        const char* value;
        uint16_t orientation;
    };
    // The value 010 is octal and gives 8; read as decimal it would be 10. The last row has blanks,
    // a plus sign and trailing words in one go, and must still yield tag 0x112 with value 2.
    const Case cases[] = {
        {"0x112", "3", 3},
        {"0x112", "0x6", 6},
        {"0x112", "010", 8},
        {" 112 trailing", " +2 and more", 2},
    };
    for (const Case& c : cases) {
        TempDir dir;
        auto map = BadPixelMap(4, 4);
        map.metadata = {ip::MetaPiece(1, c.key, 2, c.value)};
        std::vector<ip::MetaPiece> unwritten;
        const std::string path = dir.file("orientation.tif");
        const int rect[4] = {0, 0, 4, 4};
        SaveTIFF(map, path.c_str(), 0, COMPRESSION_NONE, rect, &unwritten, nullptr);
        EXPECT_TRUE(unwritten.empty()) << c.key << " " << c.value;
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        ASSERT_NE(tif, nullptr);
        uint16_t orientation = 0;
        EXPECT_EQ(TIFFGetField(tif, TIFFTAG_ORIENTATION, &orientation), 1);
        EXPECT_EQ(orientation, c.orientation) << c.key << " " << c.value;
        TIFFClose(tif);
    }
}

// A file without write permission is not replaced behind its back.
TEST(SaveTIFF, ReadOnlyTargetIsAnIoErrorAndStaysAsItWas) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
    TempDir dir;
    const std::string path = dir.file("locked.tif");
    testing_support::WriteFile(path, "old contents");
    // Only the file loses its write permission. The folder stays writable, so a writer that
    // renamed a finished temporary file over the target would succeed unless it checked the target
    // itself.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    const auto map = BadPixelMap(4, 4);
    const int rect[4] = {0, 0, 4, 4};
    EXPECT_THROW(SaveTIFF(map, path.c_str(), 0, 5, rect, nullptr, nullptr), ubrix::io_error);
    EXPECT_EQ(testing_support::ReadFile(path), "old contents");
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms::owner_read);
    int files = 0;
    // Counting the entries shows that no second file was left beside the target.
    for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++files;
    EXPECT_EQ(files, 1);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

TEST(SaveTIFF, RefusesEmptyInput) {
    TempDir dir;
    const std::string path = dir.file("never.tif");
    ip::RasterImage<unsigned char> empty;
    // A rectangle with a real area, so that the refusal can only be due to the image.
    const int all[4] = {0, 0, 4, 4};
    try {
        SaveTIFF(empty, path.c_str(), 0, 5, all, nullptr, nullptr);
        // Reached only if SaveTIFF did not throw. FAIL returns from the test at once.
        FAIL();
    } catch (const ubrix::invalid_operation& e) {
        EXPECT_STREQ(e.what(), "Unable to save an empty image.");
    }
    const auto map = BadPixelMap(8, 8);
    // In turn: no width (3 to 3), no height (2 to 2), and a start at column 9 when the image ends
    // at column 7.
    const int rects[][4] = {{3, 0, 3, 8}, {0, 2, 8, 2}, {9, 0, 12, 4}};
    for (const auto& r : rects) {
        try {
            SaveTIFF(map, path.c_str(), 0, 5, r, nullptr, nullptr);
            FAIL();
        } catch (const ubrix::invalid_operation& e) {
            EXPECT_STREQ(e.what(), "Unable to save an empty or off-image rectangle.");
        }
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(SaveTIFF, UnwritableFolderIsAnIoErrorAndLeavesNothing) {
    TempDir dir;
    const auto map = BadPixelMap(4, 4);
    const int rect[4] = {0, 0, 4, 4};
    const std::string missing = dir.file("no/such/folder/map.tif");
    EXPECT_THROW(SaveTIFF(map, missing.c_str(), 0, 5, rect, nullptr, nullptr), ubrix::io_error);
    if (geteuid() != 0) {  // root writes anywhere
        const std::string ro = dir.file("ro");
        std::filesystem::create_directory(ro);
        // Read and execute still allow listing and entering the folder; without write no file can
        // be created in it.
        std::filesystem::permissions(ro, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        EXPECT_THROW(SaveTIFF(map, (ro + "/map.tif").c_str(), 0, 5, rect, nullptr, nullptr), ubrix::io_error);
        // Full rights return before the folder is inspected and the temporary folder goes away.
        std::filesystem::permissions(ro, std::filesystem::perms::owner_all);
        EXPECT_TRUE(std::filesystem::is_empty(ro));
    }
}

// A progress receiver that asks for a stop at the n-th byte report and remembers what that report
// said. The other kinds of report never stop the work.
class StopAfter : public ubrix::ProgressInterface {
public:
    explicit StopAfter(int n) : left_(n) {}
    bool ReportBytes(const char* l1, const char*, unsigned done, unsigned total) override {
        line1 = l1;
        last_done = done;
        last_total = total;
        // With n = 2 the counter goes to 1 (continue) and then to 0 (stop); with n = 1 the first
        // report already stops.
        return --left_ > 0;
    }
    bool ReportPixels(const char*, const char*, unsigned, unsigned) override { return true; }
    bool ReportPercent(const char*, const char*, float, float) override { return true; }
    bool ReportCount(const char*, const char*, unsigned, unsigned) override { return true; }
    bool ReportUnknown(const char*, const char*) override { return true; }
    std::string line1;
    unsigned last_done = 0, last_total = 0;

private:
    int left_;
};

// An interrupted save returns normally, so the caller learns nothing from an exception. The target
// must keep its old contents, even though two rows had already been processed.
TEST(SaveTIFF, InterruptedSaveKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir.file("keep.tif");
    testing_support::WriteFile(path, "old contents");
    const auto map = BadPixelMap(6, 5);
    const int rect[4] = {0, 0, 6, 5};
    StopAfter stop(2);
    SaveTIFF(map, path.c_str(), 16, COMPRESSION_NONE, rect, nullptr, &stop);
    EXPECT_EQ(stop.line1, "Saving 6 x 5 16bpp greylevel TIFF");
    // Reports come row by row in bytes: 2 rows of 6 pixels at 2 bytes are 24 of 60.
    EXPECT_EQ(stop.last_done, 2u * 6 * 2);
    EXPECT_EQ(stop.last_total, 5u * 6 * 2);
    EXPECT_EQ(testing_support::ReadFile(path), "old contents");
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++files;
    EXPECT_EQ(files, 1);  // no temporary file left behind
}

TEST(SaveTIFF, ProgressOfAnImageBeyondFourGibibytesKeepsItsFraction) {
    // 65536 x 32769 16-bit pixels are 2^32 + 2^17 bytes. Only the first row is
    // touched and written: the save stops at its first report.
    ip::RasterImage<unsigned short> huge;
    try {
        huge.resize(65536, 32769);
    } catch (const std::bad_alloc&) {
        GTEST_SKIP() << "no address space for a 4 GiB image here";
    }
    // Gives the one row that is read defined contents: 65536 pixels of 2 bytes each.
    std::memset(huge.row(0), 0, 65536 * 2);
    TempDir dir;
    const int rect[4] = {0, 0, 65536, 32769};
    StopAfter stop(1);
    SaveTIFF(huge, dir.file("huge.tif").c_str(), 16, COMPRESSION_NONE, rect, nullptr, &stop);
    // Halved once to fit 32 bits; cast instead, the total wrapped to one row.
    EXPECT_EQ(stop.last_done, 65536u);
    // The product is 2^31 + 2^16 and still fits an unsigned; it is half the byte count, just as
    // 65536 is half of the 131072 bytes in a row.
    EXPECT_EQ(stop.last_total, 65536u * 32769);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
