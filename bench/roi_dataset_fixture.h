// The dataset of 10 000 mixed regions the ROI list benchmarks read: profiles
// 100 pixels long, densitometry squares, statistics windows, rectangles and
// circles in turn, each with its cells; and the floors the list's figures are
// held to, the same for the model and the window.
#pragma once

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include "bench_util.h"
#include "measurement/roi_dataset.h"
#include "services/international_ini_file.h"

namespace roi_bench {

constexpr int kRegions = 10000;

inline const std::string& DatasetPath() {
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

// Floor of reading the dataset: parsing the file into its sections.
inline void BM_FloorParseDataset10k(benchmark::State& state) {
    const std::string& path = DatasetPath();
    for (auto _ : state) {
        InternationalIniFile ini = bench_util::ReadIniFile<InternationalIniFile>(path);
        std::vector<std::string> sections;
        ini.ReadSections(sections);
        benchmark::DoNotOptimize(sections.data());
    }
}

// Floor of 10 000 add_roi lines: appending as many default records.
inline void BM_FloorAppend10kRecords(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<measurement::RoiRecord> records;
        for (int i = 0; i < kRegions; ++i) records.emplace_back().id = "Roi" + std::to_string(i);
        benchmark::DoNotOptimize(records.data());
    }
}

// Floor of deleting the first region: erasing the first of the dataset's records.
inline void BM_FloorEraseFirstOf10k(benchmark::State& state) {
    std::vector<measurement::RoiRecord> records;
    {
        InternationalIniFile ini = bench_util::ReadIniFile<InternationalIniFile>(DatasetPath());
        measurement::LoadRoiDataset(ini, &records);
    }
    for (auto _ : state) {
        state.PauseTiming();
        if (records.size() < 2) records.resize(kRegions);
        state.ResumeTiming();
        records.erase(records.begin());
    }
}

}  // namespace roi_bench
