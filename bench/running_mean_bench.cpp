// WindowMeanRaster on 4096 x 4096 noise, against the copy floor.
#include "processing/running_mean.h"
#include "processing_bench_util.h"

namespace {

void BM_WindowMean(benchmark::State& state) {
    const auto& im = processing_bench::Noise();
    const auto side = static_cast<std::uint32_t>(state.range(0));
    ip::RasterImage<unsigned short> out;
    for (auto _ : state) {
        WindowMeanRaster(im, side, side, &out);
        benchmark::DoNotOptimize(out.data.data());
    }
    processing_bench::SetCounters(state);
}

BENCHMARK(processing_bench::BM_CopyFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowMean)->Arg(3)->Arg(11)->Arg(51)->Arg(257)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
