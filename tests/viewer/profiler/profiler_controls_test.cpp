// The profiler's control handlers: the lines they issue, in order, with the
// switches' interlocks; every issued line is run by the profiler's own
// interpreter, so nested handlers see the region as the commands leave it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/settings_store.h"
#include "profiler_fixture.h"
#include "services/registrator.h"
#include "shell/profiler_commands.h"
#include "support/test_support.h"

namespace {

using namespace profiler_test;
using measurement::Profile;

// Issued lines are run as the program's command road runs them.
struct RunningFixture : ProfilerFixture {
    // The hook runs each line at the moment it is issued, so a handler that issues two lines sends
    // the second to a region the first has already changed. The lambda holds this, so a copied
    // fixture would still drive the original one.
    RunningFixture() {
        host.on_issue = [this](const std::string& word, const std::string& args) {
            try {
                shell::ProfilerInterpreter(model, nullptr).ExecuteCommand(word + " " + args, nullptr);
            } catch (const std::exception& e) {
                // A refused line becomes an event and does not throw through the handler. Issued
                // keeps these events, so a refusal makes the comparison of the lines fail.
                host.events.push_back(std::string("error ") + e.what());
            }
        };
    }
    // Lines issued and boxes of information, in order.
    std::vector<std::string> Issued() const {
        std::vector<std::string> out;
        // Other events, such as log entries, are dropped. Boxes of information stay in, because
        // their place before or after the lines is part of what is checked.
        for (const std::string& e : host.events)
            if (e.rfind("issue ", 0) == 0 || e.rfind("info ", 0) == 0 || e.rfind("error ", 0) == 0) out.push_back(e);
        return out;
    }
};

// A settings store of its own in a fresh folder.
class ScopedSettings {
public:
    // The variable is set before the store is built, so that the construction already sees the
    // temporary path. The previous value is copied first, since setenv may overwrite the text that
    // getenv points to.
    ScopedSettings() {
        if (const char* old = std::getenv(platform::kSettingsFileVariable)) old_ = old, had_ = true;
        setenv(platform::kSettingsFileVariable, dir_.file("VM").c_str(), 1);
        store = std::make_unique<Registrator>(kAppRegistryKeyPath);
    }
    // The store is closed first, while its folder exists and the variable still names its file;
    // after that the variable gets back its former state.
    ~ScopedSettings() {
        store.reset();
        if (had_)
            setenv(platform::kSettingsFileVariable, old_.c_str(), 1);
        else
            unsetenv(platform::kSettingsFileVariable);
    }
    // Declared before dir_, so by member order it would outlive the folder. The explicit reset in
    // the destructor prevents that.
    std::unique_ptr<Registrator> store;

private:
    testing_support::TempDir dir_;
    std::string old_;
    // Tells a variable that was not set from one set to an empty text, which old_ alone cannot do.
    bool had_ = false;
};

// Built from the profiler's own constant, so a changed wording of the box does not break the
// cases.
const std::string kInfo = std::string("info ") + profiler::kWallDetectionInfo;

// One user action and the exact sequence it must produce. An empty list means that neither a line,
// a box of information nor an error may appear.
struct ControlCase {
    const char* name;
    // Prepares the region directly, before it is bound, so it issues no lines of its own.
    std::function<void(Profile&)> region;
    std::function<void(RunningFixture&)> action;
    std::vector<std::string> lines;
};

TEST(ProfilerControls, HandlersIssueTheirLinesInOrder) {
    // Most rows test an interlock: the line that switches off the conflicting setting goes out
    // before the line for the requested one. With integration on, ticking the derivative gives
    // "profile_integration false" and then "profile_derivative true".
    const ControlCase cases[] = {
        {"derivative while integrating", [](Profile& p) { p.integration = true; },
         [](RunningFixture& f) { f.model.SetChecked(ProfilerBox::Derivative, true); },
         {"issue profile_integration false", "issue profile_derivative true"}},
        {"integration while differentiating", [](Profile& p) { p.derivative = true; },
         [](RunningFixture& f) { f.model.SetChecked(ProfilerBox::Integration, true); },
         {"issue profile_derivative false", "issue profile_integration true"}},
        {"wall thickness while detrending", [](Profile& p) { p.bkg_correction = true; },
         [](RunningFixture& f) {
             // ShowAutomation sets the entry shown in the box; the handler call after it stands
             // for the user's choice. Here the trend correction conflicts with mode 3, so the
             // information comes first, then the correction goes off, then the mode is set.
             f.model.ShowAutomation(3);
             f.model.OnAutomationComboBoxChange();
         },
         {kInfo, "issue profile_sub_trend false", "issue profile_automation 3"}},
        {"wall detection on raw data asks nothing", [](Profile&) {},
         [](RunningFixture& f) {
             f.model.ShowAutomation(1);
             f.model.OnAutomationComboBoxChange();
         },
         {"issue profile_automation 1"}},
        {"spectrum switches the osd off", [](Profile&) {},
         [](RunningFixture& f) { f.model.SetChecked(ProfilerBox::FT, true); },
         {"issue profile_osd false", "issue profile_fourier true"}},
        {"integration off under the edge mode", [](Profile& p) { p.integration = true, p.marks_automation = 4; },
         [](RunningFixture& f) { f.model.SetChecked(ProfilerBox::Integration, false); },
         {"issue profile_automation 0", "issue profile_integration false"}},
        {"log axis drops detrend and derivative", [](Profile& p) { p.bkg_correction = true; },
         [](RunningFixture& f) { f.model.SetChecked(ProfilerBox::LogY, true); },
         {"issue profile_sub_trend false", "issue profile_logy true"}},
        {"detrend drops the log axis and a wall mode", [](Profile& p) { p.log_y = true, p.marks_automation = 2; },
         [](RunningFixture& f) { f.model.SetChecked(ProfilerBox::SubTrend, true); },
         {"issue profile_logy false", "issue profile_automation 0", "issue profile_sub_trend true"}},
        {"derivative keeps the log axis of a spectrum", [](Profile& p) { p.fourier_magnitude = p.log_y = true; },
         [](RunningFixture& f) { f.model.SetChecked(ProfilerBox::Derivative, true); },
         {"issue profile_derivative true"}},
        {"spectrum off drops the log axis of a derivative", [](Profile& p) { p.fourier_magnitude = p.log_y = true; },
         [](RunningFixture& f) {
             // The derivative is switched on while the spectrum still permits the log axis beside
             // it. Clearing the events leaves just the lines caused by switching the spectrum off,
             // when the two settings collide.
             f.model.SetChecked(ProfilerBox::Derivative, true);
             f.host.events.clear();
             f.model.SetChecked(ProfilerBox::FT, false);
         },
         {"issue profile_logy false", "issue profile_fourier false"}},
        {"osd drops the spectrum", [](Profile& p) { p.fourier_magnitude = true, p.osd = false; },
         [](RunningFixture& f) { f.model.SetChecked(ProfilerBox::OSD, true); },
         {"issue profile_fourier false", "issue profile_osd true"}},
        {"width 0 issues nothing", [](Profile&) {},
         [](RunningFixture& f) {
             // Zero is no valid width, so the handler must stop before it issues a line.
             f.view.width.Value = 0;
             f.model.OnChangeOfWidthGUI();
         },
         {}},
        {"a new width", [](Profile&) {},
         [](RunningFixture& f) {
             f.view.width.Value = 5;
             f.model.OnChangeOfWidthGUI();
         },
         {"issue profile_width 5"}},
        {"the same width issues nothing", [](Profile&) {},
         [](RunningFixture& f) { f.model.OnChangeOfWidthGUI(); },
         {}},
        {"an empty start x", [](Profile&) {},
         [](RunningFixture& f) {
             // The value is set without being marked as typed, so the empty coordinate does go
             // out, as the smallest int, -2147483648. The typed cases further down must behave
             // differently.
             f.view.start_x.Value = UndefinedInt;
             f.model.OnChangeOfStartEndGUI();
         },
         {"issue profile_startend -2147483648 5 109 5"}},
        {"an end out of the image", [](Profile&) {},
         [](RunningFixture& f) {
             // Also set by the program and not typed: the coordinate outside the image is replaced
             // by the unset value, while the other three go out unchanged.
             f.view.end_x.Value = 200;
             f.model.OnChangeOfStartEndGUI();
         },
         {"issue profile_startend 10 5 -2147483648 5"}},
        // What the user typed that is no coordinate stays shown; the line in
        // force stays, and no unset coordinate goes out for it.
        {"a typed end beyond the image", [](Profile&) {},
         [](RunningFixture& f) {
             // MarkTyped followed by Leave reproduces an entry by the user. This is what separates
             // the case from the end out of the image above, which does issue a line.
             f.view.end_x.MarkTyped();
             f.view.end_x.Leave("99999");
             f.model.OnChangeOfStartEndGUI();
         },
         {}},
        {"an emptied start", [](Profile&) {},
         [](RunningFixture& f) {
             f.view.start_y.MarkTyped();
             f.view.start_y.Leave("");
             f.model.OnChangeOfStartEndGUI();
         },
         {}},
        {"a typed text that is no number", [](Profile&) {},
         [](RunningFixture& f) {
             // Reads as 1000 in floating-point notation, but an integer field does not accept it.
             f.view.start_x.MarkTyped();
             f.view.start_x.Leave("1e3");
             f.model.OnChangeOfStartEndGUI();
         },
         {}},
        {"the same line issues nothing", [](Profile&) {},
         [](RunningFixture& f) { f.model.OnChangeOfStartEndGUI(); },
         {}},
        {"a new smoothing window", [](Profile&) {},
         [](RunningFixture& f) {
             f.view.smooth.Value = 7;
             f.model.OnChangeOfProfileSmoothing();
         },
         {"issue profile_smooth 7"}},
        {"an invalid smoothing window does nothing", [](Profile&) {},
         [](RunningFixture& f) {
             f.view.smooth.Value = 1000;
             f.model.OnChangeOfProfileSmoothing();
         },
         {}},
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each row keeps settings and events from leaking into the next. The
        // region is prepared before Bind, so that the controls start out showing its state.
        RunningFixture f;
        c.region(f.Profile());
        f.Bind();
        c.action(f);
        EXPECT_EQ(f.Issued(), c.lines);
    }
}

// The user types a text into a field and leaves it, as the window's edit does.
void TypeAndLeave(RunningFixture& f, ProfilerEdit field, const std::string& text) {
    // Any field other than width and smoothing ends up at start x, so a step for another
    // coordinate needs its own branch here and in the switch below.
    controls::EditableIntModel& e = field == ProfilerEdit::ProfileWidth ? f.view.width
                                    : field == ProfilerEdit::ProfileSmooth ? f.view.smooth
                                                                           : f.view.start_x;
    // Without this mark Leave would not treat the text as the user's own entry. The field's text
    // is rewritten just when Leave asks for it, and the handler runs last, so it reads the value
    // the field then holds.
    e.MarkTyped();
    if (e.Leave(text).update_text) e.UpdateText();
    switch (field) {
        case ProfilerEdit::ProfileWidth: f.model.OnChangeOfWidthGUI(); break;
        case ProfilerEdit::ProfileSmooth: f.model.OnChangeOfProfileSmoothing(); break;
        default: f.model.OnChangeOfStartEndGUI(); break;
    }
}

// A width that is no number empties the display and the smoothing field; the
// region keeps its values, so retyping them issues nothing, and the profile
// comes back only once every field is valid again.
TEST(ProfilerControls, ThePlotComesBackWhenEveryFieldIsValidAgain) {
    struct Step {
        ProfilerEdit field;
        const char* text;
    };
    struct Case {
        const char* name;
        // The region's own values. The steps must retype exactly these, or a line would be issued
        // and the plot would come back by way of a command.
        int width, smooth;
        std::vector<Step> steps;  // after "abc" in Width; only the last may bring the plot back
        bool comes_back;
    };
    // In the third row the start is retyped as 10, the value it already has. The smoothing field
    // is still empty at that point, so the plot has to stay away until the last step.
    const Case cases[] = {
        {"width then smoothing", 1, 1, {{ProfilerEdit::ProfileWidth, "1"}, {ProfilerEdit::ProfileSmooth, "1"}}, true},
        {"smoothing then width", 3, 5, {{ProfilerEdit::ProfileSmooth, "5"}, {ProfilerEdit::ProfileWidth, "3"}}, true},
        {"an unchanged start on the way",
         1,
         1,
         {{ProfilerEdit::ProfileWidth, "1"}, {ProfilerEdit::StartX, "10"}, {ProfilerEdit::ProfileSmooth, "1"}},
         true},
        {"the smoothing still invalid",
         1,
         1,
         {{ProfilerEdit::ProfileWidth, "1"}, {ProfilerEdit::ProfileSmooth, "abc"}},
         false},
        {"the width still invalid", 1, 1, {{ProfilerEdit::ProfileSmooth, "1"}, {ProfilerEdit::ProfileWidth, "0"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunningFixture f;
        // From 10 to 109 along a row makes 100 samples, which is checked below.
        ProfilerFixture::SetLine(f.host.regions[0], 10, 5, 109, 5, c.width);
        f.Profile().smooth = std::uint16_t(c.smooth);
        f.Bind();
        // A copy, since the model's own values are emptied in the next steps.
        const std::vector<float> before(f.model.values.begin(), f.model.values.end());
        const float mean_before = f.model.value_mean;
        // Stops the test if there was no plot to begin with; two empty lists would otherwise
        // compare as equal.
        ASSERT_EQ(before.size(), 100u);

        // The starting state for the steps: one bad width has emptied both the plot and the
        // smoothing field, so two fields need a valid entry again.
        TypeAndLeave(f, ProfilerEdit::ProfileWidth, "abc");
        ASSERT_TRUE(f.model.values.empty());
        ASSERT_FALSE(f.view.smooth.HasValidValue());
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            TypeAndLeave(f, c.steps[i].field, c.steps[i].text);
            // Every step but the last must leave the plot empty; the last one is judged after the
            // loop.
            if (i + 1 < c.steps.size()) {
                EXPECT_TRUE(f.model.values.empty()) << "after step " << i;
            }
        }
        // No line went out at any step, so a plot that is back was recomputed by the field
        // handlers and not by a command.
        EXPECT_TRUE(f.Issued().empty());
        if (c.comes_back) {
            EXPECT_EQ(std::vector<float>(f.model.values.begin(), f.model.values.end()), before);
            EXPECT_EQ(f.model.value_mean, mean_before);
            EXPECT_TRUE(f.model.Reading(profiler::Readout::Mean).shown);
        } else {
            // One field is still invalid: neither the samples nor the mean may be shown.
            EXPECT_TRUE(f.model.values.empty());
            EXPECT_FALSE(f.model.Reading(profiler::Readout::Mean).shown);
        }
    }
}

TEST(ProfilerControls, SwitchesOfAnotherKindOfRegionAlwaysIssue) {
    RunningFixture f;
    // Region 0 remains as the fixture made it; region 1 becomes a statistics window and is the one
    // bound below.
    f.host.regions.resize(2);
    f.host.regions[1].kind = measurement::RoiKind::statistics_in_window;
    f.model.Attach(&f.image, &f.lut, true);
    f.model.SetRoi(1);
    f.host.events.clear();
    // The region's osd is already on, but it is not a profile.
    f.model.SetChecked(ProfilerBox::OSD, true);
    // The line goes out although the value does not change, because running it is what turns the
    // region into a profile, as the next check shows.
    EXPECT_EQ(f.Issued(), (std::vector<std::string>{"issue profile_osd true"}));
    EXPECT_EQ(f.host.regions[1].kind, measurement::RoiKind::profiling);

    // Without a region nothing is issued; the fields' handlers empty the display.
    RunningFixture none;
    // Attached but with no call of SetRoi, so no region is bound.
    none.model.Attach(&none.image, &none.lut, true);
    none.host.events.clear();
    none.model.SetChecked(ProfilerBox::Derivative, true);
    none.model.OnChangeOfStartEndGUI();
    none.model.OnChangeOfWidthGUI();
    none.model.ShowAutomation(5);
    none.model.OnAutomationComboBoxChange();
    EXPECT_EQ(none.Issued(), std::vector<std::string>{});
}

TEST(ProfilerControls, SpectrumStoresFirstOrderAndDisablesCalibration) {
    ScopedSettings settings;
    RunningFixture f;
    f.host.settings = settings.store.get();
    f.Bind();
    // Makes sure the first order seen later comes from the spectrum switch and was not there from
    // the start.
    ASSERT_EQ(f.model.RepresentationIndex(), profiler::kZeroOrder);
    f.model.SetChecked(ProfilerBox::FT, true);
    EXPECT_TRUE(f.Profile().fourier_magnitude);
    EXPECT_FALSE(f.Profile().osd);
    // The box must follow the region: the nested osd line changed the region, and the control has
    // to show it.
    EXPECT_FALSE(f.model.Checked(ProfilerBox::OSD));
    EXPECT_EQ(f.model.RepresentationIndex(), profiler::kFirstOrder);
    EXPECT_EQ(f.view.representation_shown, profiler::kFirstOrder);
    // Holds a value that is no order, so the comparison below proves that the store was really
    // read.
    int stored = -1;
    EXPECT_TRUE(settings.store->FetchInt(profiler::kRepresentationSetting, &stored));
    EXPECT_EQ(stored, profiler::kFirstOrder);
    // The model's state and the state passed on to the view are checked separately, as one could
    // change without the other.
    EXPECT_FALSE(f.model.CalibrateButtonEnabled());
    EXPECT_FALSE(f.view.calibrate_enabled);
    f.model.SetChecked(ProfilerBox::FT, false);
    EXPECT_TRUE(f.model.CalibrateButtonEnabled());
}

TEST(ProfilerControls, ZeroOrderRoundsMarkersAndCursorWithoutALine) {
    RunningFixture f;
    // First order is selected before binding, so that the fractional markers are still there when
    // the order changes; the assertion on mark_a confirms it.
    f.model.ShowRepresentation(profiler::kFirstOrder);
    f.Profile().mark_a = 3.4f;
    f.Profile().mark_b = 7.5f;
    f.Bind();
    // A half that tells two roundings apart: rounding halves up gives 5, rounding halves to even
    // would give 4. The marker at 7.5 gives 8 either way.
    f.model.cursor = 4.5f;
    ASSERT_EQ(f.Profile().mark_a, 3.4f);
    // This sets the selection shown; the handler called next does the rounding.
    f.model.ShowRepresentation(profiler::kZeroOrder);
    f.model.OnRepresentationComboBoxChange();
    EXPECT_EQ(f.Profile().mark_a, 3);
    EXPECT_EQ(f.Profile().mark_b, 8);
    EXPECT_EQ(f.model.cursor, 5);
    EXPECT_EQ(f.model.Reading(profiler::Readout::LMarkX).value, 3);
    EXPECT_EQ(f.model.Reading(profiler::Readout::RMarkX).value, 8);
    // The markers are changed directly in the region: no command is issued or logged, and the
    // image does not count as modified.
    EXPECT_TRUE(f.host.Only("issue").empty());
    EXPECT_TRUE(f.host.Only("log").empty());
    EXPECT_FALSE(f.host.modified);
}

TEST(ProfilerControls, MemStoresOnlyAProfileAndRecallAppliesLineAndWidth) {
    // The four blocks share this store and depend on their order. The second needs it still empty,
    // which the first confirms, and the fourth runs with a stored line, so its silence is due to
    // the absent display control.
    ScopedSettings settings;
    {
        // A statistics region stores nothing.
        RunningFixture f;
        f.host.settings = settings.store.get();
        f.host.regions[0].kind = measurement::RoiKind::statistics_in_window;
        f.Bind();
        f.model.OnButtonMemClick();
        int width = -1;
        EXPECT_FALSE(settings.store->FetchInt("profile_width", &width));
    }
    {
        // Recall with nothing stored: the unset line and width 1.
        RunningFixture f;
        f.host.settings = settings.store.get();
        // Width 3 differs from the 1 that Recall falls back to; with equal widths no width line
        // would be issued.
        ProfilerFixture::SetLine(f.host.regions[0], 10, 5, 109, 5, 3);
        f.Bind();
        ASSERT_FALSE(f.model.values.empty());
        f.model.OnRecallAndApplyGeometryButtonClick();
        EXPECT_EQ(f.Issued(), (std::vector<std::string>{
                                  "issue profile_startend -2147483648 -2147483648 -2147483648 -2147483648",
                                  "issue profile_width 1"}));
        // With all four coordinates unset there is no line to sample, so the plot that was there
        // before is gone.
        EXPECT_TRUE(f.model.values.empty());
    }
    {
        // Mem, a different line, Recall: the stored line and width come back.
        RunningFixture f;
        f.host.settings = settings.store.get();
        ProfilerFixture::SetLine(f.host.regions[0], 20, 2, 120, 12, 3);
        f.Bind();
        f.model.OnButtonMemClick();
        // The region is changed behind the model's back, so Recalculate is needed to bring the
        // controls in step before Recall compares with them.
        ProfilerFixture::SetLine(f.host.regions[0], 10, 5, 109, 5);
        f.model.Recalculate();
        f.host.events.clear();
        f.model.OnRecallAndApplyGeometryButtonClick();
        // The end points go out before the width, and both reach the region through the issued
        // lines.
        EXPECT_EQ(f.Issued(),
                  (std::vector<std::string>{"issue profile_startend 20 2 120 12", "issue profile_width 3"}));
        EXPECT_EQ(f.Profile().end_y, 12);
        EXPECT_EQ(f.Profile().width, 3);
    }
    {
        // Without a display control Recall does nothing.
        RunningFixture f;
        f.host.settings = settings.store.get();
        // The last argument tells the model that there is no display control.
        f.model.Attach(&f.image, &f.lut, false);
        f.model.SetRoi(0);
        f.host.events.clear();
        f.model.OnRecallAndApplyGeometryButtonClick();
        EXPECT_TRUE(f.Issued().empty());
    }
}

TEST(ProfilerControls, CalibrateButtonPlacesBothWindowsAboveOrBelow) {
    struct Case {
        int top;
        const char* expected;
    };
    // Profiler 300 high at x 40; pixel size window 100, calibrator 200 high.
    for (const Case& c : {Case{299, "calibration windows 40 599 699"}, Case{300, "calibration windows 40 0 100"},
                          Case{500, "calibration windows 40 200 300"}}) {
        SCOPED_TRACE(c.top);
        ProfilerFixture f;
        // The expected text holds the left edge, then the tops of the pixel size window and the
        // calibrator. Together they need 100 + 200 = 300 above the profiler. At top 299 they do
        // not fit and go below: 299 + 300 = 599, then 599 + 100 = 699. At 300 they just fit, at 0
        // and 100; at 500 they stand at 200 and 300, touching the profiler's upper edge.
        f.host.frame = profiler::WindowFrame{40, c.top, 500, 300};
        f.host.pixel_size_height = 100;
        f.host.calibrator_height = 200;
        // No region is bound here: placing the windows depends on the frame and the two heights
        // alone.
        f.model.OnCalibrateButtonClick();
        EXPECT_EQ(f.host.Only("calibration"), std::vector<std::string>{c.expected});
    }
}

TEST(ProfilerControls, SaveAndPrintDoNothing) {
    RunningFixture f;
    f.Bind();
    f.model.OnSaveProfileButtonClick();
    f.model.OnPrintProfileButtonClick();
    // Covers Bind as well: binding a region leaves no event behind, so tests that do not clear the
    // list after it still see just their own actions.
    EXPECT_TRUE(f.host.events.empty());
    // The buttons stay disabled even with a profile bound.
    EXPECT_FALSE(f.model.SaveButtonsEnabled());
}

}  // namespace
