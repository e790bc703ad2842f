// The linking of a window's start, size and end edits along one axis.
#include <gtest/gtest.h>

#include <climits>

#include "controls/linked_range_edits.h"

namespace {

using controls::EditableIntModel;
using controls::LinkRangeEdits;
using controls::RangeCorners;
using controls::RangeEdit;
using controls::RangeEdits;

// Marks an edit without a value; in the wanted results it means that the edit must stay unset.
constexpr int U = UndefinedInt;

// Owns the three models of one axis. LinkRangeEdits writes its results into them through Edits(),
// so the Axis has to outlive what Edits() returns.
struct Axis {
    EditableIntModel start, size, end;
    // The limits a window sets for an image side of `side` pixels.
    explicit Axis(int side, int s, int z, int e) {
        // Positions count from 0 and the end is inclusive, so a side of 512 allows 0 to 511 for
        // start and end, but 1 to 512 for the size.
        start.Min = end.Min = 0;
        start.Max = end.Max = side - 1;
        size.Min = 1;
        size.Max = side;
        start.Value = s;
        size.Value = z;
        end.Value = e;
    }
    RangeEdits Edits() { return {start, size, end}; }
};

struct Case {
    const char* what;
    int start, size, end;
    RangeEdit sender;
    int want_start, want_size, want_end;
};

TEST(LinkRangeEdits, RulesOfEachSender) {
    // With an inclusive end, size = |end - start| + 1 and end = start + size - 1: 10 and 20 give
    // 11, 10 with size 5 gives 14, and end 30 with size 5 gives start 26. Growing leftwards
    // mirrors this: 10 - 3 + 1 = 8. Without a sender, a valid start and end outrank the size, so
    // 99 becomes 11. Size 0 lies below its minimum of 1 and triggers no rule.
    const Case cases[] = {
        {"start and end give the size", 10, U, 20, RangeEdit::end, 10, 11, 20},
        {"a size then moves the end", 10, 5, 20, RangeEdit::size, 10, 5, 14},
        {"start with a size gives the end", 10, 5, U, RangeEdit::start, 10, 5, 14},
        {"a size with an end left of the start grows leftwards", 10, 3, 5, RangeEdit::size, 10, 3, 8},
        {"an end with a size alone gives the start", U, 5, 30, RangeEdit::size, 26, 5, 30},
        {"an end typed with a size gives the start", U, 5, 30, RangeEdit::end, 26, 5, 30},
        {"a reversed start and end have a positive size", 20, U, 10, RangeEdit::start, 20, 11, 10},
        {"a lone start changes nothing", 7, U, U, RangeEdit::start, 7, U, U},
        {"no sender links a start and a size", 10, 5, U, RangeEdit::none, 10, 5, 14},
        {"no sender corrects a stale size", 10, 99, 20, RangeEdit::none, 10, 11, 20},
        {"another edit's rule does not run", 10, 5, U, RangeEdit::end, 10, 5, U},
        {"an invalid sender does nothing", 10, 0, 20, RangeEdit::size, 10, 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Axis axis(512, c.start, c.size, c.end);
        LinkRangeEdits(axis.Edits(), c.sender);
        EXPECT_EQ(axis.start.Value, c.want_start);
        EXPECT_EQ(axis.size.Value, c.want_size);
        EXPECT_EQ(axis.end.Value, c.want_end);
    }
}

TEST(LinkRangeEdits, ReportsWhichEditsToShowAgain) {
    Axis axis(512, 10, 5, U);
    // The flags name the edits whose value the call has set, here the end alone. The sender is not
    // among them, so the text being typed need not be rewritten.
    auto set = LinkRangeEdits(axis.Edits(), RangeEdit::start);
    EXPECT_FALSE(set.start);
    EXPECT_FALSE(set.size);
    EXPECT_TRUE(set.end);
    Axis back(512, U, 5, 30);
    set = LinkRangeEdits(back.Edits(), RangeEdit::end);
    EXPECT_TRUE(set.start);
    EXPECT_FALSE(set.end);
}

TEST(LinkRangeEdits, AComputedValueBeyondTheImageIsKeptAndInvalid) {
    // 500 + 100 - 1 = 599 lies beyond the maximum of 511. It is stored unclamped, so the edit can
    // show it as out of range.
    Axis axis(512, 500, U, U);
    axis.size.Value = 100;
    LinkRangeEdits(axis.Edits(), RangeEdit::size);
    EXPECT_EQ(axis.end.Value, 599);
    EXPECT_FALSE(axis.end.HasValidValue());
    EXPECT_TRUE(axis.end.ShowsOutOfRange());

    // A typed end beyond the image is not used by the rules.
    Axis typed(512, 10, U, 600);
    LinkRangeEdits(typed.Edits(), RangeEdit::end);
    EXPECT_EQ(typed.size.Value, U);
    EXPECT_TRUE(typed.end.ShowsOutOfRange());
}

TEST(LinkRangeEdits, CornersFollowTheRules) {
    RangeCorners corners;
    Axis axis(512, 10, 5, U);
    LinkRangeEdits(axis.Edits(), RangeEdit::none, &corners);
    EXPECT_EQ(corners.first, 10);
    EXPECT_EQ(corners.second, 14);

    // Leaving an edit without a valid value unsets its corner.
    axis.end.Value = U;
    LinkRangeEdits(axis.Edits(), RangeEdit::end, &corners);
    EXPECT_EQ(corners.first, 10);
    EXPECT_EQ(corners.second, U);
    // A value below the minimum of 0 counts like a missing one for the corner.
    axis.start.Value = -3;
    LinkRangeEdits(axis.Edits(), RangeEdit::start, &corners);
    EXPECT_EQ(corners.first, U);

    // A size with only an end places the first corner.
    Axis back(512, U, 5, 30);
    RangeCorners from_end;
    LinkRangeEdits(back.Edits(), RangeEdit::size, &from_end);
    EXPECT_EQ(from_end.first, 26);
}

TEST(LinkRangeEdits, ExtremeLimitsSaturateShortOfTheUnsetValue) {
    // Start and size are both at their upper limits, so they are valid and the rule runs. Their
    // sum does not fit 32 bits, and the end stops at INT_MAX.
    Axis axis(INT_MAX, INT_MAX - 1, INT_MAX, U);
    LinkRangeEdits(axis.Edits(), RangeEdit::start);
    EXPECT_EQ(axis.end.Value, INT_MAX);

    EditableIntModel start, size, end;
    start.Min = end.Min = INT_MIN + 1;
    start.Max = end.Max = INT_MAX;
    size.Min = 1;
    size.Max = INT_MAX;
    start.Value = U;
    size.Value = INT_MAX;
    // The same at the lower limit: end - size + 1 would be -4294967293, and the start stops at
    // INT_MIN + 1, which is also its minimum and therefore valid.
    end.Value = INT_MIN + 1;
    LinkRangeEdits({start, size, end}, RangeEdit::end);
    EXPECT_EQ(start.Value, INT_MIN + 1);  // not UndefinedInt: the edit keeps a value
    EXPECT_TRUE(start.HasValidValue());
}

}  // namespace
