// Kernel files and the convolution against a direct correlation in double.
#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <stdexcept>

#include "foundation/exceptions.h"
#include "image_input/kernel_file.h"
#include "processing/convolution.h"
#include "processing/running_mean.h"
#include "processing_fixtures.h"
#include "support/test_support.h"

using fixtures::FromRows;
using fixtures::Image;
using fixtures::Rows;
using R = std::vector<std::vector<int>>;

namespace {

// What the convolve operation does with its kernel file: read it, then filter.
void ConvolveWithKernelFile(const Image& src, const std::string& kernel_file, Image* dst,
                            ubrix::ProgressInterface* progress) {
    // The null check comes before the file is read, so a bad path does no harm without a
    // destination.
    if (dst == nullptr) return;
    // A read failure throws before the destination is touched, which matters when it is the source
    // image itself.
    const KernelFile k = ReadKernelFile(kernel_file);
    ConvolveRaster(src, k.kernel, k.divisor, k.offset, dst, progress);
}

// The text goes through a real file, so reading the kernel is tested along with the filter. The
// directory lasts only for this call.
Image Convolve(const Image& src, const std::string& kernel_text) {
    testing_support::TempDir dir;
    const std::string path = dir.file("kernel.txt");
    testing_support::WriteFile(path, kernel_text);
    Image out;
    ConvolveWithKernelFile(src, path, &out, nullptr);
    return out;
}

// The kernel is not turned round, so "0 0 1" picks the pixel to the right. It must not be empty,
// as width - 1 is unsigned and would wrap.
Image ReferenceConvolution(const Image& src, const ip::RasterImage<float>& k, float d, float o) {
    Image out;
    out.resize(src.width, src.height);
    // Even sizes reach farther right and down: width 4 gives left = 1 and covers x - 1 to x + 2.
    // The signed type lets coordinates go below 0 at the edges.
    const long long left = (k.width - 1) / 2, top = (k.height - 1) / 2;
    for (std::uint32_t y = 0; y < src.height; ++y)
        for (std::uint32_t x = 0; x < src.width; ++x) {
            double sum = 0;
            for (std::uint32_t ky = 0; ky < k.height; ++ky)
                for (std::uint32_t kx = 0; kx < k.width; ++kx)
                    sum += double(k.row(ky)[kx]) * double(fixtures::At(src, x - left + kx, y - top + ky));
            const double v = sum / d + o;
            // Written as !(v >= 0) so that a NaN also becomes 0. Both limits are applied before
            // the cast, which is undefined for values out of range; the cast truncates.
            out.row(y)[x] = !(v >= 0) ? 0 : v > 65535 ? 65535 : static_cast<unsigned short>(v);
        }
    return out;
}

TEST(Convolution, KernelFileCases) {
    const Image src = FromRows({{10, 20, 40, 80}, {1, 2, 3, 4}});
    struct Case {
        const char* name;
        const char* text;
        R expected;
    };
    // The first line of a text is width, height, then optionally divisor and offset. In the
    // difference case the last pixel has its right neighbour mirrored to 40: 40 - 80 + 32768 =
    // 32728. In the extra numbers case 99, 7 and 8 are skipped, and the kernel adds the row below:
    // (10 + 1) / 2 gives 5.
    const Case cases[] = {
        {"1 x 1 identity", "1 1\n1\n", {{10, 20, 40, 80}, {1, 2, 3, 4}}},
        {"shift left, mirrored last column", "3 1\n0 0 1\n", {{20, 40, 80, 40}, {2, 3, 4, 3}}},
        {"difference with offset", "2 1 1 32768\n-1 1\n", {{32778, 32788, 32808, 32728}, {32769, 32769, 32769, 32767}}},
        {"divisor 0.5 doubles", "1 1 0.5\n1\n", {{20, 40, 80, 160}, {2, 4, 6, 8}}},
        {"divisor 0 gives zeros", "1 1 0\n1\n", {{0, 0, 0, 0}, {0, 0, 0, 0}}},
        {"negative divisor gives zeros", "1 1 -1\n1\n", {{0, 0, 0, 0}, {0, 0, 0, 0}}},
        {"clamped at both ends", "1 1 1 -15\n1000\n", {{9985, 19985, 39985, 65535}, {985, 1985, 2985, 3985}}},
        {"extra numbers and tabs ignored", "1 2 2 0 99\n1\t7\n1 8\n", {{5, 11, 21, 42}, {5, 11, 21, 42}}},
    };
    for (const auto& c : cases) EXPECT_EQ(Rows(Convolve(src, c.text)), c.expected) << c.name;
}

TEST(Convolution, MatchesDirectCorrelationInDouble) {
    const Image src = fixtures::Random(157, 23, 3);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> w(-3.0f, 3.0f);
    // The shapes mix odd and even sides, so an error in the anchor shows, and all fit into the 157
    // x 23 image.
    for (auto [kw, kh] : {std::pair{15u, 15u}, std::pair{4u, 3u}, std::pair{1u, 7u}, std::pair{23u, 2u}}) {
        ip::RasterImage<float> k;
        k.resize(kw, kh);
        for (auto& v : k.data) v = w(rng);
        Image out;
        // Weights of both signs also give negative sums. The offset brings part of them back into
        // range: -73000 / 7.3 + 30000 is 20000 instead of a cut 0.
        ConvolveRaster(src, k, 7.3f, 30000.0f, &out, nullptr);
        EXPECT_EQ(Rows(out), Rows(ReferenceConvolution(src, k, 7.3f, 30000.0f))) << kw << " x " << kh;
    }
}

TEST(Convolution, AveragingKernelEqualsTheRunningMean) {
    const Image src = fixtures::Random(40, 30, 8);
    Image mean;
    WindowMeanRaster(src, 3, 3, &mean);
    // Equality over the whole image includes the edges, so both filters must mirror and truncate
    // alike.
    EXPECT_EQ(Rows(Convolve(src, "3 3 9\n1 1 1\n1 1 1\n1 1 1\n")), Rows(mean));
}

TEST(Convolution, FileFailuresLeaveTheImage) {
    const Image src = fixtures::WithAttributes(FromRows({{1, 2, 3}, {4, 5, 6}}));
    testing_support::TempDir dir;
    struct Case {
        const char* text;
        const char* what;
    };
    const Case cases[] = {
        {"", ubrix::io_error_message},
        {"3 3\n1 1 1\n1 1 1\n", ubrix::io_error_message},  // a row missing
        {"4 1\n1 1 1 1\n", "Convolution kernel is biger than the image."},
        {"1 3\n1\n1\n1\n", "Convolution kernel is biger than the image."},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file("k.txt");
        testing_support::WriteFile(path, c.text);
        Image im = src;
        try {
            // Source and destination are the same image, so anything written before the failure
            // would show in the comparison below.
            ConvolveWithKernelFile(im, path, &im, nullptr);
            ADD_FAILURE() << c.text;
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), c.what) << c.text;
        }
        EXPECT_EQ(Rows(im), Rows(src));
        EXPECT_EQ(im.metadata, src.metadata);
    }
    Image im = src;
    EXPECT_THROW(ConvolveWithKernelFile(im, dir.file("missing.txt"), &im, nullptr), ubrix::io_error);
    // The file still holds the last case of the loop, a kernel 3 high for an image 2 high, so this
    // failure is about the size and not about reading.
    EXPECT_THROW(ConvolveWithKernelFile(im, dir.file("k.txt"), &im, nullptr), std::invalid_argument);
}

TEST(Convolution, DivisorAndOffsetReadInTheCLocale) {
    // The first line's numbers use '.', whatever the process locale.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because the next setlocale call may overwrite the string behind the pointer.
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE locale";
    const Image out = Convolve(FromRows({{10, 20}}), "1 1 0.5 1.5\n1\n");
    std::setlocale(LC_NUMERIC, saved.c_str());
    // 10 / 0.5 + 1.5 = 21.5 and 20 / 0.5 + 1.5 = 41.5, both truncated. With ',' as the decimal
    // sign "0.5" would be read as 0, and a zero divisor gives zeros.
    EXPECT_EQ(Rows(out), (R{{21, 41}}));
}

TEST(Convolution, InterruptionKeepsFinishedRows) {
    const Image src = fixtures::WithAttributes(fixtures::Random(700, 9, 6));
    ip::RasterImage<float> k;
    k.resize(3, 3);
    k.data.fill(1.0f);
    const Image ref = ReferenceConvolution(src, k, 9.0f, 0.0f);
    for (const int stop : {1, 4}) {
        fixtures::StoppingSink sink(stop);
        Image im = src;
        ConvolveRaster(im, k, 9.0f, 0.0f, &im, &sink);
        // One report comes before the rows and one after each row, so stopping after 4 rows leaves
        // 5 reports, the last with 4 * 700 pixels done.
        ASSERT_EQ(sink.reports.size(), std::size_t(stop) + 1);
        EXPECT_EQ(sink.reports[0].line1, "Initializing buffer ...");
        EXPECT_EQ(sink.reports[1].line1, "Convolving 700 x 9 image");
        EXPECT_EQ(sink.reports[1].line2, "with 3 x 3 kernel");
        EXPECT_EQ(sink.reports[std::size_t(stop)].done, 700u * stop);
        // The reference is computed from the untouched source. Working in place, a finished row
        // must therefore not overwrite values that the 3 x 3 kernel still needs for the next row.
        for (std::uint32_t y = 0; y < 9; ++y)
            EXPECT_EQ(Rows(im)[y], y < std::uint32_t(stop) ? Rows(ref)[y] : Rows(src)[y]) << y;
        EXPECT_EQ(im.metadata, src.metadata);
    }
    // Without interruption every row, one report each.
    fixtures::StoppingSink all;
    Image im;
    ConvolveRaster(src, k, 9.0f, 0.0f, &im, &all);
    EXPECT_EQ(all.reports.size(), 10u);
    EXPECT_EQ(Rows(im), Rows(ref));
    // A separate destination does not take over the metadata, whereas the image filtered in place
    // kept its own.
    EXPECT_TRUE(im.metadata.empty());
}

TEST(Convolution, EmptyKernelOrSourceAndNullDestination) {
    const Image src = FromRows({{1, 2}});
    Image out;
    ConvolveRaster(src, ip::RasterImage<float>(), 1.0f, 0.0f, &out, nullptr);
    EXPECT_EQ(Rows(out), (R{{0, 0}}));
    ip::RasterImage<float> k;
    k.resize(1, 1);
    k.data.fill(1.0f);
    // Dividing by so small a number would send the 1 to 65535; the expected zeros mean that a
    // divisor this close to 0 is treated as 0.
    ConvolveRaster(src, k, 2.0f * FLT_MIN, 0.0f, &out, nullptr);
    EXPECT_EQ(Rows(out), (R{{0, 0}}));
    // The destination still holds two pixels from the call before, and an empty source must clear
    // them.
    ConvolveRaster(Image(), k, 1.0f, 0.0f, &out, nullptr);
    EXPECT_TRUE(out.empty());
    // Neither of the last two calls has a result to compare; the test passes if they return
    // without throwing.
    ConvolveRaster(src, k, 1.0f, 0.0f, nullptr, nullptr);
    ConvolveWithKernelFile(src, "/nonexistent", nullptr, nullptr);
}

}  // namespace
