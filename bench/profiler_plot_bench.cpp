// The profiler's plot, repainted at every mouse move over it: 10 000 values
// into a 570 x 300 image through the painter canvas, linear and logarithmic,
// staircase and polyline. Floor in the same run: the same image filled and
// framed without a curve.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <cstdlib>

#include "bench_offscreen_app.h"
#include "controls/editable_number_model.h"
#include "foundation/constants.h"
#include "measurement/roi.h"
#include "platform/qt_painter_canvas.h"
#include "viewer/profiler/profiler_model.h"

namespace {

class Host final : public profiler::ProfilerHost {
public:
    measurement::ROI roi;
    bool bound = true;
    measurement::ROI* Region(int index) override { return index == 0 && bound ? &roi : nullptr; }
    void SetRoiValueNumber(int, float, const std::string&) override {}
    void SetRoiValue(int, const std::string&) override {}
    void MarkDatasetModified() override {}
    void InvalidateDisplay() override {}
    void DrawRegionXor(const measurement::ROI&) override {}
    float PixelSizeMm() override { return 0.05f; }
    void IssueCommand(const std::string&, const std::string&) override {}
    void MirrorAndLog(const std::string&, const std::string&) override {}
    void Error(const std::string&) override { std::abort(); }
    void Information(const std::string&) override {}
    Registrator* Settings() override { return nullptr; }
    bool CalibratorVisible() override { return false; }
    void Calibrate() override {}
    void CloseCalibratorAndPixelSizeWindow() override {}
    profiler::WindowFrame ProfilerFrame() override { return {}; }
    int PixelSizeWindowHeight() override { return 0; }
    int CalibratorHeight() override { return 0; }
    void ShowCalibrationWindows(int, int, int) override {}
};

class View final : public profiler::ProfilerView {
public:
    controls::EditableIntModel ints[6];
    controls::EditableFloatModel floats[2];
    void UpdateText(profiler::ProfilerEdit) override {}
    void ShowChecked(profiler::ProfilerBox, bool) override {}
    void ShowAutomation(int) override {}
    void ShowRepresentation(int) override {}
    void ShowReadouts() override {}
    void InvalidatePlot() override {}
    void EnableCalibrateButton(bool) override {}
};

struct Fixture {
    explicit Fixture(bool log, int representation) {
        bench_util::OffscreenApp("bench_profiler_plot");
        measurement::Profile& p = host.roi.profile;
        host.roi.kind = measurement::RoiKind::profiling;
        p.start_x = 100;
        p.start_y = 200;
        p.end_x = 10099;
        p.end_y = 3456;
        p.log_y = log;
        p.mark_a = 100;
        p.mark_b = 9000;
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
    Host host;
    View view;
    profiler::ProfilerModel model{host, view,
                                  profiler::ProfilerEdits{view.ints[0], view.ints[1], view.ints[2], view.ints[3],
                                                          view.ints[4], view.ints[5], view.floats[0], view.floats[1]}};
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
