// Pixel arithmetic on a 10000 x 10000 16-bit image, each beside its floor
// timed in the same run: the scalar kind against a copy of the image into a
// touched block, the image kind (a float operand in memory, validation
// included) against one in-place pass that reads a float operand, the random
// kind against drawing its 10^8 deviates alone, and the command with a 16-bit
// TIFF operand in the page cache against reading that operand alone plus the
// in-memory figure. Counters: the best time, the limit it is held to and
// whether it is within (1) or not (0); threads 0 is the default count (the
// machine's cores, at most 8).
#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench_util.h"
#include "foundation/block_alloc.h"
#include "image_input/load_image.h"
#include "main_window_fixture.h"
#include "pixel_arithmetic/pixel_arithmetic.h"
#include "processing/noise.h"
#include "processing/row_parallel.h"

namespace {

using Image = ip::RasterImage<unsigned short>;
using FloatImage = ip::RasterImage<float>;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kSide = 10000;
constexpr std::size_t kPixels = std::size_t(kSide) * kSide;

const Image& Noise() {
    static const Image image = [] {
        Image im;
        im.resize(kSide, kSide);
        std::mt19937 rng(1);
        for (auto& v : im.data) v = static_cast<unsigned short>(rng());
        return im;
    }();
    return image;
}

// Values of a 16-bit image as floats, none 0, so "divide" divides everywhere.
const FloatImage& Operand() {
    static const FloatImage operand = [] {
        FloatImage im;
        im.resize(kSide, kSide);
        std::mt19937 rng(2);
        for (auto& v : im.data) v = float(1 + rng() % 65535);
        return im;
    }();
    return operand;
}

// The best time of each benchmark so far, in ms, for the limits of the later ones.
std::map<std::string, double>& Best() {
    static std::map<std::string, double> best;
    return best;
}

// Times the body (untimed set-up before it), keeps the best run under name,
// and reports it with the limit and whether it is met (limit 0: a floor).
template <class SetUp, class Body>
void Timed(benchmark::State& state, const std::string& name, double limit_ms, SetUp&& set_up, Body&& body) {
    double best = 1e300;
    for (auto _ : state) {
        state.PauseTiming();
        set_up();
        state.ResumeTiming();
        const Clock::time_point t0 = Clock::now();
        body();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        best = std::min(best, ms);
        benchmark::ClobberMemory();
    }
    Best()[name] = best;
    state.counters["best_ms"] = best;
    if (limit_ms > 0) {
        state.counters["limit_ms"] = limit_ms;
        state.counters["within"] = best <= limit_ms ? 1 : 0;
    }
    bench_util::SetMpixCounters(state, double(kPixels));
}

void Nothing() {}

// The image back to the noise, untimed, so every run starts alike.
auto Refill(Image& image) {
    return [&image] { std::memcpy(image.data.data(), Noise().data.data(), kPixels * sizeof(unsigned short)); };
}

// ---- floors ----

void BM_CopyFloor(benchmark::State& state) {
    const std::size_t bytes = kPixels * sizeof(unsigned short);
    void* block = ubrix::AllocateBlock(bytes);
    std::memset(block, 1, bytes);  // touched: no page faults in the copy
    Timed(state, "copy", 0, Nothing, [&] { std::memcpy(block, Noise().data.data(), bytes); });
    benchmark::DoNotOptimize(block);
    ubrix::ReleaseBlock(block, bytes);
}

void BM_OperandFloor(benchmark::State& state) {
    Image image = Noise();
    const float* v = Operand().data.data();
    Timed(state, "operand", 0, Nothing, [&] {
        std::uint16_t* p = image.data.data();
        for (std::size_t i = 0; i < kPixels; ++i) p[i] = std::uint16_t(p[i] ^ std::uint16_t(v[i] > 30000.0f));
    });
    benchmark::DoNotOptimize(image.data.data());
}

void BM_DeviatesFloor(benchmark::State& state) {
    float sum = 0;
    Timed(state, "deviates", 0, Nothing, [&] {
        for (std::size_t i = 0; i < kPixels; ++i) sum += GaussianNoise();
    });
    benchmark::DoNotOptimize(sum);
}

// ---- the kinds ----

// The threads of the kinds that use them: the benchmark's argument (0: the default).
struct ThreadArg {
    explicit ThreadArg(const benchmark::State& state) {
        processing_detail::SetProcessingThreads(unsigned(state.range(0)));
    }
    ~ThreadArg() { processing_detail::SetProcessingThreads(0); }
};

void BM_Scalar(benchmark::State& state, int op, float v, float scale, float offset) {
    ThreadArg threads(state);
    Image image = Noise();
    bench_util::AnsweringSink sink;
    Timed(state, "scalar" + std::to_string(op), 3 * Best()["copy"], Refill(image),
          [&] { pixel_arithmetic::CombineWithScalar(&image, op, v, scale, offset, &sink); });
}

void BM_Image(benchmark::State& state, int op) {
    ThreadArg threads(state);
    Image image = Noise();
    bench_util::AnsweringSink sink;
    Timed(state, "image" + std::to_string(op) + "_" + std::to_string(state.range(0)), 4 * Best()["operand"],
          Refill(image), [&] { pixel_arithmetic::CombineWithImage(&image, Operand(), op, 1, 0, &sink); });
}

void BM_AddRandom10(benchmark::State& state) {
    Image image = Noise();
    bench_util::AnsweringSink sink;
    Timed(state, "random", 1.5 * Best()["deviates"], Refill(image),
          [&] { pixel_arithmetic::CombineWithRandom(&image, 1, 10, 1, 0, &sink); });
}

// ---- through the command, the operand a 16-bit TIFF in the page cache ----

const bench_util::FixtureFile& OperandTiff() {
    static const bench_util::FixtureFile file("_operand16.tif", [](const std::string& path) {
        TIFF* tif = TIFFOpen(path.c_str(), "w");
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kSide);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kSide);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
        std::vector<std::uint16_t> row(kSide);
        for (std::uint32_t y = 0; y < kSide; ++y) {
            for (std::uint32_t x = 0; x < kSide; ++x) row[x] = std::uint16_t(x * 7 + y * 13);
            TIFFWriteScanline(tif, row.data(), y, 0);
        }
        TIFFClose(tif);
    });
    return file;
}

void BM_LoadOperand(benchmark::State& state) {
    const std::string& path = OperandTiff().path();
    bench_util::AnsweringSink sink;
    FloatImage operand;
    Timed(state, "load", 0, [&] { operand.clear(); }, [&] { LoadImage<float>(path.c_str(), &operand, &sink); });
}

// The program for one benchmark, the display control 1920 x 1080.
struct Viewer : bench_util::RunningProgram {
    Viewer() : RunningProgram("bench_pixel_arithmetic", 1920, 1080) {}
};

void BM_DifferenceImageCommand(benchmark::State& state) {
    const Viewer program;
    TViewerForm& f = program.Main();
    const std::string line = "pixel_arithmetics difference image \"" + OperandTiff().path() + "\"";
    const double limit = Best()["load"] + Best()["image7_0"] + 30;
    Timed(state, "command", limit,
          [&] { bench_util::ShowImage(f, Noise(), true); },
          [&] {
              if (!f.ExecuteCommand(line)) state.SkipWithError("the command did not run");
              bench_util::FlushEvents();  // the repaint it asked for is part of it
          });
}

}  // namespace

BENCHMARK(BM_CopyFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK_CAPTURE(BM_Scalar, add_scalar_100, 1, 100.0f, 1.0f, 0.0f)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK_CAPTURE(BM_Scalar, multiply_scalar_1_5_2_5, 3, 1.5f, 2.0f, 5.0f)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_OperandFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK_CAPTURE(BM_Image, difference_image, 7)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK_CAPTURE(BM_Image, divide_image, 4)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_DeviatesFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_AddRandom10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_LoadOperand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_DifferenceImageCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
