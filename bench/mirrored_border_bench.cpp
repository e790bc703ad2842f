// AddMirroredBorder on an 8192 x 8192 16-bit image with 15-pixel borders,
// against a memcpy of the same number of output bytes into a touched block.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_util.h"
#include "foundation/mirrored_border.h"

namespace {

// Compares building a bordered image with merely writing as many bytes. The source picture is made
// once, before the timed loop, and both benchmarks report the output's pixels, borders included,
// so their rates share one base.
constexpr unsigned kSide = 8192;
constexpr unsigned kBorder = 15;
// A border on either side: 8192 + 2 * 15 = 8222.
constexpr unsigned kOutSide = kSide + 2 * kBorder;

const ip::RasterImage<unsigned short>& Image() {
    static ip::RasterImage<unsigned short> image = [] {
        ip::RasterImage<unsigned short> im;
        im.resize(kSide, kSide);
        for (unsigned y = 0; y < kSide; ++y) {
            unsigned short* row = im.row(y);
            // The sum outgrows 16 bits and wraps: the last pixel is 8191 * 20 = 163820, stored as
            // 32748.
            for (unsigned x = 0; x < kSide; ++x) row[x] = static_cast<unsigned short>(x * 7 + y * 13);
        }
        return im;
    }();
    return image;
}

void SetCounters(benchmark::State& state) {
    const double pixels = double(kOutSide) * kOutSide;
    bench_util::SetMpixCounters(state, pixels, int64_t(pixels) * 2);
}

void BM_AddMirroredBorder(benchmark::State& state) {
    const auto& image = Image();
    ip::RasterImage<unsigned short> out;
    for (auto _ : state) {
        AddMirroredBorder(image, kBorder, kBorder, kBorder, kBorder, &out);
        benchmark::DoNotOptimize(out.data.data());
    }
    SetCounters(state);
}

void BM_MemcpyOutputBytes(benchmark::State& state) {
    const std::size_t bytes = std::size_t(kOutSide) * kOutSide * 2;
    // Filling both vectors touches their pages before timing, so the loop measures copying without
    // first-touch page faults.
    std::vector<char> from(bytes, 1), to(bytes, 2);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        // Makes the compiler treat the copied bytes as observed, so the copy cannot be dropped as
        // unused.
        benchmark::ClobberMemory();
    }
    SetCounters(state);
}

BENCHMARK(BM_AddMirroredBorder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyOutputBytes)->Unit(benchmark::kMillisecond);

}  // namespace
