// CorrectBadPixels on 4096 x 4096 with 10 000 scattered bad pixels and 200
// clusters of 3 x 3 (radius 7, as calibration calls it), against a copy of
// the image.
#include <benchmark/benchmark.h>

#include "processing/bad_pixels.h"
#include "restoration_fixture.h"

namespace {

const BadPixelMap& Map() {
    static const BadPixelMap map = [] {
        BadPixelMap m;
        m.resize(4096, 4096);
        m.data.fill(0);
        std::uint32_t state = 777;
        auto next = [&state](std::uint32_t range) {
            state = state * 1664525u + 1013904223u;
            return (state >> 8) % range;
        };
        for (int i = 0; i < 10000; ++i) m.at(next(4096), next(4096)) = 2;
        for (int i = 0; i < 200; ++i) {
            const std::uint32_t x = 8 + next(4080), y = 8 + next(4080);
            for (std::uint32_t dy = 0; dy < 3; ++dy)
                for (std::uint32_t dx = 0; dx < 3; ++dx) m.at(x + dx, y + dy) = 3;
        }
        return m;
    }();
    return map;
}

void BM_CorrectBadPixels(benchmark::State& state) {
    ip::RasterImage<unsigned short> image = restoration_bench::Image4096();
    const BadPixelMap& map = Map();
    bench_util::AnsweringSink sink;
    for (auto _ : state) {
        // Repeated passes over the same image do the same work.
        benchmark::DoNotOptimize(CorrectBadPixels(image, map, 7, &sink, nullptr));
    }
    bench_util::SetMpixCounters(state, 4096.0 * 4096.0);
}

void BM_CopyImageFloor(benchmark::State& state) { restoration_bench::CopyImage(state, restoration_bench::Image4096()); }

BENCHMARK(BM_CorrectBadPixels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyImageFloor)->Unit(benchmark::kMillisecond);

}  // namespace
