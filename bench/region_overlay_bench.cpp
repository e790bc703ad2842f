// The regions over the main window's 1920 x 1080 display at zoom 1, in the
// running program: the overlays of one full repaint (every region drawn by the
// ROI list through the display's canvas, timed inside the paint) for 300 and
// for 10 000 regions of mixed kinds (profiles of width 5 with markers, every
// region with its ID and value texts), all inside the view and, for 10 000,
// also spread over an image four times the view's size; and one mouse move of
// the hover over 10 000 regions, through the display's event and as the hit
// search alone. Limits: 3 ms for 300 regions, 30 ms for 10 000, 1 ms a move.
// The drawing's time is the wall clock's; its counter cpu_ms is the thread's
// processor time, which a machine busy with other work leaves unchanged.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>

#include <chrono>
#include <ctime>
#include <sstream>
#include <string>

#include "main_window_fixture.h"
#include "services/international_ini_file.h"
#include "viewer/navigation/region_hits.h"
#include "viewer/roi_list/roi_list_form.h"

namespace {

constexpr int kViewWidth = 1920;
constexpr int kViewHeight = 1080;

// n regions in turn of the five kinds, their anchors on a grid over
// [0, width) x [0, height) image pixels; every shape reaches at most 130
// pixels right of and 50 below its anchor.
std::string Dataset(int n, int width, int height) {
    std::ostringstream out;
    out << "[identity]\nkey='Vuma!' Dataset\n[general_data]\nrois_count=" << n << "\n";
    int columns = 1;
    while (columns * columns * height < n * width) ++columns;
    const int rows = (n + columns - 1) / columns;
    for (int i = 0; i < n; ++i) {
        const int x = (i % columns) * width / columns, y = (i / columns) * height / rows;
        out << "[roi_" << i + 1 << "]\nroi_id=R" << i << "\nroi_value=1.5mm\n";
        switch (i % 5) {
        case 0:
            out << "roi_type=profiling\nstart_x=" << x << "\nstart_y=" << y << "\nend_x=" << x + 120
                << "\nend_y=" << y + 40 << "\nwidth=5\nmark_a=10\nmark_b=80\nosd=1\n";
            break;
        case 1:
            out << "roi_type=relative_penetrametry\nref_center_x=" << x + 10 << "\nref_center_y=" << y + 10
                << "\nref_size=15\nmes_center_x=" << x + 60 << "\nmes_center_y=" << y + 20
                << "\nmes_size=9\nosd=1\n";
            break;
        case 2:
            out << "roi_type=statistics_in_window\nstart_x=" << x << "\nstart_y=" << y << "\nend_x=" << x + 50
                << "\nend_y=" << y + 40 << "\n";
            break;
        case 3:
            out << "roi_type=rectangular_anotation\nstart_x=" << x << "\nstart_y=" << y << "\nend_x=" << x + 60
                << "\nend_y=" << y + 30 << "\nangle=0.3\ntext=60x30pix\n";
            break;
        default:
            out << "roi_type=circular_anotation\ncentre_x=" << x + 20 << "\ncentre_y=" << y + 20
                << "\nradius=20\ntext=40pix D\n";
            break;
        }
    }
    return out.str();
}

void LoadRegions(TRoiListForm& list, int n, int width, int height) {
    const bench_util::FixtureFile file(".vms", [&](const std::string& path) {
        const std::string text = Dataset(n, width, height);
        bench_util::WriteRanges(path, {{text.data(), text.size()}});
    });
    InternationalIniFile ini = bench_util::ReadIniFile<InternationalIniFile>(file.path());
    list.LoadRoisFromDataset(ini);
    QApplication::processEvents();
}

// The program for one benchmark, the main window with its display 1920 x 1080
// device pixels, an image of width x height at zoom 1 and offsets 0.
struct Viewer : bench_util::RunningProgram {
    Viewer(std::uint32_t width, std::uint32_t height)
        : RunningProgram("bench_region_overlay", kViewWidth, kViewHeight) {
        TViewerForm& f = Main();
        ip::RasterImage<unsigned short> image;
        image.resize(width, height);
        for (std::size_t i = 0; i < image.data.size(); ++i) image.data[i] = static_cast<unsigned short>(i * 7919);
        bench_util::ShowImage(f, image, false);
        f.display->SetImageAndZoom(&f.image, 1.0f);
        QApplication::processEvents();
    }
    TRoiListForm& List() const { return *Windows().roi_list; }
};

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// One full repaint per run; the time is what the paint spends drawing the
// overlays (the regions and the mode's window), the picture's copy left out.
void RunRepaints(benchmark::State& state, int regions, std::uint32_t image_width, std::uint32_t image_height,
                 int spread_width, int spread_height) {
    const Viewer program(image_width, image_height);
    TViewerForm& f = program.Main();
    LoadRegions(program.List(), regions, spread_width, spread_height);
    if (program.List().Rois().size() != std::size_t(regions)) {
        state.SkipWithError("regions missing");
        return;
    }
    Glimmet* display = f.display;
    const auto draw = display->OnUnbufferedPaint;
    double drawing = 0, cpu = 0;
    int paints = 0;
    display->OnUnbufferedPaint = [&](platform::Canvas* canvas, const GlimmetRect& rect) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = ThreadSeconds();
        draw(canvas, rect);
        cpu += ThreadSeconds() - c0;
        drawing += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++paints;
    };
    // The first paint after the regions came lays their texts out; it is
    // reported apart (first_ms), the runs repaint as the user's pans and drags do.
    display->PaintBox()->repaint();
    QApplication::processEvents();
    const double first = drawing;
    paints = 0;
    cpu = 0;
    for (auto _ : state) {
        drawing = 0;
        display->PaintBox()->repaint();
        QApplication::processEvents();
        state.SetIterationTime(drawing);
    }
    display->OnUnbufferedPaint = draw;
    if (paints < int(state.iterations())) state.SkipWithError("the display did not repaint");
    state.counters["regions"] = double(regions);
    // The drawing's own processor time, apart from the waits of a busy machine.
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1e3 / double(state.iterations()));
    state.counters["first_ms"] = benchmark::Counter(first * 1e3);
}

// Anchors inside the view, each region's shapes too.
void BM_DrawAllRois300InView(benchmark::State& state) {
    RunRepaints(state, 300, 4096, 4096, kViewWidth - 200, kViewHeight - 100);
}
void BM_DrawAllRois10kInView(benchmark::State& state) {
    RunRepaints(state, 10000, 4096, 4096, kViewWidth - 200, kViewHeight - 100);
}
// Over an image of four times the view's pixels, about a quarter in view.
void BM_DrawAllRois10kOverTheImage(benchmark::State& state) {
    RunRepaints(state, 10000, 2 * kViewWidth, 2 * kViewHeight, 2 * kViewWidth - 200, 2 * kViewHeight - 100);
}

// A move of the mouse in drag state 0 over a point no handle is near: the
// hover searches every region. Regions in view, the pointer right of and
// below all of them.
struct Hover {
    Viewer program{4096, 4096};
    TViewerForm& form = program.Main();
    int X, Y;
    Hover() {
        LoadRegions(program.List(), 10000, kViewWidth - 400, kViewHeight - 250);
        X = kViewWidth - 100;
        Y = kViewHeight - 80;
    }
};

void BM_HoverMouseMove10k(benchmark::State& state) {
    Hover h;
    Glimmet* s = h.form.display;
    const double k = s->DeviceScale();
    int step = 0;
    for (auto _ : state) {
        const QPointF at((h.X + (step++ & 1)) / k, h.Y / k);
        QMouseEvent event(QEvent::MouseMove, at, s->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(s, &event);
    }
    if (h.form.drag_state != viewer::DragState::None) state.SkipWithError("a drag was under way");
}

void BM_HoverHitSearch10k(benchmark::State& state) {
    Hover h;
    const TRoiListForm& list = h.program.List();
    const std::vector<measurement::RoiRecord>& records = list.Rois();
    const viewer::HitView view{h.form.display->zoom, double(h.form.display->offset_x),
                               double(h.form.display->offset_y)};
    const int count = int(records.size());
    for (auto _ : state) {
        const viewer::RegionGrab g =
            viewer::HoverRegionHandle(count, list.ActiveIndex(), view, h.X, h.Y,
                                      [&](int i) -> const measurement::ROI* { return &records[std::size_t(i)].roi; });
        benchmark::DoNotOptimize(g);
        if (g.Hit()) state.SkipWithError("the pointer hit a handle");
    }
}

}  // namespace

BENCHMARK(BM_DrawAllRois300InView)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawAllRois10kInView)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawAllRois10kOverTheImage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoverMouseMove10k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HoverHitSearch10k)->Unit(benchmark::kMicrosecond);
