// The statistics of a 2000 x 2000 window of a 16-bit image through a value
// LUT (min, median, max, mean, deviation and the row SNR), as recomputed on
// every mouse move of a drag; the floor is one bare pass summing the window.
#include <benchmark/benchmark.h>

#include "bench_util.h"
#include "measurement/window_statistics.h"
#include "measurement_window_fixture.h"

namespace {

constexpr auto Picture = &bench_util::NoisyPicture<3>;
constexpr auto Lut = &bench_util::FallingLut;

using measurement::Image16;
using measurement::PixelRect;

constexpr PixelRect kWindow{500, 400, 2500, 2400};

void BM_WindowStatistics(benchmark::State& state) {
    const Image16& image = Picture();
    for (auto _ : state) {
        measurement::WindowStatistics w;
        measurement::ComputeWindowStatistics(image, kWindow, &Lut(), 0.1f, &w);
        benchmark::DoNotOptimize(w);
    }
    bench_util::SetMpixCounters(state, double(kWindow.Count()));
}

// The Part-by-Part route: six separate passes.
void BM_WindowStatisticsSeparatePasses(benchmark::State& state) {
    const Image16& image = Picture();
    for (auto _ : state) {
        double mean = 0, stdev = 0;
        std::uint16_t median = 0;
        measurement::MeanInRect(image, kWindow, &Lut(), &mean);
        measurement::StdevInRect(image, kWindow, &Lut(), mean, &stdev);
        measurement::MedianInRect(image, kWindow, &Lut(), &median);
        const measurement::LineSnr snr = measurement::ComputeLineSnr(image, kWindow, &Lut(), true, 0.1f);
        benchmark::DoNotOptimize(snr);
        benchmark::DoNotOptimize(median);
    }
    bench_util::SetMpixCounters(state, double(kWindow.Count()));
}

void BM_FloorSumWindow(benchmark::State& state) {
    const Image16& image = Picture();
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (std::int32_t y = kWindow.y0; y < kWindow.y1; ++y) {
            const std::uint16_t* p = image.row(std::uint32_t(y)) + kWindow.x0;
            for (std::int32_t x = 0; x < kWindow.x1 - kWindow.x0; ++x) sum += p[x];
        }
        benchmark::DoNotOptimize(sum);
    }
    bench_util::SetMpixCounters(state, double(kWindow.Count()));
}

}  // namespace

BENCHMARK(BM_WindowStatistics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowStatisticsSeparatePasses)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorSumWindow)->Unit(benchmark::kMillisecond);
