// The crop window in the whole program offscreen: the cropping tool shows it,
// typed corners crop the image, and its close box, Cancel and Crop return the
// main window to panning.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <cstdlib>
#include <string>

#include "controls/visual_editable_int.h"
#include "services/registrator.h"
#include "support/test_support.h"
#include "support/window_legibility.h"
#include "viewer/crop/crop_form.h"
#include "viewer/main_window/tool_windows.h"
#include "viewer/main_window/viewer_form.h"
#include "viewer/program.h"

using testing_support::TempDir;

namespace {

class CropInProgram : public ::testing::Test {
protected:
    CropInProgram() {
        setenv("VUMA_SETTINGS_FILE", dir.file("settings.ini").c_str(), 1);
        CreateAppRegistrator();
        StartProgram({});
        TViewerForm& v = *ViewerForm;
        v.image.resize(200, 120);
        for (std::size_t i = 0; i < v.image.data.size(); ++i) v.image.data[i] = static_cast<unsigned short>(i % 60000);
        v.OnImageReplaced();
    }
    ~CropInProgram() override {
        EndProgram();
        DeleteAppRegistrator();
        unsetenv("VUMA_SETTINGS_FILE");
    }
    static void Type(VisualEditableInt* edit, int value) {
        edit->EnterText(QString::number(value));
    }

    TempDir dir;
    testing_support::RecordingDialogs dialogs;
};

TEST_F(CropInProgram, TypedCornersCropTheImageAndReturnToPanning) {
    ASSERT_TRUE(ViewerForm->CropMenu->isEnabled());
    ViewerForm->CropMenu->trigger();
    ASSERT_EQ(ViewerForm->mouse_mode, viewer::MouseMode::Cropping);
    ASSERT_TRUE(ProgramToolWindows().crop->isVisible());
    EXPECT_EQ(ProgramToolWindows().crop->windowTitle(), "Crop to window");
    EXPECT_FALSE(ProgramToolWindows().crop->CropButton->isEnabled());

    Type(ProgramToolWindows().crop->xStart, 100);
    Type(ProgramToolWindows().crop->yStart, 50);
    Type(ProgramToolWindows().crop->xEnd, 20);
    Type(ProgramToolWindows().crop->yEnd, 10);
    EXPECT_EQ(ProgramToolWindows().crop->xSize->text(), "81");
    EXPECT_EQ(ProgramToolWindows().crop->ySize->text(), "41");
    ASSERT_TRUE(ProgramToolWindows().crop->CropButton->isEnabled());
    ProgramToolWindows().crop->CropButton->click();

    EXPECT_EQ(ViewerForm->image.width, 81u);
    EXPECT_EQ(ViewerForm->image.height, 41u);
    EXPECT_EQ(ViewerForm->image.at(0, 0), static_cast<unsigned short>(10 * 200 + 20));
    EXPECT_EQ(ViewerForm->mouse_mode, viewer::MouseMode::HistogramOptimization);
    EXPECT_FALSE(ProgramToolWindows().crop->isVisible());
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(CropInProgram, AnEndBeyondTheImageShowsRedAndKeepsCropDisabled) {
    ViewerForm->CropMenu->trigger();
    Type(ProgramToolWindows().crop->xStart, 10);
    Type(ProgramToolWindows().crop->xEnd, 600);
    Type(ProgramToolWindows().crop->yStart, 0);
    Type(ProgramToolWindows().crop->yEnd, 5);
    EXPECT_TRUE(ProgramToolWindows().crop->xEnd->ShowsOutOfRange());
    EXPECT_FALSE(ProgramToolWindows().crop->CropButton->isEnabled());
    Type(ProgramToolWindows().crop->xEnd, 199);
    EXPECT_TRUE(ProgramToolWindows().crop->CropButton->isEnabled());
}

TEST_F(CropInProgram, CancelAndTheCloseBoxReturnToPanning) {
    ViewerForm->CropMenu->trigger();
    ASSERT_EQ(ViewerForm->mouse_mode, viewer::MouseMode::Cropping);
    ProgramToolWindows().crop->CancelButton->click();
    EXPECT_EQ(ViewerForm->mouse_mode, viewer::MouseMode::HistogramOptimization);
    EXPECT_FALSE(ProgramToolWindows().crop->isVisible());

    ViewerForm->CropMenu->trigger();
    ASSERT_EQ(ViewerForm->mouse_mode, viewer::MouseMode::Cropping);
    ProgramToolWindows().crop->close();
    EXPECT_EQ(ViewerForm->mouse_mode, viewer::MouseMode::HistogramOptimization);
    EXPECT_FALSE(ProgramToolWindows().crop->isVisible());
}

TEST_F(CropInProgram, ARefusedCropShowsItsTextAloneAndKeepsTheWindow) {
    ViewerForm->CropMenu->trigger();
    ProgramToolWindows().crop->SetWindow(10, 10, 40, 30);
    ViewerForm->AllowImageOperations(false);  // as while a long operation runs
    ProgramToolWindows().crop->Model().OnCropButtonClick();
    ViewerForm->AllowImageOperations(true);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, platform::MessageKind::Error);
    EXPECT_EQ(dialogs.boxes[0].text, "Image operations are not allowed at the moment");
    EXPECT_EQ(ViewerForm->image.width, 200u);
    EXPECT_EQ(ViewerForm->mouse_mode, viewer::MouseMode::Cropping);
    EXPECT_TRUE(ProgramToolWindows().crop->isVisible());
    EXPECT_EQ(ProgramToolWindows().crop->Corners().x1, 40);
    EXPECT_TRUE(ProgramToolWindows().crop->CropButton->isEnabled());
}

TEST_F(CropInProgram, TheMouseCornersAreClampedAndANewImageClearsThem) {
    ViewerForm->CropMenu->trigger();
    ProgramToolWindows().crop->SetWindow(-30, 5, 900, 119);
    EXPECT_EQ(ProgramToolWindows().crop->xStart->text(), "0");
    EXPECT_EQ(ProgramToolWindows().crop->xEnd->text(), "199");
    EXPECT_EQ(ProgramToolWindows().crop->Corners().x1, 199);
    EXPECT_TRUE(ProgramToolWindows().crop->CropButton->isEnabled());
    ViewerForm->OnImageReplaced();
    EXPECT_EQ(ProgramToolWindows().crop->xStart->text(), "");
    EXPECT_EQ(ProgramToolWindows().crop->Corners().x0, UndefinedInt);
    EXPECT_FALSE(ProgramToolWindows().crop->CropButton->isEnabled());
}


TEST_F(CropInProgram, EveryTextCanBeReadWithAnImageShown) {
    ViewerForm->CropMenu->trigger();
    ASSERT_TRUE(ProgramToolWindows().crop->isVisible());
    EXPECT_THAT(testing_support::LegibilityProblems(*ProgramToolWindows().crop), ::testing::IsEmpty());
}

}  // namespace
