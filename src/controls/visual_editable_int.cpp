#include "controls/visual_editable_int.h"

#include <algorithm>
#include <string>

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

char VisualEditableInt::FilterChar(char c) const { return EditableIntModel::FilterChar(c); }
