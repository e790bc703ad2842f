// The edit for integer values: as VisualEditableFloat, for whole numbers;
// no value is UndefinedInt. A text limit is raised, when the text is shown,
// to a character more than the longest value of the range.
#pragma once

#include "controls/editable_number_model.h"
#include "controls/visual_numeric_edit.h"

// Min, Max and Value are the model's fields, written directly by the owner.
class VisualEditableInt : public VisualNumericEdit, public controls::EditableIntModel {
public:
    explicit VisualEditableInt(QWidget* parent = nullptr);

    // An equal value does nothing, not even a redraw.
    void SetValue(std::int32_t v);
    void Clear();
    void UpdateText() override;
    bool ShowsOutOfRange() const override { return EditableIntModel::ShowsOutOfRange(); }

protected:
    void ClearValue() override { Clear(); }
    controls::TypedEntry& Entry() override { return *this; }
    char FilterChar(char c) const override;
    controls::TakeOverResult LeaveText(const std::string& text) override { return Leave(text); }
};
