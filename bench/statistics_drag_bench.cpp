// Dragging the corner of a 2000 x 2000 statistics window over the main
// window's display: one mouse move from the display's event through the
// region mouse, the statistics window's clamped, logged and mirrored window,
// the region's exclusive-or erase and redraw on the display and the
// recomputed results with every label, to the display's next paint. The
// floor in the same run is the six statistics of that window alone. The
// budget is 25 ms per move.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>

#include "bench_util.h"
#include "main_window_fixture.h"
#include "measurement/window_statistics.h"
#include "measurement_window_fixture.h"
#include "viewer/display/glimmet.h"
#include "viewer/main_window/tool_windows.h"
#include "viewer/main_window/viewer_form.h"

namespace {

constexpr measurement::StatisticsWindow kWindow{500, 400, 2499, 2399};

// The program for one benchmark, the main window 1920 x 1080 with the noisy
// picture at zoom 1 and the statistics tool.
struct DragProgram : bench_util::RunningProgram {
    DragProgram() : RunningProgram("bench_statistics_drag") {
        TViewerForm& form = Main();
        form.resize(1920, 1080);
        form.AllowImageOperations(true);
        bench_util::FillNoisyPicture(form.image, 3);
        form.OnImageReplaced();
        form.display->SetImageAndZoom(&form.image, 1.0f);
        form.ExecuteCommand("change_tool 5");
        QApplication::processEvents();
    }
};

// A mouse event on the display over the centre of image pixel (x, y).
void Mouse(Glimmet* s, QEvent::Type type, Qt::MouseButton button, int x, int y) {
    const double k = s->DeviceScale();
    const QPointF at(((x + 0.5) * s->zoom - s->offset_x) / k, ((y + 0.5) * s->zoom - s->offset_y) / k);
    QMouseEvent event(type, at, s->mapToGlobal(at), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(s, &event);
}

void BM_StatisticsCornerDrag(benchmark::State& state) {
    const DragProgram program;
    TViewerForm& form = program.Main();
    Glimmet* display = form.display;
    // The window's second corner grabbed (every run of the benchmark alike).
    form.ExecuteCommand("statistics_win 500 400 2499 2399");
    Mouse(display, QEvent::MouseButtonPress, Qt::LeftButton, kWindow.end_x, kWindow.end_y);
    QApplication::processEvents();
    int step = 0;
    for (auto _ : state) {
        // Each move changes the window (by two pixels), so every one recomputes.
        const int d = (step++ & 1) ? 0 : 2;
        Mouse(display, QEvent::MouseMove, Qt::NoButton, kWindow.end_x - d, kWindow.end_y - d);
        QApplication::processEvents();
    }
    Mouse(display, QEvent::MouseMove, Qt::NoButton, kWindow.end_x, kWindow.end_y);
    Mouse(display, QEvent::MouseButtonRelease, Qt::LeftButton, kWindow.end_x, kWindow.end_y);
    const measurement::StatisticsWindow& w = program.Windows().roi_list->Rois()[0].roi.statistics_window;
    if (w.start_x != kWindow.start_x || w.end_x != kWindow.end_x ||
        program.Windows().statistics->Model().Shown().samples != "4000000")
        state.SkipWithError("the drag did not reach the statistics window");
    bench_util::SetMpixCounters(state, double(kWindow.Rect().Count()));
}

void BM_FloorSixStatistics(benchmark::State& state) {
    const DragProgram program;
    const TViewerForm& form = program.Main();
    const measurement::Image16& image = form.image;
    for (auto _ : state) {
        measurement::WindowStatistics w;
        measurement::ComputeWindowStatistics(image, kWindow.Rect(), &form.lut, 0.1f, &w);
        benchmark::DoNotOptimize(w);
    }
    bench_util::SetMpixCounters(state, double(kWindow.Rect().Count()));
}

}  // namespace

BENCHMARK(BM_StatisticsCornerDrag)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorSixStatistics)->Unit(benchmark::kMillisecond);
