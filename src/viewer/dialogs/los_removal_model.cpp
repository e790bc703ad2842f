/*
 * Prepares the numeric fields, restores remembered values, checks the entries and turns them into
 * one argument string. The constructor sets ranges and undefined values first, then lays the
 * stored values over them. One validity check guards both Ok and the argument string, so the two
 * cannot disagree. Storing on close does not depend on Ok.
 */
#include "viewer/dialogs/los_removal_model.h"

#include "foundation/constants.h"
#include "services/registrator.h"
#include "viewer/dialogs/dialog_fields.h"

namespace dialogs {

LosRemovalModel::LosRemovalModel(Registrator* settings) : settings_(settings) {
    // The ranges must be set before the fetches below, because this loop also resets each Value
    // and would wipe out a restored one.
    const struct {
        controls::EditableIntModel* field;
        int max;
    } ranges[] = {{&SpotSize, 255}, {&BackgroundWidth, 255}, {&Threshold, 65535}, {&RestorationBasis, 255}};
    for (const auto& r : ranges) {
        r.field->Min = 1;
        r.field->Max = r.max;
        r.field->Value = UndefinedInt;
    }
    int v;
    // A stored 1 means lines and any other stored number means spots; with nothing stored the
    // default stays.
    if (settings_ && settings_->FetchInt("los_removal_type", &v)) target = v == 1 ? Target::Lines : Target::Spots;
    // Only -1 and 1 name a single polarity; 0 or a stray 7 gives Both.
    if (settings_ && settings_->FetchInt("los_removal_polarity", &v))
        polarity = v == -1 ? Polarity::Dark : v == 1 ? Polarity::Light : Polarity::Both;
    FetchField(settings_, "los_removal_spot_size", SpotSize);
    FetchField(settings_, "los_removal_bkg_width", BackgroundWidth);
    FetchField(settings_, "los_removal_threshold", Threshold);
    FetchField(settings_, "los_removal_restoration_basis", RestorationBasis);
}

bool LosRemovalModel::FieldsValid() const {
    // The restoration basis is not checked in detect only mode, since Arguments then passes -1 in
    // its place.
    return SpotSize.HasValidValue() && BackgroundWidth.HasValidValue() && Threshold.HasValidValue() &&
           (detect_only || RestorationBasis.HasValidValue());
}

bool LosRemovalModel::OnOkClick() {
    if (!FieldsValid()) return false;
    ok = true;
    return true;
}

void LosRemovalModel::OnFormClose() {
    if (!settings_) return;
    // The enumerators' numbers are the stored format that the constructor reads back, so
    // renumbering them changes the meaning of remembered settings.
    settings_->StoreInt("los_removal_type", int(target));
    settings_->StoreInt("los_removal_polarity", int(polarity));
    StoreValidField(settings_, "los_removal_spot_size", SpotSize);
    StoreValidField(settings_, "los_removal_bkg_width", BackgroundWidth);
    StoreValidField(settings_, "los_removal_threshold", Threshold);
    StoreValidField(settings_, "los_removal_restoration_basis", RestorationBasis);
}

std::optional<std::string> LosRemovalModel::Arguments() const {
    if (!FieldsValid()) return std::nullopt;
    // Lines, Dark, sizes 5 and 11, threshold 300 and detect only give "1 -1 5 11 300 1 -1". The
    // last number is added without the lambda, so no space trails.
    const auto n = [](int v) { return std::to_string(v) + " "; };
    return n(int(target)) + n(int(polarity)) + n(SpotSize.Value) + n(BackgroundWidth.Value) + n(Threshold.Value) +
           n(detect_only ? 1 : 0) + std::to_string(detect_only ? -1 : RestorationBasis.Value);
}

}  // namespace dialogs
