// Erosion and dilation on 4096 x 4096 noise, in place as the operations run
// them, on 1 thread and on the default count, against the copy floor.
#include "processing/morphology.h"
#include "processing/row_parallel.h"
#include "processing_bench_util.h"

namespace {

// Args: radius, threads (0: the default).
template <bool erode>
void BM_Morph(benchmark::State& state) {
    ip::RasterImage<unsigned short> im = processing_bench::Noise();
    const auto r = static_cast<std::uint32_t>(state.range(0));
    const std::uint32_t limit = r == 1 ? (erode ? 5 : 3) : (2 * r + 1) * (2 * r + 1) / 2;
    processing_detail::SetProcessingThreads(static_cast<unsigned>(state.range(1)));
    for (auto _ : state) {
        (erode ? ErodeRaster : DilateRaster)(im, r, limit, &im);
        benchmark::DoNotOptimize(im.data.data());
    }
    processing_detail::SetProcessingThreads(0);
    processing_bench::SetCounters(state);
}

void BM_Erode(benchmark::State& state) { BM_Morph<true>(state); }
void BM_Dilate(benchmark::State& state) { BM_Morph<false>(state); }

BENCHMARK(processing_bench::BM_CopyFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Erode)->ArgsProduct({{1, 2}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Dilate)->ArgsProduct({{1, 2}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
