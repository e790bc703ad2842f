// Reading a page-cached 2000 x 2000 ASCII matrix (about 20 MB of text)
// through LoadASCII<unsigned short>, against its floor: reading the same
// bytes with fread. The figure that matters is MB/s of text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_util.h"
#include "image_input/ascii_reader.h"
#include "image_input/load_image.h"

namespace {

// Times three ways of consuming one text file: raw reads, the ASCII reader alone and the whole
// loading chain. The matrix is written on the first call of MatrixPath, which each benchmark makes
// ahead of its loop, so building the text stays out of the timing. The two loaders start from an
// empty image each round, so its allocation counts too, and they check the size of the result but
// not its values.
constexpr unsigned kSide = 2000;

const std::string& MatrixPath() {
    static const bench_util::FixtureFile file(".txt", [](const std::string& p) {
        std::string text = std::to_string(kSide) + " " + std::to_string(kSide) + "\n";
        // Six bytes hold the longest value, 65535, with its separator, and 16 more cover the
        // 10-byte header line, so appending never reallocates.
        text.reserve(std::size_t(kSide) * kSide * 6 + 16);
        std::uint32_t state = 12345;
        for (unsigned y = 0; y < kSide; ++y) {
            for (unsigned x = 0; x < kSide; ++x) {
                // The unsigned state wraps at 32 bits and starts from a fixed seed, so each run
                // gets the same text; the first value is 1337.
                state = state * 1664525u + 1013904223u;
                text += std::to_string(state >> 16);  // 0 .. 65535, mostly five digits
                text += x + 1 < kSide ? ' ' : '\n';
            }
        }
        bench_util::WriteRanges(p, {{text.data(), text.size()}});
    });
    return file.path();
}

std::int64_t FileBytes() { return static_cast<std::int64_t>(std::filesystem::file_size(MatrixPath())); }

void SetCounters(benchmark::State& state) {
    // The byte count is that of the text, not of the 8 MB of pixels it decodes to.
    bench_util::SetMpixCounters(state, double(kSide) * kSide, FileBytes());
}

void BM_FreadTextBytes(benchmark::State& state) {
    const std::string& path = MatrixPath();
    // Allocated once outside the loop, so the floor holds no allocation of its own.
    std::vector<char> buffer(256 * 1024);
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        std::size_t total = 0, got;
        while ((got = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) total += got;
        std::fclose(f);
        benchmark::DoNotOptimize(total);
    }
    SetCounters(state);
}
BENCHMARK(BM_FreadTextBytes)->Unit(benchmark::kMillisecond);

void BM_LoadASCII(benchmark::State& state) {
    const std::string& path = MatrixPath();
    for (auto _ : state) {
        ip::RasterImage<unsigned short> image;
        LoadASCII<unsigned short>(path.c_str(), &image);
        benchmark::DoNotOptimize(image.data.data());
        if (image.width != kSide || image.height != kSide) state.SkipWithError("wrong size");
    }
    SetCounters(state);
}
BENCHMARK(BM_LoadASCII)->Unit(benchmark::kMillisecond);

// The same file through the whole reader chain, which tries every slot first.
void BM_LoadImageAscii(benchmark::State& state) {
    const std::string& path = MatrixPath();
    for (auto _ : state) {
        ip::RasterImage<unsigned short> image;
        LoadImage<unsigned short>(path.c_str(), &image, nullptr);
        benchmark::DoNotOptimize(image.data.data());
        if (image.width != kSide || image.height != kSide) state.SkipWithError("wrong size");
    }
    SetCounters(state);
}
BENCHMARK(BM_LoadImageAscii)->Unit(benchmark::kMillisecond);

}  // namespace
