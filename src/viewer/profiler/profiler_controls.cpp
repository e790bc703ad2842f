/*
 * Turns changes of the profiler's fields, switches and combo boxes into commands. A handler first
 * settles conflicts between the switches, the marker automation and the plot representation, then
 * compares the wanted value with the bound region's and issues a command where they differ.
 * Handlers nest, since changing another switch runs that switch's handler too, so the region is
 * looked up again just before the comparison. The rounding of markers for the zero-order plot is
 * the one change written into the region directly.
 */
#include "viewer/profiler/profiler_controls.h"

#include <cstdint>
#include <string>

#include "foundation/constants.h"
#include "foundation/rounding.h"
#include "measurement/roi.h"
#include "platform/c_locale.h"
#include "services/registrator.h"
#include "viewer/profiler/profiler_model.h"

namespace profiler {

const char* const kWallDetectionInfo =
    "Wall detections require raw profile data -\nincompatible postprocessing will be switched off";

namespace {

using measurement::Profile;
using measurement::RoiKind;

// Accepts null, so callers can test the region and read its profile in one condition. A region of
// another kind gives false, and the handlers then send their command without comparing values.
bool IsProfile(const measurement::ROI* r) { return r && r->kind == RoiKind::profiling; }

// A field's number, or the unset value for an empty field or one out of its limits.
std::int32_t FieldValue(const controls::EditableIntModel& e) { return e.HasValidValue() ? e.Value : UndefinedInt; }

// Relies on the wall modes having consecutive numbers, from outer diameter to wall thickness.
bool IsWallDetection(int mode) { return mode >= measurement::kOuterDiameter && mode <= measurement::kWallThickness; }

// Rounds an index to a whole sample: 12.5 becomes 13. Negative values and NaN are returned
// unchanged, so a marker that is not set stays so.
float RoundIndex(float v) { return v >= 0 ? float(RoundHalfUp(v)) : v; }

}  // namespace

// The region is resolved afresh: a nested handler may have issued a command
// that changed it.
void ProfilerModel::IssueSwitch(const char* word, bool Profile::*field, bool on) {
    const measurement::ROI* r = Roi();
    if (!r) return;
    // The member pointer picks one flag of the profile, so one function serves all the switches.
    if (IsProfile(r) && r->profile.*field == on) return;
    host().IssueCommand(word, on ? "true" : "false");
}

void ProfilerModel::AutomationBackToManual() {
    // ShowAutomation changes the choice alone; the handler has to be called for the command to go
    // out. As manual mode is no wall detection, that call switches nothing else off.
    ShowAutomation(kManualMeasurements);
    OnAutomationComboBoxChange();
}

// A field left with the region's own value issues no command, so nothing
// would redraw a display that an invalid field emptied: once every field is
// valid again over the bound profile, the profile is recomputed here.
void ProfilerModel::RecalculateWhenFieldsValidAgain() {
    // Samples still present mean that the display was not emptied, and there is nothing to
    // restore.
    if (!values.empty() || !BoundProfile()) return;
    for (const controls::EditableIntModel* e : {&edits().StartX, &edits().StartY, &edits().EndX, &edits().EndY,
                                                &edits().ProfileWidth, &edits().ProfileSmooth})
        if (!e->HasValidValue()) return;
    Recalculate();
}

void ProfilerModel::OnChangeOfStartEndGUI() {
    if (!Roi() || !image) {
        Reset(true);
        return;
    }
    // A coordinate the user typed that is no valid one is shown as such; the
    // line in force stays, and no unset coordinate goes out for it.
    for (const controls::EditableIntModel* e : {&edits().StartX, &edits().StartY, &edits().EndX, &edits().EndY})
        if (e->HoldsInvalidEntry()) return;
    const std::int32_t x0 = FieldValue(edits().StartX), y0 = FieldValue(edits().StartY);
    const std::int32_t x1 = FieldValue(edits().EndX), y1 = FieldValue(edits().EndY);
    const measurement::ROI* r = Roi();
    // With a region line of 10 20 110 20 and the same numbers in the fields nothing is sent.
    // Changing EndX to 120 sends "profile_startend 10 20 120 20", since the four coordinates
    // travel together.
    if (IsProfile(r) && r->profile.start_x == x0 && r->profile.start_y == y0 && r->profile.end_x == x1 &&
        r->profile.end_y == y1) {
        RecalculateWhenFieldsValidAgain();
        return;
    }
    host().IssueCommand("profile_startend", ubrix::FormatC("%d %d %d %d", x0, y0, x1, y1));
}

void ProfilerModel::OnChangeOfWidthGUI() {
    const controls::EditableIntModel& w = edits().ProfileWidth;
    // A width outside 1 to 999 resets the display and sends no command, so the region keeps its
    // last width.
    if (!Roi() || !image || !w.HasValidValue() || w.Value < 1 || w.Value > 999) {
        Reset(true);
        return;
    }
    const measurement::ROI* r = Roi();
    if (IsProfile(r) && r->profile.width == w.Value) {
        RecalculateWhenFieldsValidAgain();
        return;
    }
    host().IssueCommand("profile_width", ubrix::FormatC("%d", w.Value));
}

void ProfilerModel::OnChangeOfProfileSmoothing() {
    const controls::EditableIntModel& s = edits().ProfileSmooth;
    const measurement::ROI* r = Roi();
    // Unlike a bad width, a bad smoothing length leaves the display as it is.
    if (!r || !s.HasValidValue() || s.Value < 1 || s.Value > 999) return;
    if (IsProfile(r) && r->profile.smooth == s.Value) {
        RecalculateWhenFieldsValidAgain();
        return;
    }
    host().IssueCommand("profile_smooth", ubrix::FormatC("%d", s.Value));
}

void ProfilerModel::OnSubTrendCheckBoxClick() {
    const bool on = Checked(ProfilerBox::SubTrend);
    if (on) {
        // Detrended values can be zero or negative and have no logarithm, so Log Y goes off. Over
        // the spectrum it may stay, as magnitudes are not negative.
        if (!Checked(ProfilerBox::FT)) SetChecked(ProfilerBox::LogY, false);
        // Wall modes need raw data and fall back to manual; the edge modes are kept.
        if (IsWallDetection(AutomationIndex())) AutomationBackToManual();
    }
    IssueSwitch("profile_sub_trend", &Profile::bkg_correction, on);
}

void ProfilerModel::OnDerivativeCheckBoxClick() {
    const bool on = Checked(ProfilerBox::Derivative);
    if (on) {
        // If Integration was on, its handler runs here, and "profile_integration false" goes out
        // before "profile_derivative true".
        SetChecked(ProfilerBox::Integration, false);
        if (!Checked(ProfilerBox::FT)) SetChecked(ProfilerBox::LogY, false);
        // Stricter than detrending: the derivative ends the edge modes as well as the wall modes.
        if (AutomationIndex() != kManualMeasurements) AutomationBackToManual();
    }
    IssueSwitch("profile_derivative", &Profile::derivative, on);
}

void ProfilerModel::OnIntegrationCheckBoxClick() {
    const bool on = Checked(ProfilerBox::Integration);
    if (on) {
        SetChecked(ProfilerBox::Derivative, false);
        if (IsWallDetection(AutomationIndex())) AutomationBackToManual();
    } else if (AutomationIndex() == measurement::kEdge16To84) {
        // The 16%-84% edge mode is not kept without integration.
        AutomationBackToManual();
    }
    IssueSwitch("profile_integration", &Profile::integration, on);
}

void ProfilerModel::OnFTCheckBoxClick() {
    const bool on = Checked(ProfilerBox::FT);
    // Marker positions are frequencies while the spectrum is shown, so no pixel size can be
    // derived from them.
    EnableCalibrateButton(!on);
    if (on) {
        SetChecked(ProfilerBox::OSD, false);
        ShowRepresentation(kFirstOrder);
        // Showing the choice does not store or apply it, so the handler is called by hand.
        OnRepresentationComboBoxChange();
        if (AutomationIndex() == measurement::kEdge16To84) AutomationBackToManual();
    } else if (Checked(ProfilerBox::Derivative) && Checked(ProfilerBox::LogY)) {
        // Log Y may stand beside the derivative only over the spectrum, so it ends when the
        // spectrum does.
        SetChecked(ProfilerBox::LogY, false);
    }
    IssueSwitch("profile_fourier", &Profile::fourier_magnitude, on);
}

void ProfilerModel::OnLogYCheckBoxClick() {
    const bool on = Checked(ProfilerBox::LogY);
    if (on) {
        SetChecked(ProfilerBox::SubTrend, false);
        SetChecked(ProfilerBox::Derivative, false);
        if (AutomationIndex() != kManualMeasurements) AutomationBackToManual();
    }
    IssueSwitch("profile_logy", &Profile::log_y, on);
}

void ProfilerModel::OnOsdCheckBoxClick() {
    const bool on = Checked(ProfilerBox::OSD);
    // The overlay and the spectrum exclude each other. The spectrum's handler clears OSD only when
    // switched on, so the two handlers do not call each other in a circle.
    if (on) SetChecked(ProfilerBox::FT, false);
    IssueSwitch("profile_osd", &Profile::osd, on);
}

void ProfilerModel::OnAutomationComboBoxChange() {
    const int m = AutomationIndex();
    if (IsWallDetection(m)) {
        const bool processed = Checked(ProfilerBox::Derivative) || Checked(ProfilerBox::Integration) ||
                               Checked(ProfilerBox::FT) || Checked(ProfilerBox::SubTrend) ||
                               Checked(ProfilerBox::LogY);
        // The user is told only when a switch will really change.
        if (processed) {
            host().Information(kWallDetectionInfo);
            // Each switch that was on sends its own command here, before profile_automation below.
            // Their handlers leave a wall mode alone when switched off, so m still holds
            // afterwards.
            for (ProfilerBox b : {ProfilerBox::Derivative, ProfilerBox::Integration, ProfilerBox::SubTrend,
                                  ProfilerBox::FT, ProfilerBox::LogY})
                SetChecked(b, false);
        }
    }
    const measurement::ROI* r = Roi();
    if (!r || (IsProfile(r) && r->profile.marks_automation == m)) return;
    host().IssueCommand("profile_automation", ubrix::FormatC("%d", m));
}

void ProfilerModel::OnRepresentationComboBoxChange() {
    const int index = RepresentationIndex();
    // Stored ahead of the branches, so that either choice is remembered.
    if (Registrator* store = host().Settings()) store->StoreInt(kRepresentationSetting, index);
    if (index == kFirstOrder) {
        if (AutomationIndex() != kManualMeasurements) {
            // Recomputing lets the automation place its markers anew; manual markers stay where
            // they are and need just a repaint.
            Recalculate();
        } else {
            view().InvalidatePlot();
        }
        return;
    }
    // A display setting: the region changes without a command and without
    // asking to save.
    if (measurement::ROI* r = Roi()) {
        // The zero-order plot has its markers and cursor on whole samples.
        r->profile.mark_a = RoundIndex(r->profile.mark_a);
        r->profile.mark_b = RoundIndex(r->profile.mark_b);
    }
    cursor = RoundIndex(cursor);
    view().InvalidatePlot();
    UpdateReadouts();
}

void ProfilerModel::OnButtonMemClick() {
    const Profile* p = BoundProfile();
    Registrator* store = host().Settings();
    if (p && store) p->Store(*store);
}

// Brings back the stored line and width as if they had been typed: the fields are filled and their
// exit handlers are called. The two go out as separate commands, line first, and the smoothing is
// not recalled.
void ProfilerModel::OnRecallAndApplyGeometryButtonClick() {
    if (!Roi() || !has_display) return;
    Profile stored;
    if (Registrator* store = host().Settings()) stored.Fetch(*store);
    const std::pair<controls::EditableIntModel*, ProfilerEdit> coordinates[] = {
        {&edits().StartX, ProfilerEdit::StartX},
        {&edits().StartY, ProfilerEdit::StartY},
        {&edits().EndX, ProfilerEdit::EndX},
        {&edits().EndY, ProfilerEdit::EndY}};
    const std::int32_t values[] = {stored.start_x, stored.start_y, stored.end_x, stored.end_y};
    for (int i = 0; i < 4; ++i) {
        controls::EditableIntModel& e = *coordinates[i].first;
        // Fields that already hold the stored number keep their text.
        if (e.Value == values[i]) continue;
        e.Value = values[i];
        view().UpdateText(coordinates[i].second);
    }
    OnChangeOfStartEndGUI();
    edits().ProfileWidth.Value = stored.width;
    view().UpdateText(ProfilerEdit::ProfileWidth);
    OnChangeOfWidthGUI();
}

void ProfilerModel::OnCalibrateButtonClick() {
    const WindowFrame f = host().ProfilerFrame();
    const std::int64_t pixel_height = host().PixelSizeWindowHeight();
    const std::int64_t calibrator_height = host().CalibratorHeight();
    std::int64_t pixel_top, calibrator_top;
    // The windows go above the profiler if both fit, otherwise below it. For heights 100 and 160,
    // a profiler at top 400 puts them at 140 and 240. One at top 200 with height 372 puts them at
    // 572 and 672. The sums are made in 64 bits so that they cannot overflow.
    if (f.top < pixel_height + calibrator_height) {
        pixel_top = std::int64_t(f.top) + f.height;
        calibrator_top = pixel_top + pixel_height;
    } else {
        pixel_top = f.top - pixel_height - calibrator_height;
        calibrator_top = f.top - calibrator_height;
    }
    // Screen coordinates are far from the int range; the host keeps the
    // windows in the work area.
    const auto clamp = [](std::int64_t v) { return int(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); };
    host().ShowCalibrationWindows(f.left, clamp(pixel_top), clamp(calibrator_top));
}

}  // namespace profiler
