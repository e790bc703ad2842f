// The ROI list with many regions: a dataset of 10 000 mixed regions read into
// the list (limit 500 ms; floor: parsing the same file), 10 000 add_roi lines
// (limit 2 s; floor: appending as many default records) and del_active_roi on
// the first of 10 000 regions (limit 10 ms; floor: erasing the first record).
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench_util.h"
#include "measurement/roi_dataset.h"
#include "platform/dialog_service.h"
#include "services/international_ini_file.h"
#include "shell/clipboard.h"
#include "shell/region_commands.h"
#include "viewer/roi_list/roi_list_model.h"

namespace {

constexpr int kRegions = 10000;

// A grid of strings, as cheap as a window's grid can be.
struct Surroundings final : roi_list::RoiListHost, roi_list::RoiListView, shell::Clipboard {
    roi_list::RoiListModel model{*this, *this};
    std::vector<std::array<std::string, 3>> grid;
    int mode = 2;

    void BindTools(int) override {}
    void RecalculateProfiler() override {}
    void CalculateStatistics() override {}
    int MouseMode() const override { return mode; }
    void SetMouseMode(int m) override { mode = m; }
    float PixelSizeMm() const override { return 0; }
    void RepaintDisplay() override {}
    void DrawRegionXor(const measurement::ROI&) override {}
    platform::DialogService& Dialogs() override { return platform::Dialogs(); }
    shell::Clipboard& Clipboard() override { return *this; }
    void IssueCommand(const std::string&, const std::string&) override {}
    void LogCommand(const std::string&, const std::string&) override {}
    void SetText(const std::string&) override {}
    void GridSetRegionCount(std::size_t count) override { grid.resize(count); }
    void GridShowRows(std::size_t first, std::size_t count) override {
        for (std::size_t i = first; i < first + count; ++i) {
            const measurement::RoiRecord& r = model.Records()[i];
            grid[i] = {r.id, r.description, r.value};
        }
    }
    void GridRemoveRow(std::size_t index) override { grid.erase(grid.begin() + std::ptrdiff_t(index)); }
    void GridSetCurrentRow(std::size_t) override {}
    void RestoreCaption() override {}
};

// Profiles 100 pixels long, densitometry squares, statistics windows,
// rectangles and circles in turn, each with its cells.
const std::string& DatasetPath() {
    static const bench_util::FixtureFile file(".vms", [](const std::string& path) {
        std::ostringstream out;
        out << "[general_data]\nrois_count=" << kRegions << "\n";
        for (int i = 0; i < kRegions; ++i) {
            out << "[roi_" << i + 1 << "]\nroi_id=R" << i << "\nroi_description=region " << i << "\nroi_value=1.5mm\n";
            const int x = i % 500, y = i / 50;
            switch (i % 5) {
            case 0:
                out << "roi_type=profiling\nstart_x=" << x << "\nstart_y=" << y << "\nend_x=" << x + 100
                    << "\nend_y=" << y + 7 << "\nwidth=1\nmark_a=3\nmark_b=40\n";
                break;
            case 1:
                out << "roi_type=relative_penetrametry\nref_center_x=" << x << "\nref_center_y=" << y
                    << "\nref_size=9\nmes_center_x=" << x + 20 << "\nmes_center_y=" << y << "\nmes_size=9\n";
                break;
            case 2:
                out << "roi_type=statistics_in_window\nstart_x=" << x << "\nstart_y=" << y << "\nend_x=" << x + 30
                    << "\nend_y=" << y + 30 << "\n";
                break;
            case 3:
                out << "roi_type=rectangular_anotation\nstart_x=" << x << "\nstart_y=" << y << "\nend_x=" << x + 12
                    << "\nend_y=" << y + 5 << "\nangle=0.3\ntext=12x5pix\n";
                break;
            default:
                out << "roi_type=circular_anotation\ncentre_x=" << x << "\ncentre_y=" << y
                    << "\nradius=6\ntext=12pix D\n";
                break;
            }
        }
        const std::string text = out.str();
        bench_util::WriteRanges(path, {{text.data(), text.size()}});
    });
    return file.path();
}

void BM_LoadDataset10k(benchmark::State& state) {
    const std::string& path = DatasetPath();
    Surroundings s;
    for (auto _ : state) {
        InternationalIniFile ini(path);
        s.model.LoadRoisFromDataset(ini);
        benchmark::DoNotOptimize(s.model.Count());
    }
    if (s.model.Count() != std::size_t(kRegions)) state.SkipWithError("regions missing");
}
BENCHMARK(BM_LoadDataset10k)->Unit(benchmark::kMillisecond);

void BM_FloorParseDataset10k(benchmark::State& state) {
    const std::string& path = DatasetPath();
    for (auto _ : state) {
        InternationalIniFile ini(path);
        std::vector<std::string> sections;
        ini.ReadSections(sections);
        benchmark::DoNotOptimize(sections.data());
    }
}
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
        s.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddRoi10kLines)->Unit(benchmark::kMillisecond);

void BM_FloorAppend10kRecords(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<measurement::RoiRecord> records;
        for (int i = 0; i < kRegions; ++i) records.emplace_back().id = "Roi" + std::to_string(i);
        benchmark::DoNotOptimize(records.data());
    }
}
BENCHMARK(BM_FloorAppend10kRecords)->Unit(benchmark::kMillisecond);

void BM_DeleteFirstOf10k(benchmark::State& state) {
    Surroundings s;
    InternationalIniFile ini(DatasetPath());
    s.model.LoadRoisFromDataset(ini);
    for (auto _ : state) {
        state.PauseTiming();
        if (s.model.Count() < 2) {
            InternationalIniFile again(DatasetPath());
            s.model.LoadRoisFromDataset(again);
        }
        s.model.SetActiveRoi(0);
        state.ResumeTiming();
        shell::DelActiveRoiWord(s.model, "");
    }
}
BENCHMARK(BM_DeleteFirstOf10k)->Unit(benchmark::kMicrosecond);

void BM_FloorEraseFirstOf10k(benchmark::State& state) {
    std::vector<measurement::RoiRecord> records;
    {
        Surroundings s;
        InternationalIniFile ini(DatasetPath());
        s.model.LoadRoisFromDataset(ini);
        records = s.model.Records();
    }
    for (auto _ : state) {
        state.PauseTiming();
        if (records.size() < 2) records.resize(kRegions);
        state.ResumeTiming();
        records.erase(records.begin());
    }
}
BENCHMARK(BM_FloorEraseFirstOf10k)->Unit(benchmark::kMicrosecond);

}  // namespace
