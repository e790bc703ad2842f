// The reader contract, for every pixel type: a null image for every reader;
// for the self-parsed readers recognition before the image is touched, the image cleared after a
// failure, a stop at the first report, every file closed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "image_input/ascii_reader.h"
#include "image_input/avs_reader.h"
#include "image_input/bmp_reader.h"
#include "image_input/dicom_reader.h"
#include "image_input/dxml_reader.h"
#include "image_input/load_image.h"
#include "image_input/pgm_reader.h"
#include "image_input/png_reader.h"
#include "image_input/tiff_reader.h"
#include "image_input/dba_reader.h"
#include "image_input/his_reader.h"
#include "image_input/lmg_reader.h"
#include "image_input/vff_reader.h"
#include "image_input/reader_support.h"
#include "image_input/xyz_reader.h"
#include "reader_fixtures.h"
#include "support/test_support.h"

using namespace reader_test;
using testing_support::OpenDescriptorCount;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// The picture every fixture holds: 2 x 3, top row first.
const Samples kPicture = {10, 20, 30, 40, 50, 60};

// Takes one byte off the end, which leaves the header whole and the last sample incomplete.
std::string CutLastByte(const std::string& s) { return s.substr(0, s.size() - 1); }

// The palette holds the picture's grey values and the pixels are the indices 0 to 5. A reader that
// stored indices without looking them up would give 0 to 5 instead of 10 to 60.
std::string GreyBmp() {
    BmpLayout s;
    s.width = 2;
    s.height = 3;
    s.bits = 8;
    for (auto v : kPicture) s.palette.push_back({(unsigned char)v, (unsigned char)v, (unsigned char)v});
    s.indices = {0, 1, 2, 3, 4, 5};
    return BmpFile(s);
}

// One file with what its reader should do with it. The load function is already bound to the pixel
// type, so the tests can treat the formats alike.
template <class T>
struct ReaderCase {
    const char* name;
    void (*load)(const char*, ip::RasterImage<T>*, ubrix::ProgressInterface*);
    std::string file;
    std::string truncated;  // recognised, ends inside the samples ("" when the format cannot)
    std::string headline;
    // Decides which row holds data after a stop at the first report.
    bool bottom_up;  // the first row read is the bottom one
};

template <class T>
std::vector<ReaderCase<T>> Cases() {
    const std::string vff16 = VffFile(2, 3, 16, kPicture);
    const std::string vff8 = VffFile(2, 3, 8, kPicture);
    // Columns 4 to 5 and rows 7 to 9, ends included, again make 2 x 3. Starting away from zero
    // shows that the size comes from the difference.
    const std::string his = HisFile(4, 7, 5, 9, kPicture);
    const std::string lmg = LmgFile(2, 3, 12, kPicture);
    // The width comes from a division, 1 x 65536 / 32768 = 2, and the height is 3 x 65536 / 65536
    // = 3.
    const std::string dba = DbaDividedFile(1, 3, 32768, 65536, kPicture);
    const std::string dba3 = DbaGapFile(3, 2, 3, kPicture);
    const std::string bmp = GreyBmp();
    // XYZ has no truncated file, because its length is part of its recognition: one byte less
    // makes it a foreign file and not a damaged one. The depth in the headline is the header's
    // own, so LMG shows 12 although its samples take 16 bits.
    return {
        {"XYZ", &LoadXYZ<T>, XyzFile(2, 3, kPicture), "", "Loading 2 x 3 16bpp XYZ", false},
        {"HIS", &LoadHIS<T>, his, CutLastByte(his), "Loading 2 x 3 16bpp HIS", false},
        {"LMG", &LoadLMG<T>, lmg, CutLastByte(lmg), "Loading 2 x 3 12bpp LMG", false},
        {"DBA divided", &LoadDBA<T>, dba, CutLastByte(dba), "Loading 2 x 3 16bpp DBA", false},
        {"DBA mode 3", &LoadDBA<T>, dba3, CutLastByte(dba3), "Loading 2 x 3 16bpp DBA", false},
        {"VFF 16", &LoadVFF<T>, vff16, CutLastByte(vff16), "Loading 2 x 3 16bpp VFF", false},
        {"VFF 8", &LoadVFF<T>, vff8, CutLastByte(vff8), "Loading 2 x 3 8bpp VFF", false},
        {"BMP", &LoadBMP<T>, bmp, CutLastByte(bmp), "Loading 2 x 3 8bpp BMP", true},
    };
}

// Gives the image a size, pixel values, pixel sizes and metadata that no fixture produces. A test
// can then tell an untouched image from a cleared or a loaded one.
template <class T>
void Prefill(ip::RasterImage<T>& image) {
    image.resize(5, 4);
    image.data.fill(T(77));
    image.pixel_size_x = 9;
    image.pixel_size_y = 8;
    image.metadata.push_back({0, "key", 1, "value"});
}

// The counterpart of Prefill. It looks at the last pixel, so a resize or a partial overwrite is
// likely to show.
template <class T>
void ExpectPrefilled(const ip::RasterImage<T>& image) {
    EXPECT_EQ(image.width, 5u);
    EXPECT_EQ(image.height, 4u);
    EXPECT_EQ(image.at(4, 3), T(77));
    EXPECT_EQ(image.pixel_size_x, 9.0f);
    EXPECT_EQ(image.metadata.size(), 1u);
}

template <class T>
class ReaderContract : public ::testing::Test {};
// Runs each TYPED_TEST of this suite once per type in PixelTypes.
TYPED_TEST_SUITE(ReaderContract, PixelTypes);

TYPED_TEST(ReaderContract, LoadsThePictureAndReportsEveryRow) {
    for (const auto& c : Cases<TypeParam>()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("image");
        WriteFile(path, c.file);
        ip::RasterImage<TypeParam> image;
        // The old pixel sizes and metadata must be gone after the load, so starting from an empty
        // image would hide a reader that forgets to reset them.
        Prefill(image);
        RecordingProgress progress;
        // Descriptors are compared before and after the call, so a file the reader leaves open
        // shows up as a higher count.
        const int before = OpenDescriptorCount();
        c.load(path.c_str(), &image, &progress);
        EXPECT_EQ(OpenDescriptorCount(), before);
        // Fatal, because the loop below indexes six pixels and relies on this size.
        ASSERT_EQ(image.width, 2u);
        ASSERT_EQ(image.height, 3u);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(image.data[i], TypeParam(kPicture[i])) << i;
        EXPECT_EQ(image.pixel_size_x, 0.0f);
        EXPECT_EQ(image.pixel_size_y, 0.0f);
        EXPECT_TRUE(image.metadata.empty());
        ASSERT_EQ(progress.reports.size(), 3u);
        EXPECT_EQ(progress.reports[0].line1, c.headline);
        EXPECT_EQ(progress.reports[0].line2, path);
        EXPECT_EQ(progress.reports[2].done, progress.reports[2].total);
        // The first of three equal rows must account for a third of the total; the line above ties
        // the last report to the full total.
        EXPECT_EQ(progress.reports[0].done * 3, progress.reports[0].total);
    }
}

// Every reader and the chain: a null image returns at once, the file not
// even opened (so a missing one is no error), no message, no report.
TYPED_TEST(ReaderContract, NullImageOpensNothing) {
    using T = TypeParam;
    using Load = void (*)(const char*, ip::RasterImage<T>*, ubrix::ProgressInterface*);
    struct Reader {
        const char* name;
        Load load;
    };
    // Readers without a fixture in Cases are listed by hand, and the others are added below. A new
    // reader needs an entry in one of the two places.
    std::vector<Reader> readers = {
        {"ASCII", &LoadASCII<T>},
        {"AVS", &LoadAVS<T>},     {"DXML", &LoadDXML<T>}, {"DICOM", &LoadDICOM<T>},
        {"TIFF", &LoadTIFF<T>},   {"PNG", &LoadPNG<T>},   {"LoadImage", &LoadImage<T>},
    };
    for (const auto& c : Cases<T>()) readers.push_back({c.name, c.load});
    TempDir dir;
    // A small file that exists, beside a name that does not. Without an error for the missing one,
    // the null image must have been checked before the open.
    WriteFile(dir.file("matrix.txt"), "2 1\n1 2\n");
    for (const Reader& r : readers) {
        for (const std::string& path : {dir.file("missing"), dir.file("matrix.txt")}) {
            SCOPED_TRACE(std::string(r.name) + " " + path);
            // Records message boxes during the call, so that the test can require that none
            // appeared.
            testing_support::RecordingDialogs dialogs;
            const int before = OpenDescriptorCount();
            RecordingProgress progress;
            EXPECT_NO_THROW(r.load(path.c_str(), nullptr, &progress));
            EXPECT_EQ(OpenDescriptorCount(), before);
            EXPECT_TRUE(progress.reports.empty());
            EXPECT_TRUE(dialogs.boxes.empty());
        }
    }
}

TYPED_TEST(ReaderContract, MissingFileIsAnIoError) {
    for (const auto& c : Cases<TypeParam>()) {
        SCOPED_TRACE(c.name);
        ip::RasterImage<TypeParam> image;
        Prefill(image);
        try {
            c.load("/nonexistent/dir/file", &image, nullptr);
            // Records the failure and carries on, where FAIL would return and leave the remaining
            // formats untested.
            ADD_FAILURE() << "no exception";
        } catch (const ubrix::io_error& e) {
            EXPECT_STREQ(e.what(), ubrix::io_error_message);
        }
        // The open comes before any change to the image, so a wrong path costs the caller nothing.
        ExpectPrefilled(image);
    }
}

TYPED_TEST(ReaderContract, ForeignFileIsDeclinedBeforeTheImageIsTouched) {
    // Three ways to be foreign: text, 2000 equal bytes that are long enough for the fixed headers,
    // and a single byte. Read as XYZ, the equal bytes mean 257 x 257 pixels, which needs 132102
    // bytes and not 2000.
    const std::string foreign[] = {
        "not an image of any kind, only a line of plain text\n",
        std::string(2000, '\x01'),
        "x",
    };
    for (const auto& c : Cases<TypeParam>()) {
        for (const auto& bytes : foreign) {
            SCOPED_TRACE(std::string(c.name) + " / " + bytes.substr(0, 8));
            TempDir dir;
            WriteFile(dir.file("f"), bytes);
            ip::RasterImage<TypeParam> image;
            Prefill(image);
            const int before = OpenDescriptorCount();
            EXPECT_THROW(c.load(dir.file("f").c_str(), &image, nullptr), ubrix::format_mismatch);
            EXPECT_EQ(OpenDescriptorCount(), before);
            ExpectPrefilled(image);
        }
    }
}

TYPED_TEST(ReaderContract, FileEndingInsideTheSamplesLeavesTheImageCleared) {
    for (const auto& c : Cases<TypeParam>()) {
        // Skips XYZ, which has no file that is recognised and yet too short.
        if (c.truncated.empty()) continue;
        for (bool with_sink : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (with_sink ? " with sink" : ""));
            TempDir dir;
            WriteFile(dir.file("f"), c.truncated);
            ip::RasterImage<TypeParam> image;
            Prefill(image);
            RecordingProgress progress;
            const int before = OpenDescriptorCount();
            try {
                c.load(dir.file("f").c_str(), &image, with_sink ? &progress : nullptr);
                ADD_FAILURE() << "no exception";
            } catch (const ubrix::io_error& e) {
                EXPECT_STREQ(e.what(), ubrix::io_error_message);
            }
            EXPECT_EQ(OpenDescriptorCount(), before);
            // Once the file is recognised the old picture is given up, so a failure leaves an
            // empty image, where a foreign file leaves the old one.
            ExpectCleared(image);
            // Every reader measures the file first and refuses it before any row.
            EXPECT_TRUE(progress.reports.empty());
        }
    }
}

TYPED_TEST(ReaderContract, StopAtFirstReportKeepsFullSizeAndZeroesRowsNotRead) {
    for (const auto& c : Cases<TypeParam>()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir.file("f"), c.file);
        ip::RasterImage<TypeParam> image;
        Prefill(image);
        // The argument makes the sink ask for a stop at its first report. A stop is no error: the
        // load returns normally with the image at full size.
        RecordingProgress progress(1);
        const int before = OpenDescriptorCount();
        EXPECT_NO_THROW(c.load(dir.file("f").c_str(), &image, &progress));
        EXPECT_EQ(OpenDescriptorCount(), before);
        EXPECT_EQ(progress.reports.size(), 1u);
        ASSERT_EQ(image.width, 2u);
        ASSERT_EQ(image.height, 3u);
        // BMP reads from the bottom, so its single row is y = 2 with 50 and 60. The other formats
        // have row 0 with 10 and 20.
        const std::uint32_t read_row = c.bottom_up ? 2 : 0;
        for (std::uint32_t y = 0; y < 3; ++y) {
            for (std::uint32_t x = 0; x < 2; ++x) {
                const TypeParam expect = y == read_row ? TypeParam(kPicture[y * 2 + x]) : TypeParam(0);
                EXPECT_EQ(image.at(x, y), expect) << x << "," << y;
            }
        }
    }
}

// Called by name, a name that cannot be opened (missing, a folder) gets each
// reader's own answer: TIFF, DICOM, DXML and PGM decline it as not theirs,
// the others report the input/output error; the image is left as it was.
TYPED_TEST(ReaderContract, NameThatCannotBeOpenedGetsEachReadersAnswer) {
    using T = TypeParam;
    struct Reader {
        const char* name;
        void (*load)(const char*, ip::RasterImage<T>*, ubrix::ProgressInterface*);
        const char* decline_text;  // null: the input/output error
    };
    // The null entries mark readers that report an input/output error. The texts are compared
    // literally, so a reworded decline message has to be changed here too.
    const Reader readers[] = {
        {"TIFF", &LoadTIFF<T>, "The file is not a TIFF image."},
        {"DICOM", &LoadDICOM<T>, "The file cannot be treated as a DICOM image (status code: 0)"},
        {"DXML", &LoadDXML<T>, "The file is not a DXML (DICOM XML) image."},
        {"PGM", &LoadPGM<T>, "Loading of PGM image format not implemented yet"},
        {"PNG", &LoadPNG<T>, nullptr},
        {"AVS", &LoadAVS<T>, nullptr},
        {"XYZ", &LoadXYZ<T>, nullptr},
        {"HIS", &LoadHIS<T>, nullptr},
        {"LMG", &LoadLMG<T>, nullptr},
        {"DBA", &LoadDBA<T>, nullptr},
        {"VFF", &LoadVFF<T>, nullptr},
        {"BMP", &LoadBMP<T>, nullptr},
        {"ASCII", &LoadASCII<T>, nullptr},
        {"LoadImage", &LoadImage<T>, nullptr},
    };
    TempDir dir;
    for (const Reader& r : readers) {
        // The second path is the temporary directory itself: it exists but is not a file to read.
        for (const std::string& path : {dir.file("missing"), dir.path().string()}) {
            SCOPED_TRACE(std::string(r.name) + " " + path);
            ip::RasterImage<T> image;
            Prefill(image);
            const int before = OpenDescriptorCount();
            try {
                r.load(path.c_str(), &image, nullptr);
                ADD_FAILURE() << "no exception";
            } catch (const ubrix::format_mismatch& e) {
                // When a reader declines although an input/output error was expected, the
                // placeholder makes the comparison fail and the output shows the text it gave.
                EXPECT_STREQ(e.what(), r.decline_text ? r.decline_text : "(declined)");
            } catch (const ubrix::io_error& e) {
                // The reverse case: an input/output error is right only for a reader without a
                // decline text.
                EXPECT_EQ(r.decline_text, nullptr) << "I/O error instead of a decline";
                EXPECT_STREQ(e.what(), ubrix::io_error_message);
            }
            EXPECT_EQ(OpenDescriptorCount(), before);
            ExpectPrefilled(image);
        }
    }
}

// A guard made while another exception unwinds (a load from a destructor)
// clears only for an exception of its own scope.
struct LoadsWhileUnwinding {
    ip::RasterImage<unsigned short>* image;
    bool fail;
    // Runs while the exception that destroys this object is still in flight. Its own exception has
    // to be caught inside, since one that leaves a destructor during unwinding ends the program
    // through std::terminate.
    ~LoadsWhileUnwinding() {
        try {
            // A guard that only asked whether any exception is in flight would clear the image
            // even when fail is false, because the outer one is still active here.
            const image_input::ClearOnFailure guard(image);
            if (fail) throw 1;
        } catch (int) {
        }
    }
};

TEST(ClearOnFailure, ClearsOnlyForAnExceptionLeavingItsScope) {
    ip::RasterImage<unsigned short> image;
    Prefill(image);
    { const image_input::ClearOnFailure guard(&image); }
    // The guard's scope ended normally, so the picture must still be there.
    ExpectPrefilled(image);
    try {
        const image_input::ClearOnFailure guard(&image);
        throw ubrix::io_error(ubrix::io_error_message);
    } catch (const ubrix::io_error&) {
    }
    ExpectCleared(image);

    for (bool fail : {false, true}) {
        Prefill(image);
        try {
            // Destroyed by the throw on the next line, which is what puts its destructor inside an
            // unwinding.
            LoadsWhileUnwinding load{&image, fail};
            throw 2;
        } catch (int) {
        }
        // The outer exception is the same in both rounds; only the one thrown in the guard's own
        // scope makes the difference.
        if (fail)
            ExpectCleared(image);
        else
            ExpectPrefilled(image);
    }
}

}  // namespace
