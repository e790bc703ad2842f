// The statistics window's Calculate for a 2000 x 2000 window, with every label
// and editor shown, as a drag recomputes it on every mouse move; the floor in
// the same run is the six statistics alone. The budget is 20 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "bench_offscreen_app.h"
#include "bench_util.h"
#include "measurement/window_statistics.h"
#include "viewer/main_window_parts.h"
#include "viewer/program.h"
#include "viewer/roi_list/region_access.h"
#include "viewer/statistics_form.h"

namespace {

using measurement::Image16;
using measurement::ValueLut;

constexpr std::uint32_t kImage = 3000;
constexpr measurement::StatisticsWindow kWindow{500, 400, 2499, 2399};

Image16& Picture() {
    static Image16 image = [] {
        Image16 im;
        im.resize(kImage, kImage);
        std::mt19937 rng(3);
        std::normal_distribution<float> d(30000, 6000);
        for (auto& v : im.data) v = static_cast<unsigned short>(std::clamp(d(rng), 0.0f, 65535.0f));
        return im;
    }();
    return image;
}

ValueLut& Lut() {
    static ValueLut lut = [] {
        ValueLut l;
        for (std::uint32_t v = 0; v < 65536; ++v) l.table[v] = std::uint16_t(65535 - v / 2);
        l.linear = false;
        return l;
    }();
    return lut;
}

struct OneRegion : roi_list::RegionAccess {
    measurement::ROI roi;
    measurement::ROI* Region(int i) override { return i == 0 ? &roi : nullptr; }
    int ActiveIndex() const override { return 0; }
    void SetRoiValue(int, const std::string&) override {}
    void SetRoiValueNumber(int, float, const std::string&) override {}
    void SetRoiValuePair(int, float, const std::string&, float, const std::string&) override {}
    std::string GetRoiValue(int) const override { return {}; }
    void MarkDatasetModified() override {}
};

void BM_StatisticsFormCalculate(benchmark::State& state) {
    bench_util::OffscreenApp("bench_statistics_calculate");
    OneRegion regions;
    regions.roi.kind = measurement::RoiKind::statistics_in_window;
    regions.roi.statistics_window = kWindow;
    MainWindowParts main;
    main.road = &ProgramRoad();
    TStatisticsForm form(regions, main);
    form.Attach(&Picture(), &Lut(), nullptr, nullptr);
    form.SetRoi(0);
    for (auto _ : state) form.Calculate();
    if (form.Model().Shown().samples != "4000000") state.SkipWithError("the window was not computed");
    bench_util::SetMpixCounters(state, double(kWindow.Rect().Count()));
}

void BM_FloorSixStatistics(benchmark::State& state) {
    for (auto _ : state) {
        measurement::WindowStatistics w;
        measurement::ComputeWindowStatistics(Picture(), kWindow.Rect(), &Lut(), 0.1f, &w);
        benchmark::DoNotOptimize(w);
    }
    bench_util::SetMpixCounters(state, double(kWindow.Rect().Count()));
}

}  // namespace

BENCHMARK(BM_StatisticsFormCalculate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorSixStatistics)->Unit(benchmark::kMillisecond);
