// Public BMP and VFF sample files made by other programs: each loads with its
// documented size or fails with the reader's text, and files that hold the
// same picture give the same pixels.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/exceptions.h"
#include "image_input/bmp_reader.h"
#include "image_input/load_image.h"
#include "image_input/vff_reader.h"
#include "reader_test_util.h"
#include "support/test_support.h"

using reader_test::PixelTypes;

namespace {

std::string RealFile(const std::string& name) { return testing_support::RealDataDir() + "/" + name; }

// A macro, because GTEST_SKIP returns from the function it is expanded in: inside a helper
// function it would leave just the helper and the test would run on. The do/while makes it one
// statement that takes a semicolon.
#define SKIP_WITHOUT_REALDATA()                                                   \
    do {                                                                          \
        if (testing_support::RealDataDir().empty()) GTEST_SKIP() << "no realdata"; \
    } while (0)

// `failure` decides which branch a row expects: null means the load must succeed with the given
// size, a text means it must throw exactly that text.
struct Expectation {
    const char* file;
    unsigned width, height;  // 0 x 0: the load fails with `failure`
    const char* failure;
};

template <class T>
class RealData : public ::testing::Test {};
TYPED_TEST_SUITE(RealData, PixelTypes);

TYPED_TEST(RealData, EveryBmpAndVffFileLoadsOrFailsWithItsText) {
    SKIP_WITHOUT_REALDATA();
    const char* compressed = "Compressed BMP images are not supported";
    const char* not_base = "The SunVision image file is not in \"base\" format. Unable to handle.";
    const Expectation cases[] = {
        {"bmp/pal1.bmp", 127, 64, nullptr},        {"bmp/pal1wb.bmp", 127, 64, nullptr},
        {"bmp/pal4.bmp", 127, 64, nullptr},        {"bmp/pal8.bmp", 127, 64, nullptr},
        {"bmp/pal8-0.bmp", 127, 64, nullptr},      {"bmp/pal8w126.bmp", 126, 63, nullptr},
        {"bmp/pal8os2.bmp", 127, 64, nullptr},     {"bmp/pal8topdown.bmp", 127, 64, nullptr},
        {"bmp/rgb24.bmp", 127, 64, nullptr},       {"bmp/rgb24pal.bmp", 127, 64, nullptr},
        {"bmp/rgb32.bmp", 127, 64, nullptr},       {"bmp/mr_1.bmp", 256, 211, nullptr},
        {"bmp/pal4rle.bmp", 0, 0, compressed},     {"bmp/pal8rle.bmp", 0, 0, compressed},
        {"bmp/pal4rletrns.bmp", 0, 0, compressed}, {"bmp/pal8rletrns.bmp", 0, 0, compressed},
        {"bmp/badrle.bmp", 0, 0, compressed},      {"vff/image1.vff", 0, 0, not_base},
        {"vff/image2.vff", 0, 0, not_base},        {"vff/mr_1.vff", 0, 0, not_base},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = RealFile(c.file);
        // A sample absent from a configured directory ends the test here, so it is not mistaken
        // for a load that fails with the wrong text.
        ASSERT_TRUE(std::filesystem::exists(path));
        ip::RasterImage<TypeParam> image;
        // The 1 x 1 size is a mark: a refused load must leave it, so a width of 1 after the
        // exception shows that the reader had not resized the image yet.
        image.resize(1, 1);
        // Counted per file, so that a descriptor left open by a load, finished or refused, is
        // reported under that file's trace.
        const int before = testing_support::OpenDescriptorCount();
        try {
            LoadImage<TypeParam>(path.c_str(), &image, nullptr);
            EXPECT_EQ(c.failure, nullptr) << "loaded";
            EXPECT_EQ(image.width, c.width);
            EXPECT_EQ(image.height, c.height);
        } catch (const ubrix::format_error& e) {
            ASSERT_NE(c.failure, nullptr) << e.what();
            EXPECT_STREQ(e.what(), c.failure);
            EXPECT_EQ(image.width, 1u);  // refused before the resize
        }
        EXPECT_EQ(testing_support::OpenDescriptorCount(), before);
    }
}

template <class T>
ip::RasterImage<T> LoadReal(const char* name) {
    ip::RasterImage<T> image;
    LoadImage<T>(RealFile(name).c_str(), &image, nullptr);
    return image;
}

// The size checks come first since the loop indexes both images by a's size. A failed ASSERT
// leaves just this helper; the calling test goes on to its next pair.
template <class T>
void ExpectSamePixels(const ip::RasterImage<T>& a, const ip::RasterImage<T>& b, const char* what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    std::uint32_t differing = 0;
    // Differences are counted and not asserted one by one: two wholly different 127 x 64 pictures
    // give one failure with the number 8128 and not 8128 failures.
    for (std::uint32_t i = 0; i < a.size(); ++i) differing += a.data[i] != b.data[i];
    EXPECT_EQ(differing, 0u);
}

// The bmpsuite files hold one picture in several encodings: bottom-up and
// top-down rows, 40- and 12-byte headers, an implied palette size, a palette
// next to 24-bit pixels.
TYPED_TEST(RealData, EncodingsOfOnePictureAgree) {
    SKIP_WITHOUT_REALDATA();
    const auto pal8 = LoadReal<TypeParam>("bmp/pal8.bmp");
    ExpectSamePixels(pal8, LoadReal<TypeParam>("bmp/pal8topdown.bmp"), "pal8topdown");
    ExpectSamePixels(pal8, LoadReal<TypeParam>("bmp/pal8os2.bmp"), "pal8os2");
    ExpectSamePixels(pal8, LoadReal<TypeParam>("bmp/pal8-0.bmp"), "pal8-0");
    const auto rgb24 = LoadReal<TypeParam>("bmp/rgb24.bmp");
    ExpectSamePixels(rgb24, LoadReal<TypeParam>("bmp/rgb32.bmp"), "rgb32");
    ExpectSamePixels(rgb24, LoadReal<TypeParam>("bmp/rgb24pal.bmp"), "rgb24pal");
    ExpectSamePixels(LoadReal<TypeParam>("bmp/pal1.bmp"), LoadReal<TypeParam>("bmp/pal1wb.bmp"), "pal1wb");
}

TEST(RealDataBmp, WhiteOnBlackPaletteOfOneBit) {
    SKIP_WITHOUT_REALDATA();
    // A 1-bit picture gives only the two palette greys.
    const auto image = LoadReal<unsigned short>("bmp/pal1wb.bmp");
    std::uint32_t other = 0;
    // The greys keep their 8-bit values in 16-bit pixels: white is 255 and not 65535, so a value
    // other than 0 and 255 counts as wrong.
    for (auto v : image.data) other += v != 0 && v != 255;
    EXPECT_EQ(other, 0u);
}

}  // namespace
