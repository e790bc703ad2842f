// The detector calibration kernels on 4096 x 4096 16-bit images, against the
// copy floor of the same run.
#include "calibration/calibration_detection.h"
#include "calibration/gain_analysis.h"
#include "calibration/leakage_mapping.h"
#include "calibration/pixel_calibration.h"
#include "calibration_bench_util.h"

namespace {

using calibration_bench::Realistic;

// Times pixel calibration, two ways of detecting bad pixels, and leakage mapping on the one
// simulated detector that Realistic returns. Each benchmark fetches that data before its loop, so
// building it is not timed, and then runs a single kernel per pass. The calibration runs reuse one
// output image, while the detection runs construct a new map each time. Benchmark arguments switch
// the second_order flag or the progress sink, so both settings are measured by the same code.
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

// Makes the same call as BM_CalibratePixels with argument 0 except for the sink, so the difference
// between the two times is the cost of reporting progress.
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

void BM_DetectBadPixelsByGain(benchmark::State& state) {
    const auto& d = Realistic();
    bench_util::AnsweringSink sink;
    for (auto _ : state) {
        BadPixelMap map;
        DetectBadPixelsByGain(d.references, d.targets, 3, 1, &map, &sink);
        benchmark::DoNotOptimize(map.data.data());
    }
    processing_bench::SetCounters(state);
}

void BM_DetectBadPixelsByCalibration(benchmark::State& state) {
    const auto& d = Realistic();
    bench_util::AnsweringSink sink;
    for (auto _ : state) {
        BadPixelMap map;
        DetectBadPixelsByCalibration(d.references, d.targets, d.refresh, false, d.exposures, 0.01f, &map,
                                     state.range(0) ? &sink : nullptr, nullptr);
        benchmark::DoNotOptimize(map.data.data());
    }
    processing_bench::SetCounters(state);
}

// 100 000 seeds spread at random over a calibrated exposure.
void BM_MapPixelLeakage(benchmark::State& state) {
    const auto& d = Realistic();
    static const BadPixelMap seeds = [] {
        BadPixelMap m;
        m.resize(calibration_bench::kSide, calibration_bench::kSide);
        for (auto& c : m.data) c = 0;
        std::mt19937 rng(3);
        for (int placed = 0; placed < 100000;) {
            unsigned char& c = m.data[rng() % m.data.size()];
            // An occupied cell is not counted and another is drawn, so the loop ends with exactly
            // 100 000 distinct seeds. The test relies on the map having been zeroed above.
            if (c == 0) {
                // Gives 2 or 3, never 0, so a placed seed always reads as occupied.
                c = static_cast<unsigned char>(2 + rng() % 2);
                ++placed;
            }
        }
        return m;
    }();
    bench_util::AnsweringSink sink;
    for (auto _ : state) {
        // The kernel gets a pointer to the map and may change it, so each pass starts from a new
        // copy of the seeds, made with the clock stopped.
        state.PauseTiming();
        BadPixelMap map = seeds;
        state.ResumeTiming();
        MapPixelLeakage(d.exposures[0], &map, state.range(0) ? &sink : nullptr, nullptr);
        benchmark::DoNotOptimize(map.data.data());
    }
    processing_bench::SetCounters(state);
}

BENCHMARK(processing_bench::BM_CopyFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalibratePixels)->ArgName("use_2d_order")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CalibratePixelsWithSink)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DetectBadPixelsByGain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DetectBadPixelsByCalibration)->ArgName("sink")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MapPixelLeakage)->ArgName("sink")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
