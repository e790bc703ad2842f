// The profiler model's binding, pipeline, readouts, command effects and mouse
// setters against a recording host and view.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>
#include <vector>

#include "platform/ui_locale.h"
#include "profiler_fixture.h"

namespace {

using namespace profiler_test;
using profiler::Readout;
using shell::ProfileSwitch;

bool Shown(const profiler::ProfilerModel& m, Readout r) { return m.Reading(r).shown; }
float Read(const profiler::ProfilerModel& m, Readout r) { return m.Reading(r).value; }
// The markers at a and b (sample indices), the cursor at c.
void Mark(ProfilerFixture& f, float a, float b, float c) {
    f.Profile().mark_a = a;
    f.Profile().mark_b = b;
    f.model.cursor = c;
}

TEST(ProfilerModel, AProfileRegionIsSampledWithStatisticsAndFields) {
    ProfilerFixture f;
    f.Bind();
    // The bound line runs from (10, 5) to (109, 5), both ends included, so it gives 109 - 10 + 1 =
    // 100 samples. The values climb by 10 a sample from 105 to 1095, and most expected numbers in
    // these tests follow from that.
    ASSERT_EQ(f.model.values.size(), 100u);
    EXPECT_EQ(f.model.values[0], 105);
    EXPECT_EQ(f.model.values[99], 1095);
    EXPECT_EQ(f.model.value_min, 105);
    EXPECT_EQ(f.model.value_max, 1095);
    // The median is the element of rank n / 2, not the mean of the two middle ones: rank 50 holds
    // 105 + 50 * 10 = 605, while the mean is (105 + 1095) / 2 = 600.
    EXPECT_EQ(f.model.value_median, 605);
    EXPECT_FLOAT_EQ(f.model.value_mean, 600);
    EXPECT_EQ(Read(f.model, Readout::Max), 1095);
    EXPECT_EQ(f.view.start_x.Value, 10);
    EXPECT_EQ(f.view.end_y.Value, 5);
    // The limits of the coordinate fields come from the bound image, width - 1 and height - 1,
    // here 199 and 19.
    EXPECT_EQ(f.view.start_x.Max, 199);
    EXPECT_EQ(f.view.end_y.Max, 19);
    EXPECT_TRUE(f.view.width.HasValidValue());
    EXPECT_EQ(f.view.smooth.Value, 1);
    EXPECT_TRUE(f.model.Checked(ProfilerBox::OSD));
    EXPECT_FALSE(f.model.Checked(ProfilerBox::FT));
    // Nothing of this changes the region or asks anything.
    EXPECT_FALSE(f.host.modified);
}

TEST(ProfilerModel, DisplayStatesByRegionAndFields) {
    ProfilerFixture f;
    f.Bind();
    // An end point outside the image keeps the fields, shows nothing.
    ProfilerFixture::SetLine(f.host.regions[0], 10, 5, 250, 5);
    f.model.Recalculate();
    // The stored line keeps its 250, and the field shows it marked as out of range, so the user
    // can see what is wrong. The smoothing field, in contrast, goes to undefined while the width
    // stays.
    EXPECT_EQ(f.model.values.size(), 0u);
    EXPECT_EQ(f.view.end_x.Value, 250);
    EXPECT_TRUE(f.view.end_x.ShowsOutOfRange());
    EXPECT_EQ(f.view.width.Value, 1);
    EXPECT_EQ(f.view.smooth.Value, UndefinedInt);
    EXPECT_FALSE(Shown(f.model, Readout::Min));
    EXPECT_EQ(f.model.PercentageText(), "");
    // A smoothing window out of the fields' range: likewise.
    ProfilerFixture::SetLine(f.host.regions[0], 10, 5, 109, 5);
    f.Profile().smooth = 1000;
    // The line is valid again here, so the empty result can come from the smoothing value alone.
    // The coordinate fields stay filled, as for the end point outside.
    f.model.Recalculate();
    EXPECT_EQ(f.model.values.size(), 0u);
    EXPECT_EQ(f.view.start_x.Value, 10);
    // A region of another kind, or none: everything empty.
    f.Profile().smooth = 1;
    f.host.regions[0].kind = measurement::RoiKind::statistics_in_window;
    f.model.Recalculate();
    EXPECT_EQ(f.model.values.size(), 0u);
    EXPECT_EQ(f.view.start_x.Value, UndefinedInt);
    EXPECT_EQ(f.view.width.Value, UndefinedInt);
    f.host.regions[0].kind = measurement::RoiKind::profiling;
    // There is no region 5, so the binding is dropped and the values are emptied. Going back to
    // region 0 samples the line again without a further call.
    f.model.SetRoi(5);
    EXPECT_EQ(f.model.values.size(), 0u);
    EXPECT_FALSE(f.model.HasBoundRegion());
    f.model.SetRoi(0);
    EXPECT_EQ(f.model.values.size(), 100u);
    // Without an image no field holds a valid coordinate.
    f.model.Attach(nullptr, &f.lut, true);
    // With no image the upper limit is -1, below the smallest coordinate 0, so no entry can pass
    // as valid.
    EXPECT_EQ(f.view.start_x.Max, -1);
    EXPECT_EQ(f.model.values.size(), 0u);
}

TEST(ProfilerModel, PostProcessingFollowsTheSwitches) {
    ProfilerFixture f;
    f.Bind();
    // The first and last expected values follow from the ramp. The derivative is 10 throughout;
    // summed after it, 100 * 10 = 1000, which shows that the derivative runs before the
    // integration. The plain sum is 100 * 600 = 60000. The spectrum keeps 100 / 2 + 1 = 51
    // magnitudes: the first is the mean 600, the last the alternating sum 50 * 10 / 100 = 5. The
    // detrend row's first and last are not read, as its branch leaves the loop body early.
    struct Case {
        bool detrend, derivative, integration, fourier;
        std::uint32_t count;
        float first, last;
    };
    // Samples 105 + 10 i over 100 values.
    const Case cases[] = {
        {false, true, false, false, 100, 10, 10},
        {false, true, true, false, 100, 10, 1000},
        {false, false, true, false, 100, 105, 60000},
        {true, false, false, false, 100, -10 * 5.5f + 10 * 0.0f, 0},
        {false, false, false, true, 51, 600, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.detrend << c.derivative << c.integration << c.fourier);
        measurement::Profile& p = f.Profile();
        // All four switches are written in each pass, so no case inherits a step from the one
        // before it.
        p.bkg_correction = c.detrend;
        p.derivative = c.derivative;
        p.integration = c.integration;
        p.fourier_magnitude = c.fourier;
        f.model.Recalculate();
        ASSERT_EQ(f.model.values.size(), c.count);
        if (c.detrend) {
            // The line through the means of the first and last ten is removed:
            // what remains is 10 (i - 4.5) - 10 * 90 / 100 * i, small at both ends.
            EXPECT_NEAR(f.model.values[0], -45, 1e-3);
            continue;
        }
        // The last value gets the wider tolerance because it may be a running sum of 100 floats,
        // up to 60000, or the smallest term of a transform.
        EXPECT_NEAR(f.model.values[0], c.first, 1e-3);
        EXPECT_NEAR(f.model.values[c.count - 1], c.last, 0.05);
        // Spectrum magnitudes are fractions, so the range field gets two decimals, while grey
        // values get none. The OSD box reads as off during the spectrum although the switch in the
        // profile is not touched here.
        EXPECT_EQ(f.view.plot_min.Decimals, c.fourier ? 2 : 0);
        EXPECT_EQ(f.model.Checked(ProfilerBox::OSD), !c.fourier);
    }
}

TEST(ProfilerModel, ZeroOrderRoundsMarkersToWholeSamples) {
    ProfilerFixture f;
    f.Bind();
    for (int representation : {profiler::kZeroOrder, profiler::kFirstOrder}) {
        f.model.ShowRepresentation(representation);
        // The markers are set anew in each pass because the zero-order recomputation writes its
        // rounded values back into the profile: 12.49 becomes 12 and 12.5 becomes 13.
        f.Profile().mark_a = 12.49f;
        f.Profile().mark_b = 12.5f;
        f.model.Recalculate();
        if (representation == profiler::kZeroOrder) {
            EXPECT_EQ(f.Profile().mark_a, 12);
            EXPECT_EQ(f.Profile().mark_b, 13);
        } else {
            EXPECT_FLOAT_EQ(f.Profile().mark_a, 12.49f);
            EXPECT_FLOAT_EQ(f.Profile().mark_b, 12.5f);
        }
    }
    f.model.ShowRepresentation(profiler::kZeroOrder);
    // A negative marker means unset. Rounding -0.25 to a whole sample would give 0, which is a
    // real position, so negative values have to be left out of the rounding.
    f.Profile().mark_a = -1;
    f.Profile().mark_b = -0.25f;  // unset stays unset
    f.model.Recalculate();
    EXPECT_EQ(f.Profile().mark_a, -1);
    EXPECT_EQ(f.Profile().mark_b, -0.25f);
}

TEST(ProfilerModel, EveryRecomputationResetsThePlotRange) {
    ProfilerFixture f;
    f.Bind();
    // An inverted pair typed by hand must not survive new data. After the recomputation each field
    // holds the new extreme, and its inner limit is the other extreme: the lower end may go up to
    // 1095 and the upper end down to 105, with the outer sides open.
    f.view.plot_min.Value = 500;
    f.view.plot_max.Value = 3;
    f.model.Recalculate();
    EXPECT_EQ(f.view.plot_min.Value, 105);
    EXPECT_EQ(f.view.plot_min.Max, 1095);
    EXPECT_EQ(f.view.plot_min.Min, -UndefinedFloat);
    EXPECT_EQ(f.view.plot_max.Value, 1095);
    EXPECT_EQ(f.view.plot_max.Min, 105);
    EXPECT_EQ(f.view.plot_max.Max, UndefinedFloat);
    EXPECT_TRUE(f.view.plot_min.HasValidValue());
    EXPECT_TRUE(f.view.plot_max.HasValidValue());
}

TEST(ProfilerModel, ReadoutsOfCursorMarkersAndTheirDifferences) {
    ProfilerFixture f;
    f.Bind();
    measurement::Profile& p = f.Profile();
    // One flag serves both differences, since they are shown or hidden together; dx and dy are
    // compared just when it is set. A cursor of -1 stands for a cursor that is off the plot.
    struct Case {
        float a, b, cursor, pixel_size;
        bool dx_shown;
        float dx, dy;
        const char* percentage;
        const char* cell;
    };
    // Samples 10 and 30 hold 205 and 405, so dy is 200. A cursor at 15 reads 255, giving (255 -
    // 205) / 200 = 25 %, and at 12.5 it reads 230, giving 12.5 %. Swapping the two markers changes
    // neither the sign of the differences nor the percentage. With both markers but no cursor the
    // text is "n/a"; with fewer than two markers it is empty.
    const Case cases[] = {
        // Markers 20 samples apart: 20 pix, or 1 mm at 0.05 mm.
        {10, 30, -1, 0, true, 20, 200, "n/a", "value 0 20pix"},
        {10, 30, -1, 0.05f, true, 1, 200, "n/a", "value 0 1mm"},
        // With the cursor on the plot: the relative contrast.
        {30, 10, 15, 0, true, 20, 200, "(25.0%)", "value 0 20pix"},
        {10, 30, 12.5f, 0, true, 20, 200, "(12.5%)", "value 0 20pix"},
        // One marker: the difference to the cursor while it is on the plot.
        {10, -1, -1, 0, false, 0, 0, "", "value 0 ''"},
        {-1, 10, 15, 0, true, 5, 50, "", "value 0 ''"},
        // A marker beyond the last value counts as unset.
        {10, 100, -1, 0, false, 0, 0, "", "value 0 ''"},
        {-1, -1, 3, 0, false, 0, 0, "", "value 0 ''"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.cursor << " " << c.pixel_size);
        p.mark_a = c.a;
        p.mark_b = c.b;
        f.model.cursor = c.cursor;
        f.host.pixel_size = c.pixel_size;
        // The host records across cases, so the list is emptied to make the check on "value" see
        // exactly one cell write from this update.
        f.host.events.clear();
        f.model.UpdateReadouts();
        EXPECT_EQ(Shown(f.model, Readout::DeltaX), c.dx_shown);
        EXPECT_EQ(Shown(f.model, Readout::DeltaY), c.dx_shown);
        if (c.dx_shown) {
            EXPECT_FLOAT_EQ(Read(f.model, Readout::DeltaX), c.dx);
            EXPECT_FLOAT_EQ(Read(f.model, Readout::DeltaY), c.dy);
        }
        EXPECT_EQ(f.model.PercentageText(), c.percentage);
        EXPECT_EQ(f.host.Only("value"), std::vector<std::string>{c.cell});
    }
    // Readouts of a fractional cursor: between two values.
    f.model.cursor = 2.5f;
    f.host.pixel_size = 0;
    f.model.UpdateReadouts();
    EXPECT_FLOAT_EQ(Read(f.model, Readout::CursorX), 2.5f);
    EXPECT_FLOAT_EQ(Read(f.model, Readout::CursorY), 130);
}

TEST(ProfilerModel, PercentageOfEqualMarkerValuesIsNaN) {
    ProfilerFixture f;
    // The image has to be filled before Bind, which samples it. With 700 everywhere both the
    // height between the markers and the height of the cursor are 0, and 0 / 0 gives the "NaN"
    // text.
    f.image.data.fill(700);
    f.Bind();
    Mark(f, 10, 20, 15);
    f.model.UpdateReadouts();
    EXPECT_EQ(f.model.PercentageText(), "NaN");
    // Without a cursor the percentage has no numerator, so "n/a" wins over "NaN" even though the
    // marker values are still equal.
    f.model.cursor = -1;
    f.model.UpdateReadouts();
    EXPECT_EQ(f.model.PercentageText(), "n/a");
}

TEST(ProfilerModel, PercentageUsesTheUsersDecimalSeparator) {
    ProfilerFixture f;
    f.Bind();
    Mark(f, 10, 30, 12.5f);
    // The separator is global to the process and would leak into later tests, so it is saved and
    // put back. It is restored before the text is read: the comma shows that UpdateReadouts
    // formats the text and the model keeps it.
    const char old = platform::UiDecimalSeparator();
    platform::SetUiDecimalSeparator(',');
    f.model.UpdateReadouts();
    platform::SetUiDecimalSeparator(old);
    EXPECT_EQ(f.model.PercentageText(), "(12,5%)");
}

TEST(ProfilerModel, CalibratorRunsAtEveryReadoutUpdateWhileShown) {
    ProfilerFixture f;
    f.Bind();
    f.host.calibrator_visible = true;
    // One calibration comes from the direct call, the second from Recalculate, which ends in a
    // readout update of its own.
    f.model.UpdateReadouts();
    f.model.Recalculate();
    EXPECT_EQ(f.host.calibrations, 2);
}

TEST(ProfilerModel, ReadoutsFollowValuesTheCalibratorRecomputed) {
    ProfilerFixture f;
    f.Bind();
    Mark(f, 10, 30, 15);
    f.host.calibrator_visible = true;
    // The calibrated pixel size recomputes the profile, here into nothing:
    // the readouts then read no value of the profile that was.
    f.host.on_calibrate = [&f] {
        f.host.on_calibrate = nullptr;
        // The end at 250 lies outside the 200 pixels of the image, so the nested Recalculate
        // empties the values while the outer UpdateReadouts is still running. Markers 10 and 30
        // and cursor 15 would then index an empty array if the outer call relied on anything it
        // had checked before the calibration.
        ProfilerFixture::SetLine(f.host.regions[0], 10, 5, 250, 5);
        f.model.Recalculate();
    };
    f.host.events.clear();
    f.model.UpdateReadouts();
    EXPECT_EQ(f.model.values.size(), 0u);
    for (int r = 0; r < profiler::kReadoutCount; ++r) EXPECT_FALSE(Shown(f.model, Readout(r))) << r;
    EXPECT_EQ(f.model.PercentageText(), "");
    // Although a recomputation with its own readout update ran inside this one, the result cell is
    // written once, and with the empty text.
    EXPECT_EQ(f.host.Only("value"), std::vector<std::string>{"value 0 ''"});
}

TEST(ProfilerModel, AFailingRecomputationEmptiesTheDisplayAndReportsOnce) {
    ProfilerFixture f;
    f.Bind();
    f.Profile().marks_automation = 9;  // a mode no finder knows
    // The failure is caught inside Recalculate and reported through the host. The display then
    // goes fully empty, including the coordinate fields, unlike a line that merely leaves the
    // image.
    EXPECT_NO_THROW(f.model.Recalculate());
    EXPECT_EQ(f.host.Only("error"),
              std::vector<std::string>{"error Fail to sync profile data to image data due to some error(s)."});
    EXPECT_EQ(f.model.values.size(), 0u);
    EXPECT_EQ(f.view.start_x.Value, UndefinedInt);
    EXPECT_FALSE(Shown(f.model, Readout::Min));
    f.host.events.clear();
    f.model.Recalculate();  // the next one reports again
    EXPECT_EQ(f.host.Only("error").size(), 1u);
}

// ---- command effects ----

TEST(ProfilerModel, StartEndStoresUnclampedAndMakesAProfile) {
    ProfilerFixture f;
    // The region starts as another kind, so that ApplyStartEnd has to turn it into a profile
    // itself.
    f.host.regions[0].kind = measurement::RoiKind::statistics_in_window;
    f.Bind();
    // The command path stores the numbers as given, -5 and 5000, and lets the fields show them as
    // out of range. SetStartEnd, the mouse path, clamps to the image instead.
    f.model.ApplyStartEnd(-5, 0, 5000, 0);
    EXPECT_EQ(f.host.regions[0].kind, measurement::RoiKind::profiling);
    EXPECT_EQ(f.Profile().start_x, -5);
    EXPECT_EQ(f.Profile().end_x, 5000);
    EXPECT_TRUE(f.host.modified);
    EXPECT_EQ(f.model.values.size(), 0u);
    EXPECT_TRUE(f.view.start_x.ShowsOutOfRange());
    EXPECT_EQ(f.host.Only("display").size(), 1u);
    // Two numbers: the end stays unset and nothing is shown.
    f.model.ApplyStartEnd(10, 10, UndefinedInt, UndefinedInt);
    EXPECT_EQ(f.Profile().end_x, UndefinedInt);
    EXPECT_EQ(f.model.values.size(), 0u);
    // The same line again changes nothing.
    f.host.modified = false;
    f.host.events.clear();
    // A repeat is recognised by comparing with the stored line, unset end included, and leaves
    // before the region is marked as modified or the host hears of it.
    f.model.ApplyStartEnd(10, 10, UndefinedInt, UndefinedInt);
    EXPECT_FALSE(f.host.modified);
    EXPECT_TRUE(f.host.events.empty());
}

TEST(ProfilerModel, FieldAndSwitchWordsApplyOnlyWhatDiffers) {
    ProfilerFixture f;
    f.Bind();
    f.model.ApplyWidth(3);
    EXPECT_EQ(f.Profile().width, 3);
    // The grid of sample points has one row for each pixel of width, so its height shows that the
    // recomputation ran with the new width and not just that the field was stored.
    EXPECT_EQ(f.Profile().sample_points.height, 3u);
    EXPECT_TRUE(f.host.modified);
    f.model.ApplySmooth(5);
    EXPECT_EQ(f.Profile().smooth, 5);
    EXPECT_EQ(f.view.smooth.Value, 5);

    // osd on while on: nothing, no mark (the word still is the profiler's).
    f.host.modified = false;
    f.host.events.clear();
    f.model.ApplySwitch(ProfileSwitch::Osd, true);
    EXPECT_FALSE(f.host.modified);
    EXPECT_TRUE(f.host.events.empty());
    f.model.ApplySwitch(ProfileSwitch::Osd, false);
    EXPECT_FALSE(f.Profile().osd);
    EXPECT_FALSE(f.model.Checked(ProfilerBox::OSD));
    EXPECT_EQ(f.host.Only("display").size(), 1u);

    // The spectrum cancels the markers.
    f.Profile().mark_a = 3;
    f.Profile().mark_b = 9;
    f.model.ApplySwitch(ProfileSwitch::Fourier, true);
    EXPECT_EQ(f.Profile().mark_a, -1);
    EXPECT_EQ(f.Profile().mark_b, -1);
    EXPECT_TRUE(f.model.Checked(ProfilerBox::FT));

    // The pointer to member ties each switch word to the profile field it must change and the box
    // it must tick, so a mix-up between two switches fails in one of the two checks.
    struct Case {
        ProfileSwitch which;
        bool measurement::Profile::*field;
        ProfilerBox box;
    };
    const Case cases[] = {
        {ProfileSwitch::Derivative, &measurement::Profile::derivative, ProfilerBox::Derivative},
        {ProfileSwitch::SubTrend, &measurement::Profile::bkg_correction, ProfilerBox::SubTrend},
        {ProfileSwitch::Integration, &measurement::Profile::integration, ProfilerBox::Integration},
        {ProfileSwitch::LogY, &measurement::Profile::log_y, ProfilerBox::LogY},
    };
    for (const Case& c : cases) {
        f.model.ApplySwitch(c.which, true);
        EXPECT_TRUE(f.Profile().*c.field);
        EXPECT_TRUE(f.model.Checked(c.box));
        f.model.ApplySwitch(c.which, false);
        EXPECT_FALSE(f.Profile().*c.field);
        EXPECT_FALSE(f.model.Checked(c.box));
    }
}

TEST(ProfilerModel, MarkersAndAutomationKeepTheKindOfAnotherRegion) {
    ProfilerFixture f;
    f.host.regions.resize(2);
    f.host.regions[1].kind = measurement::RoiKind::statistics_in_window;
    // Automation is on beforehand so that the drop to 0, the manual mode, can be seen when markers
    // are placed by hand.
    f.host.regions[1].profile.marks_automation = 4;
    f.model.Attach(&f.image, &f.lut, true);
    f.model.SetRoi(1);
    // Markers and automation are stored in the region without making it a profile; ApplyStartEnd
    // is the one that changes the kind. The position 1.5 is kept as given, with no rounding.
    f.model.ApplyMarkers(1.5f, 3);
    EXPECT_EQ(f.host.regions[1].kind, measurement::RoiKind::statistics_in_window);
    EXPECT_EQ(f.host.regions[1].profile.mark_a, 1.5f);
    EXPECT_EQ(f.host.regions[1].profile.mark_b, 3);
    EXPECT_EQ(f.host.regions[1].profile.marks_automation, 0);
    EXPECT_EQ(f.model.AutomationIndex(), 0);
    EXPECT_TRUE(f.host.modified);
    f.model.ApplyAutomation(2);
    EXPECT_EQ(f.host.regions[1].kind, measurement::RoiKind::statistics_in_window);
    EXPECT_EQ(f.host.regions[1].profile.marks_automation, 2);
}

TEST(ProfilerModel, MarkersWithoutNumbersCancelBothAndSetManual) {
    ProfilerFixture f;
    f.Profile().marks_automation = 1;
    f.Bind();
    // The markers are written after Bind, because a recomputation with automation on may place
    // them itself.
    f.Profile().mark_a = 4;
    f.Profile().mark_b = 8;
    // The pair (-1, -1) is what the command passes when no numbers were given. It still counts as
    // a manual placement, so the automation falls back to 0 along with the markers.
    f.model.ApplyMarkers(-1, -1);
    EXPECT_EQ(f.Profile().mark_a, -1);
    EXPECT_EQ(f.Profile().mark_b, -1);
    EXPECT_EQ(f.Profile().marks_automation, 0);
    EXPECT_EQ(f.view.automation_shown, 0);
    EXPECT_FALSE(f.model.DeltaXBold());
    // No recomputation: readouts only; the display repaints for the OSD.
    EXPECT_EQ(f.host.Only("display").size(), 1u);
}

TEST(ProfilerModel, AutomationPlacesMarkersOnTheRecomputation) {
    ProfilerFixture f;
    // A step edge from 100 to 900 in the middle of the line.
    for (std::uint32_t y = 0; y < f.image.height; ++y)
        for (std::uint32_t x = 0; x < f.image.width; ++x)
            f.image.data[std::size_t(y) * f.image.width + x] = x < 60 ? 100 : (x < 64 ? 100 + (x - 59) * 160 : 900);
    // Bind samples the image, so it has to come after the edge is drawn. Sample i lies at x = 10 +
    // i: the climb from x = 59 to x = 64 covers samples 49 to 54, and the bounds 40 and 60 below
    // leave room on both sides.
    f.Bind();
    f.model.ApplyAutomation(5);
    EXPECT_EQ(f.Profile().marks_automation, 5);
    EXPECT_GE(f.Profile().mark_a, 40);
    EXPECT_LE(f.Profile().mark_b, 60);
    EXPECT_LT(f.Profile().mark_a, f.Profile().mark_b);
    EXPECT_TRUE(f.model.DeltaXBold());
    EXPECT_EQ(f.view.automation_shown, 5);
}

// ---- mouse setters ----

TEST(ProfilerModel, SetStartEndClampsLogsTheStoredLineAndSkipsRepeats) {
    ProfilerFixture f;
    f.Bind();
    // The clamped line is the one that gets logged, so replaying the log gives the stored state:
    // -5 becomes 0, 5000 becomes 199 and 30 becomes 19. The longer axis sets the sample count, 199
    // + 1 = 200.
    f.model.SetStartEnd(-5, 3, 5000, 30);
    EXPECT_EQ(f.host.Only("log"), std::vector<std::string>{"log profile_startend 0 3 199 19"});
    EXPECT_EQ(f.Profile().start_x, 0);
    EXPECT_EQ(f.Profile().end_x, 199);
    EXPECT_EQ(f.Profile().end_y, 19);
    EXPECT_TRUE(f.host.modified);
    EXPECT_EQ(f.model.values.size(), 200u);
    f.host.events.clear();
    // This equals the clamped line, not the numbers passed first, and therefore counts as a
    // repeat.
    f.model.SetStartEnd(0, 3, 199, 19);
    EXPECT_TRUE(f.host.events.empty());
    // Unset coordinates are not clamped.
    f.model.SetStartEnd(UndefinedInt, 3, 7, 7);
    EXPECT_EQ(f.host.Only("log"), std::vector<std::string>{"log profile_startend -2147483648 3 7 7"});
    // The ends.
    f.model.SetStartEnd(10, 5, 20, 5);
    // Each of the two movers changes its own end and keeps the other. MoveEnd also clamps, 300 to
    // 199.
    f.model.MoveStart(12, 6);
    EXPECT_EQ(f.Profile().start_x, 12);
    EXPECT_EQ(f.Profile().end_x, 20);
    f.model.MoveEnd(300, 2);
    EXPECT_EQ(f.Profile().start_y, 6);
    EXPECT_EQ(f.Profile().end_x, 199);
}

TEST(ProfilerModel, SetStartEndDrawsAfterTheAutomationMovedTheMarkers) {
    for (int automation : {0, 5}) {
        SCOPED_TRACE(automation);
        ProfilerFixture f;
        f.Profile().marks_automation = automation;
        f.Bind();
        // An XOR drawing is erased by drawing it a second time in the same place, so the old line
        // must be drawn again before the stored one changes. With automation the new drawing has
        // to wait for the readouts, since the markers it includes are known only after the
        // recomputation.
        f.model.SetStartEnd(20, 5, 120, 5);
        std::vector<std::string> order;
        for (const std::string& e : f.host.events)
            if (e.rfind("log", 0) == 0 || e.rfind("xor", 0) == 0 || e == "readouts") order.push_back(e.substr(0, 3));
        // The old drawing is erased first; the new one is drawn with the
        // markers of the recomputation when an automation places them.
        const std::vector<std::string> expected =
            automation ? std::vector<std::string>{"log", "xor", "rea", "xor"}
                       : std::vector<std::string>{"log", "xor", "xor", "rea"};
        EXPECT_EQ(order, expected);
        // The comparison stops after the coordinates, because the marker positions that follow
        // them in the text depend on the automation.
        EXPECT_EQ(f.host.Only("xor").front().substr(0, 14), "xor 10 5 109 5");
        EXPECT_EQ(f.host.Only("xor").back().substr(0, 15), "xor 20 5 120 5 ");
    }
}

TEST(ProfilerModel, SetMarkersLogsAPointLineAndRedrawsTheOsd) {
    // setlocale returns null where the German locale is not installed; the locale then stays as it
    // was and the test still runs. Where it is installed, a decimal comma from printf-style
    // formatting would break the logged command, which must keep its points.
    const char* old = std::setlocale(LC_ALL, "de_DE.UTF-8");
    ProfilerFixture f;
    f.Bind();
    f.model.SetMarkers(1.5f, 12.25f);
    if (old) std::setlocale(LC_ALL, "C");
    EXPECT_EQ(f.host.Only("log"), std::vector<std::string>{"log profile_markers 1.500 12.250"});
    // The first drawing carries the markers as they were, -1 and -1, and so erases exactly what is
    // on the screen; the second shows the new ones.
    EXPECT_EQ(f.host.Only("xor"), (std::vector<std::string>{"xor 10 5 109 5 -1 -1", "xor 10 5 109 5 1.5 12.25"}));
    EXPECT_TRUE(f.host.modified);
    EXPECT_FLOAT_EQ(Read(f.model, Readout::DeltaX), 10.75f);
    f.host.events.clear();
    f.model.SetMarkers(1.5f, 12.25f);
    EXPECT_TRUE(f.host.events.empty());
    // Without the OSD nothing is drawn.
    f.Profile().osd = false;
    f.model.SetMarkers(2, 3);
    EXPECT_TRUE(f.host.Only("xor").empty());
    // Without a region nothing at all.
    f.model.SetRoi(-1);
    // The list is emptied after the unbinding so that the check covers just the three setters that
    // follow.
    f.host.events.clear();
    f.model.SetMarkers(4, 5);
    f.model.SetStartEnd(1, 1, 2, 2);
    f.model.MoveStart(1, 1);
    EXPECT_TRUE(f.host.Only("log").empty());
}

}  // namespace
