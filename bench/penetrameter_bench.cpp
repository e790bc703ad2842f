// The penetrameter window's SetGeometry with its Recalculate on two 301 x 301
// squares, as a drag in densitometry mode recomputes at every mouse move,
// with every editor shown; the floor in the same run is the two squares'
// mean and deviation alone. The budget is 3 ms a move.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "bench_offscreen_app.h"
#include "bench_util.h"
#include "measurement/penetrometry.h"
#include "viewer/main_window_parts.h"
#include "viewer/penetrameter_form.h"
#include "viewer/program.h"
#include "viewer/roi_list/region_access.h"

namespace {

using measurement::Image16;
using measurement::ValueLut;

constexpr std::uint32_t kImage = 3000;
constexpr std::uint16_t kSide = 301;

Image16& Picture() {
    static Image16 image = [] {
        Image16 im;
        im.resize(kImage, kImage);
        std::mt19937 rng(5);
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
    std::string value;
    measurement::ROI* Region(int i) override { return i == 0 ? &roi : nullptr; }
    int ActiveIndex() const override { return 0; }
    void SetRoiValue(int, const std::string& t) override { value = t; }
    void SetRoiValueNumber(int, float, const std::string&) override {}
    void SetRoiValuePair(int, float, const std::string&, float, const std::string&) override {}
    std::string GetRoiValue(int) const override { return value; }
    void MarkDatasetModified() override {}
};

void BM_PenetrameterSetGeometry(benchmark::State& state) {
    bench_util::OffscreenApp("bench_penetrameter");
    OneRegion regions;
    measurement::PenetroData& d = regions.roi.penetro_data;
    regions.roi.kind = measurement::RoiKind::relative_penetrametry;
    d.ref_size = d.mes_size = kSide;
    d.ref_thickness = 10;
    d.attenuation_k = 0.05f;
    d.attenuation_k_precision = 0.005f;
    MainWindowParts main;
    main.road = &ProgramRoad();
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
