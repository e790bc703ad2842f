// The levers' two hot paths: the histogram of the whole viewed image, run at
// every change notice (10000 x 10000, limit 60 ms), and Optimize View over a
// full-HD view at zoom 1 (limit 5 ms); and the closing passes of an operation
// on that image at fit zoom: the display's block means and the levers'
// histogram and Optimize View (limit 15 ms). Floor: one bare pass summing the
// same pixels.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "bench_util.h"
#include "foundation/image_rect.h"
#include "viewer/display/glimmet_model.h"
#include "viewer/levers/levers_model.h"

namespace {

constexpr std::uint32_t kSide = 10000;

// A radiograph-like picture: a broad gradient with grain, some flat background.
const ip::RasterImage<unsigned short>& Picture() {
    static const ip::RasterImage<unsigned short> image = [] {
        ip::RasterImage<unsigned short> im;
        im.resize(kSide, kSide);
        std::mt19937 rng(5);
        std::uniform_int_distribution<int> grain(-300, 300);
        for (std::uint32_t y = 0; y < kSide; ++y) {
            unsigned short* row = im.row(y);
            for (std::uint32_t x = 0; x < kSide; ++x)
                row[x] = x < 800 ? 60000 : static_cast<unsigned short>(8000 + (x + y) * 2 + grain(rng));
        }
        return im;
    }();
    return image;
}

std::uint64_t SumRect(const ip::RasterImage<unsigned short>& im, int x0, int y0, int x1, int y1) {
    std::uint64_t s = 0;
    for (int y = y0; y < y1; ++y) {
        const unsigned short* row = im.row(std::uint32_t(y));
        for (int x = x0; x < x1; ++x) s += row[x];
    }
    return s;
}

void BM_ComputeImageHistogram(benchmark::State& state) {
    const auto& im = Picture();
    ubrix::vector<unsigned int> h;
    for (auto _ : state) {
        ComputeImageHistogram(im, nullptr, &h);
        benchmark::DoNotOptimize(h.data());
    }
    bench_util::SetMpixCounters(state, double(kSide) * kSide);
}
BENCHMARK(BM_ComputeImageHistogram)->Unit(benchmark::kMillisecond);

void BM_ComputeImageHistogramThroughLut(benchmark::State& state) {
    const auto& im = Picture();
    ValueLut16 lut;
    for (std::uint32_t v = 0; v < 65536; ++v) lut.table[v] = static_cast<unsigned short>(65535 - v);
    lut.linear = false;
    ubrix::vector<unsigned int> h;
    for (auto _ : state) {
        ComputeImageHistogram(im, &lut, &h);
        benchmark::DoNotOptimize(h.data());
    }
    bench_util::SetMpixCounters(state, double(kSide) * kSide);
}
BENCHMARK(BM_ComputeImageHistogramThroughLut)->Unit(benchmark::kMillisecond);

void BM_FloorSumImage(benchmark::State& state) {
    const auto& im = Picture();
    for (auto _ : state) benchmark::DoNotOptimize(SumRect(im, 0, 0, int(kSide), int(kSide)));
    bench_util::SetMpixCounters(state, double(kSide) * kSide);
}
BENCHMARK(BM_FloorSumImage)->Unit(benchmark::kMillisecond);

// Only what Optimize View reads: the display, the image, no LUT.
class ViewHost final : public levers::LeversHost {
public:
    explicit ViewHost(float zoom = 1.0f) {
        display.Resize(1920, 1080);
        display.SetImageAndZoom(const_cast<ip::RasterImage<unsigned short>*>(&Picture()), zoom);
        if (zoom == 1.0f) display.Pan(3000, 4000);
    }
    GlimmetModel display;
    GlimmetModel* Display() override { return &display; }
    const ip::RasterImage<unsigned short>* Image() override { return &Picture(); }
    const ValueLut* Lut() override { return nullptr; }
    void ShowMainLatitudeWarning(bool) override {}
    void ShowMainNegative(bool) override {}
    void InvalidateDisplay() override {}
    void DrawWindowFrame(const levers::OptimizeWindowCorners&) override {}
    void BeginWait() override {}
    void EndWait() override {}
    bool MirrorBlackWhite() override { return false; }
    void ForwardCommand(const std::string&, const std::string&) override {}
    void ExecuteCommand(const std::string&) override {}
    void IssueCommand(const std::string&, const std::string&) override {}
    void LogCommand(const std::string&, const std::string&, bool) override {}
    void StoreBool(const char*, bool) override {}
    void StoreFloat(const char*, float) override {}
    void ShowEdits() override {}
    void ShowTrackBar(levers::Bar) override {}
    void ShowChecked(levers::Box) override {}
    void ShowRangeSelection(int, int) override {}
    void EnableSetLimitButtons(bool, bool) override {}
    void ShowMarkerTexts(const levers::MarkerTexts&) override {}
    int PlotWidth() override { return 494; }
    void InvalidatePlot() override {}
    void DrawInfoMarker(int) override {}
    bool CtrlHeld() override { return false; }
};

void BM_OptimizeView(benchmark::State& state) {
    ViewHost host;
    controls::EditableIntModel black, white, start, end;
    controls::EditableFloatModel gamma, keep_area;
    levers::LeversModel model(host, {black, white, gamma, keep_area, start, end});
    for (auto _ : state) {
        // The display forgets its mapping so that every round does the whole work.
        host.display.black = 0;
        host.display.white = 65535;
        model.OptimizeView();
        benchmark::DoNotOptimize(host.display.black);
    }
    bench_util::SetMpixCounters(state, 1920.0 * 1080.0);
}
BENCHMARK(BM_OptimizeView)->Unit(benchmark::kMillisecond);

void BM_FloorSumView(benchmark::State& state) {
    const auto& im = Picture();
    for (auto _ : state) benchmark::DoNotOptimize(SumRect(im, 3000, 4000, 3000 + 1920, 4000 + 1080));
    bench_util::SetMpixCounters(state, 1920.0 * 1080.0);
}
BENCHMARK(BM_FloorSumView)->Unit(benchmark::kMillisecond);

// What follows an operation on the viewed image: the display is handed the
// changed image (block means at fit zoom, the saturation value) and the
// values-changed notice reaches the levers (histogram, Optimize View).
void BM_ClosingPasses(benchmark::State& state) {
    ViewHost host(1080.0f / float(kSide));
    controls::EditableIntModel black, white, start, end;
    controls::EditableFloatModel gamma, keep_area;
    levers::LeversModel model(host, {black, white, gamma, keep_area, start, end});
    for (auto _ : state) {
        host.display.SetImage(host.display.image);
        model.ImageChanged();
        model.OptimizeView();
        benchmark::DoNotOptimize(host.display.black);
    }
    state.counters["limit_ms"] = 15;
    bench_util::SetMpixCounters(state, double(kSide) * kSide);
}
BENCHMARK(BM_ClosingPasses)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
