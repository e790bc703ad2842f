// Loading a page-cached 4096 x 4096 16-bit XYZ file through LoadImage, with
// and without a progress sink, against its floor: one pread of the same bytes
// into a fresh huge-page-advised block.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_util.h"
#include "image_input/load_image.h"

namespace {

// Measures what LoadImage costs over a bare read of the same samples. Each benchmark asks for the
// fixture's path before its timed loop, so the file is written untimed by whichever runs first and
// reused by the rest. All three report the same pixel and byte counts, so their rates compare
// directly.
constexpr unsigned kSide = 4096;

const std::string& XyzPath() {
    static const bench_util::FixtureFile file(".xyz", [](const std::string& p) {
        std::vector<unsigned short> samples(std::size_t(kSide) * kSide);
        // Only the low 16 bits of the product are kept: i = 1 gives 31153, i = 3 gives 93459 -
        // 65536 = 27923.
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<unsigned short>(i * 2654435761u);
        const unsigned short header[2] = {kSide, kSide};
        bench_util::WriteRanges(p, {{header, sizeof header}, {samples.data(), samples.size() * 2}});
    });
    return file.path();
}

void SetCounters(benchmark::State& state) {
    const double pixels = double(kSide) * kSide;
    bench_util::SetMpixCounters(state, pixels, int64_t(pixels) * 2);
}

void BM_PreadIntoFreshBlock(benchmark::State& state) {
    // The 4 matches the size of the two-value header, and the byte count covers the samples alone.
    bench_util::PreadIntoFreshBlock(state, XyzPath(), std::size_t(kSide) * kSide * 2, 4);
    SetCounters(state);
}

void BM_LoadImageWithoutSink(benchmark::State& state) {
    const std::string& path = XyzPath();
    for (auto _ : state) {
        // Made anew in each run, so no load starts from an image already sized; its destruction is
        // timed too.
        ip::RasterImage<unsigned short> image;
        LoadImage<unsigned short>(path.c_str(), &image, nullptr);
        benchmark::DoNotOptimize(image.data.data());
    }
    SetCounters(state);
}

void BM_LoadImageWithSink(benchmark::State& state) {
    const std::string& path = XyzPath();
    bench_util::AnsweringSink sink;
    for (auto _ : state) {
        ip::RasterImage<unsigned short> image;
        LoadImage<unsigned short>(path.c_str(), &image, &sink);
        benchmark::DoNotOptimize(image.data.data());
    }
    SetCounters(state);
}

BENCHMARK(BM_PreadIntoFreshBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadImageWithoutSink)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadImageWithSink)->Unit(benchmark::kMillisecond);

}  // namespace
