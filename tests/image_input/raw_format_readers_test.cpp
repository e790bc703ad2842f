// Header rules and stored values of the XYZ, HIS, LMG, DBA and VFF readers.
#include <gtest/gtest.h>

#include <clocale>
#include <new>
#include <string>

#include "foundation/exceptions.h"
#include "image_input/dba_reader.h"
#include "image_input/his_reader.h"
#include "image_input/lmg_reader.h"
#include "image_input/vff_reader.h"
#include "image_input/xyz_reader.h"
#include "reader_fixtures.h"
#include "support/test_support.h"

using namespace reader_test;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Selects the reader under test in the helpers and tables below, so a case can name its format as
// plain data.
enum class Format { XYZ, HIS, LMG, DBA, VFF };

// Maps the run-time format to the matching reader template, with T passed through. The switch has
// no default label, so a new enumerator without a case falls through and leaves the image as it
// was.
template <class T>
void Load(Format f, const std::string& path, ip::RasterImage<T>* image, ubrix::ProgressInterface* progress) {
    switch (f) {
        case Format::XYZ: LoadXYZ<T>(path.c_str(), image, progress); break;
        case Format::HIS: LoadHIS<T>(path.c_str(), image, progress); break;
        case Format::LMG: LoadLMG<T>(path.c_str(), image, progress); break;
        case Format::DBA: LoadDBA<T>(path.c_str(), image, progress); break;
        case Format::VFF: LoadVFF<T>(path.c_str(), image, progress); break;
    }
}

// Writes the bytes to a file in a fresh temporary directory, loads it and returns the image. An
// exception from the reader is not caught here: it fails the calling test, so this helper suits
// files that should load.
template <class T>
ip::RasterImage<T> LoadBytes(Format f, const std::string& bytes, ubrix::ProgressInterface* progress = nullptr) {
    TempDir dir;
    WriteFile(dir.file("f"), bytes);
    ip::RasterImage<T> image;
    Load<T>(f, dir.file("f"), &image, progress);
    return image;
}

// Runs the load and returns the exception text, "" when it succeeds; the
// exception's class must be E.
template <class E, class T = unsigned short>
std::string FailureText(Format f, const std::string& bytes, ip::RasterImage<T>* image = nullptr) {
    // The local image stands in when the caller passes none. Tests that check what a refusal
    // leaves behind pass their own image, already sized.
    ip::RasterImage<T> local;
    if (!image) image = &local;
    TempDir dir;
    WriteFile(dir.file("f"), bytes);
    try {
        Load<T>(f, dir.file("f"), image, nullptr);
    } catch (const E& e) {
        // The handler for E has to come before the one for std::exception, because handlers are
        // tried in order and the general one would take the expected class as well.
        return e.what();
    } catch (const std::exception& e) {
        // The prefix makes the comparison with the expected text fail, and the failure output then
        // shows the message of the exception that did arrive.
        return std::string("wrong class: ") + e.what();
    }
    // Reached only when nothing was thrown, so a comparison with "" is the check that a file
    // loads.
    return "";
}

// First pixel of a file in each pixel type.
struct ValueCase {
    const char* name;
    Format format;
    std::string file;
    // The integer results are the value cut towards zero and then reduced to the pixel's width:
    // 513 stays 513 in 16 bits and becomes 513 - 2 x 256 = 1 in 8 bits.
    unsigned as_u16;
    unsigned as_u8;
    float as_float;
};

TEST(RawFormatValues, FirstPixelPerPixelType) {
    // Header lines put into the VFF file. The stored value is sample x scale + offset, so a sample
    // of 3 gives 3 x 0.5 - 10 = -8.5.
    const std::string vff_scale_half = "data_scale=0.5;\ndata_offset=-10;\n";
    // The byte pairs fix the byte order: 01 02 is 513 in XYZ and HIS (low byte first) but 258 in
    // DBA and VFF (high byte first). The scaled rows fix the conversion: -8.5 is cut to -8 and
    // wraps to 65528 and 248, and 65535 x 2 = 131070 wraps to 65534. The order of the two keywords
    // does not matter: 7 with offset 100 given before scale 0.5 is still 7 x 0.5 + 100 = 103.5.
    const ValueCase cases[] = {
        {"XYZ 34 12", Format::XYZ, Bytes().le16(1).le16(1).u8(0x34).u8(0x12), 4660, 52, 4660},
        {"XYZ 255", Format::XYZ, XyzFile(1, 1, {255}), 255, 255, 255},
        {"XYZ 256", Format::XYZ, XyzFile(1, 1, {256}), 256, 0, 256},
        {"XYZ 01 02", Format::XYZ, Bytes().le16(1).le16(1).u8(1).u8(2), 513, 1, 513},
        {"XYZ FF FF", Format::XYZ, XyzFile(1, 1, {65535}), 65535, 255, 65535},
        {"HIS 01 02", Format::HIS, HisFile(0, 0, 0, 0, {0x0201}), 513, 1, 513},
        {"LMG depth 12 FF FF", Format::LMG, LmgFile(1, 1, 12, {0xFFFF}), 65535, 255, 65535},
        {"DBA 01 02", Format::DBA, DbaDividedFile(1, 1, 65536, 65536, {0x0102}), 258, 2, 258},
        {"DBA 12 34", Format::DBA, DbaDividedFile(1, 1, 65536, 65536, {0x1234}), 0x1234, 0x34, 4660},
        {"VFF 16 12 34", Format::VFF, VffFile(1, 1, 16, {0x1234}), 0x1234, 0x34, 4660},
        {"VFF 16 01 02", Format::VFF, VffFile(1, 1, 16, {0x0102}), 258, 2, 258},
        {"VFF 8 scale 2", Format::VFF, VffFile(1, 1, 8, {200}, "data_scale=2;\n"), 400, 144, 400},
        {"VFF 8 offset -1", Format::VFF, VffFile(1, 1, 8, {0}, "data_offset=-1;\n"), 65535, 255, -1},
        {"VFF 8 half, -10", Format::VFF, VffFile(1, 1, 8, {3}, vff_scale_half), 65528, 248, -8.5f},
        {"VFF 16 twice max", Format::VFF, VffFile(1, 1, 16, {65535}, "data_scale=2;\n"), 65534, 254, 131070},
        {"VFF 16 0.5, 10", Format::VFF, VffFile(1, 1, 16, {1000}, "data_scale=0.5;\ndata_offset=10;\n"), 510, 254,
         510},
        {"VFF offset 100 half", Format::VFF, VffFile(1, 1, 8, {7}, "data_offset=100;\ndata_scale=0.5;\n"), 103, 103,
         103.5f},
        {"VFF later scale wins", Format::VFF, VffFile(1, 1, 8, {10}, "data_scale=3;\ndata_scale=4;\n"), 40, 40, 40},
        {"VFF unparsable scale keeps 1", Format::VFF, VffFile(1, 1, 8, {10}, "data_scale=abc;\n"), 10, 10, 10},
        {"VFF indented keyword ignored", Format::VFF, VffFile(1, 1, 8, {10}, " data_scale=4;\n"), 10, 10, 10},
    };
    // Each file is loaded three times, because the conversion depends on the pixel type chosen at
    // compile time. The trace adds the row's name to a failure, which would otherwise show numbers
    // alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadBytes<unsigned short>(c.format, c.file).at(0, 0), c.as_u16);
        EXPECT_EQ(LoadBytes<unsigned char>(c.format, c.file).at(0, 0), c.as_u8);
        EXPECT_FLOAT_EQ(LoadBytes<float>(c.format, c.file).at(0, 0), c.as_float);
    }
}

TEST(RawFormatValues, VffScaleIsReadInTheCLocale) {
    // With a null name setlocale changes nothing and returns the current setting.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // A copy is needed, since the next setlocale call may overwrite the string behind the returned
    // pointer.
    const std::string saved = previous ? previous : "C";
    // German uses a decimal comma, so a locale-dependent parse of "0.5" would stop at the point
    // and give 0. The pixel would then be 3 x 0 - 10 = -10 instead of -8.5. A failed setlocale
    // leaves the locale unchanged, so skipping needs no restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    // The load has to run here, while the German locale is active; afterwards the test would prove
    // nothing.
    const auto image = LoadBytes<float>(Format::VFF, VffFile(1, 1, 8, {3}, "data_scale=0.5;\ndata_offset=-10;\n"));
    // The locale belongs to the whole process, so it is put back for the tests that run later.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_FLOAT_EQ(image.at(0, 0), -8.5f);
}

TEST(XyzReader, FileLengthMustMatchTheHeaderExactly) {
    const std::string exact = XyzFile(2, 3, {1, 2, 3, 4, 5, 6});
    // The header takes 4 bytes and the 2 x 3 samples 12. The cut to 15 bytes below is one byte
    // short only while this holds.
    ASSERT_EQ(exact.size(), 16u);
    EXPECT_EQ(FailureText<ubrix::format_mismatch>(Format::XYZ, exact), "");
    // In order: one byte short, one byte long, no width, no height, neither, and a file that ends
    // inside the header. The zero sizes have just the 4 bytes their header implies, so they are
    // refused for the zero and not for the length. The last string needs its explicit length
    // because it contains a zero byte.
    for (const std::string& bad : {exact.substr(0, 15), exact + "x", XyzFile(0, 3, {}), XyzFile(2, 0, {}),
                                   Bytes().le16(0).le16(0).str(), std::string("\x02\x00\x03", 3)}) {
        EXPECT_EQ(FailureText<ubrix::format_mismatch>(Format::XYZ, bad), "The file is not a valid XYZ image.");
    }
}

TEST(XyzReader, LargestHeaderIsComparedWithoutWrapping) {
    // 4 + 2 x 65535 x 65535 wraps to 131074 in 32 bits: a file of that length is no XYZ image.
    std::string f = Bytes().le16(65535).le16(65535).str();
    // Zero bytes follow the four header bytes. The header itself asks for 4 + 2 x 65535 x 65535 =
    // 8589672454 bytes, far more than the file holds.
    f.resize(131074, '\0');
    EXPECT_EQ(FailureText<ubrix::format_mismatch>(Format::XYZ, f), "The file is not a valid XYZ image.");
}

TEST(HisReader, HeaderRules) {
    // The four numbers are the first column, first row, last column and last row, both ends
    // included. From 0 to 0 is therefore 0 - 0 + 1 = 1 pixel.
    const auto one = LoadBytes<unsigned short>(Format::HIS, HisFile(0, 0, 0, 0, {0xBEEF}));
    EXPECT_EQ(one.width, 1u);
    EXPECT_EQ(one.height, 1u);
    EXPECT_EQ(one.at(0, 0), 0xBEEF);

    // The last column lies before the first, which would make the width 4 - 5 + 1 = 0. The next
    // case does the same with the rows.
    EXPECT_EQ(FailureText<ubrix::format_error>(Format::HIS, HisFile(5, 0, 4, 0, {1})), "Corrupted HIS file header.");
    EXPECT_EQ(FailureText<ubrix::format_error>(Format::HIS, HisFile(0, 2, 0, 1, {1})), "Corrupted HIS file header.");
    // 67 bytes is one short of the smallest length in the loop below, so the file is declined as
    // foreign and not reported as damaged.
    EXPECT_EQ(FailureText<ubrix::format_mismatch>(Format::HIS, HisFile(0, 0, 0, 0, {1}).substr(0, 67)),
              "The file is not a HIS image.");
    // At 120 bytes the length is no reason to decline, which leaves the leading bytes as the
    // cause.
    EXPECT_EQ(FailureText<ubrix::format_mismatch>(Format::HIS, Bytes().u8(0).u8(0x71).pad_to(120)),
              "The file is not a HIS image.");
    // A valid header in 68 to 101 bytes: the samples are missing.
    for (std::size_t size : {68u, 100u, 101u}) {
        ip::RasterImage<unsigned short> image;
        EXPECT_EQ(FailureText<ubrix::io_error>(Format::HIS, HisFile(0, 0, 0, 0, {1}).substr(0, size), &image),
                  ubrix::io_error_message);
        EXPECT_EQ(image.width, 0u);
    }
}

TEST(HisReader, OnlyTheFirstImageIsRead) {
    // Columns 0 to 1 and one row make a 2 x 1 image, so 9, 10 and 11 are left over. Unlike XYZ,
    // this format accepts data after the samples.
    const auto image = LoadBytes<unsigned short>(Format::HIS, HisFile(0, 0, 1, 0, {7, 8, 9, 10, 11}));
    EXPECT_EQ(image.width, 2u);
    EXPECT_EQ(image.at(1, 0), 8);
}

TEST(LmgReader, DepthIsCheckedAndShownButMasksNothing) {
    // The nearest depths on either side of the accepted range 1 to 16.
    for (unsigned depth : {0u, 17u}) {
        EXPECT_EQ(FailureText<ubrix::format_error>(Format::LMG, LmgFile(1, 1, depth, {1})),
                  "Corrupted LMG file header: specified pixel depth < 1 or > 16");
    }
    RecordingProgress progress;
    // The depth appears in the progress text but does not limit the samples; the value table above
    // loads 65535 from a file of depth 12.
    const auto image = LoadBytes<unsigned char>(Format::LMG, LmgFile(2, 1, 8, {200, 17}), &progress);
    EXPECT_EQ(image.at(0, 0), 200);
    EXPECT_EQ(image.at(1, 0), 17);
    // A fatal check, because the next line indexes the first report.
    ASSERT_EQ(progress.reports.size(), 1u);
    EXPECT_EQ(progress.reports[0].line1, "Loading 2 x 1 8bpp LMG");
    // These 8 bytes stop after the height field, before the two-byte depth, so the header is
    // incomplete.
    EXPECT_EQ(FailureText<ubrix::format_mismatch>(Format::LMG, Bytes().u8(1).u8(0xD0).le16(10).le16(1).le16(1)),
              "The file is not a LMG image.");
}

TEST(LmgReader, PixelSizeFromTheByteBehindTheSamples) {
    // The last argument is the byte stored after the samples, and it sets both the x and the y
    // size. 255 must come back as 255, so the byte is taken as unsigned. Without that byte the
    // size stays 0.
    EXPECT_EQ(LoadBytes<float>(Format::LMG, LmgFile(1, 1, 16, {5}, 50)).pixel_size_x, 50.0f);
    EXPECT_EQ(LoadBytes<float>(Format::LMG, LmgFile(1, 1, 16, {5}, 50)).pixel_size_y, 50.0f);
    EXPECT_EQ(LoadBytes<unsigned char>(Format::LMG, LmgFile(1, 1, 16, {5}, 255)).pixel_size_x, 255.0f);
    EXPECT_EQ(LoadBytes<unsigned short>(Format::LMG, LmgFile(1, 1, 16, {5})).pixel_size_x, 0.0f);
}

TEST(LmgReader, StoppedLoadKeepsPixelSizeZero) {
    // The byte after the first row is a sample, not the pixel size.
    RecordingProgress progress(1);
    // After the stop the file stands at the second sample, 0x3333. Taking its first byte as the
    // pixel size would give 0x33 = 51, so the size may be read only after a complete load.
    const auto image = LoadBytes<unsigned short>(Format::LMG, LmgFile(1, 2, 16, {5, 0x3333}, 50), &progress);
    EXPECT_EQ(image.height, 2u);
    EXPECT_EQ(image.at(0, 0), 5);
    EXPECT_EQ(image.at(0, 1), 0);
    EXPECT_EQ(image.pixel_size_x, 0.0f);
    EXPECT_EQ(image.pixel_size_y, 0.0f);
}

TEST(LmgReader, DataOffsetInsideTheHeaderIsTakenAsItStands) {
    // Offset 6: the sample is the height field (1), the next byte the depth's low byte (16).
    const std::string f = Bytes().u8(1).u8(0xD0).le16(6).le16(1).le16(1).le16(16);
    const auto image = LoadBytes<unsigned short>(Format::LMG, f);
    EXPECT_EQ(image.at(0, 0), 1);
    EXPECT_EQ(image.pixel_size_x, 16.0f);
}

TEST(LmgReader, ImageWithoutPixelsLoads) {
    for (bool with_sink : {false, true}) {
        RecordingProgress progress;
        // A height of 3 with no width is kept as given, and the load must not fail for lack of
        // samples, with or without a progress sink.
        const auto image =
            LoadBytes<unsigned short>(Format::LMG, LmgFile(0, 3, 16, {}), with_sink ? &progress : nullptr);
        EXPECT_EQ(image.width, 0u);
        EXPECT_EQ(image.height, 3u);
        EXPECT_TRUE(image.data.empty());
    }
}

TEST(DbaReader, SizeFromEitherLayout) {
    // The width is the first number x 65536 / the third: 100 x 65536 / 32768 = 200. The height is
    // worked out the same way from the second and fourth.
    const auto divided = LoadBytes<unsigned short>(Format::DBA, DbaDividedFile(100, 1, 32768, 65536, Samples(200, 3)));
    EXPECT_EQ(divided.width, 200u);
    EXPECT_EQ(divided.height, 1u);
    // a x 65536 / c truncates: 3 x 65536 / 65537 = 2.
    const auto truncated = LoadBytes<unsigned short>(Format::DBA, DbaDividedFile(3, 1, 65537, 65536, {1, 2}));
    EXPECT_EQ(truncated.width, 2u);
    // Modes 2 and 3 share the second layout, where the size is stated directly. Its samples are
    // high byte first too: 0x0102 is 258.
    for (unsigned mode : {2u, 3u}) {
        const auto gap = LoadBytes<float>(Format::DBA, DbaGapFile(mode, 1, 2, {0x0102, 9}));
        EXPECT_EQ(gap.width, 1u);
        EXPECT_EQ(gap.height, 2u);
        EXPECT_EQ(gap.at(0, 0), 258.0f);
        EXPECT_EQ(gap.at(0, 1), 9.0f);
    }
}

TEST(DbaReader, HeaderRefusals) {
    // One byte less than the 1024 the reader needs before it recognises a file.
    EXPECT_EQ(FailureText<ubrix::format_mismatch>(Format::DBA, DbaHeader(0).str().substr(0, 1023)),
              "The file is not a DBA image.");
    // The file is long enough here, so the wrong text at offset 32 is what gets it declined.
    EXPECT_EQ(FailureText<ubrix::format_mismatch>(Format::DBA, Bytes().pad_to(32).text("1235").pad_to(1100)),
              "The file is not a DBA image.");
    ip::RasterImage<unsigned short> image;
    // One sized image serves the refusals below; a width still at 3 shows that none of them
    // touched it.
    image.resize(3, 3);
    // A zero third or fourth number would be a divisor, so the header is refused before the size
    // is computed.
    EXPECT_EQ(FailureText<ubrix::format_error>(Format::DBA, DbaDividedFile(1, 1, 0, 65536, {1}), &image),
              "Corrupted DBA file header.");
    EXPECT_EQ(FailureText<ubrix::format_error>(Format::DBA, DbaDividedFile(1, 1, 65536, 0, {1}), &image),
              "Corrupted DBA file header.");
    EXPECT_EQ(image.width, 3u);
    // 4294901760 x 4294901760 pixels do not fit the image model: refused before any allocation.
    // The same exception as a failed resize, so the user sees one message.
    EXPECT_EQ(FailureText<std::bad_alloc>(Format::DBA, DbaDividedFile(65535, 65535, 1, 1, {}), &image),
              std::bad_alloc().what());
    EXPECT_EQ(image.width, 3u);
}

TEST(VffReader, Recognition) {
    // The first five bytes are "ncaa" and a line feed. The cases replace them to show that a
    // carriage return or capital letters are not accepted.
    const std::string good = VffFile(1, 1, 8, {1});
    EXPECT_EQ(FailureText<ubrix::format_mismatch>(Format::VFF, "ncaa\r\n" + good.substr(5)),
              "The file is not a VFF image.");
    EXPECT_EQ(FailureText<ubrix::format_mismatch>(Format::VFF, "NCAA\n" + good.substr(5)),
              "The file is not a VFF image.");
    // An empty file has no first line to compare, so it counts as a read error and not as a
    // foreign format.
    EXPECT_EQ(FailureText<ubrix::io_error>(Format::VFF, ""), ubrix::io_error_message);
    // No form-feed line before the end: the header cannot be read.
    ip::RasterImage<unsigned short> image;
    image.resize(2, 2);
    EXPECT_EQ(FailureText<ubrix::io_error>(Format::VFF, "ncaa\nrank=2;\n", &image), ubrix::io_error_message);
    EXPECT_EQ(image.width, 2u);
}

TEST(VffReader, HeaderRefusalsInOrder) {
    // An accepted header without its terminator line. It describes 2 x 1 samples of one byte, so
    // the calculated size is 2: rawsize=3 is refused in the table and rawsize=2 loads after it.
    const std::string base = "ncaa\nrank=2;\ntype=raster;\nbands=1;\nformat=base;\nsize=2 1;\nbits=8;\n";
    struct Case {
        const char* name;
        std::string header;
        // Points at one of the shared texts or at a literal. The width check in the loop compares
        // this pointer with bits by address, so rows for that refusal must use the variable and
        // not a copy of its text.
        const char* text;
    };
    const char* rank = "Rank of the SunVision image file is not equal to 2. Unable to handle.";
    const char* bits =
        "Unsupported \"bits\" value in SunVision image (only greylevel images with bits per pixel <= 16 are "
        "supported at the moment).";
    const char* rawsize = "Inconsistency: rawsize from the header of VFF (SunVision) image differs from the calculated size!";
    // Several rows break more than one rule, and the text they expect fixes the order of the
    // checks. A missing rank wins over a wrong type and three bands, and a rawsize that differs is
    // reported before bits=0. A rank line without its semicolon counts as no rank.
    const Case cases[] = {
        {"rank 3", "ncaa\nrank=3;\ntype=raster;\nbands=1;\nformat=base;\nbits=8;\n", rank},
        {"rank without semicolon", "ncaa\nrank=2\ntype=raster;\nbands=1;\nformat=base;\nbits=8;\n", rank},
        {"rank checked first", "ncaa\ntype=image;\nbands=3;\n", rank},
        {"not raster", "ncaa\nrank=2;\ntype=volume;\nbands=1;\nformat=base;\n",
         "The SunVision image is not of raster type. Unable to handle."},
        {"two bands", "ncaa\nrank=2;\ntype=raster;\nbands=2;\nformat=base;\n",
         "The SunVision image is not monochrome or has invalid/unknown/or more than one number of bands. Unable to "
         "handle."},
        {"no base format", "ncaa\nrank=2;\ntype=raster;\nbands=1;\nformat=slice;\n",
         "The SunVision image file is not in \"base\" format. Unable to handle."},
        {"rawsize differs", base + "rawsize=3;\n", rawsize},
        {"bits 0 with rawsize", "ncaa\nrank=2;\ntype=raster;\nbands=1;\nformat=base;\nsize=2 1;\nbits=0;\nrawsize=2;\n",
         rawsize},
        {"bits 17", "ncaa\nrank=2;\ntype=raster;\nbands=1;\nformat=base;\nsize=1 1;\nbits=17;\n", bits},
        {"bits 32", "ncaa\nrank=2;\ntype=raster;\nbands=1;\nformat=base;\nsize=1 1;\nbits=32;\n", bits},
        {"bits 0", "ncaa\nrank=2;\ntype=raster;\nbands=1;\nformat=base;\nsize=1 1;\nbits=0;\n", bits},
        {"bits missing", "ncaa\nrank=2;\ntype=raster;\nbands=1;\nformat=base;\nsize=1 1;\n", bits},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ip::RasterImage<unsigned short> image;
        image.resize(4, 4);
        // Eight sample bytes follow the terminator, enough even for one 32-bit sample, so a
        // refusal comes from the header and not from a short file.
        EXPECT_EQ(FailureText<ubrix::format_error>(Format::VFF, c.header + "\f\n" + std::string(8, '\x01'), &image),
                  c.text);
        // The bits refusal comes after the resize: the image ends empty; the others leave it.
        EXPECT_EQ(image.width, c.text == bits ? 0u : 4u);
    }
    EXPECT_EQ(FailureText<ubrix::format_error>(Format::VFF, base + "rawsize=2;\n\f\n\x01\x02"), "");
    // A width x height beyond the image model, in a file that cannot hold
    // it, is the short file's input/output error, found before the resize.
    ip::RasterImage<float> image;
    image.resize(4, 4);
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's argument. 100000 x 100000 samples are claimed and none are present.
    EXPECT_EQ((FailureText<ubrix::io_error, float>(Format::VFF, VffFile(100000, 100000, 8, {}), &image)),
              ubrix::io_error_message);
    EXPECT_EQ(image.width, 0u);
}

TEST(VffReader, TerminatorLineSwallowsBytesUpToTheLineFeed) {
    // Samples 7 and 8 follow "\f\x05\n": the 5 belongs to the terminator line.
    const std::string f = VffHeader("size=2 1;\n", 8).substr(0, VffHeader("size=2 1;\n", 8).size() - 2) +
                          std::string("\f\x05\n\x07\x08", 5);
    const auto image = LoadBytes<unsigned short>(Format::VFF, f);
    EXPECT_EQ(image.at(0, 0), 7);
    EXPECT_EQ(image.at(1, 0), 8);
}

TEST(VffReader, LongLinesContinueAsNewLines) {
    // 79 characters of padding, then "bits=8;" continues as a line of its own.
    const std::string f = "ncaa\nrank=2;\ntype=raster;\nbands=1;\nformat=base;\nsize=1 1;\n" + std::string(79, 'c') +
                          "bits=8;\n\f\n\x2A";
    EXPECT_EQ(LoadBytes<unsigned short>(Format::VFF, f).at(0, 0), 42);
}

TEST(VffReader, BitsSelectTheSampleWidth) {
    // Up to 8 bits a sample takes one byte, from 9 to 16 bits two. Reading the second pixel at
    // depth 12 shows that the step between samples is two bytes, and 9 is the smallest depth that
    // needs it.
    EXPECT_EQ(LoadBytes<unsigned short>(Format::VFF, VffFile(2, 1, 12, {0x0ABC, 0x0123})).at(1, 0), 0x0123);
    EXPECT_EQ(LoadBytes<unsigned short>(Format::VFF, VffFile(2, 1, 1, {1, 0})).at(0, 0), 1);
    EXPECT_EQ(LoadBytes<unsigned short>(Format::VFF, VffFile(2, 1, 9, {0x0102, 3})).at(0, 0), 0x0102);
}

TEST(VffReader, HeaderWithoutSizeLoadsAnEmptyImage) {
    const std::string f = VffHeader("", 8);
    for (bool with_sink : {false, true}) {
        RecordingProgress progress;
        TempDir dir;
        WriteFile(dir.file("f"), f);
        ip::RasterImage<float> image;
        // A size set beforehand shows that the load really replaces the image with an empty one.
        image.resize(3, 3);
        EXPECT_NO_THROW(LoadVFF<float>(dir.file("f").c_str(), &image, with_sink ? &progress : nullptr));
        EXPECT_EQ(image.width, 0u);
        EXPECT_EQ(image.height, 0u);
        EXPECT_TRUE(progress.reports.empty());
    }
}

}  // namespace
