// Rotation by 90 degrees and halving by 2 x 2 means on 4096 x 4096 noise,
// against the copy floor.
#include "processing/geometry.h"
#include "processing/resize.h"
#include "processing_bench_util.h"

namespace {

void BM_Rotate90CW(benchmark::State& state) {
    const auto& im = processing_bench::Noise();
    ip::RasterImage<unsigned short> out;
    for (auto _ : state) {
        Rotate90CWRaster(im, &out);
        benchmark::DoNotOptimize(out.data.data());
    }
    processing_bench::SetCounters(state);
}

void BM_Rotate90CWInPlace(benchmark::State& state) {
    ip::RasterImage<unsigned short> im = processing_bench::Noise();
    for (auto _ : state) {
        Rotate90CWRaster(im, &im);
        benchmark::DoNotOptimize(im.data.data());
    }
    processing_bench::SetCounters(state);
}

void BM_ResizeHalfAveraging(benchmark::State& state) {
    const auto& im = processing_bench::Noise();
    ip::RasterImage<unsigned short> out;
    for (auto _ : state) {
        ResizeByFactors(im, 0.5f, 0.5f, kReduceAveraging, kEnlargeReplication, &out);
        benchmark::DoNotOptimize(out.data.data());
    }
    processing_bench::SetCounters(state);
}

BENCHMARK(processing_bench::BM_CopyFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate90CW)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate90CWInPlace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeHalfAveraging)->Unit(benchmark::kMillisecond);

}  // namespace
