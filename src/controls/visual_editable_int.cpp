#include "controls/visual_editable_int.h"

#include <algorithm>
#include <string>

#include "platform/dialog_service.h"

VisualEditableInt::VisualEditableInt(QWidget* parent) : VisualNumericEdit(parent) {}

void VisualEditableInt::SetValue(std::int32_t v) {
    if (v == Value) return;
    Value = v;
    UpdateText();
}

void VisualEditableInt::Clear() { SetValue(UndefinedInt); }

void VisualEditableInt::UpdateText() {
    const std::string text = EditableIntModel::UpdateText();
    // A character more than the longest value in range: a text typed one
    // digit too long stays whole and shows out of range, instead of being
    // cut to a number that passes.
    const int longest = int(std::max(std::to_string(Min).size(), std::to_string(Max).size()));
    RaiseTextLimit(std::max(longest + 1, int(text.size())));
    ShowText(text, ShowsOutOfRange());
}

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
