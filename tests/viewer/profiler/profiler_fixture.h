// A profiler model over a recording host and view: the ROI list's regions as
// a plain vector, the edit models the window would own, and one event list in
// call order (lines logged, drawings, readout updates, Value cells, boxes).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "controls/editable_number_model.h"
#include "foundation/constants.h"
#include "measurement/roi.h"
#include "platform/c_locale.h"
#include "viewer/profiler/profiler_model.h"

namespace profiler_test {

using profiler::ProfilerBox;
using profiler::ProfilerEdit;

// Actions the model asks for are written as text into one vector, while the getters hand back
// public fields that a test sets beforehand. RecordingView pushes into the same vector, so a test
// can check the order of host and view calls against each other. MarkDatasetModified and Calibrate
// leave no event, just a flag and a count.
class RecordingHost : public profiler::ProfilerHost {
public:
    std::vector<measurement::ROI> regions;
    std::vector<std::string> events;
    float pixel_size = 0;
    bool modified = false;
    bool calibrator_visible = false;
    int calibrations = 0;
    Registrator* settings = nullptr;
    // Runs after an issued line is recorded (a test may hand it to the interpreter).
    std::function<void(const std::string& word, const std::string& args)> on_issue;
    // Runs when the calibrator is asked to calibrate (a test may recompute there).
    std::function<void()> on_calibrate;
    profiler::WindowFrame frame;
    int pixel_size_height = 0, calibrator_height = 0;

    // The pointer goes straight into the vector, so resizing regions invalidates what was returned
    // earlier. An index below zero or past the end gives null.
    measurement::ROI* Region(int index) override {
        return index >= 0 && std::size_t(index) < regions.size() ? &regions[std::size_t(index)] : nullptr;
    }
    void SetRoiValueNumber(int index, float value, const std::string& unit) override {
        // %g drops trailing zeros: index 0, value 20 and unit "pix" give "value 0 20pix". The text
        // variant below adds quotes, so clearing a cell still shows, as "value 0 ''".
        events.push_back(ubrix::FormatC("value %d %g%s", index, double(value), unit.c_str()));
    }
    void SetRoiValue(int index, const std::string& text) override {
        events.push_back("value " + std::to_string(index) + " '" + text + "'");
    }
    void MarkDatasetModified() override { modified = true; }
    void InvalidateDisplay() override { events.push_back("display"); }
    void DrawRegionXor(const measurement::ROI& roi) override {
        const measurement::Profile& p = roi.profile;
        // The numbers are formatted at the moment of the call, so later changes to the region
        // don't alter what was recorded.
        events.push_back(ubrix::FormatC("xor %d %d %d %d %g %g", p.start_x, p.start_y, p.end_x, p.end_y,
                                        double(p.mark_a), double(p.mark_b)));
    }
    float PixelSizeMm() override { return pixel_size; }
    void IssueCommand(const std::string& word, const std::string& args) override {
        // Recorded before the hook runs, so whatever the hook causes comes after this event in the
        // list.
        events.push_back("issue " + word + " " + args);
        if (on_issue) on_issue(word, args);
    }
    void MirrorAndLog(const std::string& word, const std::string& args) override {
        events.push_back("log " + word + " " + args);
    }
    void Error(const std::string& text) override { events.push_back("error " + text); }
    void Information(const std::string& text) override { events.push_back("info " + text); }
    Registrator* Settings() override { return settings; }
    bool CalibratorVisible() override { return calibrator_visible; }
    void Calibrate() override {
        ++calibrations;
        if (on_calibrate) on_calibrate();
    }
    void CloseCalibratorAndPixelSizeWindow() override { events.push_back("close calibration"); }
    profiler::WindowFrame ProfilerFrame() override { return frame; }
    int PixelSizeWindowHeight() override { return pixel_size_height; }
    int CalibratorHeight() override { return calibrator_height; }
    void ShowCalibrationWindows(int left, int pixel_size_top, int calibrator_top) override {
        events.push_back(ubrix::FormatC("calibration windows %d %d %d", left, pixel_size_top, calibrator_top));
    }

    // The events that begin with prefix, in order.
    std::vector<std::string> Only(const std::string& prefix) const {
        std::vector<std::string> out;
        // rfind from position 0 can match only at the start of an event. "value 1" therefore also
        // picks "value 10 ...", and an empty prefix keeps every event.
        for (const std::string& e : events)
            if (e.rfind(prefix, 0) == 0) out.push_back(e);
        return out;
    }
};

// Boxes and readouts go into the host's event list. Plot invalidations are just counted, and the
// two combo indices keep the last one shown, with -1 for none yet. The host is held by reference
// and must outlive the view.
class RecordingView : public profiler::ProfilerView {
public:
    explicit RecordingView(RecordingHost& host) : host_(host) {}
    controls::EditableIntModel start_x, start_y, end_x, end_y, width, smooth;
    controls::EditableFloatModel plot_min, plot_max;
    int plot_invalidations = 0;
    int readout_updates = 0;
    int automation_shown = -1;
    int representation_shown = -1;

    // The braces fill the struct by position. The first six models share one type, so swapping two
    // of them would still compile and feed the wrong field.
    profiler::ProfilerEdits Edits() {
        return profiler::ProfilerEdits{start_x, start_y, end_x, end_y, width, smooth, plot_min, plot_max};
    }
    void UpdateText(ProfilerEdit e) override {
        // Only the two plot limits rewrite their text here; a call for another edit has no effect.
        if (e == ProfilerEdit::PlotYMin) plot_min.UpdateText('.');
        if (e == ProfilerEdit::PlotYMax) plot_max.UpdateText('.');
    }
    void ShowChecked(ProfilerBox box, bool on) override {
        // The box appears as its enumerator's integer value, so expected strings change if the
        // enumerators are reordered.
        host_.events.push_back("box " + std::to_string(int(box)) + (on ? " on" : " off"));
    }
    void ShowAutomation(int index) override { automation_shown = index; }
    void ShowRepresentation(int index) override { representation_shown = index; }
    void ShowReadouts() override {
        ++readout_updates;
        host_.events.push_back("readouts");
    }
    void InvalidatePlot() override { ++plot_invalidations; }
    void EnableCalibrateButton(bool on) override { calibrate_enabled = on; }
    bool calibrate_enabled = true;

private:
    RecordingHost& host_;
};

// A 200 x 20 image whose pixel (x, y) is 10 x + y, the identity LUT and one
// profile region along row 5 from x = 10 to x = 109 (100 samples).
struct ProfilerFixture {
    ProfilerFixture() {
        image.resize(200, 20);
        // Along row 5 the values run from 10 * 10 + 5 = 105 to 10 * 109 + 5 = 1095. The largest
        // pixel, 10 * 199 + 19 = 2009, fits the 16-bit type.
        for (std::uint32_t y = 0; y < image.height; ++y)
            for (std::uint32_t x = 0; x < image.width; ++x) image.data[std::size_t(y) * image.width + x] = 10 * x + y;
        host.regions.resize(1);
        SetLine(host.regions[0], 10, 5, 109, 5);
    }
    // PrepareSampling comes last, once the ends and the width are in place. A test that writes
    // those fields directly has to call it itself. The markers are left as they were.
    static void SetLine(measurement::ROI& r, int x0, int y0, int x1, int y1, int width = 1) {
        r.kind = measurement::RoiKind::profiling;
        r.profile.start_x = x0;
        r.profile.start_y = y0;
        r.profile.end_x = x1;
        r.profile.end_y = y1;
        r.profile.width = std::uint16_t(width);
        r.profile.PrepareSampling();
    }
    measurement::Profile& Profile(int i = 0) { return host.regions[std::size_t(i)].profile; }
    // Attached and bound to region 0, the events of that cleared.
    void Bind() {
        // Clearing comes after SetRoi so that a test sees only the events it causes. The
        // calibration count and the view's counters are not reset, so compare those with their
        // value after Bind.
        model.Attach(&image, &lut, true);
        model.SetRoi(0);
        host.events.clear();
        host.modified = false;
    }

    ip::RasterImage<unsigned short> image;
    ip::Lut<unsigned short, unsigned short> lut;
    // Declaration order matters: the view takes the host, and the model takes both, in their
    // initialisers. Destruction runs in reverse, so the model goes first.
    RecordingHost host;
    RecordingView view{host};
    profiler::ProfilerModel model{host, view, view.Edits()};
};

}  // namespace profiler_test
