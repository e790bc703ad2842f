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
#include "support/program_windows.h"
#include "support/test_support.h"
#include "support/window_legibility.h"
#include "viewer/crop/crop_form.h"
#include "viewer/main_window/tool_windows.h"
#include "viewer/main_window/viewer_form.h"
#include "viewer/program.h"

using testing_support::TempDir;

namespace {

// Runs the whole program with a 200 x 120 image and works the crop window through its menu, edits
// and buttons. The fixture starts the program, then fills the image and announces it, so a test
// begins with cropping available; the menu switches the mouse mode and shows the window. Corners
// come in by typed edits or by SetWindow, and a crop, a cancel or a close ends in
// HistogramOptimization mode with the window hidden. A refused crop instead leaves mode and window
// as they are.
class CropInProgram : public ::testing::Test, protected testing_support::WithProgram {
protected:
    CropInProgram() {
        // The settings path goes into the environment before the registrator and the program
        // start, so it points into the temporary directory from the outset.
        setenv("VUMA_SETTINGS_FILE", dir.file("settings.ini").c_str(), 1);
        CreateAppRegistrator();
        StartProgram({});
        TViewerForm& v = Main();
        v.image.resize(200, 120);
        // 200 * 120 is 24000 pixels, so the modulus does not wrap and the pixel at column x, row y
        // holds y * 200 + x. The values are thus unique, and a crop's origin can be read off its
        // first pixel.
        for (std::size_t i = 0; i < v.image.data.size(); ++i) v.image.data[i] = static_cast<unsigned short>(i % 60000);
        // The pixels were written directly, so the program learns of the image through this
        // notice.
        v.OnImageReplaced();
    }
    ~CropInProgram() override {
        // Taken down in the reverse order of the start. The members dir and dialogs are still
        // alive here, since they are destroyed after this body.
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
    ASSERT_TRUE(Main().CropMenu->isEnabled());
    Main().CropMenu->trigger();
    ASSERT_EQ(Main().mouse_mode, viewer::MouseMode::Cropping);
    ASSERT_TRUE(Windows().crop->isVisible());
    EXPECT_EQ(Windows().crop->windowTitle(), "Crop to window");
    EXPECT_FALSE(Windows().crop->CropButton->isEnabled());

    // The corners are typed in reverse, with the end before the start. Sizes count both ends, so
    // 100 - 20 + 1 = 81 and 50 - 10 + 1 = 41.
    Type(Windows().crop->xStart, 100);
    Type(Windows().crop->yStart, 50);
    Type(Windows().crop->xEnd, 20);
    Type(Windows().crop->yEnd, 10);
    EXPECT_EQ(Windows().crop->xSize->text(), "81");
    EXPECT_EQ(Windows().crop->ySize->text(), "41");
    ASSERT_TRUE(Windows().crop->CropButton->isEnabled());
    Windows().crop->CropButton->click();

    EXPECT_EQ(Main().image.width, 81u);
    EXPECT_EQ(Main().image.height, 41u);
    // The crop starts at the smaller corner, column 20 and row 10, which held 10 * 200 + 20 =
    // 2020.
    EXPECT_EQ(Main().image.at(0, 0), static_cast<unsigned short>(10 * 200 + 20));
    EXPECT_EQ(Main().mouse_mode, viewer::MouseMode::HistogramOptimization);
    EXPECT_FALSE(Windows().crop->isVisible());
    EXPECT_TRUE(dialogs.boxes.empty());
}

// The last column of an image 200 wide is 199. The y pair is valid, so the x end alone holds the
// Crop button back, and correcting it to 199 is enough.
TEST_F(CropInProgram, AnEndBeyondTheImageShowsRedAndKeepsCropDisabled) {
    Main().CropMenu->trigger();
    Type(Windows().crop->xStart, 10);
    Type(Windows().crop->xEnd, 600);
    Type(Windows().crop->yStart, 0);
    Type(Windows().crop->yEnd, 5);
    EXPECT_TRUE(Windows().crop->xEnd->ShowsOutOfRange());
    EXPECT_FALSE(Windows().crop->CropButton->isEnabled());
    Type(Windows().crop->xEnd, 199);
    EXPECT_TRUE(Windows().crop->CropButton->isEnabled());
}

TEST_F(CropInProgram, CancelAndTheCloseBoxReturnToPanning) {
    Main().CropMenu->trigger();
    ASSERT_EQ(Main().mouse_mode, viewer::MouseMode::Cropping);
    Windows().crop->CancelButton->click();
    EXPECT_EQ(Main().mouse_mode, viewer::MouseMode::HistogramOptimization);
    EXPECT_FALSE(Windows().crop->isVisible());

    // Opened again to show that a cancel leaves the tool usable and that closing the window ends
    // in the same state.
    Main().CropMenu->trigger();
    ASSERT_EQ(Main().mouse_mode, viewer::MouseMode::Cropping);
    Windows().crop->close();
    EXPECT_EQ(Main().mouse_mode, viewer::MouseMode::HistogramOptimization);
    EXPECT_FALSE(Windows().crop->isVisible());
}

TEST_F(CropInProgram, ARefusedCropShowsItsTextAloneAndKeepsTheWindow) {
    Main().CropMenu->trigger();
    Windows().crop->SetWindow(10, 10, 40, 30);
    // This hold is what makes the crop be refused; it is released right after the attempt.
    Main().AllowImageOperations(false);  // as while a long operation runs
    Windows().crop->Model().OnCropButtonClick();
    Main().AllowImageOperations(true);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, platform::MessageKind::Error);
    EXPECT_EQ(dialogs.boxes[0].text, "Image operations are not allowed at the moment");
    EXPECT_EQ(Main().image.width, 200u);
    EXPECT_EQ(Main().mouse_mode, viewer::MouseMode::Cropping);
    EXPECT_TRUE(Windows().crop->isVisible());
    // Corners and button survive the refusal, so the crop can be tried again without typing them
    // anew.
    EXPECT_EQ(Windows().crop->Corners().x1, 40);
    EXPECT_TRUE(Windows().crop->CropButton->isEnabled());
}

TEST_F(CropInProgram, TheMouseCornersAreClampedAndANewImageClearsThem) {
    Main().CropMenu->trigger();
    // Columns run from 0 to 199, so -30 becomes 0 and 900 becomes 199; 119 is the last row and
    // needs no clamping.
    Windows().crop->SetWindow(-30, 5, 900, 119);
    EXPECT_EQ(Windows().crop->xStart->text(), "0");
    EXPECT_EQ(Windows().crop->xEnd->text(), "199");
    EXPECT_EQ(Windows().crop->Corners().x1, 199);
    EXPECT_TRUE(Windows().crop->CropButton->isEnabled());
    // The image is the same as before, but the notice alone resets the corners to UndefinedInt,
    // which the edits show as empty text.
    Main().OnImageReplaced();
    EXPECT_EQ(Windows().crop->xStart->text(), "");
    EXPECT_EQ(Windows().crop->Corners().x0, UndefinedInt);
    EXPECT_FALSE(Windows().crop->CropButton->isEnabled());
}


TEST_F(CropInProgram, EveryTextCanBeReadWithAnImageShown) {
    Main().CropMenu->trigger();
    // The check is meant for the window as shown, so the test stops here if it is hidden.
    ASSERT_TRUE(Windows().crop->isVisible());
    EXPECT_THAT(testing_support::LegibilityProblems(*Windows().crop), ::testing::IsEmpty());
}

}  // namespace
