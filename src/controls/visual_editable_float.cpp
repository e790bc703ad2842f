/*
 * Joins EditableFloatModel, which makes and reads the text, to the widget that shows it, asking
 * for the interface's decimal separator at each call.
 */
#include "controls/visual_editable_float.h"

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
    // Comes first, so that the range check below judges v and not the former value.
    TakeOwnersValue(v);
    ShowText(text, ShowsOutOfRange());
}

controls::TakeOverResult VisualEditableFloat::LeaveText(const std::string& text) {
    return Leave(text, platform::UiDecimalSeparator());
}

char VisualEditableFloat::FilterChar(char c) const {
    return EditableFloatModel::FilterChar(c, platform::UiDecimalSeparator());
}
