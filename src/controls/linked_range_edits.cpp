/*
 * Keeps the start, size and end of an inclusive range in agreement by recomputing one edit from
 * the other two. LinkRangeEdits reads and writes the models' Value fields only; the returned flags
 * tell the caller which edits to show again. When no sender is given the three rules run in the
 * order start, size, end, and each sees what the one before it wrote.
 */
#include "controls/linked_range_edits.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace controls {

namespace {

// The low bound is one above UndefinedInt, so a computed number can't be mistaken for no value.
std::int32_t Saturated(std::int64_t v) {
    constexpr std::int64_t low = std::int64_t(UndefinedInt) + 1;
    constexpr std::int64_t high = std::numeric_limits<std::int32_t>::max();
    return std::int32_t(std::clamp(v, low, high));
}

// Both ends count and their order doesn't matter: 10 to 19 and 19 to 10 both give 10.
std::int32_t SizeOf(std::int64_t s, std::int64_t e) { return Saturated(std::llabs(e - s) + 1); }

void Set(EditableIntModel& edit, std::int32_t value, bool& set) {
    edit.Value = value;
    set = true;
}

}  // namespace

RangeEditsSet LinkRangeEdits(RangeEdits edits, RangeEdit sender, RangeCorners* corners) {
    RangeCorners unused;
    RangeCorners& c = corners ? *corners : unused;
    RangeEditsSet set;
    auto& start = edits.start;
    auto& size = edits.size;
    auto& end = edits.end;

    if (sender == RangeEdit::start || sender == RangeEdit::none) {
        if (start.HasValidValue()) {
            c.first = start.Value;
            // A valid end wins over the size: start 10 and end 19 set the size to 10. Only without
            // one does the size place the end, so start 10 and size 5 give end 14.
            if (end.HasValidValue()) {
                Set(size, SizeOf(start.Value, end.Value), set.size);
            } else if (size.HasValidValue()) {
                c.second = Saturated(std::int64_t(start.Value) + size.Value - 1);
                Set(end, c.second, set.end);
            }
        } else {
            c.first = UndefinedInt;
        }
    }
    if ((sender == RangeEdit::size || sender == RangeEdit::none) && size.HasValidValue()) {
        if (start.HasValidValue()) {
            // An end left of the start keeps the window growing leftwards.
            const bool leftwards = end.HasValidValue() && end.Value < start.Value;
            // The start stays put and the end moves: start 10 and size 5 give end 14, or 6 if the
            // end was left of the start.
            c.second = Saturated(leftwards ? std::int64_t(start.Value) - size.Value + 1
                                           : std::int64_t(start.Value) + size.Value - 1);
            Set(end, c.second, set.end);
        } else if (end.HasValidValue()) {
            c.first = Saturated(std::int64_t(end.Value) - size.Value + 1);
            Set(start, c.first, set.start);
        }
    }
    if (sender == RangeEdit::end || sender == RangeEdit::none) {
        if (end.HasValidValue()) {
            c.second = end.Value;
            if (start.HasValidValue()) {
                Set(size, SizeOf(start.Value, end.Value), set.size);
            } else if (size.HasValidValue()) {
                c.first = Saturated(std::int64_t(end.Value) - size.Value + 1);
                Set(start, c.first, set.start);
            }
        } else {
            c.second = UndefinedInt;
        }
    }
    return set;
}

void SetRangeEditLimits(RangeEdits edits, std::uint64_t pixels) {
    // Capped while still 64-bit unsigned; narrowing first could turn a large count negative.
    const auto n = std::int32_t(std::min<std::uint64_t>(pixels, std::numeric_limits<std::int32_t>::max()));
    edits.start.Min = edits.end.Min = 0;
    edits.start.Max = edits.end.Max = n - 1;
    edits.size.Min = 1;
    edits.size.Max = n;
}

}  // namespace controls
