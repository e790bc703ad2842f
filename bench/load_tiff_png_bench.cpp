// Loading a page-cached 4096 x 4096 16-bit grey image as uncompressed TIFF and
// as PNG, each beside its floor in the same run: for TIFF one pread of the
// file's bytes into a fresh huge-page-advised block, for PNG a bare libpng row
// loop into such a block. With and without the progress window's sink.
#include <benchmark/benchmark.h>
#include <png.h>
#include <tiffio.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_offscreen_app.h"
#include "bench_util.h"
#include "foundation/block_alloc.h"
#include "image_input/load_image.h"
#include "image_input/png_reader.h"
#include "image_input/tiff_reader.h"
#include "services/progress_in_window.h"
#include "services/progress_window.h"

namespace {

constexpr unsigned kSide = 4096;
constexpr std::size_t kPixels = std::size_t(kSide) * kSide;

// A smooth picture with noise, like a radiograph: compresses like one.
std::vector<unsigned short> Picture() {
    std::vector<unsigned short> p(kPixels);
    unsigned state = 12345;
    for (unsigned y = 0; y < kSide; ++y)
        for (unsigned x = 0; x < kSide; ++x) {
            state = state * 1664525u + 1013904223u;
            p[std::size_t(y) * kSide + x] = static_cast<unsigned short>(8000 + 4 * x + 3 * y + (state >> 26));
        }
    return p;
}

// The side in the name, as the files of different sizes once lived side by side.
std::string Suffix(const char* extension) {
    std::string suffix = "_";
    return suffix.append(std::to_string(kSide)).append(extension);
}

const std::string& TiffPath() {
    static const bench_util::FixtureFile file(Suffix(".tif"), [](const std::string& p) {
        const std::vector<unsigned short> picture = Picture();
        TIFF* tif = TIFFOpen(p.c_str(), "w");
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kSide);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kSide);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));  // 8 KiB strips, as most writers
        for (unsigned y = 0; y < kSide; ++y)
            TIFFWriteScanline(tif, const_cast<unsigned short*>(picture.data() + std::size_t(y) * kSide), y, 0);
        TIFFClose(tif);
    });
    return file.path();
}

bool WritePng(std::FILE* file, const unsigned short* picture) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) return false;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, kSide, kSide, 16, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_swap(png);
    for (unsigned y = 0; y < kSide; ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(picture + std::size_t(y) * kSide));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

const std::string& PngPath() {
    static const bench_util::FixtureFile file(Suffix(".png"), [](const std::string& p) {
        const std::vector<unsigned short> picture = Picture();
        std::FILE* f = std::fopen(p.c_str(), "wb");
        WritePng(f, picture.data());
        std::fclose(f);
    });
    return file.path();
}

void SetCounters(benchmark::State& state) {
    bench_util::SetMpixCounters(state, kPixels);
}

// The progress window's sink, offscreen. It lives to the end of the process,
// as the application does: Qt objects must not be destroyed by static
// destructors after main.
ProgressInterfaceInWindow* WindowSink() {
    static ProgressInterfaceInWindow* sink = [] {
        bench_util::OffscreenApp("bench_load_tiff_png");
        return new ProgressInterfaceInWindow(nullptr);
    }();
    sink->Restart();
    return sink;
}

// A sink that only answers: what the reader's own per-row reporting costs.
// The row count is kept live, so the call is not folded away.
class AlwaysGoOn : public bench_util::AnsweringSink {
public:
    bool ReportBytes(const char*, const char*, unsigned done, unsigned) override {
        benchmark::DoNotOptimize(done);
        return true;
    }
};

// ---------------------------------------------------------------- TIFF

void BM_TiffPreadIntoFreshBlock(benchmark::State& state) {
    const std::string& path = TiffPath();
    bench_util::PreadIntoFreshBlock(state, path, std::filesystem::file_size(path), 0);
    SetCounters(state);
}

void BM_TiffLoadImageWithoutSink(benchmark::State& state) {
    const std::string& path = TiffPath();
    for (auto _ : state) {
        ip::RasterImage<unsigned short> image;
        LoadImage<unsigned short>(path.c_str(), &image, nullptr);
        benchmark::DoNotOptimize(image.data.data());
    }
    SetCounters(state);
}

void BM_TiffLoadImageWithWindowSink(benchmark::State& state) {
    const std::string& path = TiffPath();
    ProgressInterfaceInWindow* sink = WindowSink();
    for (auto _ : state) {
        ip::RasterImage<unsigned short> image;
        LoadImage<unsigned short>(path.c_str(), &image, sink);
        benchmark::DoNotOptimize(image.data.data());
    }
    SetCounters(state);
}

void BM_TiffLoadImageWithAnsweringSink(benchmark::State& state) {
    const std::string& path = TiffPath();
    AlwaysGoOn sink;
    for (auto _ : state) {
        ip::RasterImage<unsigned short> image;
        LoadImage<unsigned short>(path.c_str(), &image, &sink);
        benchmark::DoNotOptimize(image.data.data());
    }
    SetCounters(state);
}

// For reference: the usual libtiff loop, memory-mapped file, rows into malloc.
void BM_TiffBareScanlineLoop(benchmark::State& state) {
    const std::string& path = TiffPath();
    for (auto _ : state) {
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        unsigned short* pixels = static_cast<unsigned short*>(std::malloc(kPixels * 2));
        for (unsigned y = 0; y < kSide; ++y) TIFFReadScanline(tif, pixels + std::size_t(y) * kSide, y, 0);
        benchmark::DoNotOptimize(pixels);
        std::free(pixels);
        TIFFClose(tif);
    }
    SetCounters(state);
}

// ---------------------------------------------------------------- PNG

// The floor: libpng's own row loop, 16-bit samples swapped to host order,
// into a fresh huge-page-advised block like the image's.
bool BareLibpngRows(std::FILE* file, unsigned short* pixels) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) return false;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    png_set_swap(png);
    png_read_update_info(png, info);
    const png_uint_32 height = png_get_image_height(png, info), width = png_get_image_width(png, info);
    for (png_uint_32 y = 0; y < height; ++y)
        png_read_row(png, reinterpret_cast<png_bytep>(pixels + std::size_t(y) * width), nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

void BM_PngBareLibpngRowLoop(benchmark::State& state) {
    const std::string& path = PngPath();
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        void* block = ubrix::AllocateBlock(kPixels * 2);
        if (!BareLibpngRows(file, static_cast<unsigned short*>(block))) state.SkipWithError("libpng");
        benchmark::DoNotOptimize(block);
        ubrix::ReleaseBlock(block, kPixels * 2);
        std::fclose(file);
    }
    SetCounters(state);
}

void BM_PngLoadPngWithoutSink(benchmark::State& state) {
    const std::string& path = PngPath();
    for (auto _ : state) {
        ip::RasterImage<unsigned short> image;
        LoadPNG<unsigned short>(path.c_str(), &image, nullptr);
        benchmark::DoNotOptimize(image.data.data());
    }
    SetCounters(state);
}

void BM_PngLoadPngWithAnsweringSink(benchmark::State& state) {
    const std::string& path = PngPath();
    AlwaysGoOn sink;
    for (auto _ : state) {
        ip::RasterImage<unsigned short> image;
        LoadPNG<unsigned short>(path.c_str(), &image, &sink);
        benchmark::DoNotOptimize(image.data.data());
    }
    SetCounters(state);
}

void BM_PngLoadPngWithWindowSink(benchmark::State& state) {
    const std::string& path = PngPath();
    ProgressInterfaceInWindow* sink = WindowSink();
    for (auto _ : state) {
        ip::RasterImage<unsigned short> image;
        LoadPNG<unsigned short>(path.c_str(), &image, sink);
        benchmark::DoNotOptimize(image.data.data());
    }
    SetCounters(state);
}

// The whole chain: the TIFF and DICOM slots decline the file first.
void BM_PngLoadImageWithoutSink(benchmark::State& state) {
    const std::string& path = PngPath();
    for (auto _ : state) {
        ip::RasterImage<unsigned short> image;
        LoadImage<unsigned short>(path.c_str(), &image, nullptr);
        benchmark::DoNotOptimize(image.data.data());
    }
    SetCounters(state);
}

BENCHMARK(BM_TiffPreadIntoFreshBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiffLoadImageWithoutSink)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiffLoadImageWithWindowSink)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiffLoadImageWithAnsweringSink)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiffBareScanlineLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngBareLibpngRowLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLoadPngWithoutSink)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLoadPngWithWindowSink)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLoadPngWithAnsweringSink)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLoadImageWithoutSink)->Unit(benchmark::kMillisecond);

}  // namespace
