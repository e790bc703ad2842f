// The start, size and end edits of one axis of a window kept consistent: the
// rules the statistics window and the crop window both link their six edits by.
#pragma once

#include <cstdint>

#include "controls/editable_number_model.h"
#include "foundation/constants.h"

namespace controls {

// The edit the user left; none re-validates the whole axis.
enum class RangeEdit { none, start, size, end };

struct RangeEdits {
    EditableIntModel& start;
    EditableIntModel& size;
    EditableIntModel& end;
};

// Corners kept beside the edits (the crop window's members). Each rule that
// takes or computes a corner stores it here; a start or end rule whose edit
// has no valid value unsets its corner.
struct RangeCorners {
    std::int32_t first = UndefinedInt;
    std::int32_t second = UndefinedInt;
};

// Which edits got a new value and must show it.
struct RangeEditsSet {
    bool start = false;
    bool size = false;
    bool end = false;
};

// Runs the start, size and end rules (each when its edit is the sender or
// there is none, and only when that edit holds a valid value). A computed
// value may fall outside its edit's limits; it is stored all the same and
// then counts as invalid. Arithmetic is 64-bit, saturated into 32 bits short
// of UndefinedInt.
RangeEditsSet LinkRangeEdits(RangeEdits edits, RangeEdit sender, RangeCorners* corners = nullptr);

// The limits of one axis of an image `pixels` wide (or high), counted up to
// INT32_MAX: start and end 0 .. pixels - 1, size 1 .. pixels.
void SetRangeEditLimits(RangeEdits edits, std::uint64_t pixels);

}  // namespace controls
