// The profiler's plot, repainted at every mouse move over it: 10 000 values
// into a 570 x 300 image through the painter canvas, linear and logarithmic,
// staircase and polyline. Floor in the same run: the same image filled and
// framed without a curve.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cstdint>

#include "bench_offscreen_app.h"
#include "foundation/constants.h"
#include "platform/qt_painter_canvas.h"
#include "profiler_fixture.h"

namespace {

// The line with 10 000 values in 0..65535 to plot.
struct Fixture : profiler_bench::ProfileFixture {
    explicit Fixture(bool log, int representation) {
        bench_util::OffscreenApp("bench_profiler_plot");
        host.roi.profile.log_y = log;
        model.SetRoi(0);
        model.ShowRepresentation(representation);
        model.values.resize(10000);
        std::uint32_t seed = 12345;
        for (float& v : model.values) {
            seed = seed * 1664525u + 1013904223u;
            v = float(seed >> 16);
        }
        model.value_min = 0;
        model.value_max = 65535;
        view.floats[0].Value = view.floats[1].Value = UndefinedFloat;
    }
};

void Paint(benchmark::State& state, bool log, int representation, bool curve) {
    Fixture f(log, representation);
    f.host.bound = curve;
    QImage image(570, 300, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        platform::PainterCanvas canvas(painter);
        f.model.PaintPlot(canvas, 570, 300);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    if (curve && !(f.model.x_step > 0)) state.SkipWithError("no curve");
}

void BM_PaintPlotLinear(benchmark::State& state) { Paint(state, false, profiler::kZeroOrder, true); }
void BM_PaintPlotLog(benchmark::State& state) { Paint(state, true, profiler::kZeroOrder, true); }
void BM_PaintPlotLinearFirstOrder(benchmark::State& state) { Paint(state, false, profiler::kFirstOrder, true); }
void BM_FloorFrameOnly(benchmark::State& state) { Paint(state, false, profiler::kZeroOrder, false); }

}  // namespace

BENCHMARK(BM_PaintPlotLinear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintPlotLog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintPlotLinearFirstOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorFrameOnly)->Unit(benchmark::kMillisecond);
