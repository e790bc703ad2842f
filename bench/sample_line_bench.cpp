// SampleLine of a 10 000-pixel slanted line with width 999 (10 million grid
// points); the floor writes the same number of points into a fresh grid.
#include <benchmark/benchmark.h>

#include "bench_util.h"
#include "measurement/profile.h"

namespace {

using measurement::SampleLine;
using Grid = ubrix::array2d<ip::point<float> >;

void BM_SampleLineDiscrete(benchmark::State& state) {
    for (auto _ : state) {
        Grid grid;
        SampleLine(100, 200, 10099, 3456, 999, 1, false, &grid);
        benchmark::DoNotOptimize(grid.data.data());
    }
    bench_util::SetMpixCounters(state, 10000.0 * 999);
}

void BM_FloorFillGrid(benchmark::State& state) {
    for (auto _ : state) {
        Grid grid;
        grid.resize(10000, 999);
        for (auto& p : grid) p = ip::point<float>(1.0f, 2.0f);
        benchmark::DoNotOptimize(grid.data.data());
    }
    bench_util::SetMpixCounters(state, 10000.0 * 999);
}

}  // namespace

BENCHMARK(BM_SampleLineDiscrete)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorFillGrid)->Unit(benchmark::kMillisecond);
