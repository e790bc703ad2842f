// The main window offscreen: its menus, tool bar and shortcuts, the reset at
// start, tool windows following a resize, the placement round trip (in one
// write), closing with the discard question, and the About box: its counters,
// its owner, no stay-on-top hint.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QToolBar>
#include <QWindow>

#include "controls/visual_editable_float.h"
#include "platform/application_state.h"
#include "services/messaging.h"
#include "services/registrator.h"
#include "support/file_replacements.h"
#include "support/program_windows.h"
#include "support/raise_count.h"
#include "support/test_support.h"
#include "support/window_legibility.h"
#include "viewer/console/text_console_form.h"
#include "viewer/display/glimmet.h"
#include "viewer/levers/levers_form.h"
#include "viewer/main_window/about_box.h"
#include "viewer/main_window/tool_windows.h"
#include "viewer/main_window/viewer_form.h"
#include "viewer/profiler/pixel_size_form.h"
#include "viewer/program.h"
#include "viewer/remote/remote_controller_form.h"
#include "viewer/widgets/tool_window_policy.h"

using testing_support::RecordingDialogs;
using testing_support::TempDir;

namespace {

// Gives every test a settings store of its own, in a temporary directory, so what a test reads
// back was stored by that test. The windows are locals of the test bodies and are therefore
// destroyed before the registrator, which matters because the main window writes its placement
// when it goes.
class ViewerFormTest : public ::testing::Test {
protected:
    ViewerFormTest() {
        // The path must be in the environment before the registrator is created. The final 1
        // overwrites a value inherited from the shell.
        setenv("VUMA_SETTINGS_FILE", dir.file("settings.ini").c_str(), 1);
        CreateAppRegistrator();
    }
    ~ViewerFormTest() override {
        // Undoes the constructor in reverse: the registrator goes first, while its path is still
        // set.
        DeleteAppRegistrator();
        unsetenv("VUMA_SETTINGS_FILE");
        // An accepted close sets this process-wide flag, so it is cleared here to keep the next
        // test from starting as a terminated program.
        platform::SetApplicationTerminated(false);
    }
    // A member is destroyed after the destructor body has run, so the directory is still there
    // while the registrator is being deleted.
    TempDir dir;
};

}  // namespace

// Checks the state at start first and then changes it step by step. The order matters: the hidden
// File menu and the disabled Reload button are only found before ShowDesignedMenus.
TEST_F(ViewerFormTest, MenusAndToolBarHoldTheirItemsShortcutsAndStates) {
    testing_support::LoneMainWindow form_alone;
    TViewerForm& form = form_alone.form;
    // One row for each action. An empty {} shortcut is an empty key sequence, so such a row also
    // proves that the action has no shortcut.
    const struct {
        QAction* action;
        const char* caption;
        QKeySequence shortcut;
        bool enabled;
    } items[] = {
        {form.OpenMenu, "&Open ...", QKeySequence(Qt::CTRL | Qt::Key_O), true},
        {form.AcquireImageMenu, "&Acquire Image ...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), true},
        {form.SelectDataSourceMenu, "&Select Data Source ...", {}, true},
        {form.LoadOverlayMenuItem, "Load Overlay Mask ...", {}, true},
        {form.ShowOverlayMenuItem, "Show Overlay Mask", {}, false},
        {form.DiscardOverlayMenuItem, "Discard Overlay Mask", {}, false},
        {form.SaveDatasetAsMenu, "Save Dataset As ...", {}, true},
        {form.SaveImageAsMenu, "Save Image As ...", {}, false},  // nothing to save yet
        {form.ExitMenuItem, "E&xit", {}, true},
        {form.FitToViewMenuItem, "&Fit to Screen", QKeySequence(Qt::CTRL | Qt::Key_F), true},
        {form.Zoom1to1MenuItem, "&1:1 Zoom", QKeySequence(Qt::CTRL | Qt::Key_Y), true},
        {form.ZoomInMenuItem, "Zoom &In", QKeySequence(Qt::CTRL | Qt::Key_Q), true},
        {form.ZoomOutMenuItem, "Zoom &Out", QKeySequence(Qt::CTRL | Qt::Key_A), true},
        {form.NegativeMenuItem, "&Negative Representation", QKeySequence(Qt::CTRL | Qt::Key_N), true},
        {form.LatitudeWarningMenuItem, "Latitude &Warning", QKeySequence(Qt::CTRL | Qt::Key_W), true},
        {form.LeversPanelMenuItem, "Data to Screen &Mapping Levers", QKeySequence(Qt::CTRL | Qt::Key_M), true},
        {form.RoiListMenuItem, "ROI &List", QKeySequence(Qt::CTRL | Qt::Key_L), true},
        {form.MetaInfoMenuItem, "&Meta Info", {}, true},
        {form.LoadLutMenu, "Load &LUT ...", {}, true},
        {form.ResetToLinearLutMenu, "&Reset to Linear LUT", {}, false},
        {form.TransformViaCurrentLutMenu, "&Transform through the Current LUT", {}, false},
        {form.LosRemovalMenuItem, "Remove Spots && More...", {}, true},
        {form.AdjustPixelsMenuItem, "&Adjust Pixels (Apply Calibration) ...", {}, true},
        {form.PixelArithmeticsMenuItem, "&Pixel Arithmetics ...", {}, true},
        {form.CropMenu, "&Crop ...", {}, true},
        {form.Rotate180Menu, "Rotate 180°", {}, true},
        {form.PixelsizeMenuItem, "Input &Pixelsize and SRb...", {}, true},
        {form.PanningMouseMenuItem, "Panning / Zooming", QKeySequence(Qt::Key_F1), true},
        {form.HistogramOptimizationMouseModeMenuItem, "Local Histogram Optimization", QKeySequence(Qt::Key_F2), true},
        {form.ProfilerMouseModeMenuItem, "Profiler", QKeySequence(Qt::Key_F3), true},
        {form.ProfilerToolButton, "Profiler (F3)", {}, true},
        {form.AnotateMouseModeMenuItem, "Rectangular Anotations", QKeySequence(Qt::Key_F6), true},
        {form.CircAnotateMouseModeMenuItem, "Circular Anotations", QKeySequence(Qt::Key_F7), true},
        {form.RectAnotationToolButton, "Rectangular Anotation (F6)", {}, true},
        {form.CircAnotationToolButton, "Circular Anotation (F7)", {}, true},
        {form.RoiListToolButton, "Toggle ROI List", {}, true},
        {form.AddNewRoiToolButton, "Add New ROI", {}, true},
        {form.DeleteRoiToolButton, "Delete Current ROI", {}, true},
        {form.CycleFullScreenMenuItem, "Cycle &Full Screen Modes", QKeySequence(Qt::Key_F11), true},
        {form.ResizeToBottomRightQuarterScreenMenuItem, "Bottom-Right", {}, true},
        {form.AboutMenu, "&About", {}, true},
        {form.TextConsoleMenuItem, "Log &Console", {}, true},
        {form.RemoteControllerMenu, "&Remote Controller", {}, true},
        {form.ShowSnrMaxMenuItem, "SNR max", {}, true},
    };
    for (const auto& i : items) {
        // Stops the test on a missing action, because the lines below dereference it.
        ASSERT_NE(i.action, nullptr) << i.caption;
        // The captions are UTF-8 literals; the degree sign in "Rotate 180°" takes more than one
        // byte and has to be decoded as such.
        EXPECT_EQ(i.action->text(), QString::fromUtf8(i.caption));
        EXPECT_EQ(i.action->shortcut(), i.shortcut) << i.caption;
        EXPECT_EQ(i.action->isEnabled(), i.enabled) << i.caption;
    }
    // Slots 0 to 11 of both recent lists are still unused here. A directory item carries its slot
    // index as data, so slot 5 answers 5.
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(form.OpenRecentDataMenuItem[k]->text(), "...");
        EXPECT_EQ(form.OpenRecentDataMenuItem[k]->toolTip(), "<empty>");
        EXPECT_FALSE(form.OpenRecentDirMenuItem[k]->isEnabled());
        EXPECT_EQ(form.OpenRecentDirMenuItem[k]->data().toInt(), k);
    }
    EXPECT_TRUE(form.ShowSnrMaxMenuItem->isChecked());
    // An added path appears in slot 0 at once and enables the item, with no reopening of the menu.
    form.data_history->Add("/images/a b.tif");
    EXPECT_EQ(form.OpenRecentDataMenuItem[0]->text(), "/images/a b.tif");
    EXPECT_TRUE(form.OpenRecentDataMenuItem[0]->isEnabled());
    // A single & in a menu text marks the mnemonic letter and would vanish, so the item shows
    // "R&&D" while the history still returns the path with one &. The newer entry has also taken
    // slot 0 from "a b.tif".
    form.data_history->Add("/images/R&D.tif");
    EXPECT_EQ(form.OpenRecentDataMenuItem[0]->text(), "/images/R&&D.tif");
    EXPECT_EQ(form.data_history->Get(0), "/images/R&D.tif");
    EXPECT_EQ(form.ReloadToolButton->toolTip(), "Reload Current Data");
    EXPECT_EQ(form.HistogramOptimizationToolButton->toolTip(),
              "Local Histogram Optimization (windowed auto-levers) (F2)");
    EXPECT_TRUE(form.HistogramOptimizationToolButton->isChecked());
    EXPECT_FALSE(form.PanningToolButton->isVisible());
    EXPECT_FALSE(form.CroppingToolButton->isVisible());
    EXPECT_FALSE(form.ReloadToolButton->isEnabled());
    // The menu's action is asked, not the menu, because a QMenu widget is visible only while it is
    // popped up.
    EXPECT_FALSE(form.FileMenu->menuAction()->isVisible()) << "designed hidden";
    EXPECT_EQ(form.ZoomSetting->text(), "     100%");

    form.ShowDesignedMenus();
    for (QMenu* m : {form.FileMenu, form.ViewMenu, form.ImageMenu, form.ModeMenu, form.MiscMenu})
        EXPECT_TRUE(m->menuAction()->isVisible());
    EXPECT_TRUE(form.ReloadToolButton->isEnabled());
    // Ctrl+Q zooms in; nothing in the window quits on it.
    int ctrl_q = 0;
    // The search goes through all descendants of the window. Exactly one match is required, since
    // Qt treats a shortcut shared by two active actions as ambiguous and triggers neither.
    for (QAction* a : form.findChildren<QAction*>())
        if (a->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_Q)) ++ctrl_q;
    EXPECT_EQ(ctrl_q, 1);
}

TEST_F(ViewerFormTest, ClearImageLeavesTheWindowEmptyWithItsItemsDisabled) {
    testing_support::LoneMainWindow form_alone;
    TViewerForm& form = form_alone.form;
    // Gives the image a size first, so that "(0 x 0)" in the title can only come from the
    // clearing.
    form.image.resize(10, 10);
    form.ClearImage();
    EXPECT_EQ(form.windowTitle(), "Vuma! : <no name> (0 x 0)");
    EXPECT_FALSE(form.ImageMenu->isEnabled());
    EXPECT_FALSE(form.FitToViewMenuItem->isEnabled());
    EXPECT_FALSE(form.ZoomOutToolButton->isEnabled());
    EXPECT_EQ(form.StatusPanel1->text(), " ");
    EXPECT_EQ(form.mouse_mode, viewer::MouseMode::HistogramOptimization);
    // Permission to run operations is separate from having an image: the Image menu is disabled
    // here for want of an image, while operations stay allowed.
    EXPECT_TRUE(form.ImageOperationsAllowed());
}

// Measures a movement, not a place: the policy has to shift the levers window by as much as the
// lower right corner of the main window moves.
TEST_F(ViewerFormTest, ToolWindowsFollowTheMainWindowsLowerRightCorner) {
    testing_support::LoneMainWindow form_alone;
    TViewerForm& form = form_alone.form;
    form.move(10, 10);
    form.resize(400, 300);
    form.show();
    // Lets the events of showing and resizing arrive before the policy exists, so that they cannot
    // move the levers window later.
    QApplication::processEvents();
    // Asks for the size again now that the window is shown, so the movement below starts from 400
    // x 300.
    form.resize(400, 300);
    form.MoveToolWindowsAlong();  // records the edges as they are now
    TLeversForm levers(form_alone.road.Road(), &form);
    ToolWindowPolicy policy(form, {&levers}, AppRegistrator, *AppMessaging);
    // The form is given the address of a local. The policy is declared after the form and so
    // destroyed before it, which is why it must be removed again at the end of the test.
    form.observers.Add(&policy);
    levers.move(100, 100);
    const QPoint before = levers.pos();
    form.resize(430, 320);
    QApplication::processEvents();
    // The width grows from 400 to 430 and the height from 300 to 320, so the window must move by
    // 30 and 20.
    EXPECT_EQ(levers.pos(), before + QPoint(30, 20));
    form.observers.Remove(&policy);
}

// Two main windows live one after the other over the same store; the first must be gone before the
// second is built, as its destructor does the writing.
TEST_F(ViewerFormTest, PlacementRoundTripsThroughTheSettingsStore) {
    QRect saved;
    {
        testing_support::LoneMainWindow form_alone;
    TViewerForm& form = form_alone.form;
        form.setGeometry(40, 50, 500, 400);
        // The geometry is read back instead of repeating the numbers, so the test compares with
        // what the window really got.
        saved = form.geometry();
    }  // the destructor writes the placement
    int v = 0;
    ASSERT_TRUE(AppRegistrator->FetchInt("viewer_width", &v));
    EXPECT_EQ(v, saved.width());
    testing_support::LoneMainWindow again_alone;
    TViewerForm& again = again_alone.form;
    EXPECT_EQ(again.geometry(), saved);
}

// The four values go in one locked rewrite of the settings file, not four.
TEST_F(ViewerFormTest, TheLayoutIsStoredInOneWriteAndReadBack) {
    testing_support::LoneMainWindow form_alone;
    TViewerForm& form = form_alone.form;
    form.setGeometry(60, 70, 520, 410);
    const QRect saved = form.geometry();
    {
        // Counting starts right before SaveLayout and ends with this block, so no other write to
        // the settings file is included.
        testing_support::FileReplacements writes(AppRegistrator->file());
        form.SaveLayout(AppRegistrator);
        EXPECT_EQ(writes.Count(), 1);
    }
    const struct {
        const char* name;
        int value;
    } values[] = {{"viewer_top", saved.top()},
                  {"viewer_left", saved.left()},
                  {"viewer_height", saved.height()},
                  {"viewer_width", saved.width()}};
    for (const auto& v : values) {
        // No expected value is -1, so a fetch that delivers nothing also fails the comparison
        // below.
        int read = -1;
        EXPECT_TRUE(AppRegistrator->FetchInt(v.name, &read)) << v.name;
        EXPECT_EQ(read, v.value) << v.name;
    }
    // Moves the window elsewhere first; otherwise a RestoreLayout that did nothing would pass.
    form.setGeometry(10, 20, 300, 200);
    form.RestoreLayout(AppRegistrator);
    EXPECT_EQ(form.geometry(), saved);
}

// The values are stored before the window is built, because construction is what restores the
// placement.
TEST_F(ViewerFormTest, PlacementOffTheScreenIsMovedBack) {
    AppRegistrator->StoreInt("viewer_left", 100000);
    AppRegistrator->StoreInt("viewer_top", -500);
    AppRegistrator->StoreInt("viewer_width", 300);
    AppRegistrator->StoreInt("viewer_height", 200);
    testing_support::LoneMainWindow form_alone;
    TViewerForm& form = form_alone.form;
    // The frame is checked, title bar included, since a title bar above the screen could not be
    // grabbed. The left edge need only have moved in from 100000; the exact place is left open.
    EXPECT_GE(form.frameGeometry().top(), 0);
    EXPECT_LT(form.frameGeometry().left(), 100000);
}

TEST_F(ViewerFormTest, ClosingAsksTheDiscardQuestionAndCancelKeepsTheWindow) {
    // Declared before the window and so destroyed after it, which keeps the recorder in place for
    // the window's whole life.
    RecordingDialogs dialogs;
    testing_support::LoneMainWindow form_alone;
    TViewerForm& form = form_alone.form;
    form.show();
    // Without changed pixels there would be nothing to discard and no reason to ask.
    form.MarkPixelsChanged();
    dialogs.answers = {platform::Answer::Cancel};
    // close() returns false when the window refuses the close event, which is how Cancel shows
    // here. The program must not count as terminated then.
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(platform::ApplicationTerminated());
    dialogs.answers = {platform::Answer::Yes};
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(platform::ApplicationTerminated());
    // One box for each attempt: the Cancel did not settle the question for the second close.
    EXPECT_EQ(dialogs.boxes.size(), 2u);
}

TEST_F(ViewerFormTest, AboutBoxShowsVersionAndCounters) {
    // With nothing stored yet, both counters read as 0.
    EXPECT_EQ(TAboutBox::StatsText(AppRegistrator), "Vuma! local executions / image loads: 0 / 0");
    AppRegistrator->StoreInt("application_starts_counter", 1);
    testing_support::LoneMainWindow owner_alone;
    TViewerForm& owner = owner_alone.form;
    TAboutBox box(&owner);
    EXPECT_EQ(box.windowTitle(), "About Vuma!");
    // A modal window of the main window: above its tool windows, not above
    // other programs.
    EXPECT_FALSE(box.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Both windows are shown before their handles are compared, because windowHandle() is null
    // until a native window exists.
    owner.show();
    box.show();
    ASSERT_NE(box.windowHandle(), nullptr);
    EXPECT_EQ(box.windowHandle()->transientParent(), owner.windowHandle());
    EXPECT_EQ(testing_support::RaisesOnActivation(box), 1);
    box.hide();
    // The version is a literal here and has to change together with the one the box shows.
    EXPECT_EQ(box.EditionID->text(), "v1.11.1");
    EXPECT_EQ(box.StatsLabel->text(), "Vuma! local executions / image loads: 1 / 0");
    AppRegistrator->StoreInt("image_opens_counter", 3);
    // StatsText reads the store on each call, so it reports the 3 stored after the box was built.
    EXPECT_EQ(TAboutBox::StatsText(AppRegistrator), "Vuma! local executions / image loads: 1 / 3");
}

// The logo is shown whole, centred and undistorted inside its strip of the box.
TEST_F(ViewerFormTest, AboutBoxShowsTheLogoCentredAndProportional) {
    const QPixmap original(QStringLiteral(":/images/logo.png"));
    // A missing resource gives a null pixmap and no error. Its height of 0 would also spoil the
    // proportion computed below.
    ASSERT_FALSE(original.isNull()) << "the logo is compiled into the program";
    testing_support::LoneMainWindow owner_alone;
    TViewerForm& owner = owner_alone.form;
    TAboutBox box(&owner);
    box.show();
    // Lets the layout settle, so that the label has its final size when it is compared with the
    // pixmap.
    QApplication::processEvents();
    const QPixmap shown = box.LogoImage->pixmap();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(box.LogoImage->alignment(), Qt::AlignCenter);
    EXPECT_LE(shown.width(), box.LogoImage->contentsRect().width());
    EXPECT_LE(shown.height(), box.LogoImage->contentsRect().height());
    // Together with the two limits above this describes a proportional fit: neither side exceeds
    // the strip and at least one fills it. A 400 x 100 picture in a 200 x 80 strip would become
    // 200 x 50.
    EXPECT_TRUE(shown.width() == box.LogoImage->contentsRect().width() ||
                shown.height() == box.LogoImage->contentsRect().height())
        << "as large as the strip allows";
    // The cast avoids integer division, and the tolerance allows for sides rounded to whole
    // pixels.
    EXPECT_NEAR(double(shown.width()) / shown.height(), double(original.width()) / original.height(), 0.05);
    EXPECT_TRUE(box.rect().contains(box.LogoImage->geometry()));
}

namespace {

// Finds the rectangle drawn over a grey image. A grey pixel has three equal channels and can never
// pass the test, while (255, 0, 0) does.
int RedPixels(const QImage& screen) {
    int n = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) {
            const QColor c = screen.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60) ++n;
        }
    return n;
}

}  // namespace

TEST_F(ViewerFormTest, TheLeversWindowIsDrawnOverTheImageInModeTwoOnly) {
    // The full set of windows is needed here, because the rectangle comes from the levers window's
    // model.
    testing_support::ProgramWindows windows;
    TViewerForm& form = windows.Main();
    form.resize(300, 300);
    form.show();
    form.image.resize(40, 40);
    for (auto& p : form.image.data) p = 30000;
    form.display->SetImageAndZoom(&form.image, 1.0f);
    QApplication::processEvents();
    // Proves that the flat image has no red of its own, so whatever is counted later was drawn
    // over it.
    ASSERT_EQ(RedPixels(form.display->ScreenImage()), 0);

    // The rectangle lies within the 40 x 40 image, which is shown at zoom 1. The model is changed
    // directly, so the view has to be updated and repainted before it is counted.
    windows.Windows().levers->Model().optimize_window = {5, 5, 30, 30};
    form.display->UpdateView();
    form.display->PaintBox()->repaint();
    QApplication::processEvents();
    // A lower bound, not an exact count, leaves the width and style of the line free.
    EXPECT_GT(RedPixels(form.display->ScreenImage()), 20);

    // The levers rectangle remains set in its model, so finding no red shows that the mode decides
    // whose rectangle is drawn.
    form.mouse_mode = viewer::MouseMode::Cropping;  // the crop window's rectangle, unset: nothing
    form.display->UpdateView();
    form.display->PaintBox()->repaint();
    QApplication::processEvents();
    EXPECT_EQ(RedPixels(form.display->ScreenImage()), 0);
}

TEST_F(ViewerFormTest, AWindowSideCommandReportsItsFailureUnderTheHandlersLeadIn) {
    RecordingDialogs dialogs;
    testing_support::LoneMainWindow form_alone;
    TViewerForm& form = form_alone.form;
    EXPECT_TRUE(form.IssueCommand(MirrorCategory::OtherCommands, "change_tool", "2",
                                  "Failed to switch due to the following error:\n\n"));
    EXPECT_TRUE(dialogs.boxes.empty());
    // The unknown tool "9" makes the command fail: the result is false and the box joins the
    // lead-in and the error's own message.
    EXPECT_FALSE(form.IssueCommand(MirrorCategory::OtherCommands, "change_tool", "9",
                                   "Failed to switch due to the following error:\n\n"));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, platform::MessageKind::Error);
    EXPECT_EQ(dialogs.boxes[0].text,
              "Failed to switch due to the following error:\n\nTry to change to unknown mouse mode!");
    // An int is thrown, which is no std::exception and carries no message, so the generic text
    // must appear. With null as the first argument no lead-in stands before it.
    EXPECT_FALSE(form.ReportFailures(nullptr, [] { throw 1; }));
    EXPECT_EQ(dialogs.boxes.back().text, "some unknown error");
}

// The box's texts read whole: its memo neither wraps nor scrolls.
TEST_F(ViewerFormTest, EveryTextOfTheAboutBoxCanBeRead) {
    testing_support::LoneMainWindow owner_alone;
    TViewerForm& owner = owner_alone.form;
    TAboutBox box(&owner);
    box.show();
    QApplication::processEvents();
    // The helper returns a list of problems, and matching it against IsEmpty prints the entries
    // when the test fails.
    EXPECT_THAT(testing_support::LegibilityProblems(box), ::testing::IsEmpty());
    EXPECT_THAT(testing_support::ScrollingProblems(box), ::testing::IsEmpty());
}

// The main window with an image, and the small windows reached from its menus.
TEST_F(ViewerFormTest, EveryTextOfTheMainWindowConsoleRemoteControllerAndPixelSizeWindowCanBeRead) {
    RecordingDialogs dialogs;
    testing_support::ProgramWindows windows;
    windows.Main().image.resize(64, 48);
    // Writing to the image does not tell the window about it; this call does, and must come after
    // the resize.
    windows.Main().OnImageReplaced();
    windows.Main().ExecuteCommand("set_pixelsize 0.05");
    // The list type is spelled out because the pointers are of different classes, from which no
    // common element type can be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{&windows.Main(), windows.Windows().console,
                                                      windows.Windows().remote, windows.Windows().pixel_size}) {
        w->show();
        EXPECT_THAT(testing_support::LegibilityProblems(*w), ::testing::IsEmpty()) << w->windowTitle().toStdString();
    }
}
