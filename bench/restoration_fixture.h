// The 4096 x 4096 16-bit image the restoration and Fourier benchmarks share,
// and their floor: a copy of that image into a fresh block.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench_util.h"
#include "foundation/image.h"

namespace restoration_bench {

// A smooth ramp with a fine grain, as a radiograph of a plate looks.
inline ip::RasterImage<unsigned short> MakeImage(std::uint32_t w, std::uint32_t h) {
    ip::RasterImage<unsigned short> im;
    im.resize(w, h);
    std::uint32_t state = 12345;
    for (std::uint32_t y = 0; y < h; ++y) {
        unsigned short* row = im.row(y);
        for (std::uint32_t x = 0; x < w; ++x) {
            state = state * 1664525u + 1013904223u;
            row[x] = static_cast<unsigned short>(20000 + (x + y) * 2 + (state >> 26));
        }
    }
    return im;
}

inline const ip::RasterImage<unsigned short>& Image4096() {
    static const ip::RasterImage<unsigned short> image = MakeImage(4096, 4096);
    return image;
}

// The floor: the image copied into a fresh block, as every in-place
// operation's working copy is.
inline void CopyImage(benchmark::State& state, const ip::RasterImage<unsigned short>& image) {
    for (auto _ : state) {
        ip::RasterImage<unsigned short> copy = image;
        benchmark::DoNotOptimize(copy.data.data());
        benchmark::ClobberMemory();
    }
    bench_util::SetMpixCounters(state, double(image.width) * image.height);
}

}  // namespace restoration_bench
