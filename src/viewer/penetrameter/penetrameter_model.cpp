/*
 * Compares the grey values of two squares in an image to get either the thickness at the measured
 * square or, in estimation mode, the attenuation coefficient from a known thickness. An edit in
 * the window does not write to the region: its handler builds a command line, and the Apply
 * methods carry out such commands, ending in Changed and Recalculate. Recalculate then copies the
 * region back into the editors and boxes. Mouse moves write the geometry directly and end in the
 * same recomputation. The region is held as an index and resolved again after calls that may have
 * changed the list.
 */
#include "viewer/penetrameter/penetrameter_model.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <exception>

#include "foundation/constants.h"
#include "foundation/exceptions.h"
#include "foundation/text_helpers.h"
#include "measurement/penetro_data.h"
#include "measurement/penetrometry.h"
#include "platform/ui_locale.h"
#include "services/registrator.h"

namespace penetrameter {

const char* const kSyncFailure = "Fail to sync penetrameter to the data due to some error(s).";
const char* const kUnknownError = "An unknown error occured";
const char* const kGeometryFailure = "Fail to alter penetrameter setup due to some error(s).";

namespace {

using measurement::RoiKind;

// Half the largest float, so that a range from minus this to plus this still has a finite width of
// FLT_MAX.
constexpr float kHalfLargestFloat = FLT_MAX / 2;
// Between a result and its precision in the Value cell.
constexpr const char* kPlusMinus = " +/- ";

bool IsPenetro(const measurement::ROI& roi) { return roi.kind == RoiKind::relative_penetrametry; }

// Brings a pixel coordinate into the image: with an extent of 512, -3 becomes 0 and 600 becomes
// 511. UndefinedInt is tested first so that an unplaced square stays unplaced instead of landing
// on an edge. With an extent of 0 only the lower bound applies.
int Clamped(int v, std::int64_t extent) {
    if (v == UndefinedInt) return v;
    if (v < 0) return 0;
    if (extent > 0 && v >= extent) return int(std::min<std::int64_t>(extent - 1, INT32_MAX));
    return v;
}

// To show v: only a differing value is taken, and it is read back as shown.
void Show(controls::EditableFloatModel& e, float v) {
    if (e.Value == v) return;
    e.Value = v;
    e.UpdateText(platform::UiDecimalSeparator());
}

void Show(controls::EditableIntModel& e, int v) { e.Value = v; }

// A value that is not shown empties its editor: no previous region's value
// may stand in for it.
void ShowOrEmpty(controls::EditableFloatModel& e, bool shown, float v) {
    if (shown)
        Show(e, v);
    else
        e.Value = UndefinedFloat;
}

// Joins the numbers with single spaces in the order given, so {10, 20, 31} becomes "10 20 31".
std::string Ints(std::initializer_list<int> values) {
    std::string text;
    for (const int v : values) {
        if (!text.empty()) text += ' ';
        text += std::to_string(v);  // decimal integers: no locale is involved
    }
    return text;
}

}  // namespace

PenetrameterModel::PenetrameterModel(PenetrameterHost& host, roi_list::RegionAccess& regions,
                                     PenetrameterEdits edits, AttenuationDefaults defaults)
    : host_(host), regions_(regions), edits_(edits), defaults_(defaults) {
    const auto limits = [](controls::EditableFloatModel& e, float min, int decimals) {
        e.Min = min;
        e.Max = kHalfLargestFloat;
        e.Decimals = std::uint8_t(decimals);
    };
    limits(edits_.attenuation, 0.00001f, 3);
    limits(edits_.attenuation_precision, 0, 3);
    limits(edits_.ref_thickness, 0, 2);
    limits(edits_.ref_thickness_precision, 0, 2);
    limits(edits_.mes_thickness_precision, 0, 2);
    // Unlike the reference, the measured thickness may be negative. EstimateAttenuation also
    // relies on this minimum: a stored thickness not above it is treated as unset.
    limits(edits_.mes_thickness, -kHalfLargestFloat, 2);
    for (controls::EditableIntModel* e : {&edits_.ref_size, &edits_.mes_size}) {
        e->Min = 1;
        // The range 1 to 65535 holds the non-zero values of the 16-bit size fields. It is only a
        // start, as SetFieldLimits replaces it with limits taken from the image.
        e->Max = 65535;
        e->AcceptsEmpty = true;  // an empty size is the stored default size
    }
    ClearEditors();
}

// UpdateText may change the model it is called on, so it runs on a copy and the editor keeps its
// value.
std::string PenetrameterModel::ShownText(const controls::EditableFloatModel& edit) {
    controls::EditableFloatModel copy = edit;
    return copy.UpdateText(platform::UiDecimalSeparator());
}

controls::EditableFloatModel& PenetrameterModel::Float(FloatEdit which) {
    switch (which) {
    case FloatEdit::attenuation: return edits_.attenuation;
    case FloatEdit::attenuation_precision: return edits_.attenuation_precision;
    case FloatEdit::ref_thickness: return edits_.ref_thickness;
    case FloatEdit::ref_thickness_precision: return edits_.ref_thickness_precision;
    case FloatEdit::mes_thickness: return edits_.mes_thickness;
    case FloatEdit::mes_thickness_precision: break;
    }
    return edits_.mes_thickness_precision;
}

// Without a settings store the reference size falls back to 31; the two methods below fall back to
// 11 for the measured size and to 0 for the precision.
int PenetrameterModel::FetchRefSize() {
    Registrator* store = host_.Store();
    return store ? measurement::PenetroData::FetchRefSize(*store) : 31;
}

int PenetrameterModel::FetchMesSize() {
    Registrator* store = host_.Store();
    return store ? measurement::PenetroData::FetchMesSize(*store) : 11;
}

float PenetrameterModel::FetchRefThicknessPrecision() {
    Registrator* store = host_.Store();
    return store ? measurement::PenetroData::FetchRefThicknessPrecision(*store) : 0.0f;
}

void PenetrameterModel::SetRoi(int index) {
    // The index must be stored before recomputing, since Recalculate finds the region through it.
    // An index that resolves to no region leaves the window cleared.
    roi_index_ = index;
    Recalculate();
}

// ---- recomputation ----

void PenetrameterModel::SetFieldLimits(int largest_x, int largest_y) {
    // For an image of 1024 by 768 the arguments are 1023 and 767, so sizes may reach 768.
    // Arguments of -1 give a maximum below the minimum for centres (-1 under 0) and for sizes (0
    // under 1), leaving no permitted value.
    edits_.ref_x.Min = edits_.mes_x.Min = 0;
    edits_.ref_x.Max = edits_.mes_x.Max = largest_x;
    edits_.ref_y.Min = edits_.mes_y.Min = 0;
    edits_.ref_y.Max = edits_.mes_y.Max = largest_y;
    // Computed in 64 bits because adding 1 to the largest int would overflow.
    const std::int64_t side = std::int64_t(std::min(largest_x, largest_y)) + 1;
    edits_.ref_size.Min = edits_.mes_size.Min = 1;
    edits_.ref_size.Max = edits_.mes_size.Max = int(std::min<std::int64_t>(side, INT32_MAX));
    host_.ShowEdits();
}

// Changes only the models. A caller that wants the emptied editors to be seen calls ShowEdits
// afterwards, as ClearFields does.
void PenetrameterModel::ClearEditors() {
    for (controls::EditableFloatModel* e :
         {&edits_.attenuation, &edits_.attenuation_precision, &edits_.ref_thickness, &edits_.ref_thickness_precision,
          &edits_.mes_thickness, &edits_.mes_thickness_precision})
        e->Value = UndefinedFloat;
    for (controls::EditableIntModel* e :
         {&edits_.ref_x, &edits_.ref_y, &edits_.ref_size, &edits_.mes_x, &edits_.mes_y, &edits_.mes_size})
        e->Value = UndefinedInt;
}

void PenetrameterModel::ClearFields(bool keep_editors) {
    if (!keep_editors) {
        ClearEditors();
        host_.ShowEdits();
    }
    // If the box was ticked, its handler runs here. For a bound penetrametry region in estimation
    // mode that issues the command switching the mode off, unless clearing_foreign_ is set.
    SetBox(Box::estimation, false);
}

void PenetrameterModel::Recalculate() {
    try {
        DoRecalculate();
    } catch (...) {
        // DoRecalculate may have thrown between setting and resetting this flag. Left true, it
        // would silence the estimation box for good.
        clearing_foreign_ = false;
        try {
            ClearFields(false);
        } catch (...) {
            // The message below tells of this failure as of the first.
        }
        host_.ShowMessage(kSyncFailure);
    }
}

void PenetrameterModel::DoRecalculate() {
    const measurement::Image16* image = host_.Image();
    // The limits come first, because the validity checks further down must be made against the
    // current image.
    LimitFieldsToImage(image);

    measurement::ROI* roi = Region();
    // With no region, or one of another kind, the window is emptied and the region's Value cell
    // and data are left alone.
    if (!roi || !IsPenetro(*roi)) {
        clearing_foreign_ = true;
        ClearFields(false);
        clearing_foreign_ = false;
        return;
    }
    measurement::PenetroData& d = roi->penetro_data;
    const bool estimation = d.attenuation_calc_mode;
    // The box takes the region's own mode, so RunBoxHandler finds box and field equal and issues
    // no command.
    SetBox(Box::estimation, estimation);
    host_.ShowMode(estimation);
    // This writes to the region's data and not just to the editors, so the filled values take part
    // in the calculation and are what Mem stores.
    FillUnsetInputs(d, estimation);
    ShowInputs(d, estimation);
    // A handler run by the boxes may have changed the list: resolve again.
    roi = Region();
    if (!roi) {
        host_.ShowEdits();
        return;
    }
    measurement::PenetroData& data = roi->penetro_data;

    measurement::AreaGrey ref, mes;
    // Both modes need the reference thickness as well as the two squares; thickness mode also
    // needs a valid attenuation.
    const bool measured = MeasureSquares(image, data, &ref, &mes) && edits_.ref_thickness.HasValidValue();
    if (estimation) {
        // Without the squares the Value cell keeps what it shows.
        if (measured) {
            EstimateAttenuation(ref, mes, data);
            regions_.SetRoiValue(roi_index_, AttenuationText(data));
        } else {
            edits_.attenuation.Value = UndefinedFloat;
        }
    } else if (measured && edits_.attenuation.HasValidValue()) {
        ComputeThickness(ref, mes, data);
        regions_.SetRoiValue(roi_index_, ThicknessText(data));
    } else {
        // In thickness mode a missing result also empties the Value cell, so that no outdated
        // thickness remains in the list.
        edits_.mes_thickness.Value = UndefinedFloat;
        edits_.mes_thickness_precision.Value = UndefinedFloat;
        regions_.SetRoiValue(roi_index_, "");
    }
    // Several editors were emptied by assigning Value alone, which does not refresh their text, so
    // the window is updated once here.
    host_.ShowEdits();
    // Reached even when no result could be measured. Nothing in this class sets it back to false.
    recall_enabled_ = true;
    host_.EnableRecall(true);
}

void PenetrameterModel::LimitFieldsToImage(const measurement::Image16* image) {
    // A width of 1024 gives 1023 as the largest x. Without an image, or with an empty one, -1
    // leaves the centres and sizes no permitted value.
    if (image && image->width > 0 && image->height > 0)
        SetFieldLimits(int(std::min<std::int64_t>(std::int64_t(image->width) - 1, INT32_MAX)),
                       int(std::min<std::int64_t>(std::int64_t(image->height) - 1, INT32_MAX)));
    else
        SetFieldLimits(-1, -1);
}

void PenetrameterModel::FillUnsetInputs(measurement::PenetroData& d, bool estimation) {
    if (estimation) {
        // The measured thickness has no precision setting of its own here and takes the one for
        // the reference. A region coming from thickness mode may hold -1, left by
        // ComputeThickness, and is filled in the same way.
        if (d.mes_thickness_precision < 0) d.mes_thickness_precision = FetchRefThicknessPrecision();
    } else {
        // The negated comparison also catches NaN, which a plain test for <= 0 would let through.
        if (!(d.attenuation_k > 0)) d.attenuation_k = defaults_.attenuation_k;
        if (!(d.attenuation_k_precision >= 0)) d.attenuation_k_precision = defaults_.attenuation_k_precision;
    }
    // A stored size of 0 means unset. The casts keep the low 16 bits of the fetched number, so 31
    // stays 31.
    if (d.ref_size == 0) d.ref_size = std::uint16_t(std::uint32_t(FetchRefSize()));
    if (!(d.ref_thickness_precision >= 0)) d.ref_thickness_precision = FetchRefThicknessPrecision();
    if (d.mes_size == 0) d.mes_size = std::uint16_t(std::uint32_t(FetchMesSize()));
}

void PenetrameterModel::ShowInputs(const measurement::PenetroData& d, bool estimation) {
    // The mode's inputs: the measured precision, or µ and σµ.
    if (estimation) {
        // Only the current mode's inputs are shown here. Its result pair is filled later by
        // ComputeThickness or EstimateAttenuation.
        ShowOrEmpty(edits_.mes_thickness_precision, d.mes_thickness_precision >= 0, d.mes_thickness_precision);
    } else {
        ShowOrEmpty(edits_.attenuation, d.attenuation_k > 0, d.attenuation_k);
        ShowOrEmpty(edits_.attenuation_precision, d.attenuation_k_precision >= 0, d.attenuation_k_precision);
    }
    // The areas.
    Show(edits_.ref_x, d.ref_x);
    Show(edits_.ref_y, d.ref_y);
    Show(edits_.ref_size, d.ref_size);
    ShowOrEmpty(edits_.ref_thickness, d.ref_thickness >= 0, d.ref_thickness);
    ShowOrEmpty(edits_.ref_thickness_precision, d.ref_thickness_precision >= 0, d.ref_thickness_precision);
    Show(edits_.mes_x, d.mes_x);
    Show(edits_.mes_y, d.mes_y);
    Show(edits_.mes_size, d.mes_size);
    // Kept last because the box's handler may change the region list, after which d must not be
    // read.
    SetBox(Box::osd, d.osd);
}

bool PenetrameterModel::MeasureSquares(const measurement::Image16* image, const measurement::PenetroData& d,
                                       measurement::AreaGrey* ref, measurement::AreaGrey* mes) {
    const measurement::ValueLut* lut = host_.Lut();
    // The editors decide whether a square counts, while the numbers measured come from the region.
    // ShowInputs must therefore have run first, so that both agree.
    const bool ref_ok = image && edits_.ref_x.HasValidValue() && edits_.ref_y.HasValidValue() &&
                        edits_.ref_size.HasValidValue() &&
                        measurement::SquareGreyValue(*image, lut, d.ref_x, d.ref_y, d.ref_size, ref);
    const bool mes_ok = image && edits_.mes_x.HasValidValue() && edits_.mes_y.HasValidValue() &&
                        edits_.mes_size.HasValidValue() &&
                        measurement::SquareGreyValue(*image, lut, d.mes_x, d.mes_y, d.mes_size, mes);
    // A negative mean counts as no measurement, even when SquareGreyValue reported success.
    return ref_ok && mes_ok && ref->mean >= 0 && mes->mean >= 0;
}

void PenetrameterModel::ComputeThickness(const measurement::AreaGrey& ref, const measurement::AreaGrey& mes,
                                         measurement::PenetroData& d) {
    // The result is stored in the region as calculated; the editor then shows it rounded to its
    // decimals.
    d.mes_thickness = measurement::MeasuredThickness(ref, mes, d.ref_thickness, d.attenuation_k);
    Show(edits_.mes_thickness, d.mes_thickness);
    if (edits_.attenuation_precision.HasValidValue() && edits_.ref_thickness_precision.HasValidValue()) {
        d.mes_thickness_precision = measurement::MeasuredThicknessPrecision(ref, mes, d.attenuation_k,
                                                                            d.attenuation_k_precision,
                                                                            d.ref_thickness_precision);
        Show(edits_.mes_thickness_precision, d.mes_thickness_precision);
    } else {
        // -1 marks a thickness without a precision: ThicknessText then leaves out the "+/-" part.
        d.mes_thickness_precision = -1;
        edits_.mes_thickness_precision.Value = UndefinedFloat;
    }
}

void PenetrameterModel::EstimateAttenuation(const measurement::AreaGrey& ref, const measurement::AreaGrey& mes,
                                            measurement::PenetroData& d) {
    // In this mode the measured thickness and its precision are inputs. They are shown here,
    // before the validity checks below depend on them.
    ShowOrEmpty(edits_.mes_thickness, d.mes_thickness > edits_.mes_thickness.Min, d.mes_thickness);
    ShowOrEmpty(edits_.mes_thickness_precision, d.mes_thickness_precision >= 0, d.mes_thickness_precision);
    float mu = 0;
    // Without a valid thickness EstimatedAttenuation is not called. On either failure the region
    // keeps its earlier attenuation and only the editor is emptied.
    if (!edits_.mes_thickness.HasValidValue() ||
        !measurement::EstimatedAttenuation(ref, mes, d.ref_thickness, d.mes_thickness, &mu)) {
        edits_.attenuation.Value = UndefinedFloat;
        return;
    }
    // This is the same field that thickness mode reads as its input, so an estimated coefficient
    // stays in force when the mode is switched off.
    d.attenuation_k = mu;
    Show(edits_.attenuation, mu);
    if (edits_.mes_thickness_precision.HasValidValue() && edits_.ref_thickness_precision.HasValidValue()) {
        d.attenuation_k_precision = measurement::EstimatedAttenuationPrecision(
            ref, mes, d.ref_thickness, d.mes_thickness, mu, d.ref_thickness_precision, d.mes_thickness_precision);
        Show(edits_.attenuation_precision, d.attenuation_k_precision);
    } else {
        d.attenuation_k_precision = -1;
        edits_.attenuation_precision.Value = UndefinedFloat;
    }
}

// The Value cell: the result as its editor shows it, with its precision when there is one.
std::string PenetrameterModel::ThicknessText(const measurement::PenetroData& d) const {
    std::string value = ShownText(edits_.mes_thickness);
    // With a thickness of 12.34 and a precision of 0.05 the cell reads "12.34 +/- 0.05 mm" where
    // the decimal separator is a point; with a precision of -1 it reads "12.34 mm".
    if (d.mes_thickness_precision >= 0) value += kPlusMinus + ShownText(edits_.mes_thickness_precision);
    return value + " mm";
}

std::string PenetrameterModel::AttenuationText(const measurement::PenetroData& d) const {
    std::string value = ShownText(edits_.attenuation);
    if (d.attenuation_k_precision >= 0) value += kPlusMinus + ShownText(edits_.attenuation_precision);
    return value + " 1/mm";
}

// ---- the controls ----

void PenetrameterModel::Issue(const std::string& word, std::string args, const char* other_failure) {
    try {
        // The editors' texts carry the user's decimal separator, whereas commands use a point:
        // "0,125" is sent as "0.125". args is a copy, so the caller's string is untouched.
        DecimalSeparatorToPoint(args);
        host_.IssueCommand(word, args);
    } catch (const std::exception& e) {
        host_.ShowMessage(ubrix::FailureText(e));
    } catch (...) {
        host_.ShowMessage(other_failure);
    }
}

void PenetrameterModel::OnEditorExit(FloatEdit which) {
    measurement::ROI* roi = Region();
    controls::EditableFloatModel& e = Float(which);
    if (!roi) return;
    // An invalid entry issues no command and leaves the region as it is; only the results that
    // depend on this input disappear from the window. An empty editor, tested next, does nothing.
    if (e.HoldsInvalidEntry()) {
        HideResultsOf(which);
        return;
    }
    if (!e.HasValidValue()) return;
    const measurement::PenetroData& d = roi->penetro_data;
    // The command takes a precision only as its second argument, so the value has to go in front.
    // With an empty value editor and a precision shown as 0.010 the arguments are "0.0 0.010".
    const auto with_value = [](const controls::EditableFloatModel& value, const controls::EditableFloatModel& sigma) {
        const std::string v = ShownText(value);
        return (v.empty() ? std::string("0.0") : v) + " " + ShownText(sigma);
    };
    float field = 0;
    const char* word = "";
    std::string args;
    switch (which) {
    case FloatEdit::attenuation:
        field = d.attenuation_k, word = "penetrameter_mue", args = ShownText(e);
        break;
    case FloatEdit::attenuation_precision:
        // The value beside the precision is sent along, so nothing is issued while that value is
        // invalid. The other two precisions follow the same rule.
        if (edits_.attenuation.HoldsInvalidEntry()) return;
        field = d.attenuation_k_precision, word = "penetrameter_mue", args = with_value(edits_.attenuation, e);
        break;
    case FloatEdit::ref_thickness:
        field = d.ref_thickness, word = "penetrameter_ref_th", args = ShownText(e);
        break;
    case FloatEdit::ref_thickness_precision:
        if (edits_.ref_thickness.HoldsInvalidEntry()) return;
        field = d.ref_thickness_precision, word = "penetrameter_ref_th", args = with_value(edits_.ref_thickness, e);
        break;
    case FloatEdit::mes_thickness:
        field = d.mes_thickness, word = "penetrameter_mes_th", args = ShownText(e);
        break;
    case FloatEdit::mes_thickness_precision:
        if (edits_.mes_thickness.HoldsInvalidEntry()) return;
        field = d.mes_thickness_precision, word = "penetrameter_mes_th", args = with_value(edits_.mes_thickness, e);
        break;
    }
    // Leaving an unchanged editor issues nothing. For a region of another kind the command is
    // issued even with equal values, because carrying it out turns the region into a penetrametry
    // one.
    if (IsPenetro(*roi) && e.Value == field) return;
    Issue(word, args, kUnknownError);
}

// The region keeps its values in force; the window shows no result of an
// input it does not show.
void PenetrameterModel::HideResultsOf(FloatEdit input) {
    const bool estimation = Checked(Box::estimation);
    controls::EditableFloatModel& value = estimation ? edits_.attenuation : edits_.mes_thickness;
    controls::EditableFloatModel& precision =
        estimation ? edits_.attenuation_precision : edits_.mes_thickness_precision;
    bool value_input = false, precision_input = false;
    // Sorts the input by what depends on it in the current mode. In thickness mode an invalid
    // reference thickness hides the thickness and its precision, while an invalid reference
    // precision hides only the precision. The mode's own result fields count as no input.
    switch (input) {
    case FloatEdit::attenuation: value_input = !estimation; break;
    case FloatEdit::mes_thickness: value_input = estimation; break;
    case FloatEdit::ref_thickness: value_input = true; break;
    case FloatEdit::attenuation_precision: precision_input = !estimation; break;
    case FloatEdit::mes_thickness_precision: precision_input = estimation; break;
    case FloatEdit::ref_thickness_precision: precision_input = true; break;
    }
    if (!value_input && !precision_input) return;
    if (value_input) value.Value = UndefinedFloat;
    precision.Value = UndefinedFloat;
    host_.ShowEdits();
}

void PenetrameterModel::SetBox(Box box, bool on) {
    bool& state = box == Box::estimation ? estimation_box_ : osd_box_;
    if (state == on) return;
    // Set before ShowChecked, so that if the widget reports the change back, OnBoxToggled finds
    // the state equal and the handler does not run twice.
    state = on;
    host_.ShowChecked(box, on);
    RunBoxHandler(box);
}

void PenetrameterModel::OnBoxToggled(Box box, bool on) {
    bool& state = box == Box::estimation ? estimation_box_ : osd_box_;
    if (state == on) return;  // the model's own change, already handled
    state = on;
    RunBoxHandler(box);
}

void PenetrameterModel::RunBoxHandler(Box box) {
    measurement::ROI* roi = Region();
    if (!roi) return;
    if (box == Box::estimation && clearing_foreign_) return;
    const bool on = Checked(box);
    const bool field = box == Box::estimation ? roi->penetro_data.attenuation_calc_mode : roi->penetro_data.osd;
    // Equal box and field mean the box merely followed the region, so no command is needed. For a
    // region of another kind the command goes out regardless.
    if (IsPenetro(*roi) && on == field) return;
    Issue(box == Box::estimation ? "penetrameter_mue_estimation" : "penetrameter_osd", on ? "true" : "false",
          kUnknownError);
}

void PenetrameterModel::OnChangeOfGeometryGUI() {
    // A centre counts only when both its coordinates are valid. With an empty x and a y of 20,
    // both are sent as UndefinedInt and the other square is still sent normally.
    const bool ref_counts = edits_.ref_x.HasValidValue() && edits_.ref_y.HasValidValue();
    const bool mes_counts = edits_.mes_x.HasValidValue() && edits_.mes_y.HasValidValue();
    measurement::ROI* roi = Region();
    if (!roi || (!ref_counts && !mes_counts)) {
        // The editors are kept so that a half-typed position is not wiped while the user is still
        // entering it.
        ClearFields(true);
        return;
    }
    const int rx = ref_counts ? edits_.ref_x.Value : UndefinedInt;
    const int ry = ref_counts ? edits_.ref_y.Value : UndefinedInt;
    const int mx = mes_counts ? edits_.mes_x.Value : UndefinedInt;
    const int my = mes_counts ? edits_.mes_y.Value : UndefinedInt;
    // An empty or invalid size does not stop the command; the size from the settings takes its
    // place.
    const int rs = edits_.ref_size.HasValidValue() ? edits_.ref_size.Value : FetchRefSize();
    const int ms = edits_.mes_size.HasValidValue() ? edits_.mes_size.Value : FetchMesSize();
    const measurement::PenetroData& d = roi->penetro_data;
    if (IsPenetro(*roi) && d.ref_x == rx && d.ref_y == ry && d.ref_size == rs && d.mes_x == mx && d.mes_y == my &&
        d.mes_size == ms)
        return;
    // The order is reference x, y and size, then measured x, y and size, for example "100 120 31
    // 200 120 11".
    Issue("penetrameter_geometry", Ints({rx, ry, rs, mx, my, ms}), kGeometryFailure);
}

void PenetrameterModel::OnMemButtonClick() {
    const measurement::ROI* roi = Region();
    Registrator* store = host_.Store();
    if (roi && store && IsPenetro(*roi)) roi->penetro_data.Store(*store);
}

void PenetrameterModel::OnRecallButtonClick() {
    if (!Region() || !host_.HasDisplay()) return;
    measurement::PenetroData d;
    if (Registrator* store = host_.Store()) d.Fetch(*store);
    Show(edits_.attenuation, d.attenuation_k);
    Show(edits_.ref_x, d.ref_x);
    Show(edits_.ref_y, d.ref_y);
    // A stored 0 is shown as an empty editor, for which OnChangeOfGeometryGUI then substitutes the
    // default size.
    Show(edits_.ref_size, d.ref_size == 0 ? UndefinedInt : int(d.ref_size));
    Show(edits_.mes_x, d.mes_x);
    Show(edits_.mes_y, d.mes_y);
    Show(edits_.mes_size, d.mes_size == 0 ? UndefinedInt : int(d.mes_size));
    host_.ShowEdits();
    // Up to here only the editors have changed. This call sends the recalled geometry to the
    // region by the same command as a typed one.
    OnChangeOfGeometryGUI();
}

void PenetrameterModel::OnSetDefaultAttenuationKButtonClick() {
    const measurement::ROI* roi = Region();
    if (!roi) return;
    // defaults_ holds references, so this writes to the window's own values, which FillUnsetInputs
    // uses for regions without an attenuation.
    defaults_.attenuation_k = roi->penetro_data.attenuation_k;
    defaults_.attenuation_k_precision = roi->penetro_data.attenuation_k_precision;
}

// ---- the mouse ----

void PenetrameterModel::SetGeometry(int ref_x, int ref_y, int mes_x, int mes_y) {
    // In an image 1024 wide, an x of 1100 becomes 1023. The comparison below uses the clamped
    // numbers, so dragging further past the edge changes nothing more. Without an image the
    // coordinates stay as given.
    if (const measurement::Image16* image = host_.Image()) {
        ref_x = Clamped(ref_x, image->width);
        mes_x = Clamped(mes_x, image->width);
        ref_y = Clamped(ref_y, image->height);
        mes_y = Clamped(mes_y, image->height);
    }
    measurement::ROI* roi = Region();
    if (!roi) return;
    {
        const measurement::PenetroData& d = roi->penetro_data;
        if (IsPenetro(*roi) && d.ref_x == ref_x && d.ref_y == ref_y && d.mes_x == mes_x && d.mes_y == mes_y) return;
        const std::string args = Ints({ref_x, ref_y, d.ref_size, mes_x, mes_y, d.mes_size});
        // Mirrored and logged but not run, as the change is made directly below. The sizes are
        // included because the command needs them, although the mouse does not alter them.
        host_.MirrorCommand("penetrameter_geometry", args);
        host_.LogCommand("penetrameter_geometry", args, true);
    }
    regions_.MarkDatasetModified();
    // Drawing in exclusive-or erases the outline on screen, so it has to happen while the region
    // still holds the old position. The second call draws the new one.
    host_.DrawRegionXor(roi_index_);
    if ((roi = Region())) {
        roi->kind = RoiKind::relative_penetrametry;
        roi->penetro_data.ref_x = ref_x;
        roi->penetro_data.ref_y = ref_y;
        roi->penetro_data.mes_x = mes_x;
        roi->penetro_data.mes_y = mes_y;
    }
    host_.DrawRegionXor(roi_index_);
    Recalculate();
}

void PenetrameterModel::MoveReference(int x, int y) {
    const measurement::ROI* roi = Region();
    if (!roi) return;
    // The other square's position is passed on unchanged; if it is undefined, Clamped keeps it so.
    SetGeometry(x, y, roi->penetro_data.mes_x, roi->penetro_data.mes_y);
}

void PenetrameterModel::MoveMeasurement(int x, int y) {
    const measurement::ROI* roi = Region();
    if (!roi) return;
    SetGeometry(roi->penetro_data.ref_x, roi->penetro_data.ref_y, x, y);
}

// ---- the command words ----

void PenetrameterModel::Changed(measurement::ROI& roi, bool repaint) {
    regions_.MarkDatasetModified();
    // The kind must be set before Recalculate, which would otherwise treat the region as foreign
    // and empty the window. After that call roi must not be used, since a box handler may have
    // changed the list.
    roi.kind = RoiKind::relative_penetrametry;
    Recalculate();
    if (repaint) host_.RepaintDisplay();
}

void PenetrameterModel::ApplyAttenuation(float mu, float mu_sigma) {
    measurement::ROI* roi = Region();
    if (!roi) return;
    measurement::PenetroData& d = roi->penetro_data;
    // A negative mu_sigma means no precision was given. With 0.5 and 0.02 stored, a call with 0.5
    // and -1 returns here, while 0.5 and 0.03 goes on and changes the precision.
    if (IsPenetro(*roi) && mu == d.attenuation_k && !(mu_sigma >= 0 && mu_sigma != d.attenuation_k_precision)) return;
    d.attenuation_k = mu;
    if (mu_sigma >= 0) d.attenuation_k_precision = mu_sigma;
    Changed(*roi, d.osd);
}

void PenetrameterModel::ApplyEstimationMode(bool on) {
    measurement::ROI* roi = Region();
    if (!roi) return;
    measurement::PenetroData& d = roi->penetro_data;
    if (IsPenetro(*roi) && on == d.attenuation_calc_mode) return;
    // Recalculate brings the box into line with this field. If the box itself issued the command,
    // it already matches and no second command follows.
    d.attenuation_calc_mode = on;
    Changed(*roi, d.osd);
}

void PenetrameterModel::ApplyGeometry(int ref_x, int ref_y, int ref_size, int mes_x, int mes_y, int mes_size) {
    measurement::ROI* roi = Region();
    if (!roi) return;
    measurement::PenetroData& d = roi->penetro_data;
    // Sizes are compared as given, so a size of 0 differs from a stored 31 and is applied.
    // FillUnsetInputs then replaces the 0 with the size from the settings.
    if (IsPenetro(*roi) && d.ref_x == ref_x && d.ref_y == ref_y && d.ref_size == ref_size && d.mes_x == mes_x &&
        d.mes_y == mes_y && d.mes_size == mes_size)
        return;
    d.ref_x = ref_x;
    d.ref_y = ref_y;
    d.ref_size = std::uint16_t(std::uint32_t(ref_size));
    d.mes_x = mes_x;
    d.mes_y = mes_y;
    d.mes_size = std::uint16_t(std::uint32_t(mes_size));
    Changed(*roi, true);
}

void PenetrameterModel::ApplyReferenceThickness(float thickness, float sigma) {
    measurement::ROI* roi = Region();
    if (!roi) return;
    measurement::PenetroData& d = roi->penetro_data;
    if (IsPenetro(*roi) && thickness == d.ref_thickness && !(sigma >= 0 && sigma != d.ref_thickness_precision)) return;
    d.ref_thickness = thickness;
    if (sigma >= 0) d.ref_thickness_precision = sigma;
    Changed(*roi, d.osd);
}

void PenetrameterModel::ApplyMeasuredThickness(float thickness, float sigma) {
    measurement::ROI* roi = Region();
    if (!roi) return;
    measurement::PenetroData& d = roi->penetro_data;
    if (IsPenetro(*roi) && thickness == d.mes_thickness && !(sigma >= 0 && sigma != d.mes_thickness_precision)) return;
    // In estimation mode this is an input. In thickness mode the recomputation overwrites it as
    // soon as a result can be calculated.
    d.mes_thickness = thickness;
    if (sigma >= 0) d.mes_thickness_precision = sigma;
    Changed(*roi, d.osd);
}

void PenetrameterModel::ApplyOsd(bool on) {
    measurement::ROI* roi = Region();
    if (!roi) return;
    measurement::PenetroData& d = roi->penetro_data;
    if (IsPenetro(*roi) && on == d.osd) return;
    d.osd = on;
    // Repaints unconditionally: passing d.osd, as the thickness commands do, would skip the
    // repaint when it is switched off.
    Changed(*roi, true);
}

}  // namespace penetrameter
