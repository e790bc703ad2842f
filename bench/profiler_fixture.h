// The profiler model the profiler benchmarks drive, over a host and a view
// that do nothing: one profiling region, the slanted line from (100, 200) to
// (10099, 3456), 10 000 samples long, with its marks at 100 and 9000.
#pragma once

#include <cstdlib>
#include <string>

#include "controls/editable_number_model.h"
#include "measurement/roi.h"
#include "viewer/profiler/profiler_model.h"

namespace profiler_bench {

class Host final : public profiler::ProfilerHost {
public:
    measurement::ROI roi;
    bool bound = true;  // false: the model has no region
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

// The model bound to the line; each benchmark adds what it measures.
struct ProfileFixture {
    ProfileFixture() {
        measurement::Profile& p = host.roi.profile;
        host.roi.kind = measurement::RoiKind::profiling;
        p.start_x = 100;
        p.start_y = 200;
        p.end_x = 10099;
        p.end_y = 3456;
        p.mark_a = 100;
        p.mark_b = 9000;
    }
    Host host;
    View view;
    profiler::ProfilerModel model{host, view,
                                  profiler::ProfilerEdits{view.ints[0], view.ints[1], view.ints[2], view.ints[3],
                                                          view.ints[4], view.ints[5], view.floats[0], view.floats[1]}};
};

}  // namespace profiler_bench
