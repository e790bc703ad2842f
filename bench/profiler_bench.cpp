// The profiler's recomputation with readouts, as a drag runs it at every
// mouse move: a slanted 10 000-sample line of width 999 (10 million points)
// with and without the spectrum, and the same line of width 1. Floors in the
// same run: reading every grid point once, and SampleLine building the grid.
#include <benchmark/benchmark.h>

#include "bench_util.h"
#include "profiler_fixture.h"

namespace {

// The line 999 pixels wide (or as given) over 10240 x 4096 pixels, sampled.
struct Fixture : profiler_bench::ProfileFixture {
    explicit Fixture(int width) {
        image.resize(10240, 4096);
        for (std::size_t i = 0; i < image.data.size(); ++i) image.data[i] = std::uint16_t(i * 2654435761u >> 16);
        measurement::Profile& p = host.roi.profile;
        p.width = std::uint16_t(width);
        p.marks_automation = 0;
        p.PrepareSampling();
        model.Attach(&image, &lut, true);
        model.SetRoi(0);
        model.cursor = 5000;
    }
    ip::RasterImage<unsigned short> image;
    ip::Lut<unsigned short, unsigned short> lut;
};

void Recalculate(benchmark::State& state, int width, bool spectrum) {
    Fixture f(width);
    f.host.roi.profile.fourier_magnitude = spectrum;
    f.model.Recalculate();
    if (f.model.values.size() != (spectrum ? 5001u : 10000u)) state.SkipWithError("no profile");
    for (auto _ : state) {
        f.model.Recalculate();
        benchmark::DoNotOptimize(f.model.values.data());
    }
    bench_util::SetMpixCounters(state, 10000.0 * width);
}

void BM_RecalculateWidth999(benchmark::State& state) { Recalculate(state, 999, false); }
void BM_RecalculateWidth999Spectrum(benchmark::State& state) { Recalculate(state, 999, true); }
void BM_RecalculateWidth1(benchmark::State& state) { Recalculate(state, 1, false); }

// Floor: every point of the width-999 grid read once.
void BM_FloorReadGrid(benchmark::State& state) {
    Fixture f(999);
    const auto& grid = f.host.roi.profile.sample_points;
    for (auto _ : state) {
        float s = 0;
        for (const ip::point<float>& p : grid) s += p.x;
        benchmark::DoNotOptimize(s);
    }
    bench_util::SetMpixCounters(state, 10000.0 * 999);
}

// Reference: building that grid, which a drag does before each recomputation.
void BM_SampleLineWidth999(benchmark::State& state) {
    for (auto _ : state) {
        ubrix::array2d<ip::point<float> > grid;
        measurement::SampleLine(100, 200, 10099, 3456, 999, 1, false, &grid);
        benchmark::DoNotOptimize(grid.data.data());
    }
    bench_util::SetMpixCounters(state, 10000.0 * 999);
}

}  // namespace

BENCHMARK(BM_RecalculateWidth999)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecalculateWidth999Spectrum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecalculateWidth1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorReadGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleLineWidth999)->Unit(benchmark::kMillisecond);
