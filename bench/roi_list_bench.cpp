// The ROI list with many regions: a dataset of 10 000 mixed regions read into
// the list (limit 500 ms; floor: parsing the same file), 10 000 add_roi lines
// (limit 2 s; floor: appending as many default records) and del_active_roi on
// the first of 10 000 regions (limit 10 ms; floor: erasing the first record).
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "bench_util.h"
#include "roi_dataset_fixture.h"
#include "measurement/roi_dataset.h"
#include "platform/dialog_service.h"
#include "services/international_ini_file.h"
#include "shell/clipboard.h"
#include "shell/region_commands.h"
#include "viewer/roi_list/roi_list_model.h"

namespace {

using roi_bench::DatasetPath;
using roi_bench::kRegions;
using roi_bench::BM_FloorAppend10kRecords;
using roi_bench::BM_FloorEraseFirstOf10k;
using roi_bench::BM_FloorParseDataset10k;

// A grid of strings, as cheap as a window's grid can be.
struct Surroundings final : roi_list::RoiListHost, roi_list::RoiListView, shell::Clipboard {
    // The object is host and view of its own model, so the model's calls come back to the
    // overrides below. Members are initialised in declaration order: grid and mode do not exist
    // yet while the model's constructor runs.
    roi_list::RoiListModel model{*this, *this};
    std::vector<std::array<std::string, 3>> grid;
    viewer::MouseMode mode = viewer::MouseMode::HistogramOptimization;

    void BindTools(int) override {}
    void RecalculateProfiler() override {}
    void CalculateStatistics() override {}
    viewer::MouseMode CurrentMouseMode() const override { return mode; }
    void SetMouseMode(viewer::MouseMode m) override { mode = m; }
    float PixelSizeMm() const override { return 0; }
    void RepaintDisplay() override {}
    void DrawRegionXor(const measurement::ROI&) override {}
    platform::DialogService& Dialogs() override { return platform::Dialogs(); }
    shell::Clipboard& Clipboard() override { return *this; }
    void IssueCommand(const std::string&, const std::string&) override {}
    void LogCommand(const std::string&, const std::string&) override {}
    void SetText(const std::string&) override {}
    void GridSetRegionCount(std::size_t count) override { grid.resize(count); }
    // Copies three strings per row out of the model's records. The rows must already exist in both
    // places: grid is indexed without a check, so GridSetRegionCount has to have sized it to at
    // least first + count. A count of 0 touches nothing.
    void GridShowRows(std::size_t first, std::size_t count) override {
        for (std::size_t i = first; i < first + count; ++i) {
            const measurement::RoiRecord& r = model.Records()[i];
            grid[i] = {r.id, r.description, r.value};
        }
    }
    // Erasing shifts each later row forward by one, so removing row 0 of 10 000 moves 9 999 rows.
    // The index must be below grid.size().
    void GridRemoveRow(std::size_t index) override { grid.erase(grid.begin() + std::ptrdiff_t(index)); }
    void GridSetCurrentRow(std::size_t) override {}
    void RestoreCaption() override {}
};

// One list serves all iterations, so from the second on each load meets a full list. The count
// after the loop thus also shows that a load replaces the regions: appending would leave 20 000
// after two iterations. Parsing is timed here as in the floor, so the difference between the two
// is the list's own share.
void BM_LoadDataset10k(benchmark::State& state) {
    const std::string& path = DatasetPath();
    Surroundings s;
    for (auto _ : state) {
        InternationalIniFile ini = bench_util::ReadIniFile<InternationalIniFile>(path);
        s.model.LoadRoisFromDataset(ini);
        benchmark::DoNotOptimize(s.model.Count());
    }
    if (s.model.Count() != std::size_t(kRegions)) state.SkipWithError("regions missing");
}
BENCHMARK(BM_LoadDataset10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorParseDataset10k)->Unit(benchmark::kMillisecond);

void BM_AddRoi10kLines(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<Surroundings>();
        s->model.ClearRois();
        state.ResumeTiming();
        for (int i = 0; i < kRegions; ++i) shell::AddRoiWord(s->model, "");
        benchmark::DoNotOptimize(s->model.Count());
        state.PauseTiming();
        // Freed while the clock is stopped, so tearing down the 10 000 regions does not count as
        // adding them.
        s.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddRoi10kLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorAppend10kRecords)->Unit(benchmark::kMillisecond);

void BM_DeleteFirstOf10k(benchmark::State& state) {
    Surroundings s;
    InternationalIniFile ini = bench_util::ReadIniFile<InternationalIniFile>(DatasetPath());
    s.model.LoadRoisFromDataset(ini);
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass takes one region away and the list is not refilled at once: the first deletion
        // works on 10 000 regions, the second on 9 999. The reload comes only when fewer than 2
        // are left, off the clock.
        if (s.model.Count() < 2) {
            InternationalIniFile again = bench_util::ReadIniFile<InternationalIniFile>(DatasetPath());
            s.model.LoadRoisFromDataset(again);
        }
        // Set before each deletion, so that the command always hits the first region, where the
        // most rows have to move up.
        s.model.SetActiveRoi(0);
        state.ResumeTiming();
        shell::DelActiveRoiWord(s.model, "");
    }
}
BENCHMARK(BM_DeleteFirstOf10k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloorEraseFirstOf10k)->Unit(benchmark::kMicrosecond);

}  // namespace
