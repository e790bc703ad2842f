/*
 * Drives LeversModel without a window, against a fixture host that plays the display, the command
 * runner and the settings. A test runs a command line or calls a handler on the model, and the
 * host records what the model executed, forwarded, logged, stored or drew in return. Because a
 * control may run its own command after the typed one, several tests clear the records just before
 * the step they measure. Points, plot range, marker and optimisation window are state of one
 * model, so later steps in a test build on earlier ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <string>
#include <vector>

#include "levers_fixture.h"
#include "viewer/levers/levers_math.h"

namespace {

using levers::Bar;
using levers::Box;
using levers_test::Levers;
using Lines = std::vector<std::string>;

TEST(LeversModel, StartsResetWithTheStoredSwitchesAndKeepArea) {
    // Host and edits are declared before the model that is bound to them, so they outlive it.
    // has_viewer is cleared before Initialise, so that the box's handler stores its setting
    // without running a command.
    levers_test::Host host;
    host.has_viewer = false;
    levers_test::Edits edits;
    levers::LeversModel m(host, edits.Bound());
    m.Initialise(false, true, false, 150.0f);
    EXPECT_EQ(m.black.Value, 0);
    EXPECT_EQ(m.white.Value, 65535);
    EXPECT_FLOAT_EQ(m.gamma.Value, 1.0f);
    EXPECT_FALSE(m.Checked(Box::LogYScale));
    EXPECT_TRUE(m.Checked(Box::LatitudeWarning));
    EXPECT_EQ(host.stored["levers_latitude_warning"], 1.0f);  // the box's handler stored it again
    EXPECT_TRUE(host.executed.empty());                       // no viewer: no command
    // A stored keep area outside 1..100 stands invalid: the optimisations keep everything.
    EXPECT_FALSE(m.keep_area.HasValidValue());
    EXPECT_FLOAT_EQ(m.KeepFraction(), 1.0f);
}

TEST(LeversModel, SetGammaOffTheTrackBarGridIsReissuedByTheTrackBar) {
    Levers l;
    l.host.Run("set_gamma 1.5");
    EXPECT_EQ(l.model.Track(Bar::Gamma).position, 165);
    // 1.5 rounds to position 165, worth 1.492, so the bar runs a second line with 1.49. That
    // second line is the one mirrored; the typed line does not appear in the forwarded list.
    EXPECT_EQ(l.host.executed, (Lines{"set_gamma 1.5", "set_gamma 1.49"}));
    EXPECT_EQ(l.host.forwarded, (Lines{"set_gamma 1.49"}));
    EXPECT_FLOAT_EQ(l.host.display.gamma, 1.49f);
    EXPECT_FLOAT_EQ(l.model.gamma.Value, 1.49f);
    // Gammas on the grid stay exact.
    for (const char* g : {"2", "3", "1"}) {
        l.host.ClearRecords();
        l.host.Run(std::string("set_gamma ") + g);
        EXPECT_EQ(l.host.executed.size(), 1u) << g;
        EXPECT_FLOAT_EQ(l.host.display.gamma, std::stof(g));
    }
    l.host.ClearRecords();
    // 1.2345 rounds to position 147, worth about 1.232. Both read 1.23 at two decimals, so there
    // is nothing to reissue.
    l.host.Run("set_gamma 1.2345");  // kept to two decimals
    EXPECT_FLOAT_EQ(l.host.display.gamma, 1.23f);
    EXPECT_EQ(l.host.executed, (Lines{"set_gamma 1.2345"}));
}

TEST(LeversModel, OutOfRangeValuesAreHeldButNotApplied) {
    Levers l;
    l.host.Run("set_black_point 70000");
    // The edit keeps the number typed, but 70000 is above 65535, so it counts as invalid and the
    // display stays at 0.
    EXPECT_EQ(l.model.black.Value, 70000);
    EXPECT_FALSE(l.model.black.HasValidValue());
    EXPECT_EQ(l.host.display.black, 0);
    l.host.Run("set_black_white_gamma 40000 1000 1");  // inverted mapping
    EXPECT_EQ(l.host.display.black, 40000);
    EXPECT_EQ(l.host.display.white, 1000);
    EXPECT_LE(l.model.histogram_start.Value, 1000);
    EXPECT_GE(l.model.histogram_end.Value, 40000);
    EXPECT_EQ(l.model.Track(Bar::Black).position, 40000);
    EXPECT_EQ(l.model.Track(Bar::White).position, 1000);
}

TEST(LeversModel, ResetAfterNarrowingRestoresTheFullRange) {
    Levers l;
    l.host.Run("set_black_white_gamma 1000 3000 2");
    l.model.histogram_start.Value = 900;
    l.model.histogram_end.Value = 3100;
    l.model.OnHistogramScopeChange();
    EXPECT_EQ(l.model.Track(Bar::Black).min, 900);
    // 0 and 65535 lie outside the range of 900 to 3100, so the range has to widen with the points
    // or the bars could not reach them.
    l.host.Run("reset_levers");
    EXPECT_EQ(l.host.display.black, 0);
    EXPECT_EQ(l.host.display.white, 65535);
    EXPECT_FLOAT_EQ(l.host.display.gamma, 1.0f);
    EXPECT_EQ(l.model.histogram_start.Value, 0);
    EXPECT_EQ(l.model.histogram_end.Value, 65535);
    EXPECT_EQ(l.model.Track(Bar::Black).min, 0);
    EXPECT_EQ(l.model.Track(Bar::White).max, 65535);
}

// 100 x 100, values 1000 + x + 100 * y (1000 .. 10999).
template <class L>
void Ramp(L& l) {
    // Each value occurs once, so a cut of n pixels moves an end by exactly n grey values.
    l.SetImage(100, 100, [](std::uint32_t x, std::uint32_t y) { return 1000 + x + 100 * y; });
}

TEST(LeversModel, OptimizeFullCutsTheWholeHistogramAndNarrowsThePlot) {
    Levers l;
    Ramp(l);
    l.host.Run("optimize_full");
    // 10000 distinct values, 1 % kept out: 50 cut at each end.
    EXPECT_EQ(l.host.display.black, 1050);
    EXPECT_EQ(l.host.display.white, 10949);
    EXPECT_EQ(l.model.histogram_start.Value, 1050);
    EXPECT_EQ(l.model.histogram_end.Value, 10949);
    EXPECT_EQ(l.model.Track(Bar::Black).min, 1050);
    EXPECT_EQ(l.host.open_waits, 0);
    l.model.keep_area.Value = 100.0f;
    // The range stands at 1050 to 10949 from the first run, yet the result reaches 1000 and 10999:
    // the cut works on the whole image, not on the plotted range.
    l.host.Run("optimize_full");
    EXPECT_EQ(l.host.display.black, 1000);
    EXPECT_EQ(l.host.display.white, 10999);
}

TEST(LeversModel, OptimizeViewCutsTheVisiblePart) {
    Levers l;
    l.host.display.Resize(50, 40);
    Ramp(l);
    l.host.display.SetImageAndZoom(&l.host.image, 1.0f);
    l.model.keep_area.Value = 100.0f;
    l.host.Run("optimize_view");
    int r[4];
    levers::VisibleRect(l.host.display.zoom, l.host.display.offset_x, l.host.display.offset_y, 50, 40, r);
    // The ramp grows to the right and downwards, so the minimum is the top left visible pixel and
    // the maximum the bottom right one. The rectangle is clipped to the image, and its right and
    // bottom are exclusive, hence the - 1.
    const int lo = 1000 + std::max(r[0], 0) + 100 * std::max(r[1], 0);
    const int hi = 1000 + std::min(r[2], 100) - 1 + 100 * (std::min(r[3], 100) - 1);
    EXPECT_EQ(l.host.display.black, lo);
    EXPECT_EQ(l.host.display.white, hi);
}

TEST(LeversModel, OptimizeWithoutImageOnlyForgetsTheWindow) {
    Levers l;
    l.host.Run("optimize_win 1 2 3 4");
    // Optimising the whole image or the view drops a remembered window even when there are no
    // pixels to measure, and no wait may be left open on that path.
    l.host.Run("optimize_full");
    EXPECT_TRUE(l.model.optimize_window.AnyUnset());
    EXPECT_EQ(l.host.display.black, 0);
    EXPECT_EQ(l.host.display.white, 65535);
    l.host.Run("optimize_win 1 2 3 4");
    l.host.Run("optimize_view");
    EXPECT_TRUE(l.model.optimize_window.AnyUnset());
    EXPECT_EQ(l.host.open_waits, 0);
}

TEST(LeversModel, OptimizeWindowCornersOrderRepeatAndSinglePixel) {
    Levers l;
    Ramp(l);
    l.model.keep_area.Value = 100.0f;
    // The near corner (10, 20) gives 1000 + 10 + 100 * 20 = 3010. The far one is limited to (99,
    // 99), worth 10999.
    l.host.Run("optimize_win 200 150 10 20");  // clipped to the image
    EXPECT_EQ(l.host.display.black, 1000 + 10 + 2000);
    EXPECT_EQ(l.host.display.white, 10999);
    Levers k;
    Ramp(k);
    k.model.keep_area.Value = 100.0f;
    k.host.Run("optimize_win 10 20 200 150");
    EXPECT_EQ(k.host.display.black, l.host.display.black);
    EXPECT_EQ(k.host.display.white, l.host.display.white);

    // One pixel: remembered, not optimised.
    l.host.Run("optimize_win 10 10 10 10");
    EXPECT_EQ(l.model.optimize_window, (levers::OptimizeWindowCorners{10, 10, 10, 10}));
    // 3010 is left over from the first command, which shows that the one-pixel window moved no
    // point.
    EXPECT_EQ(l.host.display.black, 3010);

    // The huge corners do not overflow.
    l.host.Run("optimize_win 0 0 2147483647 2147483647");
    EXPECT_EQ(l.host.display.black, 1000);
    EXPECT_EQ(l.host.display.white, 10999);
}

TEST(LeversModel, ARememberedWindowIsReappliedByItsExtremesAfterAChange) {
    Levers l;
    Ramp(l);
    // The window holds 10 x 10 pixels from 2010 to 2919, so cutting one at each end gives 2011 and
    // 2918.
    l.host.Run("optimize_win 10 10 19 19");  // 99 % of 100 pixels: cut of 1 (0.5 rounded up)
    EXPECT_EQ(l.host.display.black, 2011);
    EXPECT_EQ(l.host.display.white, 2918);
    // The pixels change in place; the same command again does nothing.
    for (auto& v : l.host.image.data) v = static_cast<unsigned short>(v + 5);
    // The corners equal the remembered ones, so the command is skipped; a fresh cut would have
    // given 2016.
    l.host.Run("optimize_win 10 10 19 19");
    EXPECT_EQ(l.host.display.black, 2011);
    // The change notice re-applies the window by min and max through the LUT, with no cut.
    for (std::uint32_t v = 0; v < 65536; ++v) l.host.lut.table[v] = static_cast<unsigned short>(v / 2);
    l.host.lut.linear = false;
    l.model.ImageChanged();
    // Integer halves: 2015 gives 1007 and 2924 gives 1462.
    EXPECT_EQ(l.host.display.black, (2010 + 5) / 2);
    EXPECT_EQ(l.host.display.white, (2919 + 5) / 2);
}

TEST(LeversModel, SelectedWindowIsLoggedMirroredAndDrawnWhenItChangesNothing) {
    Levers l;
    Ramp(l);
    l.host.ClearRecords();
    l.model.SelectOptimizeWindow(10, 10, 10, 10);  // one pixel: drawn, not applied
    EXPECT_EQ(l.host.logged, (Lines{"optimize_win 10 10 10 10 (G)"}));
    EXPECT_EQ(l.host.forwarded, (Lines{"optimize_win 10 10 10 10"}));
    EXPECT_EQ(l.host.frames, (Lines{"10 10 10 10"}));
    l.model.SelectOptimizeWindow(12, 12, 12, 12);
    EXPECT_EQ(l.host.frames, (Lines{"10 10 10 10", "10 10 10 10", "12 12 12 12"}));  // old erased, new drawn
    l.host.mirror = false;
    l.model.SelectOptimizeWindow(0, 0, 99, 99);
    EXPECT_EQ(l.host.forwarded.size(), 2u);
    EXPECT_EQ(l.host.display.black, 1050);
    EXPECT_EQ(l.model.optimize_window, (levers::OptimizeWindowCorners{0, 0, 99, 99}));
    EXPECT_TRUE(l.host.executed.empty());  // applied directly, not run as a command
}

TEST(LeversModel, DraggingTheBlackPointMirrorsARelativeShiftAndRunsTheAbsoluteLine) {
    Levers l;
    l.host.Run("set_black_white_gamma 1000 3000 1");
    // With no image loaded the window is remembered without moving the points, so they are still
    // 1000 and 3000 when the drag starts.
    l.host.Run("optimize_win 1 1 5 5");
    l.host.ClearRecords();
    l.model.SetTrackBarPosition(Bar::Black, 1500);
    // Black moves by 500 of the 2000 between the points, hence 0.25, while white stays, hence 0.
    // The local line carries the absolute position instead.
    EXPECT_EQ(l.host.forwarded, (Lines{"set_black_white_rel 0.25 0"}));
    EXPECT_EQ(l.host.executed, (Lines{"set_black_point 1500"}));
    EXPECT_EQ(l.host.display.black, 1500);
    EXPECT_TRUE(l.model.optimize_window.AnyUnset());  // every interactive change forgets the window

    // Category unticked: the local line still runs, nothing is mirrored.
    l.host.ClearRecords();
    l.host.mirror = false;
    l.model.SetTrackBarPosition(Bar::White, 2000);
    EXPECT_TRUE(l.host.forwarded.empty());
    EXPECT_EQ(l.host.executed, (Lines{"set_white_point 2000"}));
}

TEST(LeversModel, CtrlDragKeepsTheDistanceUntilTheOtherPointMeetsTheRangeEnd) {
    Levers l;
    l.host.Run("set_black_white_gamma 1000 3000 1");
    l.model.histogram_start.Value = 500;
    l.model.histogram_end.Value = 4000;
    l.model.OnHistogramScopeChange();
    l.host.ctrl = true;
    l.host.ClearRecords();
    l.model.SetTrackBarPosition(Bar::Black, 1400);
    EXPECT_EQ(l.host.display.black, 1400);
    EXPECT_EQ(l.host.display.white, 3400);
    EXPECT_EQ(l.host.executed, (Lines{"set_black_white_gamma 1400 3400 1.00"}));
    // The distance of 2000 is kept: white stops at 4000, so black ends at 2000 and not at 2500,
    // and its bar is pulled back to match.
    l.model.SetTrackBarPosition(Bar::Black, 2500);  // white would pass 4000
    EXPECT_EQ(l.host.display.white, 4000);
    EXPECT_EQ(l.host.display.black, 2000);
    EXPECT_EQ(l.model.Track(Bar::Black).position, 2000);
}

TEST(LeversModel, TheSwitchesRunTheirCommandOnceMoreAndStoreTheSetting) {
    Levers l;
    l.host.ClearRecords();
    l.host.Run("set_negative_representation on");
    EXPECT_EQ(l.host.forwarded, (Lines{"set_negative_representation true"}));
    // The typed line sets the box, and the box's handler runs the command in its own spelling.
    // That second line finds the box already set, which ends the chain after two.
    EXPECT_EQ(l.host.executed, (Lines{"set_negative_representation on", "set_negative_representation true"}));
    EXPECT_TRUE(l.host.display.negative);
    EXPECT_TRUE(l.host.main_negative);
    EXPECT_TRUE(l.model.Checked(Box::Negative));
    EXPECT_EQ(l.host.stored["levers_display_negative"], 1.0f);
    // The same state again: nothing runs.
    l.host.ClearRecords();
    l.host.Run("set_negative_representation on");
    EXPECT_EQ(l.host.executed.size(), 1u);
    // The box set by the program (the View menu, a dataset) runs the handler as a click does.
    l.model.SetChecked(Box::LatitudeWarning, true);
    EXPECT_EQ(l.host.executed.back(), "set_latitude_warning true");
    EXPECT_TRUE(l.host.display.latitude_warning);
    EXPECT_TRUE(l.host.main_latitude);
    EXPECT_EQ(l.host.stored["levers_latitude_warning"], 1.0f);
}

TEST(LeversPlot, ColumnsCountsAndMarkerTexts) {
    Levers l;
    l.SetImage(10, 10, [](std::uint32_t x, std::uint32_t) { return x * 20; });  // 0, 20, .., 180: 10 each
    l.model.SetChecked(Box::LogYScale, false);
    ASSERT_EQ(l.model.plot_counts.size(), 494u);
    EXPECT_FLOAT_EQ(l.model.plot_counts[0], 70.0f);  // column 0 covers 0..131: 0, 20, .., 120
    // On the linear scale the height is the count per grey value: 70 pixels over 132 values.
    EXPECT_FLOAT_EQ(l.model.plot_heights[0], 70.0f / 132.0f);
    l.model.OnPlotMouseDown(0, false);
    EXPECT_EQ(l.host.texts.input, "0 - 131");
    EXPECT_EQ(l.host.texts.occurrences, "70");
    EXPECT_EQ(l.host.texts.output, "0 - 0");
    // The start can be set from a marker that is not above black, while the end needs one on the
    // white side. Column 0 meets just the first condition.
    EXPECT_TRUE(l.host.start_enabled);
    EXPECT_FALSE(l.host.end_enabled);
    // A range narrower than the plot: neighbouring columns repeat one value.
    l.model.histogram_start.Value = 100;
    l.model.histogram_end.Value = 299;
    l.host.Run("set_black_white_gamma 150 250 1");
    l.model.OnHistogramScopeChange();
    EXPECT_EQ(l.model.info_marker, -1);  // a range change drops the marker
    EXPECT_EQ(l.model.PlotXToGreyValue(0), 100);
    EXPECT_EQ(l.model.PlotXToGreyValue(1), 100);
    EXPECT_FLOAT_EQ(l.model.plot_counts[0], 10.0f);   // value 100
    EXPECT_EQ(l.model.PlotXToGreyValue(25), 110);
    EXPECT_FLOAT_EQ(l.model.plot_counts[25], 0.0f);
    // 494 * 40 / 200 truncates to 98, a column that still shows 139, so + 1 reaches the first
    // column of 140.
    const int x140 = 494 * 40 / 200 + 1;  // a column of value 140
    EXPECT_EQ(l.model.PlotXToGreyValue(x140), 140);
    EXPECT_FLOAT_EQ(l.model.plot_counts[std::size_t(x140)], 10.0f);
    EXPECT_EQ(l.model.InfoMarkerTexts(x140).input, "140");
    // Log scale.
    l.model.SetChecked(Box::LogYScale, true);
    // The logarithm is taken of the count plus one, so an empty column gets height 0 and not the
    // logarithm of 0.
    EXPECT_FLOAT_EQ(l.model.plot_heights[std::size_t(x140)], std::log10(11.0f));
    EXPECT_EQ(l.host.stored["levers_log_histogram"], 1.0f);
}

TEST(LeversPlot, MarkerTrackingCtrlClickAndTheRangeButtons) {
    Levers l;
    l.host.Run("set_black_white_gamma 1000 3000 1");
    l.model.OnPlotMouseDown(10, false);
    l.model.OnPlotMouseMove(600);  // limited to the plot
    EXPECT_EQ(l.model.info_marker, 493);
    EXPECT_EQ(l.host.markers, (std::vector<int>{10, 10, 493}));  // drawn, erased, drawn
    EXPECT_TRUE(l.host.end_enabled);
    const int start = l.model.histogram_start.Value;
    l.model.OnSetHistogramStartClick();  // the marker lies above black: refused, the other button stays
    EXPECT_EQ(l.model.histogram_start.Value, start);
    EXPECT_FALSE(l.host.start_enabled);
    EXPECT_TRUE(l.host.end_enabled);
    l.model.OnPlotMouseUp();
    // Once the button is released a move is ignored, so the marker stays at 493.
    l.model.OnPlotMouseMove(5);
    EXPECT_EQ(l.model.info_marker, 493);
    l.model.OnPlotMouseDown(5, true);
    EXPECT_EQ(l.model.info_marker, -1);
    EXPECT_FALSE(l.host.start_enabled);
    EXPECT_FALSE(l.host.end_enabled);
    EXPECT_TRUE(l.host.texts.input.empty());

    l.host.Run("set_black_white_gamma 30000 40000 1");
    l.model.histogram_start.Value = 20000;
    l.model.histogram_end.Value = 50000;
    l.model.OnHistogramScopeChange();
    l.model.DecHistogramStart();  // a tenth of 30001
    EXPECT_EQ(l.model.histogram_start.Value, 17000);
    // Twenty steps would overshoot by far; the start stops at 0 and the end at 65535, the limits
    // of a 16-bit grey value.
    for (int i = 0; i < 20; ++i) l.model.DecHistogramStart();
    EXPECT_EQ(l.model.histogram_start.Value, 0);
    for (int i = 0; i < 20; ++i) l.model.IncHistogramEnd();
    EXPECT_EQ(l.model.histogram_end.Value, 65535);
    // The marker's value becomes the range start.
    l.model.OnPlotMouseDown(10, false);
    EXPECT_TRUE(l.host.start_enabled);
    l.model.OnSetHistogramStartClick();
    // Column 10 begins at 655360 / 494, truncated to 1326. That lies below black at 30000, so the
    // start may move there.
    EXPECT_EQ(l.model.histogram_start.Value, 10 * 65536 / 494);
    EXPECT_EQ(l.model.info_marker, -1);
    l.model.OnSetHistogramEndClick();  // no marker: refused
    EXPECT_EQ(l.model.histogram_end.Value, 65535);
    for (int i = 0; i < 30; ++i) l.model.IncHistogramStart();
    EXPECT_EQ(l.model.histogram_start.Value, 30000);  // not past the black point
}

TEST(LeversPlot, ANotYetLaidOutPlotIsEmpty) {
    Levers l;
    // The width is zeroed before the image is set, because setting the image is what rebuilds the
    // plot here. With no columns, a click has nothing to describe and leaves the texts empty.
    l.host.plot_width = 0;
    Ramp(l);
    EXPECT_TRUE(l.model.plot_counts.empty());
    l.model.OnPlotMouseDown(3, false);
    EXPECT_TRUE(l.host.texts.input.empty());
}

}  // namespace
