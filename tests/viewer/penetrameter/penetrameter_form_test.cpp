// The penetrameter window in the whole program offscreen: the Mode item and
// the tool button show it, its words reach it through the main interpreter
// and fill its editors and the region's Value cell, its editors and boxes
// issue their lines, the mouse side redraws the region in exclusive-or during
// a drag, and "->  Default" gives the dataset its defaults. On its own, the
// window's lines take the road it was made with.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/visual_editable_float.h"
#include "controls/visual_editable_int.h"
#include "measurement/roi.h"
#include "services/messaging.h"
#include "services/registrator.h"
#include "support/program_case.h"
#include "support/recording_canvas.h"
#include "support/test_support.h"
#include "support/window_legibility.h"
#include "viewer/console/text_console_form.h"
#include "viewer/core/command_road.h"
#include "viewer/display/glimmet.h"
#include "viewer/display/overlay_drawing.h"
#include "viewer/main_window/viewer_form.h"
#include "viewer/penetrameter/penetrameter_form.h"
#include "viewer/program.h"
#include "viewer/roi_list/region_access.h"
#include "viewer/roi_list/roi_list_form.h"
#include "viewer/widgets/main_window_parts.h"

using testing_support::TempDir;

namespace {

// Most tests here run the whole program with an image of two flat grey halves, enter through a
// command line, an editor, a button or the window's mouse methods, and read back the last logged
// line, the editor texts and the region's value. One test builds the window alone, between a
// recording road and a single region, to see which lines are run, mirrored or logged. The images
// are noise-free, so the expected thicknesses can be worked out by hand.
class PenetrameterInProgram : public testing_support::ProgramCase {
protected:
    PenetrameterInProgram() {
        TViewerForm& v = Main();
        v.image.resize(200, 100);
        for (std::uint32_t y = 0; y < 100; ++y)
            for (std::uint32_t x = 0; x < 200; ++x) v.image.at(x, y) = x < 100 ? 999 : 99;
        // Told only after the pixels are filled, so the program picks up the new size and values
        // together.
        v.OnImageReplaced();
    }
    // The cast is unchecked: pass only editors that derive from QLineEdit.
    static std::string Text(const QWidget* edit) {
        return static_cast<const QLineEdit*>(edit)->text().toStdString();
    }
};

TEST_F(PenetrameterInProgram, TheToolShowsTheWindowAndItsWordsFillIt) {
    TViewerForm& v = Main();
    // Checked first because a disabled action ignores trigger, and the failures after that would
    // mislead.
    ASSERT_TRUE(v.DensitometerMouseModeMenuItem->isEnabled());
    ASSERT_TRUE(v.DensitometerToolButton->isEnabled());
    v.DensitometerMouseModeMenuItem->trigger();
    ASSERT_EQ(v.mouse_mode, viewer::MouseMode::Densitometry);
    ASSERT_TRUE(Windows().penetrameter->isVisible());
    EXPECT_EQ(Windows().penetrameter->windowTitle(), "Penetrameter");

    // Leaves the tool on purpose, so that its return below can only come from the penetrameter
    // line.
    v.SetMouseMode(viewer::MouseMode::HistogramOptimization);
    v.ExecuteCommand("penetrameter_geometry 30 50 31 150 50 11");
    EXPECT_EQ(v.mouse_mode, viewer::MouseMode::Densitometry);  // a penetrameter line selects the tool
    v.ExecuteCommand("penetrameter_ref_th 10 0.1");
    v.ExecuteCommand("penetrameter_mue 0.05 0.005");
    // 10 + ln(1000 / 100) / 0.05 = 10 + 46.05. The figure fits grey values counted one up; ln(999
    // / 99) would give 56.23.
    EXPECT_EQ(Text(Windows().penetrameter->MesThickness), "56.05");
    // A tenth of uncertainty in 0.05 is a tenth of 46.05, or 4.605. The 0.1 of the reference joins
    // it as a root of squares, 4.606; a plain sum would show 4.71.
    EXPECT_EQ(Text(Windows().penetrameter->MesThicknessPrecision), "4.61");
    EXPECT_EQ(Text(Windows().penetrameter->RefSize), "31");
    const int active = Windows().roi_list->ActiveIndex();
    EXPECT_EQ(Windows().roi_list->Regions().GetRoiValue(active), "56.05 +/- 4.61 mm");
    EXPECT_TRUE(Windows().roi_list->DatasetModified());
    // Thickness mode: the measured pair is the bold, read-only result.
    EXPECT_TRUE(Windows().penetrameter->MesThickness->isReadOnly());
    EXPECT_TRUE(Windows().penetrameter->MesThickness->font().bold());
    EXPECT_FALSE(Windows().penetrameter->AttenuationCoefficient->isReadOnly());
    EXPECT_TRUE(Windows().penetrameter->RecallButton->isEnabled());
    EXPECT_TRUE(Windows().penetrameter->OSDCheckBox->isChecked());

    // help holds the section once.
    std::string reply;
    v.ExecuteCommand("help", &reply);
    const std::size_t at = reply.find("# Densitometry (penetrameter):");
    ASSERT_NE(at, std::string::npos);
    // Searching again from one character further on finds a second copy of the heading if there is
    // one.
    EXPECT_EQ(reply.find("# Densitometry (penetrameter):", at + 1), std::string::npos);
}

TEST_F(PenetrameterInProgram, EditorsAndBoxesIssueTheirLines) {
    TViewerForm& v = Main();
    v.DensitometerToolButton->trigger();
    // Position and size of the reference square, then of the measured one. Centred on column 30
    // and 31 wide, the first covers columns 15 to 45; the second covers 145 to 155, so each lies
    // within one grey half.
    v.ExecuteCommand("penetrameter_geometry 30 50 31 150 50 11");
    Type(Windows().penetrameter->RefThickness, "10");
    // The line carries the number as the editor normalises it, "10" becoming "10.0", and no
    // precision.
    EXPECT_EQ(LastLogged(), "penetrameter_ref_th 10.0");
    Type(Windows().penetrameter->AttenuationCoefficient, "0.05");
    EXPECT_EQ(LastLogged(), "penetrameter_mue 0.05");
    EXPECT_EQ(Text(Windows().penetrameter->MesThickness), "56.05");
    Type(Windows().penetrameter->MesX, "160");
    // One changed coordinate still logs all six numbers, so the line can be replayed on its own.
    EXPECT_EQ(LastLogged(), "penetrameter_geometry 30 50 31 160 50 11");

    // A click on the box switches the mode; µ becomes the result.
    Windows().penetrameter->AttenuationCalcCheckBox->click();
    EXPECT_EQ(LastLogged(), "penetrameter_mue_estimation true");
    EXPECT_TRUE(Windows().penetrameter->AttenuationCoefficient->isReadOnly());
    EXPECT_TRUE(Windows().penetrameter->AttenuationCoefficient->font().bold());
    EXPECT_FALSE(Windows().penetrameter->MesThickness->isReadOnly());
    // Columns 145 to 155 and 155 to 165 are equally grey, so this move back does not alter the
    // result.
    Type(Windows().penetrameter->MesX, "150");
    Type(Windows().penetrameter->MesThickness, "20");
    EXPECT_EQ(LastLogged(), "penetrameter_mes_th 20.0");
    // With both thicknesses known the formula is turned round: ln(1000 / 100) / (20 - 10) =
    // 0.2303, shown as 0.23.
    EXPECT_EQ(Text(Windows().penetrameter->AttenuationCoefficient), "0.23");
    EXPECT_EQ(Windows().roi_list->Regions().GetRoiValue(Windows().roi_list->ActiveIndex()),
              "0.23 +/- 0.0 1/mm");
    Windows().penetrameter->OSDCheckBox->click();
    EXPECT_EQ(LastLogged(), "penetrameter_osd false");
    Windows().penetrameter->CloseButton->click();
    // Closing hides the window and keeps the object, which is still asked for its visibility here.
    EXPECT_FALSE(Windows().penetrameter->isVisible());
}

TEST_F(PenetrameterInProgram, DefaultButtonSetsTheDefaultsADatasetSaveWrites) {
    TViewerForm& v = Main();
    v.ExecuteCommand("penetrameter_mue 0.07 0.002");
    Windows().penetrameter->SetDefaultAttenuationKButton->click();
    // Compared with a float's tolerance, since the number has passed through text.
    EXPECT_FLOAT_EQ(Windows().penetrameter->default_attenuation_k, 0.07f);
    EXPECT_FLOAT_EQ(Windows().penetrameter->default_attenuation_k_precision, 0.002f);
    // Before the dataset is saved the image gets a file name and is marked as unmodified, so it
    // counts as one that is already stored.
    v.image_file_name = dir.file("part.tif");
    v.MarkUnmodified();
    const std::string file = dir.file("inspection.vms");
    // The path is quoted so that a space in it would not split the argument.
    v.ExecuteCommand("save_dataset_as \"" + file + "\"");
    const std::string text = testing_support::ReadFile(file);
    // The equals sign keeps the precision key from matching here. As a substring search, it
    // accepts further digits after 0.07.
    EXPECT_NE(text.find("default_attenuation_k=0.07"), std::string::npos) << text;
    EXPECT_NE(text.find("default_attenuation_k_precision=0.002"), std::string::npos) << text;
}

TEST_F(PenetrameterInProgram, TheMouseGeometryIsLoggedAndApplied) {
    TViewerForm& v = Main();
    v.DensitometerToolButton->trigger();
    Windows().penetrameter->SetGeometry(30, 50, 150, 50);
    // The mouse gives centres only and the sizes go out as 0. The next line logged carries 31 and
    // 11, so a 0 does not end up as the size of a square.
    EXPECT_EQ(LastLogged(), "penetrameter_geometry 30 50 0 150 50 0");
    Windows().penetrameter->MoveMeasurement(1000, 40);
    // Column 1000 is held to 199, the last of the 200 columns; the new row 40 is within the image
    // and stays.
    EXPECT_EQ(LastLogged(), "penetrameter_geometry 30 50 31 199 40 11");
    EXPECT_EQ(Text(Windows().penetrameter->MesX), "199");
}

TEST_F(PenetrameterInProgram, AWordDrawsTheRegionsAgainOnTheDisplay) {
    TViewerForm& v = Main();
    v.ExecuteCommand("penetrameter_geometry 30 50 31 150 50 11");
    int paints = 0;
    // The handler is kept and called from the wrapper, so painting goes on as usual while it is
    // counted.
    const auto draw = v.display->OnUnbufferedPaint;
    v.display->OnUnbufferedPaint = [&](platform::Canvas* canvas, const GlimmetRect& rect) {
        ++paints;
        draw(canvas, rect);
    };
    QApplication::processEvents();
    // Paints still pending from the geometry line were handled just above; from here the count
    // belongs to the next command.
    paints = 0;
    v.ExecuteCommand("penetrameter_osd false");
    // The repaint arrives through the event loop, hence the wait. A failed EXPECT goes on, so the
    // handler is still put back.
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints > 0; }, 2000));
    // The wrapper refers to local variables and must not outlive this test.
    v.display->OnUnbufferedPaint = draw;
}

TEST_F(PenetrameterInProgram, DuringADragTheMouseRedrawsTheSquaresInXorOnTheDisplay) {
    TViewerForm& v = Main();
    v.ExecuteCommand("penetrameter_geometry 30 50 31 150 50 11");
    // A copy by value: the region itself changes when the square is moved.
    const measurement::ROI before =
        *Windows().roi_list->Regions().Region(Windows().roi_list->ActiveIndex());
    measurement::ROI after = before;
    after.penetro_data.mes_x = 160;
    after.penetro_data.mes_y = 40;
    // What the display's canvas receives, and what erasing the old squares and
    // drawing the new ones there should give.
    platform::Canvas* const screen = v.display->canvas;
    platform::RecordingCanvas expected, drawn;
    v.display->canvas = &expected;
    // The old squares first, to erase them, then the new ones. The cast gives both list entries
    // the same pointer type, without which the loop would not compile.
    for (const measurement::ROI* r : {&before, static_cast<const measurement::ROI*>(&after)})
        overlays::DrawRoiOverlay(*r, v.display, platform::PenMode::Xor, overlays::kRegionRed, {}, {});
    v.display->canvas = &drawn;
    v.drag_state = viewer::DragState::MeasurementSquare;  // the measurement square is dragged
    Windows().penetrameter->MoveMeasurement(160, 40);
    v.drag_state = viewer::DragState::None;
    // This second move must add no exclusive-or shapes. Equal outlines below show that it added
    // none, and 161 in the editor shows that it was still applied.
    Windows().penetrameter->MoveMeasurement(161, 41);  // outside a drag the display is repainted instead
    // Put back before the assertions, because a failing ASSERT leaves the test while the display
    // would still point at a local canvas.
    v.display->canvas = screen;
    // Two empty recordings would compare as equal, so something must have been drawn.
    ASSERT_FALSE(drawn.shapes.empty());
    EXPECT_EQ(drawn.Outline(), expected.Outline());
    EXPECT_EQ(Text(Windows().penetrameter->MesX), "161");
}

// The ends of a road of the window's own: what runs, what is logged, what is
// mirrored.
struct RoadEnds : viewer::CommandRoad::Interpreter, viewer::CommandRoad::Mirror {
    // Both ends write to one list, which shows the order of running, mirroring and logging.
    std::vector<std::string> events;
    bool ticked = false;
    bool ExecuteCommand(const std::string& line, std::string*) override {
        // Records the line without acting on it, so changes seen in the window are its own doing.
        events.push_back("run " + line);
        return true;
    }
    void LogCommand(const std::string& word, const std::string& args, bool) override {
        events.push_back("log " + word + " " + args);
    }
    bool CategoryTicked(MirrorCategory category) const override {
        // Mirrors a single category; a line filed under another would leave no "forward" event.
        return ticked && category == MirrorCategory::OtherCommands;
    }
    void ForwardCommand(const std::string& word, const std::string& args) override {
        events.push_back("forward " + word + " " + args);
    }
};

// The smallest region list that serves the window: index 0 is the region, other indexes give null,
// and the value text is kept whatever the index.
struct OneRegion : roi_list::RegionAccess {
    measurement::ROI roi;
    std::string value;
    measurement::ROI* Region(int i) override { return i == 0 ? &roi : nullptr; }
    int ActiveIndex() const override { return 0; }
    void SetRoiValue(int, const std::string& t) override { value = t; }
    void SetRoiValueNumber(int, float, const std::string&) override {}
    void SetRoiValuePair(int, float, const std::string&, float, const std::string&) override {}
    std::string GetRoiValue(int) const override { return value; }
    void MarkDatasetModified() override {}
};

TEST(PenetrameterWindow, ItsLinesTakeTheRoadItWasMadeWithAndBeforeAttachTheStoredOffsetsAreItsPosition) {
    TempDir dir;
    testing_support::RecordingDialogs dialogs;
    // Set before the registrator is created, so that the settings file in the temporary directory
    // is the one in force.
    setenv("VUMA_SETTINGS_FILE", dir.file("settings.ini").c_str(), 1);
    CreateAppRegistrator();
    // Before the display is bound the stored offsets are a position.
    AppRegistrator->StoreInt("penetrameter_panel_top", 120);
    AppRegistrator->StoreInt("penetrameter_panel_left", 80);
    RoadEnds ends;
    viewer::CommandRoad road(ends, ends, *AppMessaging);
    MainWindowParts main;
    // The window takes its road from these parts, so it is filled in before the window is
    // constructed.
    main.road = &road;
    OneRegion regions;
    {
        // The inner block destroys the window while the road, the region and the registrator still
        // exist.
        TPenetrameterForm form(regions, main);
        // The left offset is x and the top offset is y, so 80 comes before 120.
        EXPECT_EQ(form.pos(), QPoint(80, 120));
        measurement::Image16 image;
        image.resize(40, 30);
        form.Attach(&image, nullptr, nullptr);
        form.SetRoi(0);

        // Typed while the box is unticked, so this line is run but not mirrored.
        form.RefThickness->EnterText("10");
        ends.ticked = true;
        form.SetGeometry(5, 6, 70, 8);  // the measurement centre clamped onto the last column
        // The typed line is handed over to be run, while the mouse geometry is mirrored and logged
        // without a run: the window applies it itself. Its 70 became 39 on an image 40 wide.
        EXPECT_EQ(ends.events, (std::vector<std::string>{"run penetrameter_ref_th 10.0",
                                                         "forward penetrameter_geometry 5 6 0 39 8 0",
                                                         "log penetrameter_geometry 5 6 0 39 8 0"}));
        EXPECT_EQ(regions.roi.kind, measurement::RoiKind::relative_penetrametry);
        // Since the interpreter here does nothing, a size of 31 in place of the 0 sent shows the
        // window working the geometry out for itself.
        EXPECT_EQ(form.RefSize->text(), "31");
    }
    DeleteAppRegistrator();
    // Removed so that later tests in this process do not inherit the path of a deleted directory.
    unsetenv("VUMA_SETTINGS_FILE");
}


TEST_F(PenetrameterInProgram, EveryTextCanBeReadWithAnImageShown) {
    Main().ExecuteCommand("activate_roi 0");
    Main().ExecuteCommand("change_tool 4");
    ASSERT_TRUE(Windows().penetrameter->isVisible());
    // Matching the list against IsEmpty prints the problems found, which a plain count would hide.
    EXPECT_THAT(testing_support::LegibilityProblems(*Windows().penetrameter), ::testing::IsEmpty());
}

}  // namespace
