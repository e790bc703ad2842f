// The start, size and end linking the statistics and crop windows share, as
// one table of edits typed on the x axis of an image 31 to 600 pixels wide;
// each window's test maps them onto its own edits and checks what follows.
#pragma once

#include <vector>

#include "foundation/constants.h"

namespace testing_support {

enum class AxisEdit { start, size, end };

struct TypedEdit {
    AxisEdit edit;
    int value;
};

struct LinkedEditCase {
    std::vector<TypedEdit> steps;
    int start, size, end;  // the three edits afterwards
    bool end_red;  // the end lies beyond the image: shown red, not used
};

inline std::vector<LinkedEditCase> LinkedEditCases() {
    const int U = UndefinedInt;
    return {
        {{{AxisEdit::start, 10}, {AxisEdit::end, 20}}, 10, 11, 20, false},
        {{{AxisEdit::start, 10}, {AxisEdit::end, 20}, {AxisEdit::size, 5}}, 10, 5, 14, false},
        {{{AxisEdit::start, 10}, {AxisEdit::end, 5}, {AxisEdit::size, 3}}, 10, 3, 8, false},
        {{{AxisEdit::end, 30}, {AxisEdit::size, 5}}, 26, 5, 30, false},
        {{{AxisEdit::start, 10}, {AxisEdit::end, 600}}, 10, U, 600, true},
    };
}

}  // namespace testing_support
