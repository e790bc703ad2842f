// Fourier filters on 4096 x 4096 (and 4093 x 4093, a prime side): the
// two-dimensional low pass once plans are known (the first run's planning
// time is reported on its own), the row filter, against a copy of the image.
#include <benchmark/benchmark.h>

#include <chrono>

#include "processing/fft_filter.h"
#include "restoration_fixture.h"

namespace {

const ip::RasterImage<unsigned short>& Image4093() {
    static const ip::RasterImage<unsigned short> image = restoration_bench::MakeImage(4093, 4093);
    return image;
}

// The first filter of a size plans with FFTW_MEASURE; FFTW keeps what it
// learnt, so later filters of that size plan at once. Timed once, outside
// the benchmark loop, and reported as a counter.
double FirstRunSeconds(const ip::RasterImage<unsigned short>& source, int dims) {
    ip::RasterImage<unsigned short> image = source;
    const auto start = std::chrono::steady_clock::now();
    FftFilterImage(image, std::uint16_t(dims), 0, 4, 1, 32767, nullptr);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Run(benchmark::State& state, const ip::RasterImage<unsigned short>& source, int dims) {
    const double first = FirstRunSeconds(source, dims);
    ip::RasterImage<unsigned short> image = source;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        FftFilterImage(image, std::uint16_t(dims), 0, 4, 1, 32767, nullptr);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(image.data.data());
    }
    // The first run less a planned run: the planning time.
    state.counters["first_run_ms"] = first * 1e3;
    state.counters["planning_ms"] = (first - total / double(state.iterations())) * 1e3;
    bench_util::SetMpixCounters(state, double(source.width) * source.height);
}

void BM_FftFilter2DLowPass4096(benchmark::State& state) { Run(state, restoration_bench::Image4096(), 2); }
void BM_FftFilter2DLowPass4093(benchmark::State& state) { Run(state, Image4093(), 2); }
void BM_FftFilterRowsLowPass4096(benchmark::State& state) { Run(state, restoration_bench::Image4096(), 1); }
void BM_CopyImageFloor(benchmark::State& state) { restoration_bench::CopyImage(state, restoration_bench::Image4096()); }

BENCHMARK(BM_FftFilter2DLowPass4096)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FftFilter2DLowPass4093)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FftFilterRowsLowPass4096)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CopyImageFloor)->Unit(benchmark::kMillisecond);

}  // namespace
