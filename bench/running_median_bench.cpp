// RunningMedianFilter (automatic method) on 4096 x 4096 noise, against the copy floor.
#include "processing/running_median.h"
#include "processing_bench_util.h"

namespace {

void BM_RunningMedian(benchmark::State& state) {
    const auto& im = processing_bench::Noise();
    const auto side = static_cast<std::uint32_t>(state.range(0));
    // Declared outside the loop, so that constructing and freeing the output image is not timed in
    // each iteration.
    ip::RasterImage<unsigned short> out;
    for (auto _ : state) {
        RunningMedianFilterAuto(im, side, side, &out, nullptr);
        benchmark::DoNotOptimize(out.data.data());
    }
    processing_bench::SetCounters(state);
}

BENCHMARK(processing_bench::BM_CopyFloor)->Unit(benchmark::kMillisecond);
// The sides are odd, so each window has a centre pixel. Real time is reported because CPU time
// would cover the calling thread alone.
BENCHMARK(BM_RunningMedian)->Arg(3)->Arg(5)->Arg(9)->Arg(11)->Arg(13)->Arg(25)->Arg(51)->Arg(101)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
