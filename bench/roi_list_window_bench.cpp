// The ROI list window in the running program with 10 000 regions, each beside
// its floor in the same run: the dataset's regions read into the window and
// its grid (limit 500 ms; floor: parsing the file), 10 000 add_roi lines
// through the interpreter, the log console and the grid as a batch runs them
// (limit 2 s; floor: appending as many records), and del_active_roi on the
// first region (limit 10 ms; floor: erasing the first record).
#include <QApplication>
#include <string>

#include "main_window_fixture.h"
#include "roi_dataset_fixture.h"
#include "services/international_ini_file.h"
#include "viewer/roi_list/roi_list_form.h"

namespace {

using roi_bench::DatasetPath;
using roi_bench::kRegions;
using roi_bench::BM_FloorAppend10kRecords;
using roi_bench::BM_FloorEraseFirstOf10k;
using roi_bench::BM_FloorParseDataset10k;

// The program for one benchmark, the list shown.
struct ListShown : bench_util::RunningProgram {
    ListShown() : RunningProgram("bench_roi_list_window") {
        List().show();
        QApplication::processEvents();
    }
    TRoiListForm& List() const { return *Windows().roi_list; }
};

void LoadDataset(TRoiListForm& list) {
    InternationalIniFile ini = bench_util::ReadIniFile<InternationalIniFile>(DatasetPath());
    list.LoadRoisFromDataset(ini);
}

void BM_WindowLoadDataset10k(benchmark::State& state) {
    ListShown program;
    TRoiListForm& list = program.List();
    for (auto _ : state) {
        LoadDataset(list);
        QApplication::processEvents();
    }
    if (list.Rois().size() != std::size_t(kRegions)) state.SkipWithError("regions missing");
}
BENCHMARK(BM_WindowLoadDataset10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorParseDataset10k)->Unit(benchmark::kMillisecond);

void BM_WindowAddRoi10kLines(benchmark::State& state) {
    ListShown program;
    TViewerForm& f = program.Main();
    TRoiListForm& list = program.List();
    for (auto _ : state) {
        state.PauseTiming();
        list.ClearRois();
        QApplication::processEvents();
        state.ResumeTiming();
        for (int i = 0; i < kRegions; ++i) f.ExecuteCommand("add_roi");
        QApplication::processEvents();
    }
    if (list.Rois().size() != std::size_t(kRegions) + 1)
        state.SkipWithError("regions missing");
}
BENCHMARK(BM_WindowAddRoi10kLines)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FloorAppend10kRecords)->Unit(benchmark::kMillisecond);

void BM_WindowDeleteFirstOf10k(benchmark::State& state) {
    ListShown program;
    TViewerForm& f = program.Main();
    TRoiListForm& list = program.List();
    LoadDataset(list);
    for (auto _ : state) {
        state.PauseTiming();
        if (list.Rois().size() < std::size_t(kRegions) - 500) LoadDataset(list);
        list.SetActiveRoi(0);
        QApplication::processEvents();
        state.ResumeTiming();
        f.ExecuteCommand("del_active_roi");
        QApplication::processEvents();
    }
}
BENCHMARK(BM_WindowDeleteFirstOf10k)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_FloorEraseFirstOf10k)->Unit(benchmark::kMicrosecond);

}  // namespace
