// What a progress report costs a reader that reports every row: the window
// sink (status text, paced repaint, pending events) against a sink that does
// nothing and against its own parts, over the 10000 rows of a large image.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <cstdlib>
#include <memory>

#include "services/progress_in_window.h"

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "bench_progress_window";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(argc, argv);
    return app;
}

class NullSink : public ubrix::ProgressInterface {
public:
    bool ReportBytes(const char*, const char*, unsigned, unsigned) override { return true; }
    bool ReportPixels(const char*, const char*, unsigned, unsigned) override { return true; }
    bool ReportPercent(const char*, const char*, float, float) override { return true; }
    bool ReportCount(const char*, const char*, unsigned, unsigned) override { return true; }
    bool ReportUnknown(const char*, const char*) override { return true; }
};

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
    NullSink sink;
    ubrix::ProgressInterface& base = sink;
    RunRows(state, base);
}
BENCHMARK(BM_ReportsIntoNullSink)->Unit(benchmark::kMillisecond);

void BM_ReportsIntoProgressWindow(benchmark::State& state) {
    App();
    QWidget owner;
    ProgressInterfaceInWindow sink(&owner);
    RunRows(state, sink);
}
BENCHMARK(BM_ReportsIntoProgressWindow)->Unit(benchmark::kMillisecond);

// The floor of the window sink: the pending-event processing every report owes.
void BM_ReportsIntoSinkWithoutWindow(benchmark::State& state) {
    App();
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
