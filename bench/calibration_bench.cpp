// The detector calibration kernels on 4096 x 4096 16-bit images, against the
// copy floor of the same run.
#include "calibration/pixel_calibration.h"
#include "calibration_bench_util.h"

namespace {

using calibration_bench::Realistic;

void BM_CalibratePixels(benchmark::State& state) {
    const auto& d = Realistic();
    const bool second_order = state.range(0) != 0;
    calibration_bench::Image out;
    for (auto _ : state) {
        CalibratePixels(d.exposures[0], d.references, d.targets, d.refresh, false, second_order, &out, nullptr,
                        nullptr);
        benchmark::DoNotOptimize(out.data.data());
    }
    processing_bench::SetCounters(state);
}

void BM_CalibratePixelsWithSink(benchmark::State& state) {
    const auto& d = Realistic();
    bench_util::AnsweringSink sink;
    calibration_bench::Image out;
    for (auto _ : state) {
        CalibratePixels(d.exposures[0], d.references, d.targets, d.refresh, false, false, &out, &sink, nullptr);
        benchmark::DoNotOptimize(out.data.data());
    }
    processing_bench::SetCounters(state);
}

BENCHMARK(processing_bench::BM_CopyFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalibratePixels)->ArgName("use_2d_order")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CalibratePixelsWithSink)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
