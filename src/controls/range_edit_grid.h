// The six start, size and end edits of a window's two axes as the crop and
// the statistics windows show them, over the rules that link them
// (linked_range_edits.h): under the captions "start", "size" and "end", one
// row per axis, each edit's exit handed to the window's handler for it.
#pragma once

#include <array>
#include <utility>

#include "controls/visual_editable_int.h"

class QGridLayout;
class QString;
class QWidget;

namespace controls {

struct RangeEditWidgets {
    VisualEditableInt* x_start = nullptr;
    VisualEditableInt* x_size = nullptr;
    VisualEditableInt* x_end = nullptr;
    VisualEditableInt* y_start = nullptr;
    VisualEditableInt* y_size = nullptr;
    VisualEditableInt* y_end = nullptr;

    std::array<VisualEditableInt*, 6> All() const { return {x_start, x_size, x_end, y_start, y_size, y_end}; }
};

// Makes the six edits in parent (seven characters at most, their designed
// colours recorded) and puts them into grid: the captions in row 0 from
// column 1, the axis captions in column 0 of rows 1 (x) and 2 (y).
RangeEditWidgets AddRangeEdits(QWidget& parent, QGridLayout& grid, const QString& x_caption,
                               const QString& y_caption);

// Each edit's exit calls on_exit with the edit it is, named as the windows'
// models name theirs (Edit::x_start ... Edit::y_end).
template <class Edit, class OnExit>
void SetRangeEditExits(const RangeEditWidgets& e, const OnExit& on_exit) {
    const std::pair<VisualEditableInt*, Edit> edits[] = {{e.x_start, Edit::x_start}, {e.x_size, Edit::x_size},
                                                         {e.x_end, Edit::x_end},     {e.y_start, Edit::y_start},
                                                         {e.y_size, Edit::y_size},   {e.y_end, Edit::y_end}};
    for (const auto& [edit, which] : edits) edit->OnExit = [on_exit, which = which] { on_exit(which); };
}

// Before the window's handler goes: no exit calls it any more.
void ClearRangeEditExits(const RangeEditWidgets& edits);

// Shows each edit's value.
void ShowRangeEdits(const RangeEditWidgets& edits);

}  // namespace controls
