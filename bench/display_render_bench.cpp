// The display control's rendering on a 1920 x 1080 view of a 10000 x 10000
// image: a black/white change at zoom 0.1 (ceiling 10 ms, and the same for a
// 2500 x 2500 image at 0.4: the cost follows the view, not the image), a
// change of zoom to 0.1 with new block means (ceiling 150 ms), a pan by 100
// pixels at zoom 1, and full renders at zoom 1, 3 and 8 (ceiling 10 ms each).
// Floors: one table lookup per view pixel, one pass summing the image.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench_util.h"
#include "viewer/display/glimmet_model.h"
#include "viewer/display/screen_palette.h"

namespace {

constexpr int kViewW = 1920, kViewH = 1080;

const ip::RasterImage<unsigned short>& Image(unsigned side) {
    static std::vector<std::unique_ptr<ip::RasterImage<unsigned short>>> images;
    for (const auto& im : images)
        if (im->width == side) return *im;
    auto im = std::make_unique<ip::RasterImage<unsigned short>>();
    im->resize(side, side);
    for (unsigned y = 0; y < side; ++y) {
        unsigned short* row = im->row(y);
        for (unsigned x = 0; x < side; ++x) row[x] = static_cast<unsigned short>((x * 7 + y * 13) & 0x0fff);
    }
    images.push_back(std::move(im));
    return *images.back();
}

std::unique_ptr<GlimmetModel> View(unsigned side, float zoom) {
    auto m = std::make_unique<GlimmetModel>();
    m->SetBarThickness(17, 17);
    m->Resize(kViewW, kViewH);
    m->SetImageAndZoom(const_cast<ip::RasterImage<unsigned short>*>(&Image(side)), zoom);
    m->Pan(side, side);  // into the middle where the image is larger than the view
    m->Pan(-int(side) / 2, -int(side) / 2);
    return m;
}

void ViewCounters(benchmark::State& state, const GlimmetModel& m, const char* ceiling) {
    bench_util::SetMpixCounters(state, double(m.bitmap.width) * m.bitmap.height);
    state.SetLabel(ceiling);
}

void BM_BlackWhiteChange(benchmark::State& state) {
    const auto side = unsigned(state.range(0));
    auto m = View(side, float(1000.0 / side));
    int step = 0;
    for (auto _ : state) {
        m->black = 100 + (step & 1);
        m->white = 3000 - (step++ & 1);
        m->UpdateLUT();
        m->UpdateVideo();
        benchmark::DoNotOptimize(m->bitmap.data.data());
    }
    ViewCounters(state, *m, "ceiling 10 ms");
}

void BM_ZoomChangeTo01(benchmark::State& state) {
    auto m = View(10000, 0.2f);
    for (auto _ : state) {
        state.PauseTiming();
        m->SetGeometry(0.2f, {5000, 5000}, {kViewW / 2, kViewH / 2});
        state.ResumeTiming();
        m->SetZoom(0.1f);
        benchmark::DoNotOptimize(m->reduced_image.data.data());
    }
    bench_util::SetMpixCounters(state, 1e8);
    state.SetLabel("ceiling 150 ms");
}

void BM_PanBy100AtZoom1(benchmark::State& state) {
    auto m = View(10000, 1.0f);
    int step = 0;
    for (auto _ : state) {
        m->Pan((step++ & 1) ? -100 : 100, 0);
        benchmark::DoNotOptimize(m->bitmap.data.data());
    }
    ViewCounters(state, *m, "strips of 100 x 1063 only");
}

void BM_RenderAtZoom(benchmark::State& state) {
    auto m = View(10000, float(state.range(0)));
    for (auto _ : state) {
        m->UpdateVideo();
        benchmark::DoNotOptimize(m->bitmap.data.data());
    }
    ViewCounters(state, *m, "ceiling 10 ms");
}

// The widget's copy of the index buffer into the screen image.
void BM_ScreenConversion(benchmark::State& state) {
    auto m = View(10000, 1.0f);
    const ScreenPalette palette = MakeScreenPalette();
    std::vector<std::uint32_t> screen(std::size_t(m->bitmap.width) * m->bitmap.height);
    const GlimmetRect all{0, 0, int(m->bitmap.width), int(m->bitmap.height)};
    for (auto _ : state) {
        ConvertIndexRect(m->bitmap, all, palette, screen.data(), m->bitmap.width);
        benchmark::DoNotOptimize(screen.data());
    }
    ViewCounters(state, *m, "");
}

// Floor of every render at zoom 1 and above: one lookup per view pixel.
void BM_FloorLookupPerViewPixel(benchmark::State& state) {
    const auto& image = Image(10000);
    std::vector<std::uint8_t> lut(65536), out(std::size_t(kViewW) * kViewH);
    for (std::size_t i = 0; i < lut.size(); ++i) lut[i] = std::uint8_t(i >> 8);
    for (auto _ : state) {
        for (int y = 0; y < kViewH; ++y) {
            const unsigned short* src = image.row(std::uint32_t(y));
            std::uint8_t* dst = out.data() + std::size_t(y) * kViewW;
            for (int x = 0; x < kViewW; ++x) dst[x] = lut[src[x]];
        }
        benchmark::DoNotOptimize(out.data());
    }
    bench_util::SetMpixCounters(state, double(kViewW) * kViewH);
}

// Floor of the block means: one pass summing the image's pixels.
void BM_FloorSumImage(benchmark::State& state) {
    const auto& image = Image(10000);
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (unsigned y = 0; y < image.height; ++y) {
            const unsigned short* row = image.row(y);
            std::uint32_t s = 0;
            for (unsigned x = 0; x < image.width; ++x) s += row[x];
            sum += s;
        }
        benchmark::DoNotOptimize(sum);
    }
    bench_util::SetMpixCounters(state, 1e8);
}

BENCHMARK(BM_BlackWhiteChange)->Arg(10000)->Arg(2500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomChangeTo01)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanBy100AtZoom1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderAtZoom)->Arg(1)->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenConversion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorLookupPerViewPixel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorSumImage)->Unit(benchmark::kMillisecond);

}  // namespace
