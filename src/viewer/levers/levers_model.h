// The levers window's state and logic without widgets: the black and white
// points, the gamma, the keep area and the histogram range as edits with
// limits, the three track bars and check boxes, the remembered optimisation
// window, the histogram and its plot columns, and every operation and handler
// of the window. The widget shows this state and forwards the user's actions;
// what the model asks of the windows around it goes through LeversHost.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "controls/editable_number_model.h"
#include "foundation/constants.h"
#include "foundation/image.h"
#include "viewer/display/display_lut.h"

class GlimmetModel;

namespace levers {

// The window's six edits, owned by it (its widgets are the models). A value
// may be anything; it counts only when set and within its edit's limits.
struct LeversEdits {
    controls::EditableIntModel& black;
    controls::EditableIntModel& white;
    controls::EditableFloatModel& gamma;
    controls::EditableFloatModel& keep_area;
    controls::EditableIntModel& histogram_start;
    controls::EditableIntModel& histogram_end;
};

struct TrackBar {
    int min = 0;
    int max = 0;
    int position = 0;
};

enum class Bar { Black, White, Gamma };
enum class Box { LogYScale, LatitudeWarning, Negative };

// Inclusive corners in any order; all UndefinedInt: no window.
struct OptimizeWindowCorners {
    int x0 = UndefinedInt, y0 = UndefinedInt, x1 = UndefinedInt, y1 = UndefinedInt;
    bool operator==(const OptimizeWindowCorners&) const = default;
    bool AnyUnset() const { return x0 == UndefinedInt || y0 == UndefinedInt || x1 == UndefinedInt || y1 == UndefinedInt; }
};

// The three texts under the plot.
struct MarkerTexts {
    std::string input, occurrences, output;
};

class LeversHost {
public:
    virtual ~LeversHost() = default;
    // The main window's display, image and value LUT; a null display means
    // no viewer yet (the operations then change only the window's own state).
    virtual GlimmetModel* Display() = 0;
    virtual const ip::RasterImage<unsigned short>* Image() = 0;
    virtual const ValueLut* Lut() = 0;
    // The main window's menu items and tool buttons of the two switches.
    virtual void ShowMainLatitudeWarning(bool on) = 0;
    virtual void ShowMainNegative(bool on) = 0;
    virtual void InvalidateDisplay() = 0;
    // An XOR frame of a window on the display's canvas; drawing it twice erases it.
    virtual void DrawWindowFrame(const OptimizeWindowCorners& window) = 0;
    virtual void BeginWait() = 0;
    virtual void EndWait() = 0;

    // Commands: mirroring when the black/white category is ticked, the
    // interpreter (may throw), the log console.
    virtual bool MirrorBlackWhite() = 0;
    virtual void ForwardCommand(const std::string& word, const std::string& args) = 0;
    virtual void ExecuteCommand(const std::string& line) = 0;
    // "word args" mirrored when the black/white category is ticked, then run
    // when there is a display (without one it is only mirrored); may throw.
    virtual void IssueCommand(const std::string& word, const std::string& args) = 0;
    virtual void LogCommand(const std::string& word, const std::string& args, bool groupable) = 0;
    virtual void StoreBool(const char* name, bool value) = 0;
    virtual void StoreFloat(const char* name, float value) = 0;

    // The window's controls show the model's state; these only display it.
    virtual void ShowEdits() = 0;
    virtual void ShowTrackBar(Bar bar) = 0;
    virtual void ShowChecked(Box box) = 0;
    virtual void ShowRangeSelection(int first, int last) = 0;
    virtual void EnableSetLimitButtons(bool start, bool end) = 0;
    virtual void ShowMarkerTexts(const MarkerTexts& texts) = 0;
    virtual int PlotWidth() = 0;
    virtual void InvalidatePlot() = 0;
    // XOR line over the plot's column x (x < 0: nothing).
    virtual void DrawInfoMarker(int x) = 0;
    // The Ctrl state during a track-bar change.
    virtual bool CtrlHeld() = 0;
};

class LeversModel {
public:
    // Sets the edits' limits, decimals and first values.
    LeversModel(LeversHost& host, LeversEdits edits);
    LeversModel(const LeversModel&) = delete;
    LeversModel& operator=(const LeversModel&) = delete;

    // The edits. A float edit keeps its value as it shows it, rounded to its
    // decimals; the histogram range's limits follow black and white.
    controls::EditableIntModel& black;
    controls::EditableIntModel& white;
    controls::EditableFloatModel& gamma;
    controls::EditableFloatModel& keep_area;
    controls::EditableIntModel& histogram_start;
    controls::EditableIntModel& histogram_end;

    OptimizeWindowCorners optimize_window;
    // Counts of the viewed image's values after the value LUT.
    ubrix::vector<unsigned int> histogram;
    std::vector<float> plot_counts, plot_heights;
    float plot_max = 0;
    bool marker_tracking = false;
    int info_marker = -1;

    const TrackBar& Track(Bar bar) const { return bars_[int(bar)]; }
    bool Checked(Box box) const { return checked_[int(box)]; }

    // Construction's settings: the three stored switches (their handlers run
    // on a change) and the keep area.
    void Initialise(bool log_histogram, bool latitude_warning, bool negative, float keep_area_percent);

    // ---- operations (commands, change notices) ----
    void ResetLevers();
    void SetBlackWhiteGamma(int b, int w, float g);
    void SetBlackWhite(int b, int w);
    void SetBlackPoint(int b);
    void SetWhitePoint(int w);
    void SetGamma(float g);
    void SetLatitudeWarning(bool on);
    void SetNegativeRepresentation(bool on);
    void OptimizeWindow(int x0, int y0, int x1, int y1);
    void SelectOptimizeWindow(int x0, int y0, int x1, int y1);
    void OptimizeView();
    void OptimizeFull();
    void ApplyLevers();
    void ImageChanged();
    bool FindBlackWhiteForArea(const int* rect, float keep, std::uint16_t* b, std::uint16_t* w);
    float KeepFraction() const { return keep_area.HasValidValue() ? keep_area.Value * 0.01f : 1.0f; }

    // ---- controls: a change of a track bar or check box runs its handler ----
    void SetTrackBarPosition(Bar bar, int position);
    void SetChecked(Box box, bool on);

    // ---- plot ----
    int PlotXToGreyValue(int x) const;
    float MappedFraction(int g) const;
    void RebuildHistogramPlot();
    MarkerTexts InfoMarkerTexts(int x) const;
    void OnHistogramScopeChange();

    // ---- the user's actions ----
    void OnInteractiveChange();
    void OnPlotMouseDown(int x, bool ctrl);
    void OnPlotMouseMove(int x);
    void OnPlotMouseUp() { marker_tracking = false; }
    void OnSetHistogramStartClick();
    void OnSetHistogramEndClick();
    void DecHistogramStart();
    void IncHistogramStart();
    void DecHistogramEnd();
    void IncHistogramEnd();
    void OnResetClick() { RunButton("reset_levers"); }
    void OnOptimizeFullClick() { RunButton("optimize_full"); }
    void OnOptimizeViewClick() { RunButton("optimize_view"); }
    void OnKeepAreaExit();
    void SetGammaTo1() { SetTrackBarPosition(Bar::Gamma, 128); }
    // The plot was resized.
    void OnResize();

private:
    void OnPointTrackBarChange(Bar bar);
    void OnGammaTrackBarChange();
    void OnBoxChange(Box box);
    void SetTrackBarRange(Bar bar, int min, int max);
    void StoreRange(int start, int end);
    void RunButton(const char* word);
    void UpdateSetLimitButtons(int g);
    void EnableSetLimitButtons(bool start, bool end);

    LeversHost& host_;
    TrackBar bars_[3];
    bool checked_[3] = {true, false, false};
    bool set_start_enabled_ = false, set_end_enabled_ = false;
    ubrix::vector<unsigned int> area_histogram_;
};

}  // namespace levers
