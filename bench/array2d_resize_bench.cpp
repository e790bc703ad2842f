// Resizing a 16-bit array2d to 4096 x 4096 and writing every element once
// (a fresh block each time), against memset of an already touched block.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "foundation/array2d.h"

namespace {

// Times two ways of writing the same 33,554,432 bytes: an array2d that is resized and filled on
// every pass, and memset over a vector allocated before the loop. Both report through SetCounters,
// so their rates rest on the same pixel and byte counts and can be compared directly.
constexpr unsigned kSide = 4096;

void SetCounters(benchmark::State& state) {
    const double pixels = double(kSide) * kSide;
    state.counters["Mpix/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(state.iterations() * int64_t(pixels) * 2);
}

void BM_ResizeAndWriteEveryElement(benchmark::State& state) {
    ubrix::array2d<unsigned short> a;
    for (auto _ : state) {
        a.resize(kSide, kSide);
        a.data.fill(0x1234);
        benchmark::DoNotOptimize(a.data.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state);
}

void BM_MemsetTouchedBlock(benchmark::State& state) {
    const std::size_t bytes = std::size_t(kSide) * kSide * 2;
    // The fill value makes the constructor write every byte, so first-touch page faults happen
    // here and not in the timed loop.
    std::vector<char> block(bytes, 1);
    for (auto _ : state) {
        std::memset(block.data(), 0x12, bytes);
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state);
}

BENCHMARK(BM_ResizeAndWriteEveryElement)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemsetTouchedBlock)->Unit(benchmark::kMillisecond);

}  // namespace
