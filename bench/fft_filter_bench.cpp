// Fourier filters on 4096 x 4096 (and 4093 x 4093, a prime side) on 1 and 8
// threads: the two-dimensional low pass and the row filter once plans are
// known, the first call of a size reported on its own (without a wisdom
// file, as on a new machine), against a copy of the image.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <utility>

#include "processing/fft_filter.h"
#include "processing/fftw_support.h"
#include "processing/row_parallel.h"
#include "restoration_fixture.h"

namespace {

const ip::RasterImage<unsigned short>& Image4093() {
    static const ip::RasterImage<unsigned short> image = restoration_bench::MakeImage(4093, 4093);
    return image;
}

const ip::RasterImage<unsigned short>& Source(int side) {
    return side == 4093 ? Image4093() : restoration_bench::Image4096();
}

double Seconds(const ip::RasterImage<unsigned short>& source, int dims) {
    ip::RasterImage<unsigned short> image = source;
    const auto start = std::chrono::steady_clock::now();
    FftFilterImage(image, std::uint16_t(dims), 0, 4, 1, 32767, nullptr);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The first call of a size in this process, by dimensions and side, timed
// once on the library's threads before any other call of that size.
double FirstCallSeconds(int dims, int side) {
    static std::map<std::pair<int, int>, double> first;
    const auto key = std::make_pair(dims, side);
    auto it = first.find(key);
    if (it == first.end()) it = first.emplace(key, Seconds(Source(side), dims)).first;
    return it->second;
}

// Arguments: dimensions, side, threads.
void BM_FftFilterLowPass(benchmark::State& state) {
    static const bool no_wisdom = [] {
        fft::SetWisdomFile("");
        return true;
    }();
    (void)no_wisdom;
    const int dims = int(state.range(0)), side = int(state.range(1));
    const double first = FirstCallSeconds(dims, side);
    processing_detail::SetProcessingThreads(static_cast<unsigned>(state.range(2)));
    ip::RasterImage<unsigned short> image = Source(side);
    for (auto _ : state) {
        FftFilterImage(image, std::uint16_t(dims), 0, 4, 1, 32767, nullptr);
        benchmark::DoNotOptimize(image.data.data());
    }
    processing_detail::SetProcessingThreads(0);
    state.counters["first_call_ms"] = first * 1e3;
    bench_util::SetMpixCounters(state, double(side) * side);
}

void BM_CopyImageFloor(benchmark::State& state) { restoration_bench::CopyImage(state, restoration_bench::Image4096()); }

BENCHMARK(BM_FftFilterLowPass)
    ->ArgNames({"dims", "side", "threads"})
    ->ArgsProduct({{2, 1}, {4096, 4093}, {8, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.5);
BENCHMARK(BM_CopyImageFloor)->Unit(benchmark::kMillisecond);

}  // namespace
