// ArrayMedian over 16 million 16-bit values (histogram route) against
// std::nth_element on a copy of the same values.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "foundation/array_stats.h"

namespace {

// Times two ways of getting a middle value from the same 16,777,216 samples: ArrayMedian on the
// shared vector, and std::nth_element, which reorders its input and so works on a copy. Both take
// their data from Values before the loop starts, so generating it is not timed.
constexpr std::uint32_t kCount = 16u << 20;

const std::vector<unsigned short>& Values() {
    static const std::vector<unsigned short> values = [] {
        std::vector<unsigned short> v(kCount);
        std::mt19937 rng(1);
        // Radiographs fill part of the 16-bit range; a normal spread is typical.
        std::normal_distribution<float> d(30000, 6000);
        // The clamp comes before the cast because converting a float outside the 16-bit range is
        // undefined.
        for (auto& x : v) x = static_cast<unsigned short>(std::clamp(d(rng), 0.0f, 65535.0f));
        return v;
    }();
    return values;
}

void SetCounters(benchmark::State& state) {
    state.counters["Mpix/s"] = benchmark::Counter(kCount / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ArrayMedianU16(benchmark::State& state) {
    const auto& v = Values();
    for (auto _ : state) {
        unsigned short m = 0;
        ArrayMedian(v.data(), kCount, &m);
        benchmark::DoNotOptimize(m);
    }
    SetCounters(state);
}

void BM_NthElementOnCopy(benchmark::State& state) {
    const auto& v = Values();
    std::vector<unsigned short> work(kCount);
    for (auto _ : state) {
        // Copied on each pass, inside the timing, since nth_element leaves work partly ordered for
        // the next one.
        std::copy(v.begin(), v.end(), work.begin());
        std::nth_element(work.begin(), work.begin() + kCount / 2, work.end());
        benchmark::DoNotOptimize(work[kCount / 2]);
    }
    SetCounters(state);
}

BENCHMARK(BM_ArrayMedianU16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NthElementOnCopy)->Unit(benchmark::kMillisecond);

}  // namespace
