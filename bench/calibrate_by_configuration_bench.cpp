// adjust_pixels through the main window's ExecuteCommand on a 4096 x 4096
// detector image, the files in the page cache: an offset correction from a
// dark frame, and a full run (5 references, a refresh image, gain analysis,
// 2 detection images, the map saved, leakage mapping, replacement). Each
// beside the loads of its files alone in the same run and the copy floor;
// heap_peak_MB is the rise of the resident peak over the run.
#include <algorithm>
#include <cmath>
#include <random>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "calibration_bench_util.h"
#include "image_input/load_image.h"
#include "image_output/tiff_writer.h"
#include "main_window_fixture.h"
#include "platform/dialog_service.h"

namespace {

using calibration_bench::Image;

// Boxes would wait for a user: every one is only counted.
class CountingDialogs final : public platform::DialogService {
public:
    int shown = 0;
    void Show(platform::MessageKind, const std::string&) override { ++shown; }
    platform::Answer Ask(platform::MessageKind, const std::string&, platform::Buttons buttons) override {
        return platform::FirstAnswer(buttons);
    }
    std::string OpenFile(const std::string&, const std::vector<platform::FileFilter>&) override { return {}; }
    std::string SaveFile(const std::string&, const std::vector<platform::FileFilter>&, int*) override { return {}; }
};

CountingDialogs& Boxes() {
    static CountingDialogs dialogs;
    return dialogs;
}

// A detector as they come: gain and offset vary smoothly over the panel with
// a small spread per pixel, one pixel in a thousand is dead; exposures carry
// noise. (A spread per pixel as large as the gain's variation over the panel
// would make a third of the pixels fail the local test.)
struct Detector {
    std::vector<Image> references;
    std::vector<int> targets;
    Image refresh;
    std::vector<Image> exposures;
};

const Detector& Panel() {
    static const Detector detector = [] {
        const unsigned side = calibration_bench::kSide;
        const std::size_t n = std::size_t(side) * side;
        std::mt19937 rng(9);
        std::normal_distribution<float> normal(0.0f, 1.0f);
        std::uniform_int_distribution<std::size_t> anywhere(0, n - 1);
        std::vector<float> gain(n), offset(n);
        for (unsigned y = 0; y < side; ++y)
            for (unsigned x = 0; x < side; ++x) {
                const double u = 6.283185307 * x / side, v = 6.283185307 * y / side;
                gain[std::size_t(y) * side + x] = float(1 + 0.08 * std::sin(u) * std::cos(v)) + 0.004f * normal(rng);
                offset[std::size_t(y) * side + x] = float(100 + 20.0 * x / side) + 2 * normal(rng);
            }
        for (std::size_t i = 0; i < n / 1000; ++i) gain[anywhere(rng)] = 0.2f;
        const auto exposure = [&](float level, float sigma) {
            Image im;
            im.resize(side, side);
            for (std::size_t p = 0; p < n; ++p)
                im.data[p] = static_cast<unsigned short>(std::clamp(offset[p] + level * gain[p] + sigma * normal(rng), 0.0f, 65535.0f));
            return im;
        };
        Detector d;
        for (const float level : {0.0f, 6000.0f, 16000.0f, 32000.0f, 52000.0f}) {
            d.references.push_back(exposure(level, 5));
            d.targets.push_back(int(level) + 100);
        }
        d.refresh = exposure(8, 5);
        d.exposures.push_back(exposure(25000, 60));
        d.exposures.push_back(exposure(40000, 80));
        return d;
    }();
    return detector;
}

// The calibration files, written once into their own folder.
struct Files {
    std::string folder;
    std::vector<std::string> references, detections;
    std::string refresh, offset_config, full_config;

    Files() : folder(bench_util::TempPath("_calibration/")) {
        std::filesystem::create_directories(folder);
        const Detector& d = Panel();
        const int rect[4] = {0, 0, int(d.refresh.width), int(d.refresh.height)};
        const auto write = [&](const std::string& name, const Image& image) {
            SaveTIFF<unsigned short>(image, (folder + name).c_str(), 0, 1, rect, nullptr, nullptr);
            return folder + name;
        };
        std::string full;
        for (std::size_t i = 0; i < d.references.size(); ++i) {
            const std::string name = "ref" + std::to_string(i) + ".tif";
            references.push_back(write(name, d.references[i]));
            full += name + " " + std::to_string(d.targets[i]) + "\n";
        }
        refresh = write("refresh.tif", d.refresh);
        for (std::size_t i = 0; i < d.exposures.size(); ++i) {
            const std::string name = "det" + std::to_string(i) + ".tif";
            detections.push_back(write(name, d.exposures[i]));
            full += "$detect_bad_pixels " + name + "\n";
        }
        full += "$dark_frame_refresh refresh.tif\n$detect_bad_pixels 3 1\n$save_bad_pixels_map map.tif\n";
        offset_config = folder + "offset.txt";
        full_config = folder + "full.txt";
        std::ofstream(offset_config) << "ref0.tif 100\n";
        std::ofstream(full_config) << full;
    }
    ~Files() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

const Files& CalibrationFiles() {
    static const Files files;
    return files;
}

// The program for one benchmark, every box only counted.
struct Viewer : bench_util::RunningProgram {
    Viewer() : RunningProgram("bench_calibrate_by_configuration", 0, 0, &Boxes()) {}
};

void ShowRaw(TViewerForm& f) { bench_util::ShowImage(f, Panel().exposures[0], false); }

long StatusKilobytes(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    return 0;
}

// The resident peak reached by one call above the resident size before it.
template <class Call>
double PeakRiseMegabytes(Call call) {
    { std::ofstream("/proc/self/clear_refs") << "5"; }  // resets the peak to the current size
    const long before = StatusKilobytes("VmRSS:");
    call();
    return double(StatusKilobytes("VmHWM:") - before) / 1024.0;
}

void RunAdjustPixels(benchmark::State& state, const std::string& config) {
    const Viewer program;
    TViewerForm& f = program.Main();
    const std::string line = "adjust_pixels \"" + config + "\"";
    ShowRaw(f);
    state.counters["heap_peak_MB"] = PeakRiseMegabytes([&] { f.ExecuteCommand(line); });
    for (auto _ : state) {
        state.PauseTiming();
        ShowRaw(f);
        state.ResumeTiming();
        if (!f.ExecuteCommand(line)) state.SkipWithError("the command did not run");
    }
    state.counters["boxes"] = Boxes().shown;
    ip::RasterImage<unsigned char> map;
    const std::string saved = CalibrationFiles().folder + "map.tif";
    if (std::filesystem::exists(saved)) {
        LoadImage<unsigned char>(saved.c_str(), &map, nullptr);
        std::size_t bad = 0;
        for (const unsigned char c : map.data) bad += c != 0;
        state.counters["bad_share"] = double(bad) / double(map.data.size());
    }
    processing_bench::SetCounters(state);
}

void RunLoads(benchmark::State& state, const std::vector<std::string>& names) {
    for (auto _ : state) {
        for (const std::string& name : names) {
            Image image;
            LoadImage<unsigned short>(name.c_str(), &image, nullptr);
            benchmark::DoNotOptimize(image.data.data());
        }
    }
    processing_bench::SetCounters(state);
}

void BM_OffsetLoads(benchmark::State& state) { RunLoads(state, {CalibrationFiles().references[0]}); }
void BM_OffsetCommand(benchmark::State& state) { RunAdjustPixels(state, CalibrationFiles().offset_config); }

void BM_FullLoads(benchmark::State& state) {
    const Files& files = CalibrationFiles();
    std::vector<std::string> names = files.references;
    names.push_back(files.refresh);
    names.insert(names.end(), files.detections.begin(), files.detections.end());
    RunLoads(state, names);
}
void BM_FullCommand(benchmark::State& state) { RunAdjustPixels(state, CalibrationFiles().full_config); }

BENCHMARK(processing_bench::BM_CopyFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OffsetLoads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OffsetCommand)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullLoads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
