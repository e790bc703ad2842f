// Loading a page-cached 32-bit float grey TIFF (uncompressed, 8 KiB strips)
// into 16-bit pixels, 4096 x 4096 (64 MB of floats, all kept by the first
// pass) and 10000 x 10000 (400 MB: 128 MB kept, the rest decoded again),
// beside the reader keeping every row and the plain way of holding the
// whole float raster and stretching it at once. Each reports its peak
// resident memory above the image it yields.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_util.h"
#include "foundation/image.h"
#include "image_input/tiff_reader.h"

namespace {

// A smooth ramp with noise, as a reconstructed slice.
void WriteFloatTiff(const std::string& path, std::uint32_t side) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, side);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, side);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 32);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    std::vector<float> row(side);
    unsigned state = 12345;
    for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; ++x) {
            state = state * 1664525u + 1013904223u;
            row[x] = 0.01f * float(x) + 0.02f * float(y) + float(state >> 24) / 256.0f;
        }
        TIFFWriteScanline(tif, row.data(), y, 0);
    }
    TIFFClose(tif);
}

const std::string& FloatTiff(std::uint32_t side) {
    static std::map<std::uint32_t, std::unique_ptr<bench_util::FixtureFile>> files;
    auto& file = files[side];
    if (!file)
        file = std::make_unique<bench_util::FixtureFile>("_float_" + std::to_string(side) + ".tif",
                                                         [side](const std::string& p) { WriteFloatTiff(p, side); });
    return file->path();
}

std::uint64_t StatusKb(const char* field) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    std::uint64_t kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, std::strlen(field)) == 0) kb = std::strtoull(line + std::strlen(field), nullptr, 10);
    std::fclose(f);
    return kb;
}

// The peak resident memory from here on starts at the memory now.
std::uint64_t ResetPeakKb() {
    if (std::FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", clear);
        std::fclose(clear);
    }
    return StatusKb("VmRSS:");
}

// The peak of this iteration above its start, the image still held.
std::uint64_t PeakSinceKb(std::uint64_t idle_kb) {
    const std::uint64_t peak = StatusKb("VmHWM:");
    return peak > idle_kb ? peak - idle_kb : 0;
}

void SetPeakCounter(benchmark::State& state, std::uint64_t peak_kb, std::uint64_t image_bytes) {
    state.counters["beyond_image_MB"] = (double(peak_kb) * 1024.0 - double(image_bytes)) / 1048576.0;
    state.counters["image_MB"] = double(image_bytes) / 1048576.0;
}

void BM_FloatTiffLoad(benchmark::State& state) {
    const auto side = static_cast<std::uint32_t>(state.range(0));
    const std::string& path = FloatTiff(side);
    std::uint64_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::uint64_t idle = ResetPeakKb();
        state.ResumeTiming();
        ip::RasterImage<unsigned short> image;
        LoadTIFF<unsigned short>(path.c_str(), &image, nullptr);
        benchmark::DoNotOptimize(image.data.data());
        state.PauseTiming();
        peak = std::max(peak, PeakSinceKb(idle));
        state.ResumeTiming();
    }
    SetPeakCounter(state, peak, std::uint64_t(side) * side * 2);
}

// The reader keeping every float row (one pass): the raster held whole, as
// the reader once did.
void BM_FloatTiffLoadEveryRowKept(benchmark::State& state) {
    const std::size_t saved = image_input::TiffFloatRowsKeptBytes();
    image_input::TiffFloatRowsKeptBytes() = ~std::size_t(0);
    BM_FloatTiffLoad(state);
    image_input::TiffFloatRowsKeptBytes() = saved;
}

// For reference: the whole float raster held, then stretched at once.
void BM_FloatTiffWholeRasterAtOnce(benchmark::State& state) {
    const auto side = static_cast<std::uint32_t>(state.range(0));
    const std::string& path = FloatTiff(side);
    std::uint64_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::uint64_t idle = ResetPeakKb();
        state.ResumeTiming();
        TIFF* tif = TIFFOpen(path.c_str(), "rm");
        ip::RasterImage<float> values;
        values.resize(side, side);
        std::vector<unsigned char> row(TIFFScanlineSize(tif));
        for (std::uint32_t y = 0; y < side; ++y) {
            TIFFReadScanline(tif, row.data(), y, 0);
            std::memcpy(values.row(y), row.data(), std::size_t(side) * 4);
        }
        TIFFClose(tif);
        ip::RasterImage<unsigned short> image;
        image.resize(side, side);
        image.AssignFromFloat(values);
        benchmark::DoNotOptimize(image.data.data());
        state.PauseTiming();
        peak = std::max(peak, PeakSinceKb(idle));
        state.ResumeTiming();
    }
    SetPeakCounter(state, peak, std::uint64_t(side) * side * 2);
}

BENCHMARK(BM_FloatTiffLoad)->Arg(4096)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FloatTiffLoadEveryRowKept)->Arg(4096)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FloatTiffWholeRasterAtOnce)->Arg(4096)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
