#include "controls/visual_editable_float.h"

#include "platform/dialog_service.h"
#include "platform/ui_locale.h"

VisualEditableFloat::VisualEditableFloat(QWidget* parent) : VisualNumericEdit(parent) {}

void VisualEditableFloat::SetValue(float v) {
    if (v == Value) return;
    Value = v;
    UpdateText();
}

void VisualEditableFloat::Clear() { SetValue(UndefinedFloat); }

void VisualEditableFloat::UpdateText() {
    const std::string text = EditableFloatModel::UpdateText(platform::UiDecimalSeparator());
    ShowText(text, ShowsOutOfRange());
}

void VisualEditableFloat::ShowValueAs(float v, const std::string& text) {
    TakeOwnersValue(v);
    ShowText(text, ShowsOutOfRange());
}

void VisualEditableFloat::DoExit() {
    const bool typed = Typing();
    const controls::TakeOverResult result = Leave(text().toStdString(), platform::UiDecimalSeparator());
    if (!result.error.empty()) platform::Dialogs().Show(platform::MessageKind::Plain, result.error);
    if (result.update_text) {
        UpdateText();
    } else if (typed) {
        ShowColors(ShowsOutOfRange());
    }
    RaiseExit();
}

char VisualEditableFloat::FilterChar(char c) const {
    return EditableFloatModel::FilterChar(c, platform::UiDecimalSeparator());
}
