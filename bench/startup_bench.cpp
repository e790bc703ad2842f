// From process start to the first paint of the display that shows the image,
// for `vuma FILE` with a 4096 x 4096 and a 10000 x 10000 16-bit TIFF, beside
// its floors in the same run: the same start without a file (to the first
// paint of the empty display), a fresh process that only reads the file (its
// memory is new to the process, as the program's is) and the read alone in
// this process. The program runs as startup_probe, a child per iteration.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_util.h"
#include "foundation/image.h"
#include "image_input/load_image.h"

extern char** environ;

namespace {

long long MonotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// A smooth picture with noise, like a radiograph, as an uncompressed TIFF of
// 8 KiB strips, as most writers make them.
void WriteTiff(const std::string& path, unsigned side) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) return;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, side);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, side);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    std::vector<unsigned short> row(side);
    unsigned state = 12345;
    for (unsigned y = 0; y < side; ++y) {
        for (unsigned x = 0; x < side; ++x) {
            state = state * 1664525u + 1013904223u;
            row[x] = static_cast<unsigned short>(8000 + (4 * x + 3 * y) % 40000 + (state >> 26));
        }
        TIFFWriteScanline(tif, row.data(), y, 0);
    }
    TIFFClose(tif);
}

const std::string& TiffOfSide(unsigned side) {
    static std::map<unsigned, std::unique_ptr<bench_util::FixtureFile>> files;
    auto& file = files[side];
    if (!file) {
        std::string suffix = "_";
        suffix.append(std::to_string(side)).append(".tif");
        file = std::make_unique<bench_util::FixtureFile>(suffix, [side](const std::string& p) { WriteTiff(p, side); });
    }
    return file->path();
}

std::string ProbePath() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "startup_probe").string();
}

// Starts the probe with args, on the offscreen platform and a settings file
// of its own; the nanoseconds from just before the start to the probe's
// first paint, or -1 when it failed or took longer than 60 s.
long long StartToFirstPaint(const std::vector<std::string>& args, const std::string& settings) {
    int out[2];
    if (pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string probe = ProbePath();
    std::vector<char*> argv{const_cast<char*>(probe.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env_text{"QT_QPA_PLATFORM=offscreen", "VUMA_SETTINGS_FILE=" + settings};
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("QT_QPA_PLATFORM=", 0) != 0 && v.rfind("VUMA_SETTINGS_FILE=", 0) != 0) env_text.push_back(v);
    }
    std::vector<char*> env;
    for (std::string& v : env_text) env.push_back(v.data());
    env.push_back(nullptr);

    const long long start = MonotonicNs();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, probe.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    long long painted = -1;
    if (spawned == 0) {
        std::string text;
        pollfd p{out[0], POLLIN, 0};
        char chunk[64];
        while (poll(&p, 1, 60000) > 0) {
            const ssize_t n = read(out[0], chunk, sizeof chunk);
            if (n <= 0) break;
            text.append(chunk, static_cast<std::size_t>(n));
        }
        if (!text.empty() && text.back() == '\n') painted = std::atoll(text.c_str());
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    close(out[0]);
    return painted > start ? painted - start : -1;
}

void RunStartup(benchmark::State& state, const std::vector<std::string>& args) {
    const std::string settings = bench_util::TempPath("_VM");
    // The fastest start too: on a shared machine the mean carries the others' load.
    double best = 0;
    for (auto _ : state) {
        std::filesystem::remove(settings);
        std::filesystem::remove(settings + ".lock");
        const long long ns = StartToFirstPaint(args, settings);
        if (ns < 0) {
            state.SkipWithError("the probe did not paint");
            break;
        }
        state.SetIterationTime(double(ns) * 1e-9);
        if (best == 0 || double(ns) < best) best = double(ns);
    }
    state.counters["best_ms"] = best * 1e-6;
    std::filesystem::remove(settings);
    std::filesystem::remove(settings + ".lock");
}

void BM_StartToFirstPaintOfImage(benchmark::State& state) {
    const unsigned side = static_cast<unsigned>(state.range(0));
    RunStartup(state, {TiffOfSide(side)});
    bench_util::SetMpixCounters(state, double(side) * side);
}

// Floor: Qt, the windows and the first paint of the empty display.
void BM_StartToFirstPaintWithoutFile(benchmark::State& state) { RunStartup(state, {}); }

// Floor: a fresh process that only reads the file.
void BM_FreshProcessReadsTiff(benchmark::State& state) {
    const unsigned side = static_cast<unsigned>(state.range(0));
    RunStartup(state, {"--read-only", TiffOfSide(side)});
    bench_util::SetMpixCounters(state, double(side) * side);
}

// Floor: the read alone, in this process.
void BM_LoadTiffAlone(benchmark::State& state) {
    const unsigned side = static_cast<unsigned>(state.range(0));
    const std::string& path = TiffOfSide(side);
    for (auto _ : state) {
        ip::RasterImage<unsigned short> image;
        LoadImage(path.c_str(), &image, nullptr);
        benchmark::DoNotOptimize(image.data.data());
    }
    bench_util::SetMpixCounters(state, double(side) * side);
}

BENCHMARK(BM_StartToFirstPaintWithoutFile)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
BENCHMARK(BM_StartToFirstPaintOfImage)
    ->Arg(4096)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(8);
BENCHMARK(BM_FreshProcessReadsTiff)
    ->Arg(4096)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(8);
BENCHMARK(BM_LoadTiffAlone)->Arg(4096)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
