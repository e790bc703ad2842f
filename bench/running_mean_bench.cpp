// WindowMeanRaster on 4096 x 4096 noise, on 1 thread and on the default
// count, against the copy floor.
#include "processing/row_parallel.h"
#include "processing/running_mean.h"
#include "processing_bench_util.h"

namespace {

// Args: window side, threads (0: the default).
void BM_WindowMean(benchmark::State& state) {
    const auto& im = processing_bench::Noise();
    const auto side = static_cast<std::uint32_t>(state.range(0));
    processing_detail::SetProcessingThreads(static_cast<unsigned>(state.range(1)));
    ip::RasterImage<unsigned short> out;
    for (auto _ : state) {
        WindowMeanRaster(im, side, side, &out);
        benchmark::DoNotOptimize(out.data.data());
    }
    processing_detail::SetProcessingThreads(0);
    processing_bench::SetCounters(state);
}

BENCHMARK(processing_bench::BM_CopyFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowMean)->ArgsProduct({{3, 11, 51, 257}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
