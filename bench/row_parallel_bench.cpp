// The row-parallel helpers on the cheapest work there is (summing 16-bit
// rows, one band per thread) at sizes around the one below which a call runs
// on the calling thread alone: the hand-over to the workers against that
// thread alone (threads 1, the floor) in the same run. Where the two cross
// is the threshold processing_detail::kAloneBelow.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_util.h"
#include "processing/row_parallel.h"

namespace {

constexpr std::uint32_t kWidth = 256;

void BM_SumRowsInBands(benchmark::State& state) {
    const auto pixels = std::uint64_t(state.range(0));
    const auto threads = unsigned(state.range(1));
    const auto rows = std::uint32_t(pixels / kWidth);
    std::vector<std::uint16_t> image(pixels);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = std::uint16_t(i * 2654435761u);
    std::vector<std::uint64_t> sums(rows);
    for (auto _ : state) {
        processing_detail::RunRowBands(
            rows, threads,
            [&](std::uint32_t y0, std::uint32_t y1) {
                for (std::uint32_t y = y0; y < y1; ++y) {
                    const std::uint16_t* p = image.data() + std::size_t(y) * kWidth;
                    std::uint64_t s = 0;
                    for (std::uint32_t x = 0; x < kWidth; ++x) s += p[x];
                    sums[y] = s;
                }
            },
            processing_detail::kLargeCall);
        benchmark::DoNotOptimize(sums.data());
    }
    bench_util::SetMpixCounters(state, double(pixels));
}
BENCHMARK(BM_SumRowsInBands)
    ->ArgNames({"pixels", "threads"})
    ->ArgsProduct({{1 << 12, 1 << 14, 1 << 16, 1 << 18, 1 << 20}, {1, 8}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
