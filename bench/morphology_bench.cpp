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

// The peer, timed interleaved with these in the same minutes (3 rounds,
// medians; 8 shared cores under a load of about 40, so the figures are far
// above those of an idle machine): OpenCV's plain minimum filters,
//   /usr/bin/python3 -c "import cv2, numpy as np, time; cv2.setNumThreads(8);
//     im = np.random.default_rng(1).integers(0, 65536, (4096, 4096), dtype=np.uint16);
//     k = np.ones((5, 5), np.uint8); t = time.perf_counter(); cv2.erode(im, k); print(time.perf_counter() - t)"
// median of 15 calls each:
//   cv2.erode 3 x 3 62.6 ms on 8 threads, 58.1 ms on 1;  BM_Erode/1 25.8 ms (default), 27.1 ms (1)
//   cv2.erode 5 x 5 28.5 ms on 8 threads, 67.0 ms on 1;  BM_Erode/2 50.9 ms (default), 61.3 ms (1)
// Erosion here is no minimum filter: it counts and sums against a threshold
// of its own per pixel over the whole square, so its cost grows with the
// square's area (the extremes themselves take one pass per direction).
BENCHMARK(processing_bench::BM_CopyFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Erode)->ArgsProduct({{1, 2}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Dilate)->ArgsProduct({{1, 2}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
