// The profiler window's state and rules without widgets: the binding to the
// image, the value LUT and a region of the ROI list by index, the
// recomputation pipeline with its statistics and marker automation, the
// readouts, the profiler's command effects and mouse setters, the plot and
// the control handlers. The window shows this state and forwards its events.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "controls/editable_number_model.h"
#include "foundation/image.h"
#include "foundation/vector.h"
#include "measurement/profile.h"
#include "shell/profiler_operations.h"
#include "viewer/profiler/profiler_host.h"

namespace measurement {
struct ROI;
struct Profile;
}  // namespace measurement
namespace platform {
class Canvas;
}

namespace profiler {

extern const char* const kSyncFailure;  // "Fail to sync profile data to image data due to some error(s)."
extern const char* const kPercentageInitial;  // "(##.#%)"
// The settings value of the plot representation.
extern const char* const kRepresentationSetting;  // "profiler_plotrepresentation"
// The information box before a wall detection switches the processing off.
extern const char* const kWallDetectionInfo;

// The edit fields' models; the window's controls own them.
struct ProfilerEdits {
    controls::EditableIntModel& StartX;
    controls::EditableIntModel& StartY;
    controls::EditableIntModel& EndX;
    controls::EditableIntModel& EndY;
    controls::EditableIntModel& ProfileWidth;
    controls::EditableIntModel& ProfileSmooth;
    controls::EditableFloatModel& PlotYMin;
    controls::EditableFloatModel& PlotYMax;
};

// The thirteen number readouts, in the order of the window's table.
enum class Readout { Min, Max, Median, Mean, Std, CursorX, CursorY, LMarkX, LMarkY, RMarkX, RMarkY, DeltaX, DeltaY };
inline constexpr int kReadoutCount = 13;

// One readout: a value, or no value (empty text).
struct ReadoutValue {
    bool shown = false;
    float value = 0;
    bool operator==(const ReadoutValue&) const = default;
};

// The representation combo's items and the automation combo's first item.
enum Representation : int { kZeroOrder = 0, kFirstOrder = 1 };
inline constexpr int kManualMeasurements = measurement::kManualMarks;

// Mouse buttons of the plot.
enum class PlotButton { Left, Right, Middle };

class ProfilerModel : public shell::ProfilerOperations {
public:
    // Construction's steps: the fields' limits, nothing bound, no readouts,
    // the empty display; the representation from the settings value (zero-order
    // when missing).
    ProfilerModel(ProfilerHost& host, ProfilerView& view, const ProfilerEdits& edits);

    // ---- binding ----
    // Stores the bindings (display: whether a display control is bound), the
    // cursor -1, then Recalculate.
    void Attach(const ip::RasterImage<unsigned short>* image, const ip::Lut<unsigned short, unsigned short>* lut,
                bool display);
    // The bound region by index (-1: none), the cursor -1, then Recalculate.
    void SetRoi(int index);
    int RoiIndex() const { return roi; }
    // The bound region, resolved now; null for none.
    measurement::ROI* Roi() const;
    // The bound region's profile when its kind is profiling, else null.
    measurement::Profile* BoundProfile() const;

    // ---- the pipeline and the display ----
    // Never throws: a failure empties the display and is shown once.
    void Recalculate();
    void Reset(bool keep_geometry);
    void UpdateReadouts();

    // ---- the profiler's words (shell::ProfilerOperations) ----
    bool HasBoundRegion() override { return Roi() != nullptr; }
    void ApplyStartEnd(int x0, int y0, int x1, int y1) override;
    void ApplyWidth(std::uint16_t width) override;
    void ApplySmooth(std::uint16_t window) override;
    void ApplySwitch(shell::ProfileSwitch which, bool on) override;
    void ApplyMarkers(float a, float b) override;
    void ApplyAutomation(int mode) override;

    // ---- mouse setters: log and mirror the line, then change directly ----
    void SetMarkers(float a, float b);
    // Clamped into the image; the logged line carries the stored coordinates.
    void SetStartEnd(int x0, int y0, int x1, int y1);
    void MoveStart(int x, int y);
    void MoveEnd(int x, int y);
    bool IsDraggingOsdMarkers() const { return Checked(ProfilerBox::OSD) && drag_mode != 0; }

    // ---- controls' state ----
    bool Checked(ProfilerBox box) const { return checked_[int(box)]; }
    // A change of state runs the box's click handler (a program change too);
    // setting the state it has does nothing.
    void SetChecked(ProfilerBox box, bool on);
    int AutomationIndex() const { return automation_index_; }
    int RepresentationIndex() const { return representation_index_; }
    // Show an item without running its change handler.
    void ShowAutomation(int index);
    void ShowRepresentation(int index);
    bool CalibrateButtonEnabled() const { return calibrate_enabled_; }
    void EnableCalibrateButton(bool on);

    const ReadoutValue& Reading(Readout r) const { return readouts_[int(r)]; }
    const std::string& PercentageText() const { return percentage_; }
    bool DeltaXBold() const { return delta_x_bold_; }
    bool SaveButtonsEnabled() const { return false; }

    // ---- plot (profiler_plot.cpp) ----
    void PaintPlot(platform::Canvas& canvas, int width, int height);
    void OnProfilePlotPaintBoxMouseDown(PlotButton button, bool ctrl, int x, int y);
    void OnProfilePlotPaintBoxMouseMove(bool ctrl, int x, int y);
    void OnProfilePlotPaintBoxMouseUp();
    // Ends a drag in the plot whose button release the window will not see
    // (it is hidden meanwhile), so later paints draw the profile as usual.
    void EndPlotDrag();
    void OnProfilePlotPaintBoxMouseLeave();
    void OnPlotRangeManualChange();
    void OnPlotRangeDblClick(ProfilerEdit sender);

    // ---- control handlers (profiler_controls.cpp) ----
    void OnChangeOfStartEndGUI();
    void OnChangeOfWidthGUI();
    void OnChangeOfProfileSmoothing();
    void OnSubTrendCheckBoxClick();
    void OnDerivativeCheckBoxClick();
    void OnIntegrationCheckBoxClick();
    void OnFTCheckBoxClick();
    void OnLogYCheckBoxClick();
    void OnOsdCheckBoxClick();
    void OnAutomationComboBoxChange();
    void OnRepresentationComboBoxChange();
    void OnButtonMemClick();
    void OnRecallAndApplyGeometryButtonClick();
    void OnCalibrateButtonClick();
    void OnPrintProfileButtonClick() {}
    void OnSaveProfileButtonClick() {}

    // ---- state (the window's members) ----
    const ip::RasterImage<unsigned short>* image = nullptr;
    const ip::Lut<unsigned short, unsigned short>* value_lut = nullptr;
    bool has_display = false;
    // The bound region's index in the ROI list; -1: none.
    int roi = -1;
    // The values exactly as plotted; empty when nothing is shown.
    ubrix::vector<float> values;
    float value_min = 0, value_max = 0, value_median = 0, value_mean = 0, value_std = 0;
    int plot_left = 0, plot_right = 0;
    float x_step = -1;
    float cursor = -1;
    int drag_mode = 0;
    float drag_anchor = 0;

    ProfilerHost& host() { return host_; }
    ProfilerView& view() { return view_; }
    const ProfilerEdits& edits() const { return edits_; }

private:
    // A value of the plot at an index (the cursor, a marker), with its
    // position along the line; not valid off the plot.
    struct PlotPoint {
        bool valid = false;
        float position = 0, value = 0;
    };

    // The pipeline's steps: the boxes from the region's switches, the values
    // as plotted, their statistics, the markers (automated, then rounded to
    // whole samples for a zero-order plot).
    void RunPipeline();
    void ShowSwitchesOfRegion();
    bool FieldsHoldValidValues() const;
    void ComputeValues(const measurement::Profile& p);
    void StoreStatistics();
    void PlaceMarkers(measurement::Profile& p);
    // The readouts' steps.
    PlotPoint ReadPoint(const measurement::ROI* r, float index, float pixel_size) const;
    void ShowPoint(Readout x, Readout y, const PlotPoint& pt);
    void ShowDelta(const PlotPoint& u, const PlotPoint& v);
    static std::string CursorPercentage(const PlotPoint& a, const PlotPoint& b, const PlotPoint& c);
    void BoxClicked(ProfilerBox box);
    void SetEditLimits();
    void ShowProfileInFields(const measurement::Profile& p);
    void SetReadout(Readout r, float v);
    void ClearReadout(Readout r);
    void SetPlotRange();
    void UpdateText(ProfilerEdit e) { view_.UpdateText(e); }
    void ShowManualAutomation();
    // Control helpers (profiler_controls.cpp): a switch's line when the bound
    // region disagrees with the box; the automation shown and run as manual.
    void IssueSwitch(const char* word, bool measurement::Profile::*field, bool on);
    void AutomationBackToManual();
    // After a field handler that issued nothing: the emptied display of a
    // bound profile comes back once every field holds a valid value.
    void RecalculateWhenFieldsValidAgain();

    ProfilerHost& host_;
    ProfilerView& view_;
    ProfilerEdits edits_;
    bool checked_[kProfilerBoxCount] = {false, false, false, false, false, false};
    int automation_index_ = 0;
    int representation_index_ = kZeroOrder;
    bool calibrate_enabled_ = true;
    std::array<ReadoutValue, kReadoutCount> readouts_{};
    std::string percentage_;
    bool delta_x_bold_ = false;
    // Nesting of Recalculate and whether an inner run has reported its failure.
    int depth_ = 0;
    bool reported_ = false;
};

}  // namespace profiler
