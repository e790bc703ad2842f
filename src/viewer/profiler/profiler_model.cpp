/*
 * Turns the grey values along the bound region's line into the plotted values, statistics, markers
 * and readouts, and tells the view what to show. Changes of the image, the region or its line,
 * width, smoothing, switches and automation go through Recalculate, whose pipeline fills the
 * shared value buffer before anything derived from it. Setting markers leaves that buffer alone
 * and refreshes only plot and readouts. The region stays with the host and is looked up by index
 * again after steps that may run handlers. The Apply methods ask for a display repaint where the
 * drawing changes; the mouse setters log the edit and redraw the region by XOR.
 */
#include "viewer/profiler/profiler_model.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "controls/float_format.h"
#include "foundation/constants.h"
#include "foundation/rounding.h"
#include "measurement/roi.h"
#include "platform/c_locale.h"
#include "platform/ui_locale.h"
#include "services/registrator.h"
#include "viewer/profiler/profiler_pipeline.h"

namespace profiler {

const char* const kSyncFailure = "Fail to sync profile data to image data due to some error(s).";
const char* const kPercentageInitial = "(##.#%)";
const char* const kRepresentationSetting = "profiler_plotrepresentation";

namespace {

using measurement::RoiKind;

// A null region counts as no profile, so results of Roi() can be passed in unchecked.
bool IsProfile(const measurement::ROI* r) { return r && r->kind == RoiKind::profiling; }

// Zero-order plots show whole samples: markers move to the nearest one; an
// unset (negative) marker stays unset.
float RoundMarker(float m) { return m >= 0 ? float(RoundHalfUp(m)) : m; }

}  // namespace

// The view is called from inside this constructor, so its controls must exist before the model is
// made.
ProfilerModel::ProfilerModel(ProfilerHost& host, ProfilerView& view, const ProfilerEdits& edits)
    : host_(host), view_(view), edits_(edits) {
    for (controls::EditableIntModel* e : {&edits_.StartX, &edits_.StartY, &edits_.EndX, &edits_.EndY}) {
        e->Min = 0;
        e->Max = -2;  // no valid value before an image is bound
    }
    for (controls::EditableIntModel* e : {&edits_.ProfileWidth, &edits_.ProfileSmooth}) {
        e->Min = 1;
        e->Max = 999;
    }
    for (controls::EditableFloatModel* e : {&edits_.PlotYMin, &edits_.PlotYMax}) {
        e->Min = 0;
        e->Max = 65535;
        e->Decimals = 0;
    }
    // An empty range field is the automatic end of the plot.
    edits_.PlotYMin.AcceptsEmpty = edits_.PlotYMax.AcceptsEmpty = true;
    edits_.PlotYMin.Value = 0;
    edits_.PlotYMax.Value = 65535;
    for (ProfilerEdit e : {ProfilerEdit::StartX, ProfilerEdit::StartY, ProfilerEdit::EndX, ProfilerEdit::EndY,
                           ProfilerEdit::ProfileWidth, ProfilerEdit::ProfileSmooth, ProfilerEdit::PlotYMin,
                           ProfilerEdit::PlotYMax})
        UpdateText(e);
    percentage_ = kPercentageInitial;
    Reset(false);
    int representation = kZeroOrder;
    if (Registrator* store = host_.Settings()) store->FetchInt(kRepresentationSetting, &representation);
    // Without a store the zero-order plot stays, and a stored number other than kFirstOrder falls
    // back to it as well.
    ShowRepresentation(representation == kFirstOrder ? kFirstOrder : kZeroOrder);
}

// ---- binding ----

void ProfilerModel::Attach(const ip::RasterImage<unsigned short>* image_in,
                           const ip::Lut<unsigned short, unsigned short>* lut, bool display) {
    // The pointers are kept and read again at each recomputation, so image and table must outlive
    // their binding here.
    image = image_in;
    value_lut = lut;
    has_display = display;
    cursor = -1;
    Recalculate();
}

void ProfilerModel::SetRoi(int index) {
    roi = index;
    // The cursor is a sample index on the previous line and means nothing on the new one.
    cursor = -1;
    Recalculate();
}

// A negative index is answered here without asking the host. The pointer holds only until the
// region list changes, so fetch it anew after calls that may run handlers or commands.
measurement::ROI* ProfilerModel::Roi() const { return roi >= 0 ? host_.Region(roi) : nullptr; }

measurement::Profile* ProfilerModel::BoundProfile() const {
    measurement::ROI* r = Roi();
    return IsProfile(r) ? &r->profile : nullptr;
}

// ---- controls' state ----

void ProfilerModel::SetChecked(ProfilerBox box, bool on) {
    // This test ends the recursion: a handler may issue a command that recomputes and comes back
    // here with the same state, which then does nothing. For that reason the state is stored
    // before the handler runs.
    if (checked_[int(box)] == on) return;
    checked_[int(box)] = on;
    view_.ShowChecked(box, on);
    BoxClicked(box);
}

void ProfilerModel::BoxClicked(ProfilerBox box) {
    switch (box) {
        case ProfilerBox::SubTrend: OnSubTrendCheckBoxClick(); break;
        case ProfilerBox::Derivative: OnDerivativeCheckBoxClick(); break;
        case ProfilerBox::Integration: OnIntegrationCheckBoxClick(); break;
        case ProfilerBox::FT: OnFTCheckBoxClick(); break;
        case ProfilerBox::LogY: OnLogYCheckBoxClick(); break;
        case ProfilerBox::OSD: OnOsdCheckBoxClick(); break;
    }
}

void ProfilerModel::ShowAutomation(int index) {
    automation_index_ = index;
    view_.ShowAutomation(index);
}

void ProfilerModel::ShowRepresentation(int index) {
    representation_index_ = index;
    view_.ShowRepresentation(index);
}

void ProfilerModel::EnableCalibrateButton(bool on) {
    calibrate_enabled_ = on;
    view_.EnableCalibrateButton(on);
}

void ProfilerModel::ShowManualAutomation() {
    ShowAutomation(kManualMeasurements);
}

// ---- the pipeline ----

void ProfilerModel::Recalculate() {
    // Runs can nest, because switch handlers and the calibrator may recompute inside a run. The
    // depth tells the outermost run from the others, and no exception leaves this method, so the
    // count stays balanced.
    ++depth_;
    try {
        RunPipeline();
    } catch (...) {
        try {
            Reset(false);
        } catch (...) {
            // The message below tells of this failure as of the first.
        }
        // Once per recomputation, however deeply the failing run was nested.
        if (!reported_) {
            // Set before the box is shown, so a recomputation that fails while the box is open
            // adds no second one.
            reported_ = true;
            try {
                host_.Error(kSyncFailure);
            } catch (...) {
                // The box itself failed: nothing is left to show that with,
                // and the notices that recompute must not be broken off.
            }
        }
    }
    // Only the outermost run clears the flag. If a run at depth 2 fails and then its caller at
    // depth 1 does too, one box appears, and the next separate recomputation may report again.
    if (--depth_ == 0) reported_ = false;
}

void ProfilerModel::SetEditLimits() {
    const bool bound = image != nullptr;
    // Widened before subtracting, so a size of 0 gives -1 instead of wrapping around. A width of
    // 512 gives a limit of 511; without an image the limit of -1 lies below the minimum of 0,
    // leaving no valid coordinate.
    const int max_x = bound ? int(std::int64_t(image->width) - 1) : -1;
    const int max_y = bound ? int(std::int64_t(image->height) - 1) : -1;
    edits_.StartX.Min = edits_.EndX.Min = edits_.StartY.Min = edits_.EndY.Min = 0;
    edits_.StartX.Max = edits_.EndX.Max = max_x;
    edits_.StartY.Max = edits_.EndY.Max = max_y;
    for (ProfilerEdit e : {ProfilerEdit::StartX, ProfilerEdit::StartY, ProfilerEdit::EndX, ProfilerEdit::EndY})
        UpdateText(e);
}

void ProfilerModel::ShowProfileInFields(const measurement::Profile& p) {
    edits_.StartX.Value = p.start_x;
    edits_.StartY.Value = p.start_y;
    edits_.EndX.Value = p.end_x;
    edits_.EndY.Value = p.end_y;
    edits_.ProfileWidth.Value = p.width;
    // A smoothing window of 0 in the region is shown as an undefined field, not as the number 0.
    edits_.ProfileSmooth.Value = p.smooth == 0 ? UndefinedInt : p.smooth;
    for (ProfilerEdit e : {ProfilerEdit::StartX, ProfilerEdit::StartY, ProfilerEdit::EndX, ProfilerEdit::EndY,
                           ProfilerEdit::ProfileWidth, ProfilerEdit::ProfileSmooth})
        UpdateText(e);
}

// The limits come first, since the fields are checked against them further down. Values,
// statistics, markers and plot range then follow in that order, each step reading what an earlier
// one stored.
void ProfilerModel::RunPipeline() {
    SetEditLimits();
    if (!IsProfile(Roi())) {
        Reset(false);
        return;
    }
    ShowProfileInFields(Roi()->profile);
    ShowSwitchesOfRegion();

    // Showing the switches may have run handlers that changed the region or the list, so the
    // region is fetched and tested again before a reference to its profile is held.
    measurement::ROI* r = Roi();
    if (!IsProfile(r)) {
        Reset(false);
        return;
    }
    if (!FieldsHoldValidValues() || !image || !value_lut) {
        // The region is still a profile here, so its coordinates and width stay in the fields
        // while the plot and readouts are emptied.
        Reset(true);
        return;
    }
    measurement::Profile& p = r->profile;
    ComputeValues(p);
    StoreStatistics();
    PlaceMarkers(p);

    SetPlotRange();
    view_.InvalidatePlot();
    UpdateReadouts();
}

void ProfilerModel::ShowSwitchesOfRegion() {
    // A box whose state changes runs its handler, which may issue a command
    // and recompute inside this run: the region is read afresh at each step.
    const auto set_from = [this](ProfilerBox box, bool (*field)(const measurement::Profile&)) {
        const measurement::ROI* r = Roi();
        if (!IsProfile(r)) return;
        SetChecked(box, field(r->profile));
    };
    set_from(ProfilerBox::Derivative, [](const measurement::Profile& p) { return p.derivative; });
    set_from(ProfilerBox::FT, [](const measurement::Profile& p) { return p.fourier_magnitude; });
    set_from(ProfilerBox::SubTrend, [](const measurement::Profile& p) { return p.bkg_correction; });
    set_from(ProfilerBox::Integration, [](const measurement::Profile& p) { return p.integration; });
    set_from(ProfilerBox::LogY, [](const measurement::Profile& p) { return p.log_y; });
    // The overlay switch shows as off while the spectrum is on, though the region keeps its own
    // osd flag. With osd and fourier_magnitude both true the box is unticked, and it is ticked
    // again once the spectrum is turned off.
    set_from(ProfilerBox::OSD, [](const measurement::Profile& p) { return p.osd && !p.fourier_magnitude; });
}

bool ProfilerModel::FieldsHoldValidValues() const {
    return edits_.StartX.HasValidValue() && edits_.StartY.HasValidValue() && edits_.EndX.HasValidValue() &&
           edits_.EndY.HasValidValue() && edits_.ProfileWidth.HasValidValue() &&
           edits_.ProfileSmooth.HasValidValue();
}

// The steps run in a fixed order, each on the result of the one before: sampling, smoothing,
// trend, derivative, integral, spectrum. With derivative and integration both on, the integral is
// therefore taken of the derivative. The sample points must already match the line and width,
// which PrepareSampling sees to.
void ProfilerModel::ComputeValues(const measurement::Profile& p) {
    ubrix::vector<float> raw;
    SampleProfile(*image, *value_lut, p.sample_points, &raw);
    SmoothProfile(raw, p.smooth, &values);
    // Assigning an empty vector drops the raw samples before the remaining steps, which need only
    // the smoothed values.
    raw = ubrix::vector<float>();
    const std::uint32_t n = values.size();
    if (p.bkg_correction) SubtractTrend(values.data(), n);
    if (p.derivative) Differentiate(values.data(), n);
    if (p.integration) Integrate(values.data(), n);
    // The spectrum step gets the vector itself instead of data and length, so later code asks for
    // the size again and does not reuse n.
    if (p.fourier_magnitude) SpectrumMagnitude(&values);
    // Spectrum magnitudes get two decimals in the range fields, grey values none. Fields that
    // already have the right count are not touched.
    const std::uint8_t decimals = p.fourier_magnitude ? 2 : 0;
    for (auto [edit, which] : {std::pair{&edits_.PlotYMin, ProfilerEdit::PlotYMin},
                               std::pair{&edits_.PlotYMax, ProfilerEdit::PlotYMax}}) {
        if (edit->Decimals == decimals) continue;
        edit->Decimals = decimals;
        UpdateText(which);
    }
}

void ProfilerModel::StoreStatistics() {
    const ValueStatistics s = ComputeStatistics(values.data(), values.size());
    value_min = s.min;
    value_max = s.max;
    value_median = s.median;
    value_mean = s.mean;
    value_std = s.std;
}

// Writes into the region, not just the model: the automation may move its markers, and a
// zero-order plot then snaps them to whole samples. A marker at 12.4 becomes 12, while an unset
// one at -1 stays -1.
void ProfilerModel::PlaceMarkers(measurement::Profile& p) {
    ShowAutomation(p.marks_automation);
    delta_x_bold_ = true;
    p.AutomateMarkers(values.data(), values.size());
    if (representation_index_ == kZeroOrder) {
        p.mark_a = RoundMarker(p.mark_a);
        p.mark_b = RoundMarker(p.mark_b);
    }
}

// Each recomputation sets the range back to the data, replacing a range typed before. For values
// from 120 to 900 the lower field becomes 120 and accepts nothing above 900, the upper becomes 900
// and accepts nothing below 120. Limits are set before the text is updated.
void ProfilerModel::SetPlotRange() {
    controls::EditableFloatModel& lo = edits_.PlotYMin;
    controls::EditableFloatModel& hi = edits_.PlotYMax;
    lo.Min = -UndefinedFloat;
    lo.Max = value_max;
    if (lo.Value != value_min) lo.Value = value_min;
    UpdateText(ProfilerEdit::PlotYMin);
    hi.Min = value_min;
    hi.Max = UndefinedFloat;
    if (hi.Value != value_max) hi.Value = value_max;
    UpdateText(ProfilerEdit::PlotYMax);
}

// Empties the results without touching the region. With keep_geometry the line's ends and the
// width stay in their fields; the smoothing field is cleared either way.
void ProfilerModel::Reset(bool keep_geometry) {
    if (!keep_geometry) {
        for (auto [edit, which] : {std::pair{&edits_.StartX, ProfilerEdit::StartX},
                                   std::pair{&edits_.StartY, ProfilerEdit::StartY},
                                   std::pair{&edits_.EndX, ProfilerEdit::EndX},
                                   std::pair{&edits_.EndY, ProfilerEdit::EndY},
                                   std::pair{&edits_.ProfileWidth, ProfilerEdit::ProfileWidth}}) {
            edit->Value = UndefinedInt;
            UpdateText(which);
        }
    }
    edits_.ProfileSmooth.Value = UndefinedInt;
    UpdateText(ProfilerEdit::ProfileSmooth);
    // Must be emptied before UpdateReadouts below, which takes an empty buffer as the sign to
    // clear every readout.
    values = ubrix::vector<float>();
    value_min = value_max = value_median = value_mean = value_std = 0;
    x_step = -1;
    cursor = -1;
    view_.InvalidatePlot();
    UpdateReadouts();
    // A drag in progress ends here, as the plot it worked on is gone.
    drag_mode = 0;
}

// ---- readouts ----

void ProfilerModel::SetReadout(Readout r, float v) { readouts_[int(r)] = ReadoutValue{true, v}; }
void ProfilerModel::ClearReadout(Readout r) { readouts_[int(r)] = ReadoutValue{}; }

// Refreshes the readouts from the stored values and statistics, and also writes the region's Value
// cell in the list. With no values the readouts and the percentage are cleared and the cell is
// left as it is.
void ProfilerModel::UpdateReadouts() {
    const std::uint32_t n = values.size();
    if (n == 0) {
        for (ReadoutValue& r : readouts_) r = ReadoutValue{};
        percentage_.clear();
        view_.ShowReadouts();
        return;
    }
    SetReadout(Readout::Min, value_min);
    SetReadout(Readout::Max, value_max);
    SetReadout(Readout::Median, value_median);
    SetReadout(Readout::Mean, value_mean);
    SetReadout(Readout::Std, value_std);
    // The calibrator runs before the pixel size is read, so the positions below use the size it
    // has just set.
    if (host_.CalibratorVisible()) host_.Calibrate();
    const float pixel_size = host_.PixelSizeMm();

    // Fetched only now, since calibrating may have recomputed. Without a region all three points
    // come out invalid.
    const measurement::ROI* r = Roi();
    const PlotPoint c = ReadPoint(r, cursor, pixel_size);
    const PlotPoint a = ReadPoint(r, r ? r->profile.mark_a : -1, pixel_size);
    const PlotPoint b = ReadPoint(r, r ? r->profile.mark_b : -1, pixel_size);
    ShowPoint(Readout::CursorX, Readout::CursorY, c);
    ShowPoint(Readout::LMarkX, Readout::LMarkY, a);
    ShowPoint(Readout::RMarkX, Readout::RMarkY, b);
    // With both markers on the plot the delta is the distance between them and goes to the Value
    // cell: positions 0.25 and 1.75 give 1.5, in mm if a pixel size is known, otherwise in pix.
    if (a.valid && b.valid) {
        ShowDelta(a, b);
        host_.SetRoiValueNumber(roi, Reading(Readout::DeltaX).value, pixel_size > 0 ? "mm" : "pix");
    } else {
        // With one valid marker the delta runs from it to the cursor; with none, the invalid b
        // clears both delta readouts. Such a delta is not a measurement of the region, so its
        // Value cell is emptied.
        ShowDelta(a.valid ? a : b, c);
        host_.SetRoiValue(roi, "");
    }
    percentage_ = CursorPercentage(a, b, c);
    view_.ShowReadouts();
}

ProfilerModel::PlotPoint ProfilerModel::ReadPoint(const measurement::ROI* r, float index, float pixel_size) const {
    PlotPoint pt;
    // The size is read here, not before the calibrator ran: its pixel size
    // may have recomputed the values meanwhile.
    const std::uint32_t n = values.size();
    if (!r || n == 0) return pt;
    const float position = r->profile.IndexToPosition(index, pixel_size);
    // The negated comparisons also reject NaN, and -1 fails as unset. With 100 values an index of
    // 99 is accepted and 99.5 is not, so no value is read past the last sample.
    if (!(position >= 0) || !(index >= 0) || index > float(n - 1)) return pt;
    pt.valid = true;
    pt.position = position;
    pt.value = ValueAtIndex(values.data(), n, index);
    return pt;
}

void ProfilerModel::ShowPoint(Readout x, Readout y, const PlotPoint& pt) {
    if (pt.valid) {
        SetReadout(x, pt.position);
        SetReadout(y, pt.value);
    } else {
        ClearReadout(x);
        ClearReadout(y);
    }
}

void ProfilerModel::ShowDelta(const PlotPoint& u, const PlotPoint& v) {
    if (u.valid && v.valid) {
        // Both deltas are absolute, so swapping the markers changes nothing.
        SetReadout(Readout::DeltaX, std::fabs(v.position - u.position));
        SetReadout(Readout::DeltaY, std::fabs(u.value - v.value));
    } else {
        ClearReadout(Readout::DeltaX);
        ClearReadout(Readout::DeltaY);
    }
}

// Where the cursor's value lies between the markers' values; empty unless
// both markers are on the plot.
std::string ProfilerModel::CursorPercentage(const PlotPoint& a, const PlotPoint& b, const PlotPoint& c) {
    if (!a.valid || !b.valid) return std::string();
    if (!c.valid) return "n/a";
    const float d = std::fabs(b.value - a.value);
    // Markers at equal height leave no span to divide by.
    if (!(d > 0)) return "NaN";
    // Measured from the lower marker value, whichever marker has it, and not clamped. Markers at
    // 100 and 300 with the cursor at 250 give 150 * 100 / 200, shown as (75.0%); a cursor at 350
    // gives 125.
    const float q = (c.value - std::min(a.value, b.value)) * 100 / d;
    std::string text = controls::FormatFloat("0.0", q, platform::UiDecimalSeparator());
    text.insert(0, 1, '(');
    text.append("%)");
    return text;
}

// ---- the profiler's words ----

void ProfilerModel::ApplyStartEnd(int x0, int y0, int x1, int y1) {
    measurement::ROI* r = Roi();
    if (!r) return;
    measurement::Profile& p = r->profile;
    // An unchanged line returns before the dataset is marked as modified. A region of another kind
    // goes on even with equal coordinates, because it still has to become a profile.
    if (IsProfile(r) && p.start_x == x0 && p.start_y == y0 && p.end_x == x1 && p.end_y == y1) return;
    r->kind = RoiKind::profiling;
    p.start_x = x0;
    p.start_y = y0;
    p.end_x = x1;
    p.end_y = y1;
    host_.MarkDatasetModified();
    // Must follow the new coordinates and precede Recalculate, which samples at the points
    // prepared here.
    p.PrepareSampling();
    cursor = -1;
    Recalculate();
    host_.InvalidateDisplay();
}

void ProfilerModel::ApplyWidth(std::uint16_t width) {
    measurement::ROI* r = Roi();
    if (!r || (IsProfile(r) && r->profile.width == width)) return;
    r->kind = RoiKind::profiling;
    r->profile.width = width;
    host_.MarkDatasetModified();
    // The width changes which pixels are sampled, so the sample points are prepared again.
    r->profile.PrepareSampling();
    Recalculate();
    host_.InvalidateDisplay();
}

// Smoothing works on the values already sampled, so neither new sample points nor a display
// repaint is needed.
void ProfilerModel::ApplySmooth(std::uint16_t window) {
    measurement::ROI* r = Roi();
    if (!r || (IsProfile(r) && r->profile.smooth == window)) return;
    r->kind = RoiKind::profiling;
    r->profile.smooth = window;
    host_.MarkDatasetModified();
    Recalculate();
}

void ProfilerModel::ApplySwitch(shell::ProfileSwitch which, bool on) {
    measurement::ROI* r = Roi();
    if (!r) return;
    measurement::Profile& p = r->profile;
    // Points at the region's flag for the chosen switch, so the comparison and the assignment
    // below serve all six.
    bool* field = nullptr;
    switch (which) {
        case shell::ProfileSwitch::Derivative: field = &p.derivative; break;
        case shell::ProfileSwitch::Fourier: field = &p.fourier_magnitude; break;
        case shell::ProfileSwitch::SubTrend: field = &p.bkg_correction; break;
        case shell::ProfileSwitch::Integration: field = &p.integration; break;
        case shell::ProfileSwitch::LogY: field = &p.log_y; break;
        case shell::ProfileSwitch::Osd: field = &p.osd; break;
    }
    if (IsProfile(r) && *field == on) return;
    r->kind = RoiKind::profiling;
    *field = on;
    // The markers of the positions mean nothing among frequencies and back.
    if (which == shell::ProfileSwitch::Fourier) p.mark_a = p.mark_b = -1;
    host_.MarkDatasetModified();
    Recalculate();
    if (which == shell::ProfileSwitch::Osd) {
        host_.InvalidateDisplay();
    } else if (which == shell::ProfileSwitch::Fourier) {
        // Looked up again because the recomputation may have changed the list. The spectrum
        // decides whether the overlay switch counts as on, so the display is repainted if the
        // region has its overlay flag set.
        const measurement::ROI* now = Roi();
        if (now && now->profile.osd) host_.InvalidateDisplay();
    }
}

void ProfilerModel::ApplyMarkers(float a, float b) {
    measurement::ROI* r = Roi();
    if (!r || (IsProfile(r) && r->profile.mark_a == a && r->profile.mark_b == b)) return;
    // The kind stays: a region of another kind keeps it.
    r->profile.marks_automation = 0;
    ShowManualAutomation();
    r->profile.mark_a = a;
    r->profile.mark_b = b;
    delta_x_bold_ = false;
    host_.MarkDatasetModified();
    view_.InvalidatePlot();
    UpdateReadouts();
    if (Checked(ProfilerBox::OSD)) host_.InvalidateDisplay();
}

void ProfilerModel::ApplyAutomation(int mode) {
    measurement::ROI* r = Roi();
    if (!r || (IsProfile(r) && r->profile.marks_automation == mode)) return;
    r->profile.marks_automation = mode;
    host_.MarkDatasetModified();
    Recalculate();
    // Repainted only for modes above 0, which may have moved the drawn markers.
    if (Checked(ProfilerBox::OSD) && mode > 0) host_.InvalidateDisplay();
}

// ---- mouse setters ----

void ProfilerModel::SetMarkers(float a, float b) {
    measurement::ROI* r = Roi();
    if (!r || (IsProfile(r) && r->profile.mark_a == a && r->profile.mark_b == b)) return;
    // Written with a point whatever the user's locale, so the logged line reads the same
    // everywhere: 12.5 and 40 become "12.500 40.000".
    const std::string args = controls::FormatFloat("0.000", a, '.') + " " + controls::FormatFloat("0.000", b, '.');
    host_.MirrorAndLog("profile_markers", args);
    const bool osd = r->profile.osd;
    // The first XOR drawing erases the region with its old markers, the second draws it with the
    // new ones. The region must not change before the first, or remains of the old drawing stay on
    // the display.
    if (osd) host_.DrawRegionXor(*r);
    r->kind = RoiKind::profiling;
    r->profile.mark_a = a;
    r->profile.mark_b = b;
    if (osd) host_.DrawRegionXor(*r);
    r->profile.marks_automation = 0;
    ShowManualAutomation();
    delta_x_bold_ = false;
    view_.InvalidatePlot();
    UpdateReadouts();
    host_.MarkDatasetModified();
}

void ProfilerModel::SetStartEnd(int x0, int y0, int x1, int y1) {
    if (image && image->width > 0 && image->height > 0) {
        const auto clamp = [](int v, std::uint32_t size) {
            // An undefined coordinate passes through unclamped. Otherwise, for a width of 512, -5
            // becomes 0 and 600 becomes 511.
            if (v == UndefinedInt) return v;
            const std::int64_t last = std::int64_t(size) - 1;
            return int(v < 0 ? 0 : (v > last ? last : v));
        };
        x0 = clamp(x0, image->width);
        x1 = clamp(x1, image->width);
        y0 = clamp(y0, image->height);
        y1 = clamp(y1, image->height);
    }
    measurement::ROI* r = Roi();
    if (!r) return;
    measurement::Profile& p = r->profile;
    // Compared after clamping, so dragging on beyond the image edge, say from 600 to 700, stays at
    // 511 and logs nothing more.
    if (IsProfile(r) && p.start_x == x0 && p.start_y == y0 && p.end_x == x1 && p.end_y == y1) return;
    host_.MirrorAndLog("profile_startend", ubrix::FormatC("%d %d %d %d", x0, y0, x1, y1));
    // Erases the old line, so it has to come before the coordinates change.
    host_.DrawRegionXor(*r);
    r->kind = RoiKind::profiling;
    p.start_x = x0;
    p.start_y = y0;
    p.end_x = x1;
    p.end_y = y1;
    p.PrepareSampling();
    cursor = -1;
    // With an automation the markers move first, so the region is drawn with them.
    if (p.marks_automation > measurement::kManualMarks) {
        Recalculate();
        // The region is looked up again, as the recomputation may have replaced it or removed it
        // from the list.
        if (measurement::ROI* now = Roi()) host_.DrawRegionXor(*now);
    } else {
        // Manual markers need no placing first, so the new line is drawn while r is still known to
        // be valid, and the recomputation follows.
        host_.DrawRegionXor(*r);
        Recalculate();
    }
    host_.MarkDatasetModified();
}

// The other end is taken from the region as it stands, so a drag of one end gets the same
// clamping, logging and redrawing as a move of the whole line.
void ProfilerModel::MoveStart(int x, int y) {
    const measurement::ROI* r = Roi();
    if (!r) return;
    SetStartEnd(x, y, r->profile.end_x, r->profile.end_y);
}

void ProfilerModel::MoveEnd(int x, int y) {
    const measurement::ROI* r = Roi();
    if (!r) return;
    SetStartEnd(r->profile.start_x, r->profile.start_y, x, y);
}

}  // namespace profiler
