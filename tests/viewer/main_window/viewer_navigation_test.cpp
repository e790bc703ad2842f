// The main window's navigation offscreen: shortcuts reach their commands,
// mode keys switch the tool and its button, the toggles flip the levers'
// boxes and windows, the full-screen cycle's three states, the half-screen
// placement with the tool windows following, the pixel readout panel, and
// the display mouse through the real tool windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include "controls/visual_editable_float.h"
#include "controls/visual_editable_int.h"
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QWheelEvent>
#include <QToolBar>

#include "platform/application_state.h"
#include "services/registrator.h"
#include "support/program_windows.h"
#include "support/test_support.h"
#include "measurement/roi.h"
#include "viewer/core/viewer_core.h"
#include "viewer/display/glimmet.h"
#include "viewer/levers/levers_form.h"
#include "viewer/sensor/d3x_sensor.h"
#include "viewer/console/text_console_form.h"
#include "viewer/main_window/tool_windows.h"
#include "viewer/main_window/viewer_form.h"
#include "viewer/program.h"

namespace {

// Fixture that sends keys, mouse events and commands to the real main window and checks them
// mostly through the lines in the console's log. The constructor and destructor do the set-up and
// the clean-up, so the members below already exist when the program starts and still exist when it
// ends.
class ViewerNavigationTest : public ::testing::Test, protected testing_support::WithProgram {
protected:
    ViewerNavigationTest() {
        setenv("VUMA_SETTINGS_FILE", dir.file("settings.ini").c_str(), 1);
        CreateAppRegistrator();
        MakeProgram();
        form = &Main();
        // Set before a test issues its first command, since the tests look up commands such as
        // zoom_to and pan3d in the console's lines.
        Windows().console->model.SetRepresentationCommands(true);
    }
    ~ViewerNavigationTest() override {
        // The program ends before the registrator it was started with. The folder is a member and
        // is removed after this body, so files in it can still be written here.
        EndProgram();
        DeleteAppRegistrator();
        unsetenv("VUMA_SETTINGS_FILE");
        // This flag is not part of the fixture. Without the reset, a test that ended the
        // application would leave the next one starting as if already terminated.
        platform::SetApplicationTerminated(false);
    }
    // The console logs word, a blank and the arguments.
    bool Logged(const std::string& line) const {
        // Compares whole lines, so a command without arguments must be looked up with its trailing
        // blank, as in "zoom_in ".
        const auto& lines = Windows().console->model.Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Shortcuts need an active window, so the form is shown, activated and waited for before any
    // key is sent. The ASSERT leaves just this helper when it fails; the calling test goes on.
    void ShowActive() {
        form->ShowDesignedMenus();
        form->show();
        QApplication::setActiveWindow(form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    }

    // A W x H image at zoom 1 and the given tool.
    void ShowImage(int width, int height, const char* tool) {
        ShowActive();
        form->AllowImageOperations(true);
        form->image.resize(std::uint32_t(width), std::uint32_t(height));
        // Values run from 1000 to 1096 and then repeat, so neighbouring pixels differ and the
        // picture is not flat.
        for (std::size_t i = 0; i < form->image.data.size(); ++i) form->image.data[i] = std::uint16_t(1000 + i % 97);
        form->OnImageReplaced();
        // The zoom is set after the image is announced, so it ends at 1 whatever zoom the
        // replacement chose.
        form->display->SetImageAndZoom(&form->image, 1.0f);
        // The tool is chosen last and through the command, so its line is in the log; tests that
        // count lines clear the log first.
        form->ExecuteCommand(std::string("change_tool ") + tool);
    }
    // The display point over the centre of image pixel (x, y), in widget pixels.
    QPoint Over(int x, int y) const {
        const Glimmet* s = form->display;
        // The zoom and offsets are in device pixels, while mouse events use widget pixels, so the
        // result is divided by this scale.
        const double k = s->DeviceScale();
        // The added 0.5 aims at the middle of the pixel: at zoom 1, offset 0 and scale 1, column
        // 30 gives 30.5 and so 30. Points outside the image are allowed and used for drags past
        // the border. floor matters for those: column -40 gives -39.5 and so -40, where a plain
        // cast would give -39.
        return QPoint(int(std::floor(((x + 0.5) * s->zoom - s->offset_x) / k)),
                      int(std::floor(((y + 0.5) * s->zoom - s->offset_y) / k)));
    }
    // Returns a copy, which stays valid when the log is cleared or grows.
    std::vector<std::string> Lines() const {
        const auto& lines = Windows().console->model.Lines();
        return std::vector<std::string>(lines.begin(), lines.end());
    }
    // Picks the lines whose first word is exactly this one. The added blank keeps a word from
    // matching a longer command that starts the same way.
    std::vector<std::string> LinesOf(const std::string& word) const {
        std::vector<std::string> out;
        for (const std::string& l : Windows().console->model.Lines())
            if (l.rfind(word + " ", 0) == 0) out.push_back(l);
        return out;
    }

    testing_support::TempDir dir;
    testing_support::RecordingDialogs dialogs;
    TViewerForm* form = nullptr;
};

TEST_F(ViewerNavigationTest, ZoomShortcutsIssueTheirCommands) {
    ShowActive();
    form->display->zoom = 0.5f;
    QTest::keyClick(form, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(Logged("fittoview "));
    // Set again because the fit may have changed the zoom, and the 1:1 key should start from
    // something other than 1.
    form->display->zoom = 0.5f;
    QTest::keyClick(form, Qt::Key_Y, Qt::ControlModifier);
    // The 1:1 command names the point that stays in place, here the middle of the display by
    // integer halving: a width of 801 gives 400. to_string writes a float with six decimals, hence
    // 1.000000 in the line.
    const std::string centre =
        std::to_string(form->display->ControlWidth() / 2) + " " + std::to_string(form->display->ControlHeight() / 2);
    EXPECT_TRUE(Logged("zoom_to 1.000000 " + centre));
    QTest::keyClick(form, Qt::Key_Q, Qt::ControlModifier);  // zoom in, not quit
    EXPECT_TRUE(Logged("zoom_in "));
    EXPECT_FALSE(platform::ApplicationTerminated());
    QTest::keyClick(form, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(Logged("zoom_out "));
}

TEST_F(ViewerNavigationTest, TheZoomFieldZoomsAboutTheCentreOnExit) {
    ShowActive();
    const std::string centre =
        std::to_string(form->display->ControlWidth() / 2) + " " + std::to_string(form->display->ControlHeight() / 2);
    // Both texts mean the same zoom: with a percent sign the number is a percentage, without one
    // it is the factor itself.
    for (const char* text : {"150%", "1.5"}) {
        Windows().console->model.Clear();
        // Back to 1 for each text, as the first one has already set 1.5 and leaving the field at
        // the current zoom issues no command.
        form->display->zoom = 1.0f;
        form->ZoomSetting->setFocus();
        form->ZoomSetting->EnterText(QString::fromLatin1(text));
        EXPECT_TRUE(Logged("zoom_to 1.500000 " + centre)) << text;
    }
    // Zero is out of range: nothing is issued.
    Windows().console->model.Clear();
    form->ZoomSetting->EnterText(QStringLiteral("0"));
    EXPECT_TRUE(Windows().console->model.Lines().empty());
}

TEST_F(ViewerNavigationTest, TheZoomFieldReadsAPercentageAfterALoadAndAFocusChange) {
    ShowActive();
    form->AllowImageOperations(true);
    form->image.resize(3000, 2000);
    form->image.data.fill(7);
    form->OnImageReplaced();
    const std::string file = dir.file("big.tif");
    // Saved by format code; 1 is the code listed with tif in the load test's table.
    form->SaveImageAs(file, 1);
    form->ExecuteCommand("load \"" + file + "\"");
    // True when the text ends in a percent sign and contains no other, so a sign added twice, as
    // in 50%%, would fail.
    const auto percent = [&] {
        const std::string text = form->ZoomSetting->text().toStdString();
        return !text.empty() && text.back() == '%' && text.find("%") == text.size() - 1;
    };
    EXPECT_TRUE(percent()) << form->ZoomSetting->text().toStdString();
    // Entering and leaving the field without typing must not turn the percentage into a bare
    // number.
    form->ZoomSetting->setFocus();
    form->display->setFocus();
    EXPECT_TRUE(percent()) << form->ZoomSetting->text().toStdString();
    // Leaving the field at the zoom it shows changes nothing and still reads a percentage.
    form->ExecuteCommand("zoom_to 1 0 0");
    // The text has the leading blanks that the field itself shows, so it must be read with them
    // and written back unchanged.
    form->ZoomSetting->EnterText(QStringLiteral("     100%"));
    EXPECT_EQ(form->ZoomSetting->text().toStdString(), "     100%");
}

// The field follows the zoom however it changes; focus into the field and
// out again, by a click elsewhere, Tab or a mode key, leaves the picture as
// it was (before, the field kept 100 % or the last value typed and zoomed there).
TEST_F(ViewerNavigationTest, EnteringAndLeavingTheZoomFieldKeepsEveryZoom) {
    ShowActive();
    form->AllowImageOperations(true);
    form->image.resize(2000, 1500);
    form->image.data.fill(7);
    form->OnImageReplaced();
    const std::string file = dir.file("wide.tif");
    form->SaveImageAs(file, 1);
    // Sends a wheel turn straight to the display, at its middle. 120 is one notch in Qt's units,
    // so the -240 used below is two notches the other way.
    const auto wheel = [&](int delta) {
        const QPointF at(form->display->width() / 2.0, form->display->height() / 2.0);
        QWheelEvent event(at, form->display->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(form->display, &event);
    };
    // Nine ways to change the zoom: by loading, command, key, menu, wheel and the field itself.
    // They run one after another on the same window, so a way starts from the zoom that the
    // previous round left.
    const struct {
        const char* what;
        std::function<void()> change;
    } ways[] = {
        {"load fitted", [&] { form->ExecuteCommand("load \"" + file + "\""); }},
        {"zoom_to", [&] { form->ExecuteCommand("zoom_to 2.5 10 10"); }},
        {"fit (Ctrl+F)", [&] { QTest::keyClick(form, Qt::Key_F, Qt::ControlModifier); }},
        {"zoom in (Ctrl+Q)", [&] { QTest::keyClick(form, Qt::Key_Q, Qt::ControlModifier); }},
        {"zoom out (Ctrl+A)", [&] { QTest::keyClick(form, Qt::Key_A, Qt::ControlModifier); }},
        {"1:1 menu", [&] { form->Zoom1to1MenuItem->trigger(); }},
        {"wheel up", [&] { wheel(120); }},
        {"wheel down", [&] { wheel(-240); }},
        {"typed 200% in the field, then fit",
         [&] {
             // Puts a typed value into the field before the fit, so a field that held on to its
             // last typed text would still read 200%.
             form->ZoomSetting->setFocus();
             form->ZoomSetting->EnterText(QStringLiteral("200%"));
             form->FitToViewMenuItem->trigger();
         }},
    };
    enum class Leave { Click, Tab, ModeKey };
    for (const auto& way : ways) {
        // Each way is tried with the three ways of leaving the field, which makes 27 rounds.
        for (const Leave leave : {Leave::Click, Leave::Tab, Leave::ModeKey}) {
            SCOPED_TRACE(std::string(way.what) + " leaving by " + std::to_string(int(leave)));
            form->display->setFocus();
            way.change();
            // Taken after the change; from here on this exact value is what the display has to
            // keep.
            const float zoom = form->display->zoom;
            const std::string shown = viewer::ZoomPercentText(zoom, '.');
            EXPECT_EQ(form->ZoomSetting->text().toStdString(), shown);
            // The text may be rounded, but Value must equal the exact zoom. If leaving the field
            // took the number from the text instead, the picture could shift slightly.
            EXPECT_EQ(form->ZoomSetting->Value, zoom);
            // Cleared after the change, so a zoom_to found at the end of the round can only come
            // from entering or leaving the field.
            Windows().console->model.Clear();
            // A load may have shown the pixel size window: the main window is the user's again.
            QApplication::setActiveWindow(form);
            ASSERT_TRUE(QTest::qWaitForWindowActive(form));
            form->ZoomSetting->setFocus();
            // Checked first, since leaving a field that never had the focus would prove nothing.
            ASSERT_TRUE(form->ZoomSetting->hasFocus());
            switch (leave) {
            case Leave::Click: form->display->setFocus(Qt::MouseFocusReason); break;
            case Leave::Tab: QTest::keyClick(form->ZoomSetting, Qt::Key_Tab); break;
            // The key is sent to the field but acts as the main window's shortcut for a tool. It
            // need not move the focus, so the focus check below leaves this case out.
            case Leave::ModeKey: QTest::keyClick(form->ZoomSetting, Qt::Key_F3); break;
            }
            if (leave != Leave::ModeKey) {
                EXPECT_FALSE(form->ZoomSetting->hasFocus());
            }
            EXPECT_EQ(form->display->zoom, zoom);
            EXPECT_EQ(form->ZoomSetting->text().toStdString(), shown);
            EXPECT_TRUE(LinesOf("zoom_to").empty());
        }
    }
}

TEST_F(ViewerNavigationTest, ModeKeysSwitchTheToolAndItsButton) {
    ShowActive();
    // The key must change three things together: the mouse mode, the checked button and the logged
    // line.
    QTest::keyClick(form, Qt::Key_F1);
    EXPECT_EQ(form->mouse_mode, viewer::MouseMode::Panning);
    EXPECT_TRUE(form->PanningToolButton->isChecked());
    EXPECT_TRUE(Logged("change_tool 1"));
    QTest::keyClick(form, Qt::Key_F2);
    EXPECT_EQ(form->mouse_mode, viewer::MouseMode::HistogramOptimization);
    EXPECT_TRUE(form->HistogramOptimizationToolButton->isChecked());
    // An unknown mode through the command: mode 2 stays with its button.
    EXPECT_THROW(form->ExecuteCommand("change_tool 9"), std::exception);
    EXPECT_EQ(form->mouse_mode, viewer::MouseMode::HistogramOptimization);
    EXPECT_TRUE(form->HistogramOptimizationToolButton->isChecked());
}

// Each mode's menu item and tool button, and the region buttons, issue their
// line (the panning and cropping buttons are hidden: only their items).
TEST_F(ViewerNavigationTest, EveryModeItemAndToolButtonIssuesItsLine) {
    ShowImage(20, 10, "1");  // the Crop item wants an image
    // Order matters at the end of the table: the region added by one button is the one that the
    // next button deletes.
    const struct {
        QAction* item;
        const char* line;
    } cases[] = {
        {form->PanningMouseMenuItem, "change_tool 1"},
        {form->HistogramOptimizationMouseModeMenuItem, "change_tool 2"},
        {form->HistogramOptimizationToolButton, "change_tool 2"},
        {form->ProfilerMouseModeMenuItem, "change_tool 3"},
        {form->ProfilerToolButton, "change_tool 3"},
        {form->DensitometerMouseModeMenuItem, "change_tool 4"},
        {form->DensitometerToolButton, "change_tool 4"},
        {form->StatisticsMouseModeMenuItem, "change_tool 5"},
        {form->StatisticsToolButton, "change_tool 5"},
        {form->AnotateMouseModeMenuItem, "change_tool 6"},
        {form->RectAnotationToolButton, "change_tool 6"},
        {form->CircAnotateMouseModeMenuItem, "change_tool 7"},
        {form->CircAnotationToolButton, "change_tool 7"},
        {form->CropMenu, "change_tool 8"},
        {form->AddNewRoiToolButton, "add_roi "},
        {form->DeleteRoiToolButton, "del_active_roi "},  // the new region is of no kind: no question
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_NE(c.item, nullptr);
        // Triggering a disabled action does nothing, so this check tells a disabled item apart
        // from one that issues no line.
        ASSERT_TRUE(c.item->isEnabled());
        Windows().console->model.Clear();
        c.item->trigger();
        // Compares the whole log, so a line issued twice fails too. A button that follows its menu
        // item chooses a tool already in use, and its line is expected all the same.
        EXPECT_EQ(Lines(), std::vector<std::string>{c.line});
    }
    EXPECT_TRUE(dialogs.boxes.empty());
}

// The View menu's tool buttons do what their items do.
TEST_F(ViewerNavigationTest, ViewToolButtonsIssueTheirItemsLines) {
    ShowActive();
    const std::string centre =
        std::to_string(form->display->ControlWidth() / 2) + " " + std::to_string(form->display->ControlHeight() / 2);
    const struct {
        QAction* item;
        std::string line;
    } cases[] = {
        {form->FitToViewMenuItem, "fittoview "},  {form->FitToViewToolButton, "fittoview "},
        {form->Zoom1to1MenuItem, "zoom_to 1.000000 " + centre}, {form->Zoom1to1ToolButton, "zoom_to 1.000000 " + centre},
        {form->ZoomInMenuItem, "zoom_in "},        {form->ZoomInToolButton, "zoom_in "},
        {form->ZoomOutMenuItem, "zoom_out "},      {form->ZoomOutToolButton, "zoom_out "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_NE(c.item, nullptr);
        // Each case starts from the same zoom, not from what the previous one left, so a 1:1 case
        // never starts at 1.
        form->display->zoom = 0.5f;
        Windows().console->model.Clear();
        c.item->trigger();
        EXPECT_EQ(Lines(), std::vector<std::string>{c.line});
    }
}

// Each toggle's item and tool button flip the same state; the SNR items choose the readout.
TEST_F(ViewerNavigationTest, ToggleItemsAndButtonsFlipTheirState) {
    ShowActive();
    // state reads the box or the window behind the toggle, not the action's own check mark, so an
    // action that just checks itself fails. The meta info window has no button, and its null entry
    // is skipped.
    const struct {
        const char* what;
        QAction* item;
        QAction* button;
        std::function<bool()> state;
    } toggles[] = {
        {"negative", form->NegativeMenuItem, form->NegativeToolButton,
         [&] { return Windows().levers->NegativeCheckBox->isChecked(); }},
        {"latitude warning", form->LatitudeWarningMenuItem, form->LatitudeWarningToolButton,
         [&] { return Windows().levers->LatitudeWarningCheckBox->isChecked(); }},
        {"levers", form->LeversPanelMenuItem, form->LeversPanelToolButton,
         [&] { return Windows().levers->isVisible(); }},
        {"region list", form->RoiListMenuItem, form->RoiListToolButton,
         [&] { return Windows().roi_list->isVisible(); }},
        {"meta info", form->MetaInfoMenuItem, nullptr, [&] { return Windows().meta_info->isVisible(); }},
    };
    for (const auto& t : toggles) {
        SCOPED_TRACE(t.what);
        for (QAction* a : {t.item, t.button}) {
            if (!a) continue;
            // Reading the state first makes the test independent of how the window starts. The
            // second trigger restores it, so the button begins where the item did.
            const bool before = t.state();
            a->trigger();
            EXPECT_EQ(t.state(), !before);
            a->trigger();
            EXPECT_EQ(t.state(), before);
        }
    }
    const struct {
        QAction* item;
        viewer::SnrReadout readout;
    } snr[] = {{form->ShowSnrMinMenuItem, viewer::SnrReadout::Smaller},
               {form->ShowBothSnrsMenuItem, viewer::SnrReadout::Both},
               {form->ShowNoSnrMenuItem, viewer::SnrReadout::None},
               {form->ShowSnrMaxMenuItem, viewer::SnrReadout::Larger}};
    // From the second case on, the expected readout differs from the one just set, so an item that
    // does nothing would be noticed.
    for (const auto& c : snr) {
        c.item->trigger();
        EXPECT_EQ(form->snr_readout, c.readout);
    }
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Each screen part's item places the window where its part number does.
TEST_F(ViewerNavigationTest, EveryScreenPartItemPlacesTheWindowOnItsPart) {
    ShowActive();
    // The order is the contract: the index in this array is the part number passed to
    // OnResizeWindowMenuItemClick, with 0 for the left half and 1 for the right half.
    QAction* const parts[] = {form->ResizeToLeftHalfScreenMenuItem,          form->ResizeToRightHalfScreenMenuItem,
                              form->ResizeToTopHalfScreenMenuItem,           form->ResizeToBottomHalfScreenMenuItem,
                              form->ResizeToTopLeftQuarterScreenMenuItem,    form->ResizeToTopRightQuarterScreenMenuItem,
                              form->ResizeToBottomLeftQuarterScreenMenuItem, form->ResizeToBottomRightQuarterScreenMenuItem};
    std::vector<QRect> placed;
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        form->OnResizeWindowMenuItemClick(i);
        const QRect expected = form->frameGeometry();
        // Moves the window to another part first. Otherwise it would already be in the expected
        // place and an item without effect would pass.
        form->OnResizeWindowMenuItemClick(i == 0 ? 1 : 0);
        parts[i]->trigger();
        EXPECT_EQ(form->frameGeometry(), expected);
        // The eight places must all differ, so two part numbers that lead to the same rectangle
        // fail here.
        EXPECT_EQ(std::count(placed.begin(), placed.end(), expected), 0);
        placed.push_back(expected);
    }
}

// From full screen (its bars hidden) the item leaves full screen, gives the
// bars back and puts the framed window on its part, as from a normal window.
TEST_F(ViewerNavigationTest, AScreenPartFromFullScreenPlacesTheFramedWindowOnItsPart) {
    ShowActive();
    // Placing the normal window first gives the rectangle that the same item has to reach from
    // full screen.
    form->OnResizeWindowMenuItemClick(1);
    const QRect expected = form->frameGeometry();
    // Two steps of the cycle are needed: the first goes to full screen with the bars, the second
    // hides them.
    form->OnSwitchFullScreenModeClick();
    form->OnSwitchFullScreenModeClick();
    ASSERT_TRUE(form->isFullScreen());
    ASSERT_FALSE(form->ToolBar->isVisible());
    form->ResizeToRightHalfScreenMenuItem->trigger();
    // Leaving full screen may take effect through later events, so the loop lets them run for up
    // to five seconds. If the time runs out, the checks below report the failure.
    QElapsedTimer waited;
    waited.start();
    while (form->frameGeometry() != expected && waited.elapsed() < 5000) QTest::qWait(10);
    EXPECT_FALSE(form->isFullScreen());
    EXPECT_EQ(form->frameGeometry(), expected);
    EXPECT_TRUE(form->ToolBar->isVisible());
    EXPECT_TRUE(form->StatusBar->isVisible());
}

TEST_F(ViewerNavigationTest, KeysPanTheFocusedDisplayDirectly) {
    ShowActive();
    // At zoom 1 an image of this size leaves room to pan.
    form->image.resize(4000, 4000);
    form->display->SetImageAndZoom(&form->image, 1.0f);
    form->display->setFocus();
    // One key press moves by a fiftieth of the display's width but at least one pixel: a width of
    // 1000 gives 20, and a width below 50 still gives 1.
    const int step = std::max(form->display->ControlWidth() / 50, 1);
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // Expected change of offset_x. Left raises the offset and Right lowers it by the same
        // step.
        int dx;
    } cases[] = {{Qt::Key_Left, Qt::NoModifier, step},
                 {Qt::Key_Right, Qt::NoModifier, -step},
                 {Qt::Key_4, Qt::KeypadModifier, step},
                 {Qt::Key_Left, Qt::KeypadModifier, step},
                 {Qt::Key_4, Qt::NoModifier, 0}};  // the digit row does not pan
    for (const Case& c : cases) {
        // Read anew for each key because the offsets add up from case to case.
        const int before = form->display->offset_x;
        QTest::keyClick(form->display, c.key, c.modifiers);
        EXPECT_EQ(form->display->offset_x - before, c.dx) << c.key;
    }
    // Neither logged nor run as a command.
    for (const std::string& line : Windows().console->model.Lines())
        EXPECT_NE(line.rfind("pan", 0), 0u) << line;
}

TEST_F(ViewerNavigationTest, TogglesFlipTheLeversBoxesAndWindow) {
    ShowActive();
    QTest::keyClick(form, Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(Windows().levers->NegativeCheckBox->isChecked());
    QTest::keyClick(form, Qt::Key_N, Qt::ControlModifier);
    EXPECT_FALSE(Windows().levers->NegativeCheckBox->isChecked());
    QTest::keyClick(form, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(Windows().levers->LatitudeWarningCheckBox->isChecked());
    // The shortcuts change the boxes while the levers window stays hidden; Ctrl+M is what shows
    // it.
    EXPECT_FALSE(Windows().levers->isVisible());
    QTest::keyClick(form, Qt::Key_M, Qt::ControlModifier);
    EXPECT_TRUE(Windows().levers->isVisible());
    form->ToggleLevers();
    EXPECT_FALSE(Windows().levers->isVisible());
}

TEST_F(ViewerNavigationTest, FullScreenCycleHasThreeStates) {
    ShowActive();
    // The cycle runs from the normal window to full screen with the bars, then to full screen
    // without them, then back. The first step comes from the key, the other two from its handler.
    QTest::keyClick(form, Qt::Key_F11);
    EXPECT_TRUE(form->isFullScreen());
    EXPECT_TRUE(form->ToolBar->isVisible());
    EXPECT_TRUE(form->StatusBar->isVisible());
    form->OnSwitchFullScreenModeClick();
    EXPECT_TRUE(form->isFullScreen());
    EXPECT_FALSE(form->ToolBar->isVisible());
    EXPECT_FALSE(form->StatusBar->isVisible());
    form->OnSwitchFullScreenModeClick();
    EXPECT_FALSE(form->isFullScreen());
    EXPECT_TRUE(form->ToolBar->isVisible());
    EXPECT_TRUE(form->StatusBar->isVisible());
    // The cycle must not end with painting switched off, which would leave the window frozen on
    // the screen.
    EXPECT_TRUE(form->updatesEnabled());
}

// The cycle gives back the state it started from, and leaves the keyboard in
// the window the key was pressed in (the main window's keys act from every
// tool window).
TEST_F(ViewerNavigationTest, FullScreenCycleGivesBackTheStateAndKeepsTheKeyboard) {
    ShowActive();
    // A second window is needed to hold the keyboard while the main window changes its state.
    Windows().levers->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Windows().levers));
    // The normal state comes round again after the maximised one, so a remembered maximised state
    // that is not replaced shows up in the last round.
    for (const bool maximised : {false, true, false}) {
        SCOPED_TRACE(maximised ? "maximised" : "normal");
        if (maximised)
            form->showMaximized();
        else
            form->showNormal();
        QApplication::processEvents();
        // Activated again in each round, since showing the main window may have taken the keyboard
        // away.
        QApplication::setActiveWindow(Windows().levers);
        ASSERT_TRUE(QTest::qWaitForWindowActive(Windows().levers));
        for (int step = 0; step < 3; ++step) {
            QTest::keyClick(Windows().levers, Qt::Key_F11);
            QApplication::processEvents();
            EXPECT_EQ(QApplication::activeWindow(), Windows().levers) << step;
            // The first two presses leave the window in full screen, with and without the bars,
            // and the third ends it.
            EXPECT_EQ(form->isFullScreen(), step < 2) << step;
        }
        EXPECT_EQ(form->isMaximized(), maximised);
    }
}

TEST_F(ViewerNavigationTest, HalfScreenPlacementMovesTheToolWindowsAlong) {
    ShowActive();
    Windows().levers->show();
    form->MoveToolWindowsAlong();  // records the edges
    // Read after the edges are recorded and before the placement, so a later difference comes from
    // the placement.
    const QPoint levers_before = Windows().levers->pos();
    const QRect old_frame = form->frameGeometry();
    form->OnResizeWindowMenuItemClick(1);  // right half
    const QRect area = form->screen()->availableGeometry();
    const QRect frame = form->frameGeometry();
    // The halves use integer division: on an area 1920 wide starting at 0, the right half starts
    // at 960 and is 960 wide.
    EXPECT_EQ(frame.left(), area.left() + area.width() / 2);
    EXPECT_EQ(frame.top(), area.top());
    EXPECT_EQ(frame.width(), area.width() / 2);
    EXPECT_EQ(frame.height(), area.height());
    // The move is measured at the lower right corner. If the window happened to keep that corner,
    // the levers window has no reason to move, so its position is checked just when the corner did
    // shift.
    const QPoint shift(frame.right() - old_frame.right(), frame.bottom() - old_frame.bottom());
    if (!shift.isNull()) {
        EXPECT_NE(Windows().levers->pos(), levers_before);
    }
}

TEST_F(ViewerNavigationTest, PixelReadoutPanelAndTheSnrMenu) {
    // The window is not shown here; the panel is filled by calling ShowPixelInfo directly.
    form->image.resize(10, 10);
    form->image.at(3, 4) = 321;
    form->ShowPixelInfo(3, 4);
    EXPECT_EQ(form->StatusPanel1->text().toStdString(), "  (3,4)     GV: 321     ");
    // Choosing a readout also clears the panel: the pixel text gives way to a single blank.
    form->ShowNoSnrMenuItem->trigger();
    EXPECT_EQ(form->snr_readout, viewer::SnrReadout::None);
    EXPECT_EQ(form->StatusPanel1->text().toStdString(), " ");
    form->ShowBothSnrsMenuItem->trigger();
    EXPECT_EQ(form->snr_readout, viewer::SnrReadout::Both);
    EXPECT_TRUE(form->ShowBothSnrsMenuItem->isChecked());
}

TEST_F(ViewerNavigationTest, SensorReportsBecomePan3DLines) {
    // No daemon here: the window opens silently without the 3D mouse.
    EXPECT_FALSE(form->D3xSensor->Connected());
    EXPECT_TRUE(dialogs.boxes.empty());
    // The clock must not start at 0, because a last tick of 0 is how the form records that no
    // movement is under way.
    unsigned now = 5000;
    // Replaces the real clock, so the time between two reports is exactly what the test sets.
    form->MillisecondClock = [&now] { return now; };
    // The x movement changes sign and y keeps it, so -4 and 6 become 4 and 6. With no z movement
    // the zoom factor is 1.
    form->D3xSensor->Report(-4, 6, 0);  // the first report counts as one period
    EXPECT_TRUE(Logged("pan3d 4 6 1.000000"));
    // Two nominal periods pass before the next report, so the same deflection counts twice: 4 and
    // 6 become 8 and 12. The movement thus follows time, not the number of reports.
    now += unsigned(2 * TSensor::kNominalPeriodMs);
    form->D3xSensor->Report(-4, 6, 0);
    EXPECT_TRUE(Logged("pan3d 8 12 1.000000"));
    // A report of zeros means the device was let go. It resets the tick, so the next report counts
    // as one period however long the pause was.
    form->D3xSensor->Report(0, 0, 0);
    EXPECT_EQ(form->last_3d_mouse_tick, 0u);
    // Pulling toward the user (the daemon's -z) zooms in.
    form->D3xSensor->Report(0, 0, -200);
    // 1.221403 is e to the power 0.2, so a deflection of 200 over one period adds 0.2 to the
    // exponent. Equal pushes therefore multiply the zoom by equal factors.
    EXPECT_TRUE(Logged("pan3d 0 0 1.221403"));
}

TEST_F(ViewerNavigationTest, AStatisticsDragLogsOneGroupedLineClampedAtTheImageBorder) {
    ShowImage(120, 90, "5");
    ASSERT_EQ(form->mouse_mode, viewer::MouseMode::Statistics);
    ASSERT_EQ(Windows().roi_list->ActiveIndex(), 0);
    // Drops the lines of the set-up, so the count below covers just the drag.
    Windows().console->model.Clear();
    QTest::mousePress(form->display, Qt::LeftButton, Qt::NoModifier, Over(30, 20));
    EXPECT_TRUE(Windows().statistics->isVisible());
    QTest::mouseMove(form->display, Over(60, 50));
    QTest::mouseMove(form->display, Over(300, 400));  // beyond the image's lower right corner
    QTest::mouseRelease(form->display, Qt::LeftButton, Qt::NoModifier, Over(300, 400));
    // The press and both moves end up as one line holding the final corners. The far point (300,
    // 400) is held at the last pixel of the 120 x 90 image, (119, 89).
    EXPECT_EQ(LinesOf("statistics_win"), (std::vector<std::string>{"statistics_win 30 20 119 89"}));
    const measurement::StatisticsWindow& w = Windows().roi_list->Rois()[0].roi.statistics_window;
    EXPECT_EQ(Windows().roi_list->Rois()[0].roi.kind, measurement::RoiKind::statistics_in_window);
    EXPECT_EQ(std::vector<int>({w.start_x, w.start_y, w.end_x, w.end_y}), (std::vector<int>{30, 20, 119, 89}));
    // Both corners belong to the window: 30 to 119 is 90 columns and 20 to 89 is 70 rows, giving
    // 6300 samples.
    EXPECT_EQ(Windows().statistics->SamplesCount->text().toStdString(), std::to_string(90 * 70));
    EXPECT_EQ(form->drag_state, viewer::DragState::None);

    // A right press on the second corner moves the window; it stops at the border with its size.
    Windows().console->model.Clear();
    QTest::mousePress(form->display, Qt::RightButton, Qt::NoModifier, Over(119, 89));
    QTest::mouseMove(form->display, Over(100, 80));
    QTest::mouseMove(form->display, Over(-40, -40));
    QTest::mouseRelease(form->display, Qt::RightButton, Qt::NoModifier, Over(-40, -40));
    // The window is 90 x 70 and keeps that size at the border, so the pull towards (-40, -40) ends
    // at 0 to 89 and 0 to 69 instead of shrinking it.
    EXPECT_EQ(LinesOf("statistics_win"), (std::vector<std::string>{"statistics_win 0 0 89 69"}));
    EXPECT_EQ(Windows().statistics->SamplesCount->text().toStdString(), std::to_string(90 * 70));
}

TEST_F(ViewerNavigationTest, ANewRegionIsDrawnThroughItsToolsLoggedLine) {
    struct Case {
        const char* tool;
        const char* word;
        std::string line;  // the one grouped line of press and drag
        measurement::RoiKind kind;
    };
    // Press and drag go from (20, 30) to (50, 70), 30 columns and 40 rows apart. For the circle
    // this gives a radius of 50, the third number of its line after the centre.
    const Case cases[] = {
        {"3", "profile_startend", "profile_startend 20 30 50 70", measurement::RoiKind::profiling},
        {"5", "statistics_win", "statistics_win 20 30 50 70", measurement::RoiKind::statistics_in_window},
        {"6", "rect_anotation_win", "rect_anotation_win 3 50 70 -1 0 0", measurement::RoiKind::rectangular_anotation},
        {"7", "circ_anotation_win", "circ_anotation_win 20 30 50", measurement::RoiKind::circular_anotation},
    };
    ShowImage(120, 90, "2");
    for (const Case& c : cases) {
        // A fresh list for each tool, so the drag draws a new region and does not grab a handle of
        // the previous one.
        form->OnImageReplaced();  // a list of one region of kind none
        form->ExecuteCommand(std::string("change_tool ") + c.tool);
        Windows().console->model.Clear();
        QTest::mousePress(form->display, Qt::LeftButton, Qt::NoModifier, Over(20, 30));
        QTest::mouseMove(form->display, Over(50, 70));
        QTest::mouseRelease(form->display, Qt::LeftButton, Qt::NoModifier, Over(50, 70));
        EXPECT_EQ(LinesOf(c.word), (std::vector<std::string>{c.line})) << c.tool;
        EXPECT_EQ(
            Windows().roi_list->Rois()[std::size_t(Windows().roi_list->ActiveIndex())].roi.kind,
            c.kind)
            << c.tool;
        // Drawing must leave the chosen tool in place. The tool text is the number of the mode, so
        // it can be compared directly.
        EXPECT_EQ(viewer::MouseModeCode(form->mouse_mode), std::atoi(c.tool));
    }
}

TEST_F(ViewerNavigationTest, APenetrometryPressPlacesBothSquaresAndTheDragMovesTheMeasurementOne) {
    ShowImage(120, 90, "4");
    Windows().console->model.Clear();
    QTest::mousePress(form->display, Qt::LeftButton, Qt::NoModifier, Over(20, 30));
    QTest::mouseMove(form->display, Over(50, 70));
    QTest::mouseMove(form->display, Over(400, 70));  // beyond the right edge: the last column
    QTest::mouseRelease(form->display, Qt::LeftButton, Qt::NoModifier, Over(400, 70));
    const std::vector<std::string> lines = LinesOf("penetrameter_geometry");
    ASSERT_EQ(lines.size(), 1u);
    // Just the start of the line is compared, which holds the reference centre from the press; the
    // numbers after it are checked through the region below.
    EXPECT_EQ(lines[0].rfind("penetrameter_geometry 20 30 ", 0), 0u) << lines[0];
    const measurement::ROI& r = Windows().roi_list->Rois()[0].roi;
    EXPECT_EQ(r.kind, measurement::RoiKind::relative_penetrametry);
    const measurement::PenetroData& d = r.penetro_data;
    // The reference square stays where the press put it, at (20, 30), while the measurement square
    // follows the drag: column 400 is held at 119 and row 70 is kept.
    EXPECT_EQ(std::vector<int>({d.ref_x, d.ref_y, d.mes_x, d.mes_y}), (std::vector<int>{20, 30, 119, 70}));
}

TEST_F(ViewerNavigationTest, APenetrometrySquaresCentreMovesItAloneAndARightDragMovesBoth) {
    ShowImage(120, 90, "4");
    // Starts from known places, with the reference centre at (20, 30) and the measurement centre
    // at (60, 30), so the presses below hit a centre exactly.
    form->ExecuteCommand("penetrameter_geometry 20 30 11 60 30 5");
    // A left press on the reference centre drags the reference square alone.
    Windows().console->model.Clear();
    QTest::mousePress(form->display, Qt::LeftButton, Qt::NoModifier, Over(20, 30));
    QTest::mouseMove(form->display, Over(25, 40));
    QTest::mouseRelease(form->display, Qt::LeftButton, Qt::NoModifier, Over(25, 40));
    EXPECT_EQ(LinesOf("penetrameter_geometry"), (std::vector<std::string>{"penetrameter_geometry 25 40 11 60 30 5"}));
    // The penetrameter window has to follow the drag as well, with the untouched square still
    // reading its old column.
    EXPECT_EQ(Windows().penetrameter->RefX->text(), "25");
    EXPECT_EQ(Windows().penetrameter->MesX->text(), "60");
    // A right press on a centre moves both squares, kept apart, stopping at the border.
    Windows().console->model.Clear();
    QTest::mousePress(form->display, Qt::RightButton, Qt::NoModifier, Over(60, 30));
    QTest::mouseMove(form->display, Over(80, 35));
    QTest::mouseMove(form->display, Over(300, 35));
    QTest::mouseRelease(form->display, Qt::RightButton, Qt::NoModifier, Over(300, 35));
    const measurement::PenetroData& d = Windows().roi_list->Rois()[0].roi.penetro_data;
    // The measurement square is pulled from column 60 towards 300 but stops at 119, a move of 59,
    // and goes down 5 rows. The reference square makes the same move, from (25, 40) to (84, 45),
    // so the distance between them stays the same.
    EXPECT_EQ(std::vector<int>({d.ref_x, d.ref_y, d.mes_x, d.mes_y}), (std::vector<int>{84, 45, 119, 35}));
    EXPECT_EQ(form->mouse_mode, viewer::MouseMode::Densitometry);
    EXPECT_EQ(form->drag_state, viewer::DragState::None);
}

TEST_F(ViewerNavigationTest, AHandleOfAnotherRegionSwitchesTheToolAndDragsThroughItsWindow) {
    ShowImage(120, 90, "5");
    // Builds two regions of different kinds. The second is left active with the profiler tool, so
    // the press on the first one has both a region and a tool to switch.
    form->ExecuteCommand("statistics_win 10 10 30 30");
    form->ExecuteCommand("add_roi");
    form->ExecuteCommand("profile_startend 50 40 100 40");
    ASSERT_EQ(Windows().roi_list->ActiveIndex(), 1);
    ASSERT_EQ(form->mouse_mode, viewer::MouseMode::Profiler);
    // The statistics window's first corner: region 0 becomes active, tool 5.
    QTest::mousePress(form->display, Qt::LeftButton, Qt::NoModifier, Over(10, 10));
    // The press alone makes the switch, before any movement. The drag that follows then already
    // belongs to the statistics tool.
    EXPECT_EQ(Windows().roi_list->ActiveIndex(), 0);
    EXPECT_EQ(form->mouse_mode, viewer::MouseMode::Statistics);
    QTest::mouseMove(form->display, Over(5, 6));
    QTest::mouseRelease(form->display, Qt::LeftButton, Qt::NoModifier, Over(5, 6));
    const measurement::StatisticsWindow& w = Windows().roi_list->Rois()[0].roi.statistics_window;
    // Just the grabbed corner moved; the opposite one stays at (30, 30).
    EXPECT_EQ(std::vector<int>({w.start_x, w.start_y, w.end_x, w.end_y}), (std::vector<int>{5, 6, 30, 30}));
    // With Ctrl the profile's end follows the start's row.
    QTest::mousePress(form->display, Qt::LeftButton, Qt::NoModifier, Over(100, 40));
    EXPECT_EQ(form->mouse_mode, viewer::MouseMode::Profiler);
    QTest::mouseMove(form->display, Over(110, 47));
    QTest::mouseRelease(form->display, Qt::LeftButton, Qt::NoModifier, Over(110, 47));
    EXPECT_TRUE(Logged("profile_startend 50 40 110 47"));
    QTest::mousePress(form->display, Qt::LeftButton, Qt::NoModifier, Over(110, 47));
    {
        // The event is built by hand because it has to carry Ctrl. The left button is given as
        // held, while the button that caused the event is none, as is usual for a move.
        const QPointF at = Over(115, 49);
        QMouseEvent move(QEvent::MouseMove, at, form->display->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::ControlModifier);
        QApplication::sendEvent(form->display, &move);
    }
    // The release comes without Ctrl and on row 49, yet the profile must keep the row that the
    // Ctrl move gave it.
    QTest::mouseRelease(form->display, Qt::LeftButton, Qt::NoModifier, Over(115, 49));
    const measurement::Profile& p = Windows().roi_list->Rois()[1].roi.profile;
    // The column follows the mouse to 115, while the end row is taken from the start, 40, instead
    // of the mouse's 49.
    EXPECT_EQ(std::vector<int>({p.start_x, p.start_y, p.end_x, p.end_y}), (std::vector<int>{50, 40, 115, 40}));
}

TEST_F(ViewerNavigationTest, TheCropWindowsMouseClampsIntoTheImage) {
    ShowImage(120, 90, "8");
    ASSERT_TRUE(Windows().crop->isVisible());
    // A press left of the image gives column 0, a drag beyond it W - 1.
    QTest::mousePress(form->display, Qt::LeftButton, Qt::NoModifier, Over(-30, 40));
    QTest::mouseMove(form->display, Over(500, 60));
    QTest::mouseRelease(form->display, Qt::LeftButton, Qt::NoModifier, Over(500, 60));
    // Turns the four corner values into a list, so one comparison covers them all and a failure
    // prints them together.
    auto corners = [this] {
        const auto c = Windows().crop->Corners();
        return std::vector<int>{c.x0, c.y0, c.x1, c.y1};
    };
    // Columns -30 and 500 are held at 0 and 119, the first and last of the image. Rows 40 and 60
    // lie inside and stay as they are.
    EXPECT_EQ(corners(), (std::vector<int>{0, 40, 119, 60}));
    // A right press on a corner with the other one unset moves that corner alone.
    form->ExecuteCommand("change_tool 2");
    // Leaving the crop tool and coming back empties the corners, so the next press sets a first
    // corner with no second one.
    form->ExecuteCommand("change_tool 8");
    QTest::mousePress(form->display, Qt::LeftButton, Qt::NoModifier, Over(20, 30));
    QTest::mouseRelease(form->display, Qt::LeftButton, Qt::NoModifier, Over(20, 30));
    // UndefinedInt marks a corner that has not been set yet. The test needs this state, so it
    // stops here if the second corner holds a value.
    ASSERT_EQ(corners(), (std::vector<int>{20, 30, UndefinedInt, UndefinedInt}));
    QTest::mousePress(form->display, Qt::RightButton, Qt::NoModifier, Over(20, 30));
    QTest::mouseMove(form->display, Over(200, 35));
    QTest::mouseRelease(form->display, Qt::RightButton, Qt::NoModifier, Over(200, 35));
    // The set corner moves to column 119, held at the border, and row 35. The unset one must keep
    // its marker; shifting it along would turn the marker into a number that looks like a real
    // position.
    EXPECT_EQ(corners(), (std::vector<int>{119, 35, UndefinedInt, UndefinedInt}));
}

}  // namespace
