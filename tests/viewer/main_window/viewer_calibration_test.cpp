// adjust_pixels on the main window, offscreen: a command line or the Adjust
// Pixels item calibrates the viewed image, its messages come as boxes, a
// failure leaves the image and the mark as they were.
#include <gtest/gtest.h>

#include <QAction>
#include <cstdlib>
#include <string>

#include "foundation/exceptions.h"
#include "foundation/text_helpers.h"
#include "image_output/tiff_writer.h"
#include "services/registrator.h"
#include "support/program_windows.h"
#include "support/test_support.h"
#include "viewer/console/text_console_form.h"
#include "viewer/main_window/viewer_form.h"
#include "viewer/program.h"

namespace {

using Image = ip::RasterImage<unsigned short>;

// A uniform image lets one probed pixel, such as (3, 3), stand for the whole result.
Image Filled(std::uint32_t w, std::uint32_t h, unsigned short value) {
    Image im;
    im.resize(w, h);
    for (auto& v : im.data) v = value;
    return im;
}

class ViewerCalibrationTest : public ::testing::Test, protected testing_support::WithProgram {
protected:
    // The variable is set before the registrator and the program are made, and unset only after
    // both are gone. Members are built before this body runs, so dir can already name files here.
    ViewerCalibrationTest() {
        setenv("VUMA_SETTINGS_FILE", dir.file("VM").c_str(), 1);
        CreateAppRegistrator();
        MakeProgram();
        Main().ClearImage();
        const Image dark = Filled(20, 16, 100);
        // Covers the whole 20 x 16 reference, the same size as the images the tests view.
        const int rect[4] = {0, 0, 20, 16};
        SaveTIFF<unsigned short>(dark, dir.file("dark.tif").c_str(), 0, 1, rect, nullptr, nullptr);
    }
    // Takes down in reverse order of the constructor. The program ends in this body, while dir and
    // dialogs still exist, as members are destroyed after it.
    ~ViewerCalibrationTest() override {
        EndProgram();
        DeleteAppRegistrator();
        unsetenv("VUMA_SETTINGS_FILE");
    }
    // The mark is cleared last, so a mark found later comes from the command under test and not
    // from putting the image in place.
    void View(const Image& image) {
        Main().image = image;
        Main().OnImageReplaced();
        Main().MarkUnmodified();
    }
    // Each call overwrites the same file. Its name holds a space, so a command line must quote the
    // path; it lies in the folder of dark.tif, which the configurations name without a path.
    std::string Config(const std::string& text) {
        testing_support::WriteFile(dir.file("cal set.txt"), text);
        return dir.file("cal set.txt");
    }

    testing_support::TempDir dir;
    testing_support::RecordingDialogs dialogs;
};

TEST_F(ViewerCalibrationTest, CommandLineCalibratesTheViewedImage) {
    View(Filled(20, 16, 1100));
    // The unknown key is no failure: the command still returns true and calibrates, and the key
    // comes up in a single warning box.
    EXPECT_TRUE(Main().ExecuteCommand("adjust_pixels \"" + Config("dark.tif 0\n$unknown_key\n") + "\""));
    // 1100 viewed less 100 in the dark reference gives 1000.
    EXPECT_EQ(Main().image.at(3, 3), 1000);
    EXPECT_TRUE(Main().ImageModified());
    EXPECT_TRUE(Main().ImageOperationsAllowed());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, platform::MessageKind::Warning);
    EXPECT_NE(dialogs.boxes[0].text.find("$unknown_key\n"), std::string::npos);
}

TEST_F(ViewerCalibrationTest, FailureLeavesImageAndMark) {
    View(Filled(20, 16, 1100));
    const std::string line = "adjust_pixels \"" + dir.file("missing.txt") + "\"";
    // Run directly, a failing command throws to its caller and also leaves its error as the last
    // console line, checked below.
    EXPECT_THROW(Main().ExecuteCommand(line), ubrix::io_error);
    EXPECT_EQ(Main().image.at(3, 3), 1100);
    EXPECT_FALSE(Main().ImageModified());
    EXPECT_TRUE(Main().ImageOperationsAllowed());
    const auto& lines = Windows().console->model.Lines();
    ASSERT_GE(lines.size(), 1u);
    EXPECT_EQ(lines.back(), std::string("# --> Error: ") + ubrix::io_error_message + ": \"" + dir.file("missing.txt") + "\"");
}

TEST_F(ViewerCalibrationTest, MenuItemIsEnabledWithTheImageMenu) {
    View(Filled(20, 16, 1100));
    EXPECT_TRUE(Main().AdjustPixelsMenuItem->isEnabled());
}

TEST_F(ViewerCalibrationTest, MenuItemRunsTheChosenFileAndReportsAFailureOnce) {
    View(Filled(20, 16, 1100));
    const std::string config = Config("dark.tif 0\n");
    // Queued before the trigger, as the item asks for its file while it runs.
    dialogs.file_answers.push_back({config, -1});
    Main().AdjustPixelsMenuItem->trigger();
    ASSERT_EQ(dialogs.file_requests.size(), 1u);
    EXPECT_FALSE(dialogs.file_requests[0].save);
    EXPECT_EQ(Main().image.at(3, 3), 1000);
    EXPECT_TRUE(Main().ImageModified());
    EXPECT_TRUE(dialogs.boxes.empty());
    const auto& lines = Windows().console->model.Lines();
    ASSERT_FALSE(lines.empty());
    // The menu's run is logged as the command line that would repeat it, quotes included.
    EXPECT_EQ(lines.back(), "adjust_pixels \"" + config + "\"");

    // Puts back 1100 and a clear mark after the successful run, so the checks at the end can tell
    // an untouched image from the calibrated 1000.
    View(Filled(20, 16, 1100));
    dialogs.file_answers.push_back({dir.file("missing.txt"), -1});
    Main().AdjustPixelsMenuItem->trigger();
    ASSERT_EQ(dialogs.file_requests.size(), 2u);
    EXPECT_EQ(dialogs.file_requests[1].folder, FolderOf(config));  // the folder of the last calibration
    // No box came from the first run, so this one is the failure's, and the exception does not
    // leave trigger().
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, platform::MessageKind::Error);
    EXPECT_EQ(dialogs.boxes[0].text,
              std::string("Failed to proceed due to the following error:\n\n") + ubrix::io_error_message + ": \"" +
                  dir.file("missing.txt") + "\"");
    EXPECT_EQ(Main().image.at(3, 3), 1100);
    EXPECT_FALSE(Main().ImageModified());
    EXPECT_TRUE(Main().ImageOperationsAllowed());
    EXPECT_TRUE(Main().AdjustPixelsMenuItem->isEnabled());
}

}  // namespace
