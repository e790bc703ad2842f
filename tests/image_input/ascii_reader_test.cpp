// LoadASCII<T> and LoadPGM<T>: the text matrix format, its refusals, the
// per-type value rule and the reader contract for the three pixel types.
#include "image_input/ascii_reader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "image_input/load_image.h"
#include "image_input/pgm_reader.h"
#include "reader_test_util.h"
#include "support/test_support.h"

namespace {

using reader_test::ExpectCleared;
using reader_test::ExpectSentinel;
using reader_test::Kind;
using reader_test::Outcome;
using reader_test::PixelTypes;
using reader_test::Sentinel;
using testing_support::OpenDescriptorCount;
using testing_support::TempDir;
using testing_support::WriteFile;

const char* const kDimensions =
    "The file is either not an ASCII image or inconsistent (can not retrieve image dimensions).";
const char* const kMissed =
    "Inconsistent file for LoadASCII (load-image-from-ascii-file): missed pixels or dimensions problem.";
const char* const kNotANumber = "In LoadASCII(load-image-from-ascii-file): pixel value not a number.";

// Runs the reader and returns the kind and text of what it threw.
template <class T>
std::pair<Kind, std::string> LoadFailure(const std::string& path, ip::RasterImage<T>* image) {
    const auto outcome = Outcome([&] { LoadASCII<T>(path.c_str(), image); });
    if (outcome.first != Kind::none) return outcome;
    ADD_FAILURE() << "no exception for " << path;
    return {Kind::format, ""};
}

template <class T>
class AsciiContract : public ::testing::Test {};
TYPED_TEST_SUITE(AsciiContract, PixelTypes);

// A NUL byte cannot begin the width: the file is no matrix, however a later
// line reads. Blank lines of white space are still skipped.
TYPED_TEST(AsciiContract, WidthLineStartingWithNulIsNoMatrix) {
    using T = TypeParam;
    TempDir dir;
    const std::string matrix = "3 1\n1 2 3\n";
    WriteFile(dir.file("nul.txt"), std::string("\0\n", 2) + matrix);
    WriteFile(dir.file("blanknul.txt"), std::string(" \t\0 7\n", 6) + matrix);
    WriteFile(dir.file("blanks.txt"), " \t\r\n\n" + matrix);
    for (const char* name : {"nul.txt", "blanknul.txt"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        ip::RasterImage<T> image;
        image.resize(2, 2);
        image.pixel_size_x = 7;
        try {
            LoadASCII<T>(path.c_str(), &image);
            ADD_FAILURE() << "no exception";
        } catch (const ubrix::format_mismatch& e) {
            EXPECT_STREQ(e.what(),
                         "The file is either not an ASCII image or inconsistent (can not retrieve image dimensions).");
        }
        EXPECT_EQ(image.width, 2u);
        EXPECT_EQ(image.pixel_size_x, 7.0f);
        try {
            LoadImage<T>(path.c_str(), &image, nullptr);
            ADD_FAILURE() << "no exception";
        } catch (const ubrix::format_mismatch& e) {
            EXPECT_STREQ(e.what(), "Unsupported image format.");
        }
    }
    ip::RasterImage<T> image;
    LoadASCII<T>(dir.file("blanks.txt").c_str(), &image);
    ASSERT_EQ(image.width, 3u);
    ASSERT_EQ(image.height, 1u);
    EXPECT_EQ(image.at(2, 0), T(3));
}

TYPED_TEST(AsciiContract, ReadsRowsTopFirstWithSizesZeroAndNoMetadata) {
    TempDir dir;
    const std::string path = dir.file("m.txt");
    WriteFile(path, "3 2\n1 2 3\n4 5 6\n");
    auto image = Sentinel<TypeParam>();
    LoadASCII<TypeParam>(path.c_str(), &image);
    ASSERT_EQ(image.width, 3u);
    ASSERT_EQ(image.height, 2u);
    for (std::uint32_t i = 0; i < 6; ++i) EXPECT_EQ(image.data[i], TypeParam(i + 1));
    EXPECT_EQ(image.pixel_size_x, 0);
    EXPECT_EQ(image.pixel_size_y, 0);
    EXPECT_TRUE(image.metadata.empty());
}

// Refusals in the header leave the image as it was; failures in the rows
// clear it. Every path closes the file.
TYPED_TEST(AsciiContract, FailuresLeaveTheImageUntouchedOrClearedAndCloseTheFile) {
    struct Case {
        const char* content;
        Kind kind;
        const char* text;
        bool cleared;
    };
    const std::string io = ubrix::io_error_message;
    const Case cases[] = {
        {"", Kind::mismatch, kDimensions, false},
        {"   \n\n \t\n", Kind::mismatch, kDimensions, false},
        {"abc 2\n", Kind::mismatch, kDimensions, false},
        {"P2\n3 2\n255\n", Kind::mismatch, kDimensions, false},
        {"3\n2\n1 2 3\n4 5 6\n", Kind::mismatch, kDimensions, false},  // height on the next line
        {"5\n", Kind::mismatch, kDimensions, false},
        {"3 x\n1 2 3\n", Kind::mismatch, kDimensions, false},
        {"0 2\n", Kind::mismatch, kDimensions, false},           // no room for a row
        {"-3 2\n", Kind::mismatch, kDimensions, false},
        {"67108864 1\n", Kind::mismatch, kDimensions, false},    // 64 x width beyond 32 bits
        {"99999999999 1\n", Kind::mismatch, kDimensions, false},
        {"5", Kind::io, io.c_str(), false},                      // ends right after the width
        {"2 2\n1 2\n", Kind::io, io.c_str(), true},              // a row line missing
        {"3 1\n1 2\n", Kind::format, kMissed, true},
        {"2 2\n1 2\n\n3 4\n", Kind::format, kMissed, true},      // blank line between rows
        {"3 1\n1,2,3\n", Kind::format, kMissed, true},           // one token, read as 1
        {"2 1\n1 abc\n", Kind::format, kNotANumber, true},
        {"2 1\n# 1 2\n", Kind::format, kNotANumber, true},
    };
    TempDir dir;
    const std::string path = dir.file("m.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("content: ") + c.content);
        WriteFile(path, c.content);
        auto image = Sentinel<TypeParam>();
        const int before = OpenDescriptorCount();
        const auto [kind, text] = LoadFailure(path, &image);
        EXPECT_EQ(OpenDescriptorCount(), before);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(text, c.text);
        if (c.cleared)
            ExpectCleared(image);
        else
            ExpectSentinel(image);
    }
}

TYPED_TEST(AsciiContract, MissingFileIsAnInputOutputError) {
    TempDir dir;
    auto image = Sentinel<TypeParam>();
    const auto [kind, text] = LoadFailure(dir.file("missing.txt"), &image);
    EXPECT_EQ(kind, Kind::io);
    EXPECT_EQ(text, ubrix::io_error_message);
    ExpectSentinel(image);
}

// Kernels and masks are named by commands: a FIFO without a writer, a device,
// a folder or a dangling link is refused at once, the image untouched.
TYPED_TEST(AsciiContract, WhatIsNoRegularFileIsRefusedAtOnce) {
    TempDir dir;
    const std::string fifo = dir.file("fifo"), link = dir.file("dangling");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink(dir.file("nowhere"), link);
    for (const std::string& path : {fifo, std::string("/dev/zero"), dir.path().string(), link}) {
        SCOPED_TRACE(path);
        auto image = Sentinel<TypeParam>();
        const auto start = std::chrono::steady_clock::now();
        const auto [kind, text] = LoadFailure(path, &image);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(kind, Kind::io);
        EXPECT_EQ(text, ubrix::io_error_message);
        ExpectSentinel(image);
    }
}

TYPED_TEST(AsciiContract, ZeroHeightReadsNothingAndSucceeds) {
    TempDir dir;
    const std::string path = dir.file("m.txt");
    WriteFile(path, "5 0\n");
    auto image = Sentinel<TypeParam>();
    LoadASCII<TypeParam>(path.c_str(), &image);
    EXPECT_EQ(image.width, 5u);
    EXPECT_EQ(image.height, 0u);
    EXPECT_EQ(image.data.size(), 0u);
    EXPECT_TRUE(image.metadata.empty());
}

// A header that passes but whose pixel count the image model cannot hold
// fails at the resize and leaves the image empty.
TYPED_TEST(AsciiContract, PixelCountBeyondThirtyTwoBitsFailsCleared) {
    TempDir dir;
    const std::string path = dir.file("m.txt");
    WriteFile(path, "60000000 100\n1\n");
    auto image = Sentinel<TypeParam>();
    EXPECT_THROW(LoadASCII<TypeParam>(path.c_str(), &image), std::bad_alloc);
    ExpectCleared(image);
}

TYPED_TEST(AsciiContract, PgmSlotDeclinesWithoutTouchingFileOrImage) {
    TempDir dir;
    const int before = OpenDescriptorCount();
    auto image = Sentinel<TypeParam>();
    try {
        LoadPGM<TypeParam>(dir.file("missing.pgm").c_str(), &image, nullptr);
        ADD_FAILURE() << "the PGM slot read a file";
    } catch (const ubrix::format_mismatch& e) {
        EXPECT_STREQ(e.what(), "Loading of PGM image format not implemented yet");
    }
    ExpectSentinel(image);
    EXPECT_NO_THROW(LoadPGM<TypeParam>(dir.file("missing.pgm").c_str(), nullptr, nullptr));
    EXPECT_EQ(OpenDescriptorCount(), before);
}

// One row of tokens and what each pixel type stores for them.
struct ValueCase {
    const char* token;
    unsigned short u16;
    unsigned char u8;
    float f;
};
const ValueCase kValues[] = {
    {"0", 0, 0, 0.0f},
    {"12.9", 12, 12, 12.9f},
    {"-0.5", 0, 0, -0.5f},
    {"-0.9", 0, 0, -0.9f},
    {"-1", 65535, 255, -1.0f},
    {"-1.5", 65535, 255, -1.5f},
    {"255.9", 255, 255, 255.9f},
    {"256", 256, 0, 256.0f},
    {"300", 300, 44, 300.0f},
    {"65536", 0, 0, 65536.0f},
    {"70000", 4464, 112, 70000.0f},
    {"1e3", 1000, 232, 1000.0f},
    {"3.5e-1", 0, 0, 0.35f},
    {"+.5", 0, 0, 0.5f},
    {"0.25", 0, 0, 0.25f},
    {"7kg", 7, 7, 7.0f},
    {"2.5mm", 2, 2, 2.5f},
    {"1,5", 1, 1, 1.0f},
    {"1e30", 0, 0, 1e30f},               // beyond 64 bits: 0 for integer pixels
    {"16777217", 0, 0, 16777216.0f},     // rounded to float first
    {"0.99999999", 1, 1, 1.0f},
    {"0012", 12, 12, 12.0f},             // decimal, not octal
    {"123456789012345678901234", 0, 0, 123456789012345678901234.0f},
};

template <class T>
T Expected(const ValueCase& c) {
    if constexpr (std::is_same_v<T, unsigned short>) return c.u16;
    else if constexpr (std::is_same_v<T, unsigned char>) return c.u8;
    else return c.f;
}

std::string ValueRowFile() {
    std::string text = std::to_string(std::size(kValues)) + " 1\n";
    for (const ValueCase& c : kValues) text += std::string(c.token) + " ";
    return text + "\n";
}

TYPED_TEST(AsciiContract, ValuesBecomePixelsByTheTypesRule) {
    TempDir dir;
    const std::string path = dir.file("values.txt");
    WriteFile(path, ValueRowFile());
    ip::RasterImage<TypeParam> image;
    LoadASCII<TypeParam>(path.c_str(), &image);
    ASSERT_EQ(image.width, std::size(kValues));
    for (std::size_t i = 0; i < std::size(kValues); ++i)
        EXPECT_EQ(image.data[i], Expected<TypeParam>(kValues[i])) << "token " << kValues[i].token;
}

// What today's C library also reads as a number but the format never did.
TYPED_TEST(AsciiContract, NanInfinityAndHexadecimalAreNotNumbers) {
    const char* tokens[] = {"nan", "NaN", "-nan", "inf", "-inf", "INFINITY", "0x10", "-0X1p3", "0x",
                            ".", "-", "+", "e5", ".e1", "x1"};
    TempDir dir;
    const std::string path = dir.file("m.txt");
    for (const char* token : tokens) {
        SCOPED_TRACE(token);
        WriteFile(path, std::string("2 1\n1 ") + token + "\n");
        ip::RasterImage<TypeParam> image;
        const auto [kind, text] = LoadFailure(path, &image);
        EXPECT_EQ(kind, Kind::format);
        EXPECT_EQ(text, kNotANumber);
    }
}

// Layout variants that must read as the plain "3 2 / 1 2 3 / 4 5 6" matrix.
TEST(AsciiLayout, VariantsReadLikeThePlainMatrix) {
    const std::string long_blank(5000, ' ');
    const char* const plain = "3 2\n1 2 3\n4 5 6\n";
    const std::string variants[] = {
        plain,
        "3\t2\r\n1\t2\t3\r\n4 \t5\t6\r\n",     // tabs and CR LF
        "\n\n  \t\n 3 2\n1 2 3\n4 5 6\n",       // blank lines before the header
        "3 2 9 0\n1 2 3\n4 5 6\n",              // a kernel's divisor and offset
        "3 2\n1 2 3 77 88\n4 5 6 99\nfoo\n",    // extra values and lines ignored
        "3 2\n1 2 3\n4 5 6",                    // last line without a line feed
        "3 2" + long_blank + "\n1 2 3\n" + long_blank + "4" + long_blank + "5 6" + long_blank + "\n",
        "3 2\n1\v2\f3\n4 5 6\n",
    };
    TempDir dir;
    const std::string path = dir.file("m.txt");
    for (const std::string& text : variants) {
        SCOPED_TRACE(text.substr(0, 40));
        WriteFile(path, text);
        ip::RasterImage<unsigned short> image;
        LoadASCII<unsigned short>(path.c_str(), &image);
        ASSERT_EQ(image.width, 3u);
        ASSERT_EQ(image.height, 2u);
        for (std::uint32_t i = 0; i < 6; ++i) EXPECT_EQ(image.data[i], i + 1);
    }
}

// A row line far longer than 64 characters per pixel is one row: its rest is
// not taken as the next row, and a long first line cannot hide the height.
TEST(AsciiLayout, LongLinesStayWholeRows) {
    std::string row0 = std::string(1000, ' ') + "10\t" + std::string(1000, '\t') + "20";
    std::string text = "2" + std::string(300, ' ') + "2\n" + row0 + "\n30 40\n";
    TempDir dir;
    const std::string path = dir.file("m.txt");
    WriteFile(path, text);
    ip::RasterImage<float> image;
    LoadASCII<float>(path.c_str(), &image);
    ASSERT_EQ(image.width, 2u);
    ASSERT_EQ(image.height, 2u);
    EXPECT_EQ(image.data[0], 10.0f);
    EXPECT_EQ(image.data[1], 20.0f);
    EXPECT_EQ(image.data[2], 30.0f);
    EXPECT_EQ(image.data[3], 40.0f);
}

// The width and the height are found within the first 64 KiB of their line
// (the rest of it is skipped unread) and a blank line before them is no
// longer, or the file is no matrix; a row may be 64 characters a pixel long,
// or 64 KiB where that is more, and a longer one is a format error that says
// so, the image cleared.
TEST(AsciiLayout, OverlongLinesEndTheRead) {
    const std::size_t cap = 64 * 1024;
    std::string ones;  // 2000 values of 1
    for (int i = 0; i < 2000; ++i) ones += i ? " 1" : "1";
    struct Case {
        std::string text;
        std::uint32_t width;  // 0: refused
        Kind refusal;
    };
    const Case cases[] = {
        {std::string(cap, ' ') + "\n2 1\n1 2\n", 2, Kind::none},
        {std::string(cap + 1, ' ') + "\n2 1\n1 2\n", 0, Kind::mismatch},
        {"2 1" + std::string(cap + 9, ' ') + "7\n1 2\n", 2, Kind::none},
        {"2" + std::string(cap, ' ') + "1\n1 2\n", 0, Kind::mismatch},
        {std::string(cap - 3, ' ') + "2 12\n1 2\n", 0, Kind::mismatch},  // the height runs into the cut
        {"2 1\n1 2" + std::string(cap - 3, ' ') + "\n", 2, Kind::none},
        {"2 1\n1 2" + std::string(cap - 2, ' '), 0, Kind::format},
        {"2000 1\n" + ones + std::string(2000 * 64 - ones.size(), '\t') + "\n", 2000, Kind::none},
        {"2000 1\n" + ones + std::string(2000 * 64 + 1 - ones.size(), '\t') + "\n", 0, Kind::format},
        {"2 2\n1 2\n3 4" + std::string(cap, ' ') + "\n", 0, Kind::format},
    };
    TempDir dir;
    const std::string path = dir.file("m.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 12));
        WriteFile(path, c.text);
        auto image = Sentinel<float>();
        if (c.width) {
            LoadASCII<float>(path.c_str(), &image);
            ASSERT_EQ(image.width, c.width);
            EXPECT_EQ(image.data[1], c.width == 2 ? 2.0f : 1.0f);
            continue;
        }
        const auto [kind, text] = LoadFailure(path, &image);
        EXPECT_EQ(kind, c.refusal);
        if (c.refusal == Kind::format) {
            const std::uint32_t width = c.text[1] == '0' ? 2000 : 2;
            const std::size_t most = std::max<std::size_t>(cap, std::size_t(width) * 64);
            const unsigned row = c.text[0] == '2' && c.text[2] == '2' ? 2 : 1;
            EXPECT_EQ(text, "Inconsistent file for LoadASCII (load-image-from-ascii-file): row " + std::to_string(row) +
                                " is a line of more than " + std::to_string(most) +
                                " characters, the most a row of " + std::to_string(width) + " values may take.");
            ExpectCleared(image);
        } else {
            EXPECT_EQ(text, kDimensions);
            ExpectSentinel(image);
        }
    }
}

// A row is held whole while it is read, so however wide the matrix, a row
// line of more than 64 MB is refused as overlong; one of 64 MB loads.
TEST(AsciiLayout, NoRowLineIsLongerThanSixtyFourMegabytes) {
    const std::size_t most = std::size_t(64) << 20;
    TempDir dir;
    const std::string path = dir.file("m.txt");
    for (const std::size_t blanks : {most - 1, most}) {  // lines of 64 MB and one character more
        SCOPED_TRACE(blanks);
        WriteFile(path, "2000000 1\n" + std::string(blanks, ' ') + "1\n");
        auto image = Sentinel<float>();
        const auto [kind, text] = LoadFailure(path, &image);
        if (blanks == most - 1) {
            // Within the line: only one value of the two million is there.
            EXPECT_EQ(kind, Kind::format);
            EXPECT_EQ(text, kMissed);
            continue;
        }
        EXPECT_EQ(kind, Kind::format);
        EXPECT_EQ(text,
                  "Inconsistent file for LoadASCII (load-image-from-ascii-file): row 1 is a line of more than " +
                      std::to_string(most) + " characters, the most a row of 2000000 values may take.");
        ExpectCleared(image);
    }
}

// A run of 70 characters counts as two tokens of 63 and 7.
TEST(AsciiLayout, TokensAreCutAfterSixtyThreeCharacters) {
    TempDir dir;
    const std::string path = dir.file("m.txt");
    WriteFile(path, "2 1\n" + std::string(63, '0') + "1234567\n");
    ip::RasterImage<float> image;
    LoadASCII<float>(path.c_str(), &image);
    ASSERT_EQ(image.width, 2u);
    EXPECT_EQ(image.data[0], 0.0f);
    EXPECT_EQ(image.data[1], 1234567.0f);
}

// The numbers of a file mean the same under a ',' locale.
TEST(AsciiLocale, CommaLocaleReadsTheSameNumbers) {
    TempDir dir;
    const std::string path = dir.file("m.txt");
    WriteFile(path, "3 1\n1.5 2,5 3.25e1\n");
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    ip::RasterImage<float> f;
    ip::RasterImage<unsigned short> u;
    LoadASCII<float>(path.c_str(), &f);
    LoadASCII<unsigned short>(path.c_str(), &u);
    std::setlocale(LC_ALL, previous.c_str());
    ASSERT_EQ(f.width, 3u);
    EXPECT_EQ(f.data[0], 1.5f);
    EXPECT_EQ(f.data[1], 2.0f);
    EXPECT_EQ(f.data[2], 32.5f);
    EXPECT_EQ(u.data[0], 1);
    EXPECT_EQ(u.data[1], 2);
    EXPECT_EQ(u.data[2], 32);
}

// The matrix files of the sample set: Netpbm text and CSV exports are not
// ASCII matrices (their first token is a word or a brace).
TEST(AsciiRealData, SampleTextFilesAreRefusedAsNotAMatrix) {
    const std::string root = testing_support::RealDataDir();
    if (root.empty()) GTEST_SKIP() << "no realdata folder";
    for (const char* name : {"raw/hopper_16bit_plain.pgm", "raw/16_bit_binary.pgm", "raw/rgb.csv", "raw/mr_1.csv"}) {
        SCOPED_TRACE(name);
        const std::string path = root + "/" + name;
        auto image = Sentinel<unsigned short>();
        const auto [kind, text] = LoadFailure(path, &image);
        EXPECT_EQ(kind, Kind::mismatch);
        EXPECT_EQ(text, kDimensions);
        ExpectSentinel(image);
    }
}

// Through the whole chain a matrix reaches the last slot: small ones (fewer
// bytes than a BMP header) and one whose text ends without a line feed.
TYPED_TEST(AsciiContract, TakenByTheLastSlotInTheChain) {
    struct Case {
        const char* text;
        unsigned width, height;
        std::vector<int> pixels;
    };
    const Case cases[] = {
        {"2 2\n1 2\n3 4\n", 2, 2, {1, 2, 3, 4}},
        {"1 1\n1\n", 1, 1, {1}},
        {"3 1\n9 8 7", 3, 1, {9, 8, 7}},
        {"4 0\n", 4, 0, {}},
        {"2 3 9 0\r\n1\t2\r\n3\t4\r\n5\t6\r\n", 2, 3, {1, 2, 3, 4, 5, 6}},
    };
    TempDir dir;
    const std::string path = dir.file("image.dat");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteFile(path, c.text);
        auto image = Sentinel<TypeParam>();
        LoadImage<TypeParam>(path.c_str(), &image, nullptr);
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.height);
        for (std::size_t i = 0; i < c.pixels.size(); ++i) EXPECT_EQ(image.data[i], TypeParam(c.pixels[i]));
        EXPECT_TRUE(image.metadata.empty());
    }
}

// The same files through the whole chain, for every pixel type: no slot takes
// them (the PGM slot declines), so the chain reports its own text.
TYPED_TEST(AsciiContract, SampleTextFilesAreNoFormatOfTheChain) {
    const std::string root = testing_support::RealDataDir();
    if (root.empty()) GTEST_SKIP() << "no realdata folder";
    for (const char* name : {"raw/hopper_16bit_plain.pgm", "raw/hopper_8bit_plain.pgm", "raw/16_bit_binary.pgm",
                             "raw/minisblack-1c-8b.pgm", "raw/rgb.csv"}) {
        SCOPED_TRACE(name);
        const std::string path = root + "/" + name;
        if (!std::filesystem::exists(path)) continue;
        auto image = Sentinel<TypeParam>();
        try {
            LoadImage<TypeParam>(path.c_str(), &image, nullptr);
            ADD_FAILURE() << "loaded";
        } catch (const ubrix::format_mismatch& e) {
            EXPECT_STREQ(e.what(), "Unsupported image format.");
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        ExpectSentinel(image);
    }
}

}  // namespace
