// Mask mean and mask median on 4096 x 4096 noise, each beside the window
// filter of the square that encloses its mask, on 1 thread and on the
// default count, against the copy floor.
#include "processing/mask_median.h"
#include "processing/row_parallel.h"
#include "processing/running_mean.h"
#include "processing/running_median.h"
#include "processing_bench_util.h"

namespace {

// Args of every benchmark: mask side, disk (1) or full square (0), threads (0: the default).
ip::RasterImage<unsigned char> MaskOf(const benchmark::State& state) {
    const auto d = static_cast<std::uint32_t>(state.range(0));
    ip::RasterImage<unsigned char> m;
    m.resize(d, d);
    // Distances are taken between cell centres. For d = 11, c is 5 and r2 is 30.25: in the top row
    // column 3 is in (25 + 4 = 29) and column 2 is out (25 + 9 = 34).
    const double c = (d - 1) / 2.0, r2 = (d / 2.0) * (d / 2.0);
    for (std::uint32_t i = 0; i < d; ++i)
        for (std::uint32_t j = 0; j < d; ++j)
            m.row(i)[j] = state.range(1) == 0 || (i - c) * (i - c) + (j - c) * (j - c) <= r2 ? 1 : 0;
    return m;
}

// Runs the filter under the thread count of the third argument. The output image outlives the
// loop, so later runs are handed one that has already been filled.
template <class Run>
void Time(benchmark::State& state, Run&& run) {
    processing_detail::SetProcessingThreads(static_cast<unsigned>(state.range(2)));
    ip::RasterImage<unsigned short> out;
    for (auto _ : state) {
        run(processing_bench::Noise(), &out);
        benchmark::DoNotOptimize(out.data.data());
    }
    // The count is a setting outside this function, so it goes back to the default here; otherwise
    // the next benchmark would inherit it.
    processing_detail::SetProcessingThreads(0);
    processing_bench::SetCounters(state);
}

void BM_MaskMean(benchmark::State& state) {
    // Built before Time is entered, so making the mask is not measured.
    const auto mask = MaskOf(state);
    Time(state, [&](const auto& im, auto* out) { MaskMeanRaster(im, mask, out); });
}

void BM_WindowMean(benchmark::State& state) {
    // Only the side is used here; the shape argument has no effect on a window filter.
    const auto d = static_cast<std::uint32_t>(state.range(0));
    Time(state, [&](const auto& im, auto* out) { WindowMeanRaster(im, d, d, out); });
}

void BM_MaskMedian(benchmark::State& state) {
    const auto mask = MaskOf(state);
    Time(state, [&](const auto& im, auto* out) { MaskMedianRaster(im, mask, out, nullptr); });
}

void BM_WindowMedian(benchmark::State& state) {
    const auto d = static_cast<std::uint32_t>(state.range(0));
    Time(state, [&](const auto& im, auto* out) { RunningMedianFilterAuto(im, d, d, out, nullptr); });
}

BENCHMARK(processing_bench::BM_CopyFloor)->Unit(benchmark::kMillisecond);
// Wall time is reported because the main thread's CPU time would leave out work done on other
// threads.
BENCHMARK(BM_MaskMean)->ArgsProduct({{51}, {1}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WindowMean)->ArgsProduct({{51}, {0}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();
// With side 5 the mask is the full square, so it covers the same 25 cells as the 5 x 5 window
// below; sides 11 and 25 are disks.
BENCHMARK(BM_MaskMedian)
    ->Args({5, 0, 0})
    ->Args({5, 0, 1})
    ->Args({11, 1, 0})
    ->Args({11, 1, 1})
    ->Args({25, 1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_WindowMedian)
    ->Args({5, 0, 0})
    ->Args({5, 0, 1})
    ->Args({11, 0, 0})
    ->Args({11, 0, 1})
    ->Args({25, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
