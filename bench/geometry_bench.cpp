// Rotation by 90 degrees and reductions by block means and nearest
// neighbours on 4096 x 4096 noise, against the copy floor.
#include "processing/geometry.h"
#include "processing/resize.h"
#include "processing/row_parallel.h"
#include "processing_bench_util.h"

namespace {

// Args: threads (0: the default).
void BM_Rotate90CW(benchmark::State& state) {
    const auto& im = processing_bench::Noise();
    processing_detail::SetProcessingThreads(static_cast<unsigned>(state.range(0)));
    ip::RasterImage<unsigned short> out;
    for (auto _ : state) {
        Rotate90CWRaster(im, &out);
        benchmark::DoNotOptimize(out.data.data());
    }
    processing_detail::SetProcessingThreads(0);
    processing_bench::SetCounters(state);
}

void BM_Rotate90CWInPlace(benchmark::State& state) {
    ip::RasterImage<unsigned short> im = processing_bench::Noise();
    processing_detail::SetProcessingThreads(static_cast<unsigned>(state.range(0)));
    for (auto _ : state) {
        Rotate90CWRaster(im, &im);
        benchmark::DoNotOptimize(im.data.data());
    }
    processing_detail::SetProcessingThreads(0);
    processing_bench::SetCounters(state);
}

// Args: factor in thousandths, reduce method, threads (0: the default).
void BM_Resize(benchmark::State& state) {
    const auto& im = processing_bench::Noise();
    const float factor = float(state.range(0)) / 1000.0f;
    processing_detail::SetProcessingThreads(static_cast<unsigned>(state.range(2)));
    ip::RasterImage<unsigned short> out;
    for (auto _ : state) {
        ResizeByFactors(im, factor, factor, ResizeReduceMethod(state.range(1)), kEnlargeReplication, &out);
        benchmark::DoNotOptimize(out.data.data());
    }
    processing_detail::SetProcessingThreads(0);
    processing_bench::SetCounters(state);
}

BENCHMARK(processing_bench::BM_CopyFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate90CW)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rotate90CWInPlace)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
// 0.5: the 2 x 2 means; 0.49: the general block means; nearest neighbours.
BENCHMARK(BM_Resize)
    ->ArgsProduct({{500, 490}, {kReduceAveraging, kReduceNearest}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
