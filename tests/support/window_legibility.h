// Whether a window's texts can be read: each shown text fits its widget, is
// drawn in a colour apart from what lies behind it, and the caption fits the
// title bar. Show the window (offscreen) before asking, so its layout is set.
#pragma once

#include <string>
#include <vector>

class QAbstractItemView;
class QWidget;

namespace testing_support {

struct LegibilityOptions {
    // Item views whose cells are checked too, by column (headers are always).
    struct Columns {
        const QAbstractItemView* view;
        std::vector<int> columns;
    };
    std::vector<Columns> cells;
    // What the window manager's title buttons and frame take from a title bar.
    int title_buttons_width = 100;
    // False for a window whose caption is not shown (a child form).
    bool check_caption = true;
    // The smallest screen the window must fit on, its frame included: 1600 x
    // 1000 at a scale factor of 1.5. 0: not checked.
    int screen_width = 1066;
    int screen_height = 666;
};

// One line per problem, naming the widget, its text and what is wrong: a text
// wider (or taller) than its widget leaves for it; a widget reaching out of
// its parent; a foreground colour close to its background's (by palette and
// as rendered, so a background no one paints shows too); a caption longer
// than the title bar; a window whose least size does not fit the screen.
// Empty when every text can be read. Checks the visible
// labels, buttons with text, group box titles, combo boxes (current and
// longest item), item view headers and the cells asked for.
std::vector<std::string> LegibilityProblems(const QWidget& window, const LegibilityOptions& options = {});

// One line per shown memo (plain text edit) or list that cannot show all of
// its text at once: it would scroll either way, a memo wraps a line of its
// own, or a list item lies outside the view. For windows whose memos and
// lists are meant to be read whole.
std::vector<std::string> ScrollingProblems(const QWidget& window);

}  // namespace testing_support
