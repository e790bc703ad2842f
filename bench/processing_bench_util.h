// The image the processing benchmarks share (4096 x 4096 16-bit noise) and
// their floor: a copy of it into a fresh block.
#pragma once

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "bench_util.h"
#include "foundation/block_alloc.h"
#include "foundation/image.h"

namespace processing_bench {

constexpr unsigned kSide = 4096;

inline const ip::RasterImage<unsigned short>& Noise() {
    static const ip::RasterImage<unsigned short> image = [] {
        ip::RasterImage<unsigned short> im;
        im.resize(kSide, kSide);
        std::mt19937 rng(1);
        for (auto& v : im.data) v = static_cast<unsigned short>(rng());
        return im;
    }();
    return image;
}

inline void SetCounters(benchmark::State& state) {
    bench_util::SetMpixCounters(state, double(kSide) * kSide, std::int64_t(kSide) * kSide * 2);
}

// The floor of every O(N) kernel here: the image copied into a fresh block.
inline void BM_CopyFloor(benchmark::State& state) {
    const auto& im = Noise();
    const std::size_t bytes = std::size_t(im.width) * im.height * sizeof(unsigned short);
    for (auto _ : state) {
        void* block = ubrix::AllocateBlock(bytes);
        std::memcpy(block, im.data.data(), bytes);
        benchmark::DoNotOptimize(block);
        benchmark::ClobberMemory();
        ubrix::ReleaseBlock(block, bytes);
    }
    SetCounters(state);
}

}  // namespace processing_bench
