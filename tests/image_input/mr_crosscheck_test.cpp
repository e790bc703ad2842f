// One MR slice of the public sample set, written by another program as TIFF,
// PNG, BMP, VFF and a CSV export: every reader that takes one of the files
// must give the pixels of the CSV, for every pixel type. This catches byte
// order, row order and palette faults that fixtures written by us cannot.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "image_input/bmp_reader.h"
#include "image_input/load_image.h"
#include "image_input/png_reader.h"
#include "image_input/tiff_reader.h"
#include "image_input/vff_reader.h"
#include "reader_test_util.h"
#include "support/test_support.h"

using reader_test::PixelTypes;

namespace {

constexpr unsigned kWidth = 256;
constexpr unsigned kHeight = 211;

std::string SampleDir() {
    const std::string root = testing_support::RealDataDir();
    return root.empty() ? root : root + "/";
}

// The CSV export holds one brace-delimited group per column (x), each group
// the column's values from the top row down.
std::vector<unsigned> CsvPixels(const std::string& text) {
    std::vector<std::vector<unsigned>> columns;
    std::vector<unsigned>* column = nullptr;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{') {
            columns.emplace_back();
            column = &columns.back();
        } else if (std::isdigit(static_cast<unsigned char>(c)) && column) {
            unsigned v = 0;
            while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) v = v * 10 + unsigned(text[i++] - '0');
            --i;
            column->push_back(v);
        }
    }
    std::vector<unsigned> pixels;
    if (columns.size() != kWidth) return pixels;
    for (const auto& col : columns)
        if (col.size() != kHeight) return pixels;
    pixels.resize(std::size_t(kWidth) * kHeight);
    for (unsigned x = 0; x < kWidth; ++x)
        for (unsigned y = 0; y < kHeight; ++y) pixels[std::size_t(y) * kWidth + x] = columns[x][y];
    return pixels;
}

const std::vector<unsigned>& Reference() {
    static const std::vector<unsigned> pixels = [] {
        const std::string dir = SampleDir();
        return dir.empty() ? std::vector<unsigned>() : CsvPixels(testing_support::ReadFile(dir + "raw/mr_1.csv"));
    }();
    return pixels;
}

template <class T>
using Reader = void (*)(const char*, ip::RasterImage<T>*, ubrix::ProgressInterface*);

template <class T>
struct Source {
    const char* file;
    Reader<T> reader;
    // A variant its reader refuses: the text, and the header edit (same
    // length) after which the reader takes it.
    const char* refusal = nullptr;
    const char* refused_text = nullptr;
    const char* accepted_text = nullptr;
};

template <class T>
std::vector<Source<T>> Sources() {
    return {{"tiff/mr_1.tif", &LoadTIFF<T>},
            {"png/mr_1.png", &LoadPNG<T>},
            {"bmp/mr_1.bmp", &LoadBMP<T>},
            // written as format=slice, which the VFF reader does not handle
            {"vff/mr_1.vff", &LoadVFF<T>, "The SunVision image file is not in \"base\" format. Unable to handle.",
             "format=slice;", "format=base; "}};
}

// Counts the pixels that differ and names the first one.
template <class T>
void ExpectReferencePixels(const ip::RasterImage<T>& image, const std::string& what) {
    ASSERT_EQ(image.width, kWidth) << what;
    ASSERT_EQ(image.height, kHeight) << what;
    const auto& ref = Reference();
    std::size_t wrong = 0, first = 0;
    for (std::size_t i = 0; i < ref.size(); ++i) {
        if (image.data[i] != T(ref[i])) {
            if (wrong++ == 0) first = i;
        }
    }
    EXPECT_EQ(wrong, 0u) << what << ": first difference at (" << first % kWidth << ", " << first / kWidth
                         << "): " << double(image.data[first]) << " instead of " << ref[first];
}

template <class T>
class MrCrossCheck : public ::testing::Test {
protected:
    void SetUp() override {
        if (SampleDir().empty()) GTEST_SKIP() << "no realdata folder";
        ASSERT_EQ(Reference().size(), std::size_t(kWidth) * kHeight) << "raw/mr_1.csv is not a 256 x 211 export";
    }
};
TYPED_TEST_SUITE(MrCrossCheck, PixelTypes);

TYPED_TEST(MrCrossCheck, EveryFormatGivesTheCsvPixels) {
    int checked = 0;
    for (const Source<TypeParam>& s : Sources<TypeParam>()) {
        const std::string path = SampleDir() + s.file;
        if (!std::filesystem::exists(path)) continue;  // the VFF copy is optional
        ++checked;
        std::string readable = path;
        testing_support::TempDir dir;
        if (s.refusal) {
            ip::RasterImage<TypeParam> image;
            try {
                LoadImage<TypeParam>(path.c_str(), &image, nullptr);
                ADD_FAILURE() << s.file << " loaded";
            } catch (const ubrix::format_error& e) {
                EXPECT_STREQ(e.what(), s.refusal) << s.file;
            }
            std::string bytes = testing_support::ReadFile(path);
            const std::size_t at = bytes.find(s.refused_text);
            ASSERT_NE(at, std::string::npos) << s.file;
            bytes.replace(at, std::strlen(s.refused_text), s.accepted_text);
            readable = dir.file("edited");
            testing_support::WriteFile(readable, bytes);
        }
        ip::RasterImage<TypeParam> direct, chained;
        try {
            s.reader(readable.c_str(), &direct, nullptr);
            LoadImage<TypeParam>(readable.c_str(), &chained, nullptr);
        } catch (const std::exception& e) {
            ADD_FAILURE() << s.file << ": " << e.what();
            continue;
        }
        ExpectReferencePixels(direct, std::string(s.file) + " (its reader)");
        ExpectReferencePixels(chained, std::string(s.file) + " (LoadImage)");
    }
    EXPECT_GE(checked, 3);
}

// The CSV export itself is no format of the chain.
TYPED_TEST(MrCrossCheck, CsvExportIsNoImageFormat) {
    ip::RasterImage<TypeParam> image;
    try {
        LoadImage<TypeParam>((SampleDir() + "raw/mr_1.csv").c_str(), &image, nullptr);
        ADD_FAILURE() << "the CSV export loaded";
    } catch (const ubrix::format_mismatch& e) {
        EXPECT_STREQ(e.what(), "Unsupported image format.");
    }
}

}  // namespace
