#include "controls/visual_editable_int.h"

#include "platform/dialog_service.h"

VisualEditableInt::VisualEditableInt(QWidget* parent) : VisualNumericEdit(parent) {}

void VisualEditableInt::SetValue(std::int32_t v) {
    if (v == Value) return;
    Value = v;
    UpdateText();
}

void VisualEditableInt::Clear() { SetValue(UndefinedInt); }

void VisualEditableInt::UpdateText() { ShowText(EditableIntModel::UpdateText(), ShowsOutOfRange()); }

void VisualEditableInt::DoExit() {
    const bool typed = Typing();
    const controls::TakeOverResult result = Leave(text().toStdString());
    if (!result.error.empty()) platform::Dialogs().Show(platform::MessageKind::Plain, result.error);
    if (result.update_text) {
        UpdateText();
    } else if (typed) {
        ShowColors(ShowsOutOfRange());
    }
    RaiseExit();
}

char VisualEditableInt::FilterChar(char c) const { return EditableIntModel::FilterChar(c); }
