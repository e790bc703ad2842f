// Where the keys go after a load, offscreen: every road that loads an image or
// a dataset, and every File menu item once its dialogs have closed, leaves the
// keyboard focus on the display; the zoom field has it only while the user
// put it there.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "controls/visual_editable_float.h"
#include "image_input/twain/acquire.h"
#include "image_input/twain/twain_test_util.h"
#include "platform/application_state.h"
#include "services/registrator.h"
#include "support/program_windows.h"
#include "support/test_support.h"
#include "viewer/core/history.h"
#include "viewer/display/glimmet.h"
#include "viewer/main_window/viewer_form.h"
#include "viewer/program.h"

namespace {

// The file dialogs are real modal windows over the main window, closed as
// soon as they are up: the focus comes back as it does after a user's dialog.
class ModalFileDialogs : public testing_support::RecordingDialogs {
public:
    std::string OpenFile(const std::string& folder, const std::vector<platform::FileFilter>& filters) override {
        RunModal();
        return RecordingDialogs::OpenFile(folder, filters);
    }
    std::string SaveFile(const std::string& folder, const std::vector<platform::FileFilter>& filters,
                         int* selected_filter) override {
        RunModal();
        return RecordingDialogs::SaveFile(folder, filters, selected_filter);
    }

private:
    static void RunModal() {
        QDialog dialog(QApplication::activeWindow());
        QTimer::singleShot(0, &dialog, [&dialog] {
            dialog.activateWindow();
            dialog.accept();
        });
        dialog.exec();
    }
};

class DisplayFocus : public ::testing::Test, protected testing_support::WithProgram {
protected:
    DisplayFocus() {
        setenv("VUMA_SETTINGS_FILE", dir.file("settings.ini").c_str(), 1);
        CreateAppRegistrator();
    }
    ~DisplayFocus() override {
        EndProgram();
        DeleteAppRegistrator();
        unsetenv("VUMA_SETTINGS_FILE");
        platform::SetApplicationTerminated(false);
    }
    // A 6 x 4 image saved as a 16-bit TIFF by a program of its own.
    std::string SavedImage(const std::string& name) {
        const std::string file = dir.file(name);
        testing_support::ProgramWindows maker;
        TViewerForm& v = maker.Main();
        v.AllowImageOperations(true);
        v.image.resize(6, 4);
        for (std::size_t i = 0; i < v.image.data.size(); ++i) v.image.data[i] = static_cast<unsigned short>(100 * i);
        v.OnImageReplaced();
        v.SaveImageAs(file, 1);
        return file;
    }
    void Activate() {
        QApplication::setActiveWindow(&Main());
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
    }
    // The main window's focus widget, also while another window is active.
    QWidget* Focused() { return Main().focusWidget(); }
    QWidget* Display() { return Main().display; }
    QWidget* ZoomField() { return Main().ZoomSetting; }

    testing_support::TempDir dir;
    ModalFileDialogs dialogs;
};

TEST_F(DisplayFocus, AnImageArgumentLeavesTheFocusOnTheDisplay) {
    const std::string file = SavedImage("start.tif");
    StartProgram({file});
    ASSERT_EQ(Main().image.width, 6u);
    EXPECT_EQ(Focused(), Display());
    Activate();
    EXPECT_EQ(QApplication::focusWidget(), Display());
    // A digit and an arrow reach the display; the field keeps its text.
    const std::string shown = Main().ZoomSetting->text().toStdString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_5);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(Main().ZoomSetting->text().toStdString(), shown);
}

TEST_F(DisplayFocus, EveryLoadLeavesTheFocusOnTheDisplay) {
    const std::string image = SavedImage("part.tif");
    StartProgram({});
    Main().ExecuteCommand("load \"" + image + "\"");
    Main().ExecuteCommand("save_dataset_as \"" + dir.file("set.vms") + "\"");
    twain_test::ServeOneGreyImage(3, 2, {10, 20, 30, 40, 50, 60});
    twain_test::HookScope hook(TwainAcquirer);

    const struct {
        const char* what;
        std::function<void()> load;
    } ways[] = {
        {"a load command (the remote road)", [&] { Main().ExecuteCommand("load \"" + image + "\""); }},
        {"load_image", [&] { Main().ExecuteCommand("load_image \"" + image + "\""); }},
        {"a dataset", [&] { Main().ExecuteCommand("load \"" + dir.file("set.vms") + "\""); }},
        {"Ctrl+O",
         [&] {
             dialogs.file_answers = {{image}};
             QTest::keyClick(&Main(), Qt::Key_O, Qt::ControlModifier);
         }},
        {"the recent list",
         [&] {
             Main().data_history->Load();
             Main().OpenRecentDataMenuItem[0]->trigger();
         }},
        {"reload", [&] { Main().ReloadToolButton->trigger(); }},
        {"acquisition", [&] { Main().AcquireImageMenu->trigger(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        Activate();
        Main().ClearImage();
        Main().MarkUnmodified();
        Display()->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), Display());
        dialogs.boxes.clear();
        way.load();
        EXPECT_TRUE(dialogs.boxes.empty()) << (dialogs.boxes.empty() ? "" : dialogs.boxes[0].text);
        EXPECT_FALSE(Main().ImageEmpty());
        EXPECT_TRUE(Display()->isEnabled());
        EXPECT_EQ(Focused(), Display());
        // A tool window the load showed may be active: the main window is the user's again.
        Activate();
        EXPECT_EQ(QApplication::focusWidget(), Display());
    }
}

// The user's own click into the field, then a File menu item: once its dialog
// has closed the keys go to the display; a load from another road leaves the
// field to the user who is in it.
TEST_F(DisplayFocus, TheFileMenuGivesTheDisplayTheFocusBackAfterItsDialogs) {
    const std::string image = SavedImage("part.tif");
    StartProgram({image});
    // Each item with the file its dialog answers ("": cancelled).
    const struct {
        const char* what;
        QAction* item;
        std::string answer;
    } items[] = {
        {"Save Image As, cancelled", Main().SaveImageAsMenu, ""},
        {"Save Dataset As, cancelled", Main().SaveDatasetAsMenu, ""},
        {"Open, cancelled", Main().OpenMenu, ""},
        {"Open, loaded", Main().OpenMenu, image},
    };
    for (const auto& item : items) {
        SCOPED_TRACE(item.what);
        Activate();
        ZoomField()->setFocus(Qt::MouseFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), ZoomField());
        Main().OnFileMenuClick();  // the menu shown: its items as the image allows
        dialogs.file_answers = {{item.answer}};
        item.item->trigger();
        EXPECT_EQ(Focused(), Display());
        // The main window active again, as the window manager makes it.
        Activate();
        EXPECT_EQ(QApplication::focusWidget(), Display());
    }

    Activate();
    ZoomField()->setFocus(Qt::MouseFocusReason);
    Main().ExecuteCommand("load \"" + image + "\"");
    EXPECT_EQ(Focused(), ZoomField());
    // The field still zooms when the user types into it, and hands the focus on.
    static_cast<VisualNumericEdit*>(ZoomField())->EnterText(QStringLiteral("200%"));
    EXPECT_FLOAT_EQ(Main().display->zoom, 2.0f);
    EXPECT_EQ(Focused(), Display());
}

// A mode key shows or hides its tool window (statistics, profiler) and the
// keys stay with the display: the arrows pan after it, the main window active.
TEST_F(DisplayFocus, AModeKeyLeavesTheKeysToTheDisplay) {
    const std::string image = SavedImage("mode.tif");
    StartProgram({image});
    for (const Qt::Key key : {Qt::Key_F5, Qt::Key_F1, Qt::Key_F3, Qt::Key_F1}) {
        SCOPED_TRACE(key);
        Activate();
        QTest::keyClick(&Main(), key);
        QApplication::processEvents();
        EXPECT_EQ(Focused(), Display());
        Activate();
        EXPECT_EQ(QApplication::focusWidget(), Display());
    }
}

}  // namespace
