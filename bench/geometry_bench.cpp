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

// The peer, timed interleaved with these in the same minutes (3 rounds,
// medians; 8 shared cores under a load of about 40, so the figures are far
// above those of an idle machine):
//   /usr/bin/python3 -c "import cv2, numpy as np, time; cv2.setNumThreads(8);
//     im = np.random.default_rng(1).integers(0, 65536, (4096, 4096), dtype=np.uint16);
//     t = time.perf_counter(); cv2.rotate(im, cv2.ROTATE_90_CLOCKWISE); print(time.perf_counter() - t)"
// (and cv2.resize(im, (2048, 2048), interpolation=cv2.INTER_AREA)), median of 15 calls each:
//   cv2.rotate 90.2 ms on 8 threads, 61.2 ms on 1;  BM_Rotate90CW 35.9 ms (default), 25.3 ms (1)
//   INTER_AREA 0.5 5.0 ms on 8 threads, 6.4 ms on 1;  BM_Resize/500/0 16.7 ms (default), 7.2 ms (1)
// The default-thread figures here include starting the helper's threads on
// every call, which a loaded machine makes slow.
BENCHMARK(processing_bench::BM_CopyFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate90CW)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rotate90CWInPlace)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
// 0.5: the 2 x 2 means; 0.25: blocks of one width; 0.49: the general block
// means; nearest neighbours.
BENCHMARK(BM_Resize)
    ->ArgsProduct({{500, 250, 490}, {kReduceAveraging, kReduceNearest}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
