// The processing words on the main window, offscreen: every word runs from a
// command line, a refused line stands in the log before its error, a refusal
// touches neither the mark nor the overlay mask, and an image operation
// arriving during a convolution's progress reports is refused while the
// convolution goes on.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "foundation/exceptions.h"
#include "image_input/kernel_file.h"
#include "processing/convolution.h"
#include "services/registrator.h"
#include "support/program_windows.h"
#include "support/test_support.h"
#include "viewer/console/text_console_form.h"
#include "viewer/main_window/viewer_form.h"
#include "viewer/program.h"

namespace {

// The generator has a fixed seed, so two calls with the same size give the same pixels. Values run
// from 1000 to 20999, inside the 16-bit range and away from its ends.
ip::RasterImage<unsigned short> Noise(std::uint32_t w, std::uint32_t h) {
    ip::RasterImage<unsigned short> im;
    im.resize(w, h);
    std::mt19937 rng(3);
    for (auto& v : im.data) v = static_cast<unsigned short>(1000 + rng() % 20000);
    return im;
}

class ViewerProcessingTest : public ::testing::Test, protected testing_support::WithProgram {
protected:
    // The member dir exists before this body runs. The settings variable has to point into it
    // before the registrator is created, and the registrator before the program.
    ViewerProcessingTest() {
        setenv("VUMA_SETTINGS_FILE", dir.file("VM").c_str(), 1);
        CreateAppRegistrator();
        MakeProgram();
        Main().ClearImage();
    }
    // Takes things down in reverse order; dir is destroyed only after this body, so the settings
    // folder still exists while the program and the registrator end.
    ~ViewerProcessingTest() override {
        EndProgram();
        DeleteAppRegistrator();
        unsetenv("VUMA_SETTINGS_FILE");
    }
    // Clears the modified mark after the image is put in, so that a mark seen later comes from the
    // command under test.
    void View(const ip::RasterImage<unsigned short>& image) {
        Main().image = image;
        Main().OnImageReplaced();
        Main().MarkUnmodified();
    }
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = dir.file(name);
        std::ofstream(path) << text;
        return path;
    }
    // Each line is followed by a bar: with n = 2 and the log a, b, c the result is "b|c|". A log
    // shorter than n is given whole, as the start index stops at 0 instead of wrapping.
    std::string LastLines(std::size_t n) {
        const auto& lines = Windows().console->model.Lines();
        std::string out;
        for (std::size_t i = lines.size() > n ? lines.size() - n : 0; i < lines.size(); ++i) out += lines[i] + "|";
        return out;
    }

    testing_support::TempDir dir;
    testing_support::RecordingDialogs dialogs;
};

TEST_F(ViewerProcessingTest, EveryProcessingWordRunsFromACommandLine) {
    const std::string mask = Write("mask.txt", "3 3\n0 1 0\n1 1 1\n0 1 0\n");
    const std::string kernel = Write("kernel.txt", "3 3 9\n1 1 1\n1 1 1\n1 1 1\n");
    const std::string lines[] = {
        "convolve \"" + kernel + "\"", "running_mean 3 3 lowpass", "running_maskmean \"" + mask + "\" highpass 100",
        "running_median 3 5 highboost 0.5", "running_maskmedian \"" + mask + "\" lowpass", "pseudoplast 1 1 32768",
        "bessel_fft 2 lowpass 4", "bessel_fft 1 highboost 4 2", "enhance_details", "extract_details",
        "isoadaptive_details", "anisoadaptive_details", "spot_removal", "los_removal 0 0 1 3 500 0 2", "erode",
        "dilate", "rotate_180", "rotate_90cw", "rotate_90ccw", "flip_horizontal", "flip_vertical",
        "crop 2 2 61 45", "resize 0.5 0.5 averaging interpolation",
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        // A fresh image for each word: otherwise the crop and the turns would change the size the
        // later words work on, and the mark of the word before would still be set.
        View(Noise(64, 48));
        EXPECT_TRUE(Main().ExecuteCommand(line));
        EXPECT_TRUE(Main().ImageModified());
        EXPECT_TRUE(Main().ImageOperationsAllowed());
        // Logged as the word, a blank and the argument text.
        EXPECT_EQ(Windows().console->model.Lines().back(),
                  line.find(' ') == std::string::npos ? line + " " : line);
    }
    EXPECT_EQ(Main().image.width, 32u);  // the resize, of a fresh 64 x 48
    EXPECT_EQ(Main().image.height, 24u);
}

TEST_F(ViewerProcessingTest, ARefusedLineIsLoggedBeforeItsErrorAndChangesNothing) {
    const auto image = Noise(10, 10);
    View(image);
    Main().overlay_mask.resize(10, 10);
    Main().overlay_mask.data.fill(1);
    struct Case {
        const char* line;
        const char* error;
    };
    // Why each is refused on a 10 x 10 image: a crop with three numbers, a last column of 10 where
    // 9 is the highest, a window 11 wide, one axis enlarged while the other shrinks, an offset
    // above 65535.
    for (const Case c :
         {Case{"crop 1 2 3", "Invalid cropping window provided."},
          Case{"crop 0 0 10 5", "Invalid cropping window provided."},
          Case{"running_median 11 3 lowpass", "Median window is larger as the image itself."},
          Case{"resize 2 0.5 averaging replication", "Sorry, an antidirectional resizing is not supported yet."},
          Case{"pseudoplast 2 2 70000", "Invalid grey-value offset specified."}}) {
        SCOPED_TRACE(c.line);
        EXPECT_THROW(Main().ExecuteCommand(c.line), std::exception);
        EXPECT_EQ(LastLines(2), std::string(c.line) + "|# --> Error: " + c.error + "|");
        EXPECT_FALSE(Main().ImageModified());
        EXPECT_EQ(Main().overlay_mask.width, 10u);
        EXPECT_EQ(Main().image.data[7], image.data[7]);
    }
    // A turn that succeeds drops the mask and marks the image.
    EXPECT_TRUE(Main().ExecuteCommand("flip_vertical"));
    EXPECT_TRUE(Main().ImageModified());
    EXPECT_EQ(Main().overlay_mask.width, 0u);
}

TEST_F(ViewerProcessingTest, ARemoteTurnDuringAConvolutionIsRefusedAndTheConvolutionGoesOn) {
    // The one weight sits off the centre, so the convolved image differs from the noise and a
    // convolution that did nothing would be noticed.
    const std::string kernel = Write("shift.txt", "3 1 1 0\n0 0 1\n");
    const auto image = Noise(400, 300);
    ip::RasterImage<unsigned short> expected;
    const KernelFile k = ReadKernelFile(kernel);
    ConvolveRaster(image, k.kernel, k.divisor, k.offset, &expected, nullptr);
    View(image);
    std::string refusal;
    // Delivered by the progress window's event processing, as a remote line is.
    QTimer::singleShot(0, [&] {
        // Caught here, because an exception must not leave a slot that Qt's event loop calls; the
        // text is kept and checked after the convolution.
        try {
            Main().ExecuteCommand("rotate_180");
        } catch (const ubrix::invalid_operation& e) {
            refusal = e.what();
        }
    });
    EXPECT_TRUE(Main().ExecuteCommand("convolve \"" + kernel + "\""));
    EXPECT_EQ(refusal, "Image operations are not allowed at the moment");
    EXPECT_TRUE(Main().ImageOperationsAllowed());
    EXPECT_TRUE(Main().ImageModified());
    // A half turn keeps the width too, so this line cannot tell whether rotate_180 ran; the pixel
    // comparison after it can.
    EXPECT_EQ(Main().image.width, 400u);
    EXPECT_TRUE(std::equal(expected.data.begin(), expected.data.end(), Main().image.data.begin()));
    const auto& lines = Windows().console->model.Lines();
    // Stops the test on a short log, where size() - 3 would wrap round.
    ASSERT_GE(lines.size(), 3u);
    // The convolution's line was logged before its work began, so it stands before the refused
    // turn although it ended later.
    EXPECT_EQ(lines[lines.size() - 3], "convolve \"" + kernel + "\"");
    EXPECT_EQ(lines[lines.size() - 2], "rotate_180 ");
    EXPECT_EQ(lines[lines.size() - 1], "# --> Error: Image operations are not allowed at the moment");
}

}  // namespace
