// The statistics window's Calculate for a 2000 x 2000 window, with every label
// and editor shown, as a drag recomputes it on every mouse move; the floor in
// the same run is the six statistics alone. The budget is 20 ms.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_offscreen_app.h"
#include "bench_util.h"
#include "lone_road.h"
#include "measurement/window_statistics.h"
#include "measurement_window_fixture.h"
#include "viewer/roi_list/region_access.h"
#include "viewer/statistics/statistics_form.h"
#include "viewer/widgets/main_window_parts.h"

namespace {

constexpr auto Picture = &bench_util::NoisyPicture<3>;
constexpr auto Lut = &bench_util::FallingLut;

constexpr measurement::StatisticsWindow kWindow{500, 400, 2499, 2399};

void BM_StatisticsFormCalculate(benchmark::State& state) {
    bench_util::OffscreenApp("bench_statistics_calculate");
    bench_util::OneRegion regions;
    regions.roi.kind = measurement::RoiKind::statistics_in_window;
    regions.roi.statistics_window = kWindow;
    bench_util::LoneRoad road;
    MainWindowParts main;
    main.road = &road.Road();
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
