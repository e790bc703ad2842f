// The edit for float values of every dialog and tool window: filters keys,
// takes the text over on exit or Enter, shows out-of-range values white on
// red and no value (UndefinedFloat) as an empty text.
#pragma once

#include "controls/editable_number_model.h"
#include "controls/visual_numeric_edit.h"

// Min, Max, Value and Decimals are the model's fields, written directly by the owner.
class VisualEditableFloat : public VisualNumericEdit, public controls::EditableFloatModel {
public:
    explicit VisualEditableFloat(QWidget* parent = nullptr);

    // An equal value does nothing, not even a redraw.
    void SetValue(float v);
    void Clear();
    void UpdateText() override;
    bool ShowsOutOfRange() const override { return EditableFloatModel::ShowsOutOfRange(); }
    // Shows v in the owner's own text instead of the model's; ends the user's entry.
    void ShowValueAs(float v, const std::string& text);

protected:
    void ClearValue() override { Clear(); }
    controls::TypedEntry& Entry() override { return *this; }
    char FilterChar(char c) const override;
    controls::TakeOverResult LeaveText(const std::string& text) override;
};
