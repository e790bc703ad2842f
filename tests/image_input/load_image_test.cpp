/*
 * Runs LoadImage over whole files to check how its chain of format readers chooses, declines and
 * fails. ChainFixtures pairs the bytes of a file with the headline its reader must report first,
 * and the typed tests write such bytes into a temporary directory and load them for each pixel
 * type. The other tests pin the errors: format_mismatch when no reader takes the file, io_error
 * when it cannot be read, and the reader's own format_error once it has recognised its format.
 */
#include "image_input/load_image.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "foundation/exceptions.h"
#include "reader_fixtures.h"
#include "support/test_support.h"

using namespace reader_test;
using testing_support::OpenDescriptorCount;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

template <class T>
class LoadImageContract : public ::testing::Test {};
TYPED_TEST_SUITE(LoadImageContract, PixelTypes);

TYPED_TEST(LoadImageContract, RandomBytesAreUnsupportedAndLeaveTheImage) {
    TempDir dir;
    std::string bytes;
    // The bytes run from 3 to 253: the remainder is at most 250, and i = 0 gives 11 + 3 = 14. No
    // zero byte occurs.
    for (int i = 0; i < 301; ++i) bytes.push_back(static_cast<char>((i * 73 + 11) % 251 + 3));
    WriteFile(dir.file("noise.dat"), bytes);
    ip::RasterImage<TypeParam> image;
    // The image gets a size, a pixel and a pixel size first, so that a reader which changes it
    // before declining is noticed below.
    image.resize(2, 1);
    image.at(0, 0) = TypeParam(9);
    image.pixel_size_x = 5;
    try {
        LoadImage<TypeParam>(dir.file("noise.dat").c_str(), &image, nullptr);
        FAIL() << "loaded";
    } catch (const ubrix::format_mismatch& e) {
        EXPECT_STREQ(e.what(), "Unsupported image format.");
    }
    EXPECT_EQ(image.width, 2u);
    EXPECT_EQ(image.at(0, 0), TypeParam(9));
    EXPECT_EQ(image.pixel_size_x, 5.0f);
}

TYPED_TEST(LoadImageContract, NonRegularPathIsAnIoError) {
    TempDir dir;
    const std::string fifo = dir.file("pipe");
    // Opening a FIFO for reading normally blocks until a writer comes. None does here, so a load
    // that opened it that way would hang instead of failing.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, dir.path().string()}) {
        ip::RasterImage<TypeParam> image;
        try {
            LoadImage<TypeParam>(path.c_str(), &image, nullptr);
            FAIL() << path;
        } catch (const ubrix::io_error& e) {
            EXPECT_STREQ(e.what(), ubrix::io_error_message);
        }
    }
}


// Each fixture and the headline of the reader that must take it; every
// earlier slot has to decline it.
std::vector<std::pair<std::string, std::string>> ChainFixtures() {
    // Six samples fill 2 x 3 pixels in the fixtures that share them.
    const Samples s = {11, 22, 33, 44, 55, 66};
    BmpLayout bmp;
    bmp.width = 2;
    bmp.height = 3;
    bmp.bits = 24;
    // Equal channels make each pixel grey.
    for (auto v : s) bmp.colours.push_back({(unsigned char)v, (unsigned char)v, (unsigned char)v});
    BmpLayout bmp_core = bmp;
    // 12 bytes is the old core header of BMP, 124 the version 5 header.
    bmp_core.header_size = 12;
    BmpLayout bmp_v5 = bmp;
    bmp_v5.header_size = 124;
    // A negative height means rows stored from the top down; the headline must still say 3.
    bmp_v5.height = -3;
    BmpLayout bmp1;
    // The 66 bytes are 14 of file header, 40 of info header, 8 for two palette entries and one row
    // padded to 4.
    bmp1.width = 2;
    bmp1.height = 1;  // 2 x 1 of 1 bit: a file of 66 bytes
    bmp1.bits = 1;
    bmp1.palette = {{0, 0, 0}, {9, 9, 9}};
    bmp1.indices = {1, 0};
    // The HIS bounds 0, 0, 1, 2 are inclusive, which gives 1 - 0 + 1 = 2 columns and 2 - 0 + 1 = 3
    // rows.
    return {
        {XyzFile(2, 3, s), "Loading 2 x 3 16bpp XYZ"},
        {XyzFile(1, 1, {0x4D42}), "Loading 1 x 1 16bpp XYZ"},  // begins with "BM"
        {VffFile(2, 3, 16, s), "Loading 2 x 3 16bpp VFF"},
        {VffFile(2, 3, 8, s), "Loading 2 x 3 8bpp VFF"},
        {HisFile(0, 0, 1, 2, s), "Loading 2 x 3 16bpp HIS"},
        {LmgFile(2, 3, 14, s, 20), "Loading 2 x 3 14bpp LMG"},
        {DbaDividedFile(1, 3, 32768, 65536, s), "Loading 2 x 3 16bpp DBA"},
        {DbaGapFile(2, 2, 3, s), "Loading 2 x 3 16bpp DBA"},
        {BmpFile(bmp), "Loading 2 x 3 24bpp BMP"},
        {BmpFile(bmp_core), "Loading 2 x 3 24bpp BMP"},
        {BmpFile(bmp_v5), "Loading 2 x 3 24bpp BMP"},
        {BmpFile(bmp1), "Loading 2 x 1 1bpp BMP"},
    };
}

TYPED_TEST(LoadImageContract, EveryFixtureIsTakenByItsOwnSlot) {
    for (const auto& [bytes, headline] : ChainFixtures()) {
        SCOPED_TRACE(headline);
        TempDir dir;
        const std::string path = dir.file("image.dat");
        WriteFile(path, bytes);
        ip::RasterImage<TypeParam> image;
        RecordingProgress progress;
        // Compared after the load: the readers that declined and the one that took the file must
        // all have closed it.
        const int before = OpenDescriptorCount();
        try {
            LoadImage<TypeParam>(path.c_str(), &image, &progress);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            // One fixture that throws does not keep the others from being tried.
            continue;
        }
        EXPECT_EQ(OpenDescriptorCount(), before);
        // Asserted because front() and back() of an empty vector are undefined.
        ASSERT_FALSE(progress.reports.empty());
        EXPECT_EQ(progress.reports.front().line1, headline);
        EXPECT_EQ(progress.reports.front().line2, path);
        EXPECT_EQ(progress.reports.back().done, progress.reports.back().total);
    }
}

TYPED_TEST(LoadImageContract, AReaderThatRecognisesAndFailsEndsTheChain) {
    // A HIS header with brx < ulx is this slot's error, not a decline.
    TempDir dir;
    // Had the chain gone on after this error, the load would end with "Unsupported image format."
    // instead of the HIS text.
    WriteFile(dir.file("f"), HisFile(3, 0, 2, 0, {1, 2}));
    ip::RasterImage<TypeParam> image;
    try {
        LoadImage<TypeParam>(dir.file("f").c_str(), &image, nullptr);
        FAIL() << "loaded";
    } catch (const ubrix::format_error& e) {
        EXPECT_STREQ(e.what(), "Corrupted HIS file header.");
    }
}

TYPED_TEST(LoadImageContract, MissingShortAndEmptyFiles) {
    TempDir dir;
    ip::RasterImage<TypeParam> image;
    try {
        LoadImage<TypeParam>(dir.file("missing").c_str(), &image, nullptr);
        FAIL() << "loaded";
    } catch (const ubrix::io_error& e) {
        // The text is spelled out here, while other tests compare with io_error_message, so a
        // change of that constant shows up in this test.
        EXPECT_STREQ(e.what(),
                     "Input/Output error trying to open, read or write disk file (file does not exist, is corrupted, "
                     "disk full or access denied)");
    }
    // Short files that no slot recognises, "BM" alone included.
    for (const std::string& bytes : {std::string("ab"), std::string("B"), std::string("plain words, nothing more\n")}) {
        WriteFile(dir.file("short"), bytes);
        try {
            LoadImage<TypeParam>(dir.file("short").c_str(), &image, nullptr);
            ADD_FAILURE() << "loaded " << bytes;
        } catch (const ubrix::format_mismatch& e) {
            EXPECT_STREQ(e.what(), "Unsupported image format.");
        }
    }
    // An empty file cannot be read by the AVS field slot.
    WriteFile(dir.file("empty"), "");
    try {
        LoadImage<TypeParam>(dir.file("empty").c_str(), &image, nullptr);
        FAIL() << "loaded";
    } catch (const ubrix::io_error& e) {
        EXPECT_STREQ(e.what(), ubrix::io_error_message);
    }
}

}  // namespace
