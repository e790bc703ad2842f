// The penetrameter window's SetGeometry with its Recalculate on two 301 x 301
// squares, as a drag in densitometry mode recomputes at every mouse move,
// with every editor shown; the floor in the same run is the two squares'
// mean and deviation alone. The budget is 3 ms a move.
#include <benchmark/benchmark.h>

#include "bench_offscreen_app.h"
#include "bench_util.h"
#include "lone_road.h"
#include "measurement_window_fixture.h"
#include "measurement/penetrometry.h"
#include "viewer/penetrameter/penetrameter_form.h"
#include "viewer/roi_list/region_access.h"
#include "viewer/widgets/main_window_parts.h"

namespace {

constexpr auto Picture = &bench_util::NoisyPicture<5>;
constexpr auto Lut = &bench_util::FallingLut;

constexpr std::uint16_t kSide = 301;

void BM_PenetrameterSetGeometry(benchmark::State& state) {
    bench_util::OffscreenApp("bench_penetrameter");
    bench_util::OneRegion regions;
    measurement::PenetroData& d = regions.roi.penetro_data;
    regions.roi.kind = measurement::RoiKind::relative_penetrametry;
    d.ref_size = d.mes_size = kSide;
    d.ref_thickness = 10;
    d.attenuation_k = 0.05f;
    d.attenuation_k_precision = 0.005f;
    bench_util::LoneRoad road;
    MainWindowParts main;
    main.road = &road.Road();
    TPenetrameterForm form(regions, main);
    form.Attach(&Picture(), &Lut(), nullptr);
    form.SetRoi(0);
    int step = 0;
    for (auto _ : state) {
        // A move: each call a new place, so nothing is skipped as unchanged.
        const int dx = step++ & 1;
        form.SetGeometry(800 + dx, 900, 2000 - dx, 1500);
    }
    if (regions.value.find(" mm") == std::string::npos) state.SkipWithError("no thickness was computed");
    bench_util::SetMpixCounters(state, 2.0 * kSide * kSide);
}

void BM_FloorTwoSquares(benchmark::State& state) {
    for (auto _ : state) {
        measurement::AreaGrey ref, mes;
        measurement::SquareGreyValue(Picture(), &Lut(), 800, 900, kSide, &ref);
        measurement::SquareGreyValue(Picture(), &Lut(), 2000, 1500, kSide, &mes);
        benchmark::DoNotOptimize(ref);
        benchmark::DoNotOptimize(mes);
    }
    bench_util::SetMpixCounters(state, 2.0 * kSide * kSide);
}

}  // namespace

BENCHMARK(BM_PenetrameterSetGeometry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorTwoSquares)->Unit(benchmark::kMillisecond);
