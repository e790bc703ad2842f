/*
 * Keeps two resize factors, equal on request, and two method choices, and turns them into command
 * arguments. The constructor restores remembered values and infers the proportional tie from them;
 * afterwards the change handlers keep the tie, and closing stores the state whether or not it was
 * confirmed.
 */
#include "viewer/dialogs/resize_model.h"

#include "platform/c_locale.h"
#include "services/registrator.h"
#include "viewer/dialogs/dialog_fields.h"

namespace dialogs {

ResizeModel::ResizeModel(Registrator* settings) : settings_(settings) {
    for (controls::EditableFloatModel* f : {&XFactor, &YFactor}) {
        f->Min = 0.001f;
        f->Max = 1000;
        SetField(*f, 1);
    }
    FetchField(settings_, "x_resize_factor", XFactor);
    FetchField(settings_, "y_resize_factor", YFactor);
    // The tie itself is not stored: remembered factors 2 and 2 tick the box, 2 and 3 leave it
    // unticked.
    OnProportionalCheckBoxClick(XFactor.Value == YFactor.Value);
    // First use enlarges by replication: the resize command refuses interpolation.
    bool averaging = true, interpolation = false;
    if (settings_) {
        settings_->FetchBool("reduce_by_averaging", &averaging);
        settings_->FetchBool("enlarge_by_interpolation", &interpolation);
    }
    Averaging = averaging;
    Interpolation = interpolation;
}

void ResizeModel::OnXFactorChange() {
    // An invalid X is not copied, so a half-typed entry can't spoil a good Y.
    if (Proportional && XFactor.HasValidValue() && YFactor.Value != XFactor.Value) SetField(YFactor, XFactor.Value);
}

void ResizeModel::OnYFactorChange() {
    if (Proportional && YFactor.HasValidValue() && XFactor.Value != YFactor.Value) SetField(XFactor, YFactor.Value);
}

void ResizeModel::OnProportionalCheckBoxClick(bool ticked) {
    Proportional = ticked;
    if (!ticked) return;
    // X wins when both are valid: 2 and 3 become 2 and 2. Y is copied to X only if X is invalid,
    // and with both invalid neither changes.
    if (XFactor.HasValidValue()) {
        if (!(YFactor.HasValidValue() && YFactor.Value == XFactor.Value)) SetField(YFactor, XFactor.Value);
    } else if (YFactor.HasValidValue()) {
        SetField(XFactor, YFactor.Value);
    }
}

bool ResizeModel::OnOkClick() {
    if (!XFactor.HasValidValue() || !YFactor.HasValidValue()) return false;
    confirmed = true;
    return true;
}

void ResizeModel::OnFormClose() {
    StoreValidField(settings_, "x_resize_factor", XFactor);
    StoreValidField(settings_, "y_resize_factor", YFactor);
    if (!settings_) return;
    settings_->StoreBool("reduce_by_averaging", Averaging);
    settings_->StoreBool("enlarge_by_interpolation", Interpolation);
}

std::optional<std::string> ResizeModel::Arguments() const {
    if (!XFactor.HasValidValue() || !YFactor.HasValidValue()) return std::nullopt;
    // Factors of 1 by 1 would leave the size unchanged, so there is no command to run.
    if (XFactor.Value == 1 && YFactor.Value == 1) return std::nullopt;
    // Factors 2 and 0.5 with averaging and replication give "2.000000 0.500000 averaging
    // replication".
    return ubrix::FormatC("%f %f", double(XFactor.Value), double(YFactor.Value)) +
           (Averaging ? " averaging" : " nearestneighbour") + (Interpolation ? " interpolation" : " replication");
}

}  // namespace dialogs
