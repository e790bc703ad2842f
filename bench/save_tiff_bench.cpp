// Saving a 4096 x 4096 16-bit image as uncompressed TIFF through SaveImageAs,
// against a bare libtiff scanline loop writing the same rows to the same folder.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_util.h"
#include "foundation/image.h"
#include "image_output/save_image.h"

namespace {

constexpr unsigned kSide = 4096;

const ip::RasterImage<unsigned short>& Image() {
    // Built once, on the first call. Both benchmarks call this before their loops, so filling the
    // image is never timed.
    static ip::RasterImage<unsigned short> image = [] {
        ip::RasterImage<unsigned short> im;
        im.resize(kSide, kSide);
        // The sum wraps at 16 bits: pixel (1, 2) is 33, while the last one, 4095 * 20 = 81900, is
        // stored as 16364.
        for (unsigned y = 0; y < kSide; ++y)
            for (unsigned x = 0; x < kSide; ++x) im.at(x, y) = static_cast<unsigned short>(x * 7 + y * 13);
        im.pixel_size_x = im.pixel_size_y = 100;
        return im;
    }();
    return image;
}

std::string OutPath(const char* name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

void SetCounters(benchmark::State& state) {
    const double pixels = double(kSide) * kSide;
    // Two bytes per pixel: 4096 * 4096 * 2 = 33 554 432 bytes an iteration.
    bench_util::SetMpixCounters(state, pixels, int64_t(pixels) * 2);
}

void BM_SaveImageAsTiff(benchmark::State& state) {
    const auto& image = Image();
    const std::string path = OutPath("vuma-bench-save.tif");
    for (auto _ : state) SaveImageAs(image, path.c_str(), SaveFormatTiff);
    std::remove(path.c_str());
    SetCounters(state);
}

void BM_BareLibtiffScanlines(benchmark::State& state) {
    const auto& image = Image();
    const std::string path = OutPath("vuma-bench-bare.tif");
    for (auto _ : state) {
        // Mode "w" truncates the file left by the previous iteration, so each pass writes a whole
        // file under the same name.
        TIFF* tif = TIFFOpen(path.c_str(), "w");
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kSide);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kSide);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        // No compression tag is set, and libtiff's default is none, which matches the uncompressed
        // save above. The tags have to be in place before the first scanline, as the layout of the
        // strips depends on them.
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        for (unsigned y = 0; y < kSide; ++y)
            TIFFWriteScanline(tif, const_cast<unsigned short*>(image.row(y)), y, 0);
        // Closing flushes the buffered data and writes the TIFF directory, so it belongs to the
        // timed work.
        TIFFClose(tif);
    }
    std::remove(path.c_str());
    SetCounters(state);
}

BENCHMARK(BM_SaveImageAsTiff)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BareLibtiffScanlines)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
