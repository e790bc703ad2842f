#include "image_input/load_image.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "foundation/exceptions.h"
#include "reader_test_util.h"
#include "support/test_support.h"

using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

template <class T>
class LoadImageContract : public ::testing::Test {};
using PixelTypes = ::testing::Types<unsigned short, unsigned char, float>;
TYPED_TEST_SUITE(LoadImageContract, PixelTypes);

TYPED_TEST(LoadImageContract, NullImageOpensNothing) {
    const int before = testing_support::OpenDescriptorCount();
    EXPECT_NO_THROW(LoadImage<TypeParam>("/nonexistent/file", nullptr, nullptr));
    EXPECT_EQ(testing_support::OpenDescriptorCount(), before);
}

TYPED_TEST(LoadImageContract, RandomBytesAreUnsupportedAndLeaveTheImage) {
    TempDir dir;
    std::string bytes;
    for (int i = 0; i < 301; ++i) bytes.push_back(static_cast<char>((i * 73 + 11) % 251 + 3));
    WriteFile(dir.file("noise.dat"), bytes);
    ip::RasterImage<TypeParam> image;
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

}  // namespace
