// Loading a page-cached 4096 x 4096 16-bit XYZ file through LoadImage, with
// and without a progress sink, against its floor: one pread of the same bytes
// into a fresh huge-page-advised block.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/block_alloc.h"
#include "image_input/load_image.h"

namespace {

constexpr unsigned kSide = 4096;

const std::string& XyzPath() {
    static const std::string path = [] {
        const std::string p =
            (std::filesystem::temp_directory_path() / ("vuma_bench_" + std::to_string(getpid()) + ".xyz")).string();
        std::vector<unsigned short> samples(std::size_t(kSide) * kSide);
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<unsigned short>(i * 2654435761u);
        const unsigned short header[2] = {kSide, kSide};
        std::FILE* f = std::fopen(p.c_str(), "wb");
        std::fwrite(header, sizeof header, 1, f);
        std::fwrite(samples.data(), 2, samples.size(), f);
        std::fclose(f);
        std::atexit([] { std::filesystem::remove(XyzPath()); });
        return p;
    }();
    return path;
}

void SetCounters(benchmark::State& state) {
    const double pixels = double(kSide) * kSide;
    state.counters["Mpix/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(state.iterations() * int64_t(pixels) * 2);
}

class AlwaysGoOn : public ubrix::ProgressInterface {
public:
    bool ReportBytes(const char*, const char*, unsigned, unsigned) override { return true; }
    bool ReportPixels(const char*, const char*, unsigned, unsigned) override { return true; }
    bool ReportPercent(const char*, const char*, float, float) override { return true; }
    bool ReportCount(const char*, const char*, unsigned, unsigned) override { return true; }
    bool ReportUnknown(const char*, const char*) override { return true; }
};

void BM_PreadIntoFreshBlock(benchmark::State& state) {
    const std::string& path = XyzPath();
    const std::size_t bytes = std::size_t(kSide) * kSide * 2;
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDONLY);
        void* block = ubrix::AllocateBlock(bytes);
        if (pread(fd, block, bytes, 4) != static_cast<ssize_t>(bytes)) state.SkipWithError("short read");
        benchmark::DoNotOptimize(block);
        ubrix::ReleaseBlock(block, bytes);
        close(fd);
    }
    SetCounters(state);
}

void BM_LoadImageWithoutSink(benchmark::State& state) {
    const std::string& path = XyzPath();
    for (auto _ : state) {
        ip::RasterImage<unsigned short> image;
        LoadImage<unsigned short>(path.c_str(), &image, nullptr);
        benchmark::DoNotOptimize(image.data.data());
    }
    SetCounters(state);
}

void BM_LoadImageWithSink(benchmark::State& state) {
    const std::string& path = XyzPath();
    AlwaysGoOn sink;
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
