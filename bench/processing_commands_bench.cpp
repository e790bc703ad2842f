// The processing words run through the main window's ExecuteCommand on
// 4096 x 4096 noise shown at fit zoom in a 1920 x 1080 offscreen display:
// each beside its raster function alone in the same run and the copy floor.
// What a command adds over its raster function is the frame: hourglass or
// progress window, display, change notice (the levers' histogram) and log.
#include <QApplication>
#include <string>

#include "image_input/kernel_file.h"
#include "main_window_fixture.h"
#include "processing/convolution.h"
#include "processing/geometry.h"
#include "processing/running_mean.h"
#include "processing/running_median.h"
#include "processing_bench_util.h"

namespace {

using Image = ip::RasterImage<unsigned short>;

const bench_util::FixtureFile& Kernel15() {
    static const bench_util::FixtureFile file("_kernel15.txt", [](const std::string& path) {
        std::string text = "15 15 225.5 10\n";
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 15; ++x) text += std::to_string(1 + (x * y) % 5) + (x < 14 ? " " : "\n");
        bench_util::WriteRanges(path, {{text.data(), text.size()}});
    });
    return file;
}

// The program for one benchmark, the display control 1920 x 1080.
struct Viewer : bench_util::RunningProgram {
    Viewer() : RunningProgram("bench_processing_commands", 1920, 1080) {}
};

// The noise becomes the viewed image at fit zoom (untimed).
void ShowNoise(TViewerForm& f) { bench_util::ShowImage(f, processing_bench::Noise(), true); }

void RunCommand(benchmark::State& state, const std::string& line) {
    const Viewer program;
    TViewerForm& f = program.Main();
    for (auto _ : state) {
        state.PauseTiming();
        ShowNoise(f);
        state.ResumeTiming();
        if (!f.ExecuteCommand(line)) state.SkipWithError("the command did not run");
    }
    state.counters["display_w"] = f.display->width();
    processing_bench::SetCounters(state);
}

// The raster function alone on a fresh copy of the noise, in place as the operation runs it.
template <class Raster>
void RunRaster(benchmark::State& state, Raster raster) {
    Image image;
    for (auto _ : state) {
        state.PauseTiming();
        image = processing_bench::Noise();
        state.ResumeTiming();
        raster(image);
        benchmark::DoNotOptimize(image.data.data());
    }
    processing_bench::SetCounters(state);
}

void BM_RunningMean51Raster(benchmark::State& state) {
    RunRaster(state, [](Image& im) { WindowMeanRaster(im, 51, 51, &im); });
}
void BM_RunningMean51Command(benchmark::State& state) { RunCommand(state, "running_mean 51 51 lowpass"); }

void BM_RunningMedian5Raster(benchmark::State& state) {
    bench_util::AnsweringSink sink;
    RunRaster(state, [&](Image& im) { RunningMedianFilter(im, 5, 5, kMedianAuto, &im, &sink); });
}
void BM_RunningMedian5Command(benchmark::State& state) { RunCommand(state, "running_median 5 5 lowpass"); }

void BM_RunningMedian25Raster(benchmark::State& state) {
    bench_util::AnsweringSink sink;
    RunRaster(state, [&](Image& im) { RunningMedianFilter(im, 25, 25, kMedianAuto, &im, &sink); });
}
void BM_RunningMedian25Command(benchmark::State& state) { RunCommand(state, "running_median 25 25 lowpass"); }

void BM_Rotate90CWRaster(benchmark::State& state) {
    RunRaster(state, [](Image& im) { Rotate90CWRaster(im, &im); });
}
void BM_Rotate90CWCommand(benchmark::State& state) { RunCommand(state, "rotate_90cw"); }

void BM_Convolve15Raster(benchmark::State& state) {
    bench_util::AnsweringSink sink;
    const std::string path = Kernel15().path();
    RunRaster(state, [&](Image& im) {
        const KernelFile k = ReadKernelFile(path);
        ConvolveRaster(im, k.kernel, k.divisor, k.offset, &im, &sink);
    });
}
void BM_Convolve15Command(benchmark::State& state) { RunCommand(state, "convolve \"" + Kernel15().path() + "\""); }

BENCHMARK(processing_bench::BM_CopyFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunningMean51Raster)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RunningMean51Command)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RunningMedian5Raster)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RunningMedian5Command)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RunningMedian25Raster)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RunningMedian25Command)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rotate90CWRaster)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rotate90CWCommand)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Convolve15Raster)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Convolve15Command)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {
// What the frame adds, alone: display and the values-changed notice.
void BM_DisplayAndNotice(benchmark::State& state) {
    const Viewer program;
    TViewerForm& f = program.Main();
    ShowNoise(f);
    for (auto _ : state) {
        f.display->SetImage(&f.image);
        f.OnPixelValuesChanged();
    }
}
BENCHMARK(BM_DisplayAndNotice)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_DisplayOnly(benchmark::State& state) {
    const Viewer program;
    TViewerForm& f = program.Main();
    ShowNoise(f);
    for (auto _ : state) {
        f.display->SetImage(&f.image);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_DisplayOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
