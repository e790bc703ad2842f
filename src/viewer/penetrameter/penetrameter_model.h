// The penetrameter window without a window: its bound region (an index into
// the region list), the recomputation of thickness or attenuation from the two
// squares' grey values, the editors and boxes it fills, the lines their
// handlers issue, Mem, Recall and "->  Default", the effects of its command
// words and the mouse's direct geometry changes.
#pragma once

#include <string>

#include "controls/editable_number_model.h"
#include "measurement/roi.h"
#include "measurement/window_statistics.h"
#include "shell/penetrameter_operations.h"
#include "viewer/roi_list/region_access.h"

class Registrator;

namespace measurement {
struct AreaGrey;
}

namespace penetrameter {

// The six float editors, in the window's order.
enum class FloatEdit { attenuation, attenuation_precision, ref_thickness, ref_thickness_precision, mes_thickness,
                       mes_thickness_precision };
// The two check boxes.
enum class Box { estimation, osd };

class PenetrameterHost {
public:
    virtual ~PenetrameterHost() = default;
    virtual const measurement::Image16* Image() = 0;
    // Null: the squares are measured on the raw values.
    virtual const measurement::ValueLut* Lut() = 0;
    // False when no display control is bound.
    virtual bool HasDisplay() = 0;
    // Every region redrawn.
    virtual void RepaintDisplay() = 0;
    // The region drawn in red exclusive-or without texts (the same call erases it).
    virtual void DrawRegionXor(int index) = 0;
    // Every editor shows its model's value anew (its UpdateText).
    virtual void ShowEdits() = 0;
    // The mode's result pair is read-only and bold, the other pair editable
    // and regular: µ and σµ in estimation mode, the measured pair otherwise.
    virtual void ShowMode(bool estimation) = 0;
    // Shows a box's state; runs no handler (the model runs them).
    virtual void ShowChecked(Box box, bool on) = 0;
    virtual void EnableRecall(bool on) = 0;
    // "word args" mirrored when the other-commands box is ticked, not run.
    virtual void MirrorCommand(const std::string& word, const std::string& args) = 0;
    // The log, without running.
    virtual void LogCommand(const std::string& word, const std::string& args, bool groupable) = 0;
    // "word args" mirrored when the other-commands box is ticked, then run
    // through the interpreter; a failure of either is thrown.
    virtual void IssueCommand(const std::string& word, const std::string& args) = 0;
    // An error through the program's message sink.
    virtual void ShowMessage(const std::string& text) = 0;
    // Null when there is no settings store.
    virtual Registrator* Store() = 0;
    // Hides the window.
    virtual void Close() = 0;
};

// The editors, owned by the window (its widgets are the models).
struct PenetrameterEdits {
    controls::EditableFloatModel& attenuation;
    controls::EditableFloatModel& attenuation_precision;
    controls::EditableIntModel& ref_x;
    controls::EditableIntModel& ref_y;
    controls::EditableIntModel& ref_size;
    controls::EditableFloatModel& ref_thickness;
    controls::EditableFloatModel& ref_thickness_precision;
    controls::EditableIntModel& mes_x;
    controls::EditableIntModel& mes_y;
    controls::EditableIntModel& mes_size;
    controls::EditableFloatModel& mes_thickness;
    controls::EditableFloatModel& mes_thickness_precision;
};

// The values that fill an unset µ and σµ; the window keeps them (the dataset
// reader and writer use them there).
struct AttenuationDefaults {
    float& attenuation_k;
    float& attenuation_k_precision;
};

extern const char* const kSyncFailure;          // "Fail to sync penetrameter to the data due to some error(s)."
extern const char* const kUnknownError;         // "An unknown error occured"
extern const char* const kGeometryFailure;      // "Fail to alter penetrameter setup due to some error(s)."

class PenetrameterModel final : public shell::PenetrameterOperations {
public:
    // Sets the editors' limits and decimals.
    PenetrameterModel(PenetrameterHost& host, roi_list::RegionAccess& regions, PenetrameterEdits edits,
                      AttenuationDefaults defaults);
    PenetrameterModel(const PenetrameterModel&) = delete;
    PenetrameterModel& operator=(const PenetrameterModel&) = delete;

    // -1: none; then Recalculate.
    void SetRoi(int index);
    int RoiIndex() const { return roi_index_; }

    // Everything from the bound region: limits, editors, boxes, the result and
    // the region's Value cell. Failures are shown, never passed on.
    void Recalculate();
    // Unless keep_editors, empties the twelve editors; always unchecks the
    // estimation box (whose handler runs).
    void ClearFields(bool keep_editors);
    // Centres from 0 to the largest x / y, sizes from 1 to the smaller plus 1.
    void SetFieldLimits(int largest_x, int largest_y);

    // The window's controls.
    void OnEditorExit(FloatEdit which);
    void OnChangeOfGeometryGUI();
    // A box changed, by the user or the program: its handler runs.
    void OnBoxToggled(Box box, bool on);
    // Sets a box; when that changes it, its handler runs.
    void SetBox(Box box, bool on);
    bool Checked(Box box) const { return box == Box::estimation ? estimation_box_ : osd_box_; }
    void OnMemButtonClick();
    void OnRecallButtonClick();
    void OnSetDefaultAttenuationKButtonClick();
    void OnCloseButtonClick() { host_.Close(); }
    bool RecallEnabled() const { return recall_enabled_; }

    // The mouse, in image pixels: applied directly, logged and mirrored, the
    // region redrawn in exclusive-or. Nothing without a bound region.
    void SetGeometry(int ref_x, int ref_y, int mes_x, int mes_y);
    void MoveReference(int x, int y);
    void MoveMeasurement(int x, int y);

    // The command words' effects.
    bool HasBoundRegion() override { return Region() != nullptr; }
    void ApplyAttenuation(float mu, float mu_sigma) override;
    void ApplyEstimationMode(bool on) override;
    void ApplyGeometry(int ref_x, int ref_y, int ref_size, int mes_x, int mes_y, int mes_size) override;
    void ApplyReferenceThickness(float thickness, float sigma) override;
    void ApplyMeasuredThickness(float thickness, float sigma) override;
    void ApplyOsd(bool on) override;

    // The text an editor shows, in the user's decimal separator.
    static std::string ShownText(const controls::EditableFloatModel& edit);

private:
    measurement::ROI* Region() { return regions_.Region(roi_index_); }
    controls::EditableFloatModel& Float(FloatEdit which);
    // The recomputation's steps, in their order: the editors' limits from the
    // image; the region's unset inputs filled from the settings and defaults;
    // the inputs shown; the squares measured (false: no result); the mode's
    // result computed and shown; its Value-cell text.
    void DoRecalculate();
    void LimitFieldsToImage(const measurement::Image16* image);
    void FillUnsetInputs(measurement::PenetroData& d, bool estimation);
    void ShowInputs(const measurement::PenetroData& d, bool estimation);
    bool MeasureSquares(const measurement::Image16* image, const measurement::PenetroData& d,
                        measurement::AreaGrey* ref, measurement::AreaGrey* mes);
    void ComputeThickness(const measurement::AreaGrey& ref, const measurement::AreaGrey& mes,
                          measurement::PenetroData& d);
    void EstimateAttenuation(const measurement::AreaGrey& ref, const measurement::AreaGrey& mes,
                             measurement::PenetroData& d);
    std::string ThicknessText(const measurement::PenetroData& d) const;
    std::string AttenuationText(const measurement::PenetroData& d) const;
    void ClearEditors();
    void RunBoxHandler(Box box);
    void HideResultsOf(FloatEdit input);
    // The line mirrored when ticked, then run; failures shown (other_failure
    // for anything that is no standard exception).
    void Issue(const std::string& word, std::string args, const char* other_failure);
    // Sets the kind, marks the list and recomputes: a command word's change.
    void Changed(measurement::ROI& roi, bool repaint);
    int FetchRefSize();
    int FetchMesSize();
    float FetchRefThicknessPrecision();

    PenetrameterHost& host_;
    roi_list::RegionAccess& regions_;
    PenetrameterEdits edits_;
    AttenuationDefaults defaults_;
    int roi_index_ = -1;
    bool estimation_box_ = false;
    bool osd_box_ = false;
    bool recall_enabled_ = false;
    // While a region of another kind is cleared the estimation box's handler
    // stays silent: it would turn that region into a densitometry one.
    bool clearing_foreign_ = false;
};

}  // namespace penetrameter
