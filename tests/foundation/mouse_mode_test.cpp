// The tool's number as the command language and the settings give it: every
// number of a tool comes back as the same tool, any other is refused.
#include <gtest/gtest.h>

#include <climits>

#include "foundation/mouse_mode.h"

namespace {

using viewer::MouseMode;

TEST(MouseModeNumber, EachToolRoundTripsAndOtherNumbersAreRefusedLeavingTheMode) {
    for (int code = 1; code <= 8; ++code) {
        MouseMode mode = MouseMode::Panning;
        ASSERT_TRUE(viewer::MouseModeOf(code, &mode)) << code;
        EXPECT_EQ(viewer::MouseModeCode(mode), code);
    }
    EXPECT_EQ(viewer::MouseModeCode(MouseMode::HistogramOptimization), 2);
    EXPECT_EQ(viewer::MouseModeCode(MouseMode::Cropping), 8);
    for (int code : {0, 9, -1, 10, INT_MIN, INT_MAX}) {
        MouseMode mode = MouseMode::Statistics;
        EXPECT_FALSE(viewer::MouseModeOf(code, &mode)) << code;
        EXPECT_EQ(mode, MouseMode::Statistics) << code;
    }
}

}  // namespace
