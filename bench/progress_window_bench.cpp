// What a progress report costs a reader that reports every row: the window
// sink (status text, paced repaint, pending events) against a sink that does
// nothing and against its own parts, over the 10000 rows of a large image.
#include <benchmark/benchmark.h>

#include <QWidget>
#include <memory>

#include "bench_offscreen_app.h"
#include "bench_util.h"
#include "services/progress_in_window.h"

namespace {

constexpr unsigned kRows = 10000;
constexpr unsigned kRowBytes = 2 * 10000;

void RunRows(benchmark::State& state, ubrix::ProgressInterface& sink) {
    for (auto _ : state) {
        for (unsigned row = 1; row <= kRows; ++row) {
            bool go_on = sink.ReportBytes("Loading 10000 x 10000 TIFF", "/data/big.tif", row * kRowBytes,
                                          kRows * kRowBytes);
            benchmark::DoNotOptimize(go_on);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows);
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kRows,
                                                  benchmark::Counter::kIsRate);
}

void BM_ReportsIntoNullSink(benchmark::State& state) {
    bench_util::AnsweringSink sink;
    ubrix::ProgressInterface& base = sink;
    RunRows(state, base);
}
BENCHMARK(BM_ReportsIntoNullSink)->Unit(benchmark::kMillisecond);

void BM_ReportsIntoProgressWindow(benchmark::State& state) {
    bench_util::OffscreenApp("bench_progress_window");
    QWidget owner;
    ProgressInterfaceInWindow sink(&owner);
    RunRows(state, sink);
}
BENCHMARK(BM_ReportsIntoProgressWindow)->Unit(benchmark::kMillisecond);

// The floor of the window sink: the pending-event processing every report owes.
void BM_ReportsIntoSinkWithoutWindow(benchmark::State& state) {
    bench_util::OffscreenApp("bench_progress_window");
    auto owner = std::make_unique<QWidget>();
    ProgressInterfaceInWindow sink(owner.get());
    owner.reset();  // takes the window with it
    RunRows(state, sink);
}
BENCHMARK(BM_ReportsIntoSinkWithoutWindow)->Unit(benchmark::kMillisecond);

// The status texts alone.
void BM_StatusTexts(benchmark::State& state) {
    ProgressStatus status;
    for (auto _ : state) {
        for (unsigned row = 1; row <= kRows; ++row) {
            ProgressView view = status.Bytes(row * kRowBytes, kRows * kRowBytes);
            benchmark::DoNotOptimize(view);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows);
}
BENCHMARK(BM_StatusTexts)->Unit(benchmark::kMillisecond);

}  // namespace
