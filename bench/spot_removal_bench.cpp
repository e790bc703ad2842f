// Adaptive spot removal (k = 3, 12 passes at most) and line-or-spot removal of
// light spots with a 101-pixel background window, on 4096 x 4096, against a
// copy of the image.
#include <benchmark/benchmark.h>

#include "processing/los_removal.h"
#include "processing/spot_removal.h"
#include "restoration_fixture.h"

namespace {

// The shared fixture with a few hundred hits and small clusters on it.
const ip::RasterImage<unsigned short>& SpottedImage() {
    static const ip::RasterImage<unsigned short> image = [] {
        ip::RasterImage<unsigned short> im = restoration_bench::Image4096();
        std::uint32_t state = 99;
        auto next = [&state](std::uint32_t range) {
            state = state * 1664525u + 1013904223u;
            return (state >> 8) % range;
        };
        for (int i = 0; i < 500; ++i) {
            const std::uint32_t x = 4 + next(4088), y = 4 + next(4088);
            im.at(x, y) = 60000;
            if (i % 3 == 0) im.at(x + 1, y) = 60000;
        }
        return im;
    }();
    return image;
}

void BM_RemoveSpotsAdaptive(benchmark::State& state) {
    bench_util::AnsweringSink sink;
    for (auto _ : state) {
        state.PauseTiming();
        ip::RasterImage<unsigned short> image = SpottedImage();
        state.ResumeTiming();
        RemoveSpotsAdaptive(image, 3.0f, 12, &image, &sink);
        benchmark::DoNotOptimize(image.data.data());
    }
    bench_util::SetMpixCounters(state, 4096.0 * 4096.0);
}

void BM_RemoveLosSpots101(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ip::RasterImage<unsigned short> image = SpottedImage();
        state.ResumeTiming();
        // Light spots of at least 3 pixels, 1000 above a 101 x 101 median, basis 7.
        RemoveLosSpots(image, 0, 1, 3, 101, 1000, false, 7, nullptr);
        benchmark::DoNotOptimize(image.data.data());
    }
    bench_util::SetMpixCounters(state, 4096.0 * 4096.0);
}

void BM_CopyImageFloor(benchmark::State& state) { restoration_bench::CopyImage(state, SpottedImage()); }

BENCHMARK(BM_RemoveSpotsAdaptive)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RemoveLosSpots101)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CopyImageFloor)->Unit(benchmark::kMillisecond);

}  // namespace
