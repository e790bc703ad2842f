// The penetrameter model: its recomputation on noise-free squares, the effects
// of the command words, the lines its controls issue, Mem, Recall and the
// defaults, and the mouse's direct geometry with its exclusive-or drawings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "foundation/constants.h"
#include "penetrameter_fixture.h"
#include "support/test_support.h"

namespace {

using namespace penetrameter_test;
using testing_support::TempDir;

const std::string U = std::to_string(UndefinedInt);

// The reference square on grey 999, the measurement square on grey 99.
void Place(Window& w) { ASSERT_TRUE(w.Run("penetrameter_geometry 30 50 31 150 50 11")); }

class DecimalSeparator {
public:
    explicit DecimalSeparator(char c) : saved_(platform::UiDecimalSeparator()) { platform::SetUiDecimalSeparator(c); }
    ~DecimalSeparator() { platform::SetUiDecimalSeparator(saved_); }

private:
    char saved_;
};

TEST(PenetrameterRecalculate, ThicknessAndAttenuationWithTheirSigmas) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;  // after the squares are placed
        bool zero_lut;
        const char* value;
        float mes_thickness;  // the editor's value; UndefinedFloat: empty
        float mu;             // the editor's value; UndefinedFloat: empty
    };
    const Case cases[] = {
        {"thickness", {"penetrameter_ref_th 10 0.1", "penetrameter_mue 0.05 0.005"}, false, "56.05 +/- 4.61 mm",
         56.05f, 0.05f},
        {"thickness without sigma of mu", {"penetrameter_ref_th 10 0.1", "penetrameter_mue 0.05"}, false,
         "56.05 mm", 56.05f, 0.05f},
        {"lut to zero", {"penetrameter_ref_th 10 0.1", "penetrameter_mue 0.05 0.005"}, true, "10.0 +/- 0.1 mm",
         10.0f, 0.05f},
        {"estimation",
         {"penetrameter_ref_th 10 0", "penetrameter_mes_th 20 0", "penetrameter_mue_estimation true"}, false,
         "0.23 +/- 0.0 1/mm", 20.0f, 0.23f},
        {"border", {"penetrameter_geometry 10 50 31 150 50 11", "penetrameter_ref_th 10 0.1", "penetrameter_mue 0.05"},
         false, "", UndefinedFloat, 0.05f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        if (c.zero_lut) {
            w.host.use_lut = true;
            for (auto& v : w.host.lut.table) v = 0;
        }
        Place(w);
        for (const std::string& line : c.lines) ASSERT_TRUE(w.Run(line)) << line;
        EXPECT_TRUE(w.host.messages.empty());
        EXPECT_EQ(w.Value(), c.value);
        EXPECT_FLOAT_EQ(w.mt.Value, c.mes_thickness);
        EXPECT_FLOAT_EQ(w.mu.Value, c.mu);
    }

    // The record keeps the full results; the editors the shown ones.
    Window w;
    Place(w);
    w.Run("penetrameter_ref_th 10 0.1");
    w.Run("penetrameter_mue 0.05 0.005");
    EXPECT_NEAR(w.Data().mes_thickness, 10 + std::log(1000.0) / 0.05 - std::log(100.0) / 0.05, 1e-3);
    EXPECT_NEAR(w.Data().mes_thickness_precision, 4.6062, 1e-3);
    EXPECT_FALSE(w.host.estimation_shown);
    {
        DecimalSeparator comma(',');
        w.model.Recalculate();
        EXPECT_EQ(w.Value(), "56,05 +/- 4,61 mm");
    }

    // Estimation: mu in the record, and equal thicknesses give none.
    w.Run("penetrameter_mue_estimation true");
    w.Run("penetrameter_mes_th 20 0");
    w.Run("penetrameter_ref_th 10 0");
    EXPECT_TRUE(w.host.estimation_shown);
    EXPECT_TRUE(w.model.Checked(Box::estimation));
    EXPECT_NEAR(w.Data().attenuation_k, std::log(10.0) / 10, 1e-5);
    EXPECT_EQ(w.Data().attenuation_k_precision, 0);
    w.Run("penetrameter_mes_th 10");
    EXPECT_EQ(w.mu.Value, UndefinedFloat);
    EXPECT_NEAR(w.Data().attenuation_k, std::log(10.0) / 10, 1e-5);  // kept
}

TEST(PenetrameterRecalculate, DatasetSigmasAgainstANewRegionsAndTheDefaults) {
    const auto fill = [](measurement::PenetroData& d) {
        d.ref_x = 30, d.ref_y = 50, d.ref_size = 31, d.mes_x = 150, d.mes_y = 50, d.mes_size = 11;
        d.ref_thickness = 10;
        d.attenuation_k = 0.05f;
    };
    // A region read from a dataset: every sigma 0, given.
    Window read;
    read.Roi().kind = RoiKind::relative_penetrametry;
    fill(read.Data());
    read.Data().attenuation_k_precision = read.Data().ref_thickness_precision = 0;
    read.Data().mes_thickness_precision = 0;
    read.model.Recalculate();
    EXPECT_EQ(read.Value(), "56.05 +/- 0.0 mm");

    // A new region: the reference sigma becomes the stored one (0 without a
    // store), sigma of mu stays unset, so the thickness has none.
    Window fresh;
    fresh.Roi().kind = RoiKind::relative_penetrametry;
    fill(fresh.Data());
    fresh.Data().attenuation_k = 0;
    fresh.default_k = 0.05f;  // an unset mu takes the default
    fresh.model.Recalculate();
    EXPECT_EQ(fresh.Value(), "56.05 mm");
    EXPECT_EQ(fresh.Data().ref_thickness_precision, 0);
    EXPECT_EQ(fresh.Data().attenuation_k, 0.05f);
    EXPECT_EQ(fresh.mu_s.Value, UndefinedFloat);

    Window with_default;
    with_default.Roi().kind = RoiKind::relative_penetrametry;
    fill(with_default.Data());
    with_default.default_k_precision = 0.005f;
    with_default.model.Recalculate();
    EXPECT_EQ(with_default.Value(), "56.05 +/- 4.61 mm");
}

TEST(PenetrameterRecalculate, ARegionOfAnotherKindEmptiesEveryEditorAndUnchecksTheBox) {
    Window w;
    Place(w);
    w.Run("penetrameter_ref_th 10 0");
    w.Run("penetrameter_mes_th 20 0");
    w.Run("penetrameter_mue_estimation true");
    ASSERT_TRUE(w.model.Checked(Box::estimation));
    ASSERT_TRUE(w.host.checked[int(Box::estimation)]);
    w.regions.rois.emplace_back();
    w.regions.values.emplace_back();
    w.regions.rois[1].kind = RoiKind::profiling;
    w.host.events.clear();
    w.model.SetRoi(1);
    for (const auto* e : {&w.mu, &w.mu_s, &w.rt, &w.rt_s, &w.mt, &w.mt_s}) EXPECT_EQ(e->Value, UndefinedFloat);
    for (const auto* e : {&w.rx, &w.ry, &w.rs, &w.mx, &w.my, &w.ms}) EXPECT_EQ(e->Value, UndefinedInt);
    EXPECT_FALSE(w.model.Checked(Box::estimation));
    EXPECT_FALSE(w.host.checked[int(Box::estimation)]);
    // Unchecking the box for a region of another kind issues nothing: the
    // profile stays a profile.
    EXPECT_TRUE(w.host.events.empty());
    EXPECT_EQ(w.regions.rois[1].kind, RoiKind::profiling);
    EXPECT_EQ(w.model.RoiIndex(), 1);
}

TEST(PenetrameterRecalculate, AFailureClearsTheEditorsAndIsShown) {
    struct Throwing : Host {
        bool fail = false;
        void ShowMode(bool) override {
            if (fail) throw std::runtime_error("boom");
        }
    };
    // The fixture's host cannot throw; drive one directly.
    Throwing host;
    Regions regions;
    regions.events = &host.events;
    host.regions = &regions;
    host.image.resize(10, 10);
    controls::EditableFloatModel f[6];
    controls::EditableIntModel i[6];
    float k = 0, s = -1;
    penetrameter::PenetrameterModel model(host, regions, {f[0], f[1], i[0], i[1], i[2], f[2], f[3], i[3], i[4], i[5], f[4], f[5]},
                                          {k, s});
    regions.rois[0].kind = RoiKind::relative_penetrametry;
    regions.rois[0].penetro_data.ref_x = 3;
    host.fail = true;
    i[0].Value = 5;
    model.SetRoi(0);
    EXPECT_EQ(host.messages, std::vector<std::string>{"Fail to sync penetrameter to the data due to some error(s)."});
    EXPECT_EQ(i[0].Value, UndefinedInt);
}

TEST(PenetrameterCommandEffects, WordsChangeTheRegionOnlyWhenTheyDiffer) {
    Window w;
    // Capitals in the word are accepted; a truth value in capitals is not.
    EXPECT_TRUE(w.Run("PENETRAMETER_MUE 0.05 0.005"));
    EXPECT_EQ(w.Roi().kind, RoiKind::relative_penetrametry);
    EXPECT_EQ(w.Data().attenuation_k, 0.05f);
    EXPECT_EQ(w.host.events, (std::vector<std::string>{"log penetrameter_mue 0.05 0.005", "modified", "repaint"}));
    EXPECT_THROW(w.Run("penetrameter_osd TRUE"), std::invalid_argument);

    // Without an argument mu is 0 and its sigma stays.
    EXPECT_TRUE(w.Run("penetrameter_mue"));
    EXPECT_EQ(w.Data().attenuation_k, 0);
    EXPECT_EQ(w.Data().attenuation_k_precision, 0.005f);

    // A negative mu is logged, then refused; the region stays.
    w.host.events.clear();
    try {
        w.Run("penetrameter_mue -0.1");
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Invalid value specified.");
    }
    EXPECT_EQ(w.host.events, std::vector<std::string>{"log penetrameter_mue -0.1"});
    EXPECT_EQ(w.Data().attenuation_k, 0);

    // Two numbers set the reference centre; the sizes become the defaults.
    EXPECT_TRUE(w.Run("penetrameter_geometry 100 100"));
    EXPECT_EQ(w.Data().ref_x, 100);
    EXPECT_EQ(w.Data().ref_y, 100);
    EXPECT_EQ(w.Data().mes_x, UndefinedInt);
    EXPECT_EQ(w.Data().mes_y, UndefinedInt);
    EXPECT_EQ(w.Data().ref_size, 31);
    EXPECT_EQ(w.Data().mes_size, 11);
    EXPECT_EQ(w.rs.Value, 31);
    EXPECT_EQ(w.ms.Value, 11);

    EXPECT_TRUE(w.Run("penetrameter_geometry 010 0x10 31 5 5 11"));
    EXPECT_EQ(w.Data().ref_x, 8);
    EXPECT_EQ(w.Data().ref_y, 16);

    // The same line again: taken, nothing recomputed or repainted.
    const int recomputes = w.host.recomputes;
    w.host.events.clear();
    EXPECT_TRUE(w.Run("penetrameter_geometry 010 0x10 31 5 5 11"));
    EXPECT_EQ(w.host.events, std::vector<std::string>{"log penetrameter_geometry 010 0x10 31 5 5 11"});
    EXPECT_EQ(w.host.recomputes, recomputes);

    // A size of 65536 is stored as 0 and recomputed as the default.
    EXPECT_TRUE(w.Run("penetrameter_geometry 8 16 65536 5 5 11"));
    EXPECT_EQ(w.Data().ref_size, 31);

    // The words that draw nothing new repaint only while the result is shown.
    EXPECT_TRUE(w.Run("penetrameter_osd false"));
    w.host.events.clear();
    EXPECT_TRUE(w.Run("penetrameter_ref_th 3"));
    EXPECT_EQ(w.host.events, (std::vector<std::string>{"log penetrameter_ref_th 3", "modified"}));
}

TEST(PenetrameterCommandEffects, OsdOnAProfileRegionMakesItADensitometryRegion) {
    Window w;
    w.Roi().kind = RoiKind::profiling;
    ASSERT_TRUE(w.Data().osd);
    w.host.events.clear();
    EXPECT_TRUE(w.Run("penetrameter_osd true"));
    EXPECT_EQ(w.Roi().kind, RoiKind::relative_penetrametry);
    EXPECT_EQ(w.host.events, (std::vector<std::string>{"log penetrameter_osd true", "modified", "repaint"}));
    // No bound region: no word is the penetrameter's.
    w.model.SetRoi(-1);
    EXPECT_FALSE(w.Run("penetrameter_osd false"));
    EXPECT_TRUE(w.Data().osd);
}

// An input the user typed that gives no value (emptied, no number, out of its
// limits) issues nothing and leaves the region's values in force; the
// window shows no result computed from a value it no longer shows.
TEST(PenetrameterControls, AnInvalidTypedInputKeepsTheValuesAndShowsNoResultOfIt) {
    struct Case {
        controls::EditableFloatModel Window::*edit;
        FloatEdit which;
        const char* typed;
        bool value_hidden;  // else only the sigma
    };
    const Case cases[] = {
        {&Window::mu, FloatEdit::attenuation, "", true},
        {&Window::mu, FloatEdit::attenuation, "0,05x", true},
        {&Window::rt, FloatEdit::ref_thickness, "-1", true},
        {&Window::mu_s, FloatEdit::attenuation_precision, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Window w;
        Place(w);
        w.Run("penetrameter_ref_th 10 0.1");
        w.Run("penetrameter_mue 0.05 0.005");
        const float thickness = w.Data().mes_thickness;
        ASSERT_TRUE(w.mt.HasValidValue());
        ASSERT_TRUE(w.mt_s.HasValidValue());
        w.host.events.clear();
        controls::EditableFloatModel& e = w.*c.edit;
        e.MarkTyped();
        e.Leave(c.typed, '.');
        w.model.OnEditorExit(c.which);
        EXPECT_TRUE(w.Runs().empty());
        EXPECT_EQ(w.Data().attenuation_k, 0.05f);
        EXPECT_EQ(w.Data().ref_thickness, 10.0f);
        EXPECT_EQ(w.Data().mes_thickness, thickness);
        EXPECT_EQ(w.mt.HasValidValue(), !c.value_hidden);
        EXPECT_FALSE(w.mt_s.HasValidValue());
        EXPECT_EQ(e.UpdateText('.'), c.typed);  // the entry stays shown
        // A sigma beside the invalid value issues no line with its text either.
        if (c.which == FloatEdit::attenuation) {
            w.Leave(w.mu_s, FloatEdit::attenuation_precision, 0.004f);
            EXPECT_TRUE(w.Runs().empty());
        }
    }
}

TEST(PenetrameterControls, ValueEditorsIssueTheirLinesOnlyForAChange) {
    for (const char separator : {'.', ','}) {
        DecimalSeparator sep(separator);
        Window w;
        Place(w);
        w.Run("penetrameter_mue 0.05");
        w.Run("penetrameter_ref_th 1.5");
        w.host.events.clear();
        // Unchanged: nothing.
        w.Leave(w.mu, FloatEdit::attenuation, 0.05f);
        w.Leave(w.rt, FloatEdit::ref_thickness, 1.5f);
        EXPECT_TRUE(w.Runs().empty());
        // A sigma carries the value's shown text; numbers with a point.
        w.Leave(w.rt_s, FloatEdit::ref_thickness_precision, 0.25f);
        w.Leave(w.mu_s, FloatEdit::attenuation_precision, 0.004f);
        EXPECT_EQ(w.Runs(), (std::vector<std::string>{"penetrameter_ref_th 1.5 0.25", "penetrameter_mue 0.05 0.004"}));
        EXPECT_EQ(w.Data().ref_thickness_precision, 0.25f);
        EXPECT_EQ(w.Data().attenuation_k_precision, 0.004f);
        // An empty value editor stands as 0.0.
        w.host.events.clear();
        w.rt.Value = UndefinedFloat;
        w.model.OnEditorExit(FloatEdit::ref_thickness);  // empty: nothing
        w.Leave(w.rt_s, FloatEdit::ref_thickness_precision, 0.2f);
        EXPECT_EQ(w.Runs(), std::vector<std::string>{"penetrameter_ref_th 0.0 0.2"});
        EXPECT_EQ(w.Data().ref_thickness, 0);
        // Out of its limits: nothing.
        w.host.events.clear();
        w.Leave(w.rt, FloatEdit::ref_thickness, -1.0f);
        EXPECT_TRUE(w.Runs().empty());
    }

    // On a region of another kind the region's own value issues the line.
    Window other;
    other.Roi().kind = RoiKind::profiling;
    other.Data().attenuation_k = 0.05f;
    other.Leave(other.mu, FloatEdit::attenuation, 0.05f);
    EXPECT_EQ(other.Runs(), std::vector<std::string>{"penetrameter_mue 0.05"});
    EXPECT_EQ(other.Roi().kind, RoiKind::relative_penetrametry);

    // Mirrored first when the box is ticked.
    other.host.mirror = true;
    other.host.events.clear();
    other.Leave(other.rt, FloatEdit::ref_thickness, 4);
    ASSERT_GE(other.host.events.size(), 2u);
    EXPECT_EQ(other.host.events[0], "forward penetrameter_ref_th 4.0");
    EXPECT_EQ(other.host.events[1], "run penetrameter_ref_th 4.0");
}

TEST(PenetrameterControls, BoxesIssueTheirTruthValues) {
    Window w;
    Place(w);
    w.host.events.clear();
    w.model.OnBoxToggled(Box::osd, false);
    w.model.OnBoxToggled(Box::estimation, true);
    EXPECT_EQ(w.Runs(), (std::vector<std::string>{"penetrameter_osd false", "penetrameter_mue_estimation true"}));
    EXPECT_FALSE(w.Data().osd);
    EXPECT_TRUE(w.Data().attenuation_calc_mode);
    // The recomputation shows the same states: no further line.
    EXPECT_EQ(w.Runs().size(), 2u);

    // Emptying the centres unchecks the estimation box, whose handler
    // switches the region back.
    for (auto* e : {&w.rx, &w.ry, &w.mx, &w.my}) e->Value = UndefinedInt;
    w.host.events.clear();
    w.model.OnChangeOfGeometryGUI();
    EXPECT_EQ(w.Runs(), std::vector<std::string>{"penetrameter_mue_estimation false"});
    EXPECT_FALSE(w.Data().attenuation_calc_mode);
}

TEST(PenetrameterControls, AreaEditorsIssueTheGeometry) {
    Window w;
    w.mx.Value = 150;
    w.my.Value = 50;
    w.model.OnChangeOfGeometryGUI();
    EXPECT_EQ(w.Runs(), std::vector<std::string>{"penetrameter_geometry " + U + " " + U + " 31 150 50 11"});
    EXPECT_EQ(w.Data().mes_x, 150);
    EXPECT_EQ(w.Data().ref_x, UndefinedInt);
    // The recomputation shows the same geometry: leaving again issues nothing.
    w.host.events.clear();
    w.model.OnChangeOfGeometryGUI();
    EXPECT_TRUE(w.Runs().empty());
    // A centre beyond the image does not count.
    w.rx.Value = 30;
    w.ry.Value = 500;
    w.model.OnChangeOfGeometryGUI();
    EXPECT_TRUE(w.Runs().empty());
    w.ry.Value = 50;
    w.rs.Value = 21;
    w.model.OnChangeOfGeometryGUI();
    EXPECT_EQ(w.Runs(), std::vector<std::string>{"penetrameter_geometry 30 50 21 150 50 11"});
}

TEST(PenetrameterControls, FailuresOfTheLinesAreShown) {
    struct Failing : Host {
        int kind = 0;  // 1: a standard exception, 2: anything else
        void RunCommand(const std::string& line) override {
            if (kind == 1) throw std::runtime_error("refused: " + line);
            if (kind == 2) throw 42;
            Host::RunCommand(line);
        }
    };
    Failing host;
    Regions regions;
    regions.events = &host.events;
    host.regions = &regions;
    host.image.resize(200, 100);
    controls::EditableFloatModel mu, f[5];
    controls::EditableIntModel rx, ry, i[4];
    float k = 0, s = -1;
    penetrameter::PenetrameterModel model(host, regions, {mu, f[0], rx, ry, i[0], f[1], f[2], i[1], i[2], i[3], f[3], f[4]},
                                          {k, s});
    model.SetRoi(0);
    mu.Value = 0.5f;
    rx.Value = 3;
    ry.Value = 4;
    host.kind = 1;
    model.OnEditorExit(FloatEdit::attenuation);
    host.kind = 2;
    model.OnEditorExit(FloatEdit::attenuation);
    model.OnBoxToggled(Box::osd, true);
    model.OnChangeOfGeometryGUI();
    EXPECT_EQ(host.messages, (std::vector<std::string>{"refused: penetrameter_mue 0.5", "An unknown error occured",
                                                       "An unknown error occured",
                                                       "Fail to alter penetrameter setup due to some error(s)."}));
    EXPECT_EQ(regions.rois[0].kind, RoiKind::none);
}

TEST(PenetrameterControls, DefaultAndClose) {
    Window w;
    w.Run("penetrameter_mue 0.07 0.002");
    w.model.OnSetDefaultAttenuationKButtonClick();
    EXPECT_EQ(w.default_k, 0.07f);
    EXPECT_EQ(w.default_k_precision, 0.002f);
    w.model.OnCloseButtonClick();
    EXPECT_TRUE(w.host.closed);
    // Without a region nothing changes.
    w.model.SetRoi(-1);
    w.default_k = 1;
    w.model.OnSetDefaultAttenuationKButtonClick();
    EXPECT_EQ(w.default_k, 1);
}

class StoredSettings : public ::testing::Test {
protected:
    StoredSettings() {
        setenv("VUMA_SETTINGS_FILE", dir.file("settings.ini").c_str(), 1);
        store = std::make_unique<Registrator>(kAppRegistryKeyPath);
    }
    ~StoredSettings() override { unsetenv("VUMA_SETTINGS_FILE"); }
    TempDir dir;
    std::unique_ptr<Registrator> store;
    testing_support::RecordingDialogs dialogs;
};

TEST_F(StoredSettings, RecallWithNothingStoredThenMemAndRecall) {
    Window w;
    w.host.store = store.get();
    Place(w);
    w.Run("penetrameter_mue_estimation true");
    // Nothing stored: no area to recall, so the box is unchecked and the
    // estimation line is the only one issued; its recomputation shows the
    // region's own areas again.
    w.host.events.clear();
    w.model.OnRecallButtonClick();
    EXPECT_EQ(w.Runs(), std::vector<std::string>{"penetrameter_mue_estimation false"});
    EXPECT_FALSE(w.Data().attenuation_calc_mode);
    EXPECT_EQ(w.Data().ref_x, 30);
    EXPECT_EQ(w.rx.Value, 30);

    // Mem, move, Recall: the stored geometry is issued; mu is only shown.
    w.Run("penetrameter_mue 0.05");
    w.model.OnMemButtonClick();
    w.Run("penetrameter_geometry 40 60 15 160 60 5");
    w.Run("penetrameter_mue 0.08");
    w.host.events.clear();
    w.model.OnRecallButtonClick();
    EXPECT_EQ(w.Runs(), std::vector<std::string>{"penetrameter_geometry 30 50 31 150 50 11"});
    EXPECT_EQ(w.Data().attenuation_k, 0.08f);
    EXPECT_EQ(w.mu.Value, 0.08f);  // the recomputation shows the region's own mu again

    // Stored sizes are the defaults of a region without sizes.
    w.Run("penetrameter_geometry 30 50 0 150 50 0");
    EXPECT_EQ(w.Data().ref_size, 31);
    EXPECT_EQ(w.Data().mes_size, 11);
    store->StoreInt("penetrodata_ref_size", 7);
    w.Run("penetrameter_geometry 30 50 0 150 50 0");
    EXPECT_EQ(w.Data().ref_size, 7);

    // Without a display Recall does nothing.
    w.host.has_display = false;
    w.host.events.clear();
    w.model.OnRecallButtonClick();
    EXPECT_TRUE(w.host.events.empty());
}

TEST(PenetrameterMouse, ClampedLoggedMirroredAndDrawnInExclusiveOr) {
    Window w;
    Place(w);
    w.Run("penetrameter_ref_th 10");
    w.Run("penetrameter_mue 0.05");
    w.host.mirror = true;
    w.host.events.clear();
    w.host.canvas.shapes.clear();
    const measurement::ROI before = w.Roi();

    // A drag beyond the right edge puts the centre on the last column.
    w.model.MoveReference(500, 20);
    EXPECT_EQ(w.Data().ref_x, 199);
    EXPECT_EQ(w.Data().ref_y, 20);
    EXPECT_EQ(w.Data().mes_x, 150);
    const std::string line = "penetrameter_geometry 199 20 31 150 50 11";
    EXPECT_EQ(w.host.events, (std::vector<std::string>{"forward " + line, "log " + line, "modified", "xor", "xor"}));
    // The old drawing erased, the new one drawn: both in exclusive-or.
    GlimmetModel display;
    display.image = &w.host.image;
    platform::RecordingCanvas expected;
    display.canvas = &expected;
    overlays::DrawRoiOverlay(before, &display, platform::PenMode::Xor, overlays::kRegionRed, {}, {});
    overlays::DrawRoiOverlay(w.Roi(), &display, platform::PenMode::Xor, overlays::kRegionRed, {}, {});
    EXPECT_EQ(w.host.canvas.Outline(), expected.Outline());
    ASSERT_FALSE(w.host.canvas.shapes.empty());
    for (const auto& s : w.host.canvas.shapes) EXPECT_EQ(s.pen.mode, platform::PenMode::Xor);
    // The square now reaches beyond the image: no statistics.
    EXPECT_EQ(w.Value(), "");

    w.model.MoveMeasurement(-5, 1000);
    EXPECT_EQ(w.Data().mes_x, 0);
    EXPECT_EQ(w.Data().mes_y, 99);
    w.model.MoveReference(30, 50);
    w.model.MoveMeasurement(150, 50);
    EXPECT_EQ(w.Value(), "56.05 mm");

    // The same place again, or no region: nothing.
    w.host.events.clear();
    w.model.SetGeometry(30, 50, 150, 50);
    w.model.SetRoi(-1);
    w.model.MoveReference(1, 1);
    EXPECT_TRUE(w.host.events.empty());

    // A region of another kind becomes a densitometry one with its sizes filled.
    Window fresh;
    fresh.Roi().kind = RoiKind::profiling;
    fresh.model.SetGeometry(30, 50, 150, 50);
    EXPECT_EQ(fresh.Roi().kind, RoiKind::relative_penetrametry);
    EXPECT_EQ(fresh.host.events.front(), "log penetrameter_geometry 30 50 0 150 50 0");
    EXPECT_EQ(fresh.Data().ref_size, 31);
    EXPECT_EQ(fresh.Value(), "");  // no mu yet: no thickness
}

}  // namespace
