// pixel_arithmetics on the main window, offscreen, through the interpreter:
// from a batch job (logged, never grouped, the operation word without regard
// to case, the kind word with it), with an image operand file, the numbers
// refused before anything is marked, the mark after an unknown operation, and
// a remote turn during the progress reports refused.
#include <gtest/gtest.h>

#include <QTimer>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "foundation/exceptions.h"
#include "pixel_arithmetic/float_tiff_file.h"
#include "services/registrator.h"
#include "support/program_windows.h"
#include "support/test_support.h"
#include "viewer/console/text_console_form.h"
#include "viewer/main_window/viewer_form.h"
#include "viewer/program.h"

namespace {

// Runs pixel arithmetic commands as text through the main window's interpreter and checks the
// pixels, the modified mark, the console log and the error text. Each test starts from a fresh
// program with an empty image, and View loads a uniform one with the mark cleared, so a later mark
// comes from the command under test. Error turns a thrown exception into its message, and All
// confirms that every pixel holds one value.
class ViewerPixelArithmeticTest : public ::testing::Test, protected testing_support::WithProgram {
protected:
    ViewerPixelArithmeticTest() {
        // Set before the registrator is created, so that the variable is already in place when it
        // starts. The path lies in dir, a member built before this body runs.
        setenv("VUMA_SETTINGS_FILE", dir.file("VM").c_str(), 1);
        CreateAppRegistrator();
        MakeProgram();
        Main().ClearImage();
    }
    // Tears down in the reverse order of the constructor. Members are destroyed after this body,
    // so dir outlives both the program and the registrator.
    ~ViewerPixelArithmeticTest() override {
        EndProgram();
        DeleteAppRegistrator();
        unsetenv("VUMA_SETTINGS_FILE");
    }
    void View(std::uint32_t w, std::uint32_t h, std::uint16_t value) {
        Main().image.resize(w, h);
        Main().image.data.fill(value);
        Main().OnImageReplaced();
        // Comes last, so that any mark left by replacing the image is cleared too.
        Main().MarkUnmodified();
    }
    // An empty image gives true, since the loop finds no pixel that differs.
    bool All(std::uint16_t value) const {
        for (const std::uint16_t p : Main().image.data)
            if (p != value) return false;
        return true;
    }
    // An empty result means that nothing was thrown; the command's own return value is dropped.
    std::string Error(const std::string& line) {
        try {
            Main().ExecuteCommand(line);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }

    testing_support::TempDir dir;
    testing_support::RecordingDialogs dialogs;
};

TEST_F(ViewerPixelArithmeticTest, RunsFromABatchJobLoggedAndNeverGrouped) {
    View(8, 6, 1000);
    // Grouping is switched on so that the separate lines expected below prove something.
    Windows().console->model.SetGroupSequences(true);
    const std::string job = dir.file("job.vmb");
    testing_support::WriteFile(job,
                               "# Vuma!-Batch-Job\n"
                               "pixel_arithmetics add scalar 5\n"
                               "pixel_arithmetics ADD scalar 5\n"
                               "pixel_arithmetics multiply scalar 1.5 2 5\n");
    EXPECT_TRUE(Main().ExecuteCommand("execute_batch \"" + job + "\""));
    EXPECT_TRUE(All(3035)) << Main().image.data[0];  // (1010 x 1.5) x 2 + 5
    EXPECT_TRUE(Main().ImageModified());
    EXPECT_TRUE(Main().ImageOperationsAllowed());
    const auto& lines = Windows().console->model.Lines();
    // Stops the test here if the log is short, because size() - 3 is unsigned and would wrap to a
    // huge index.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "pixel_arithmetics add scalar 5");
    EXPECT_EQ(lines[lines.size() - 2], "pixel_arithmetics ADD scalar 5");
    EXPECT_EQ(lines[lines.size() - 1], "pixel_arithmetics multiply scalar 1.5 2 5");

    // The kind word is compared exactly: the job stops at that line.
    testing_support::WriteFile(job, "# Vuma!-Batch-Job\npixel_arithmetics add Scalar 5\npixel_arithmetics add scalar 5\n");
    EXPECT_EQ(Error("execute_batch \"" + job + "\""),
              "\"pixel_arithmetics add Scalar 5\" caused: Unknown/missing type of the second operand.");
    // Had the job gone on to its valid last line, the pixels would be 3040.
    EXPECT_TRUE(All(3035));
}

TEST_F(ViewerPixelArithmeticTest, CombinesWithAnImageFileUnderACommaLocale) {
    // The command writes its numbers with a dot, so a parser that followed this locale would stop
    // there and read 0.5 as 0.
    testing_support::LocaleCase comma(',');
    View(3, 2, 1000);
    const std::string operand = dir.file("operand file.tif");
    // 999.5 gives 0.5 x 0.5 + 0.25 = 0.5, an exact half that must become 1. 70000 lies above the
    // 16-bit range and must not be clamped first: 69000 x 0.5 + 0.25 gives 34500.
    pixel_arithmetic_test::WriteFloatTiff(operand, 3, 2, {0, 500, 999.5f, 1000, 1500, 70000});
    EXPECT_TRUE(Main().ExecuteCommand("pixel_arithmetics difference image \"" + operand + "\" 0.5 0.25"));
    // |1000 - v| x 0.5 + 0.25, rounded half up
    const std::uint16_t expected[] = {500, 250, 1, 0, 250, 34500};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Main().image.data[i], expected[i]) << i;
    EXPECT_TRUE(Main().ImageModified());

    // The image is now one column wider than the 3 x 2 operand, and the mark is clear again.
    View(4, 2, 1000);
    EXPECT_EQ(Error("pixel_arithmetics add image \"" + operand + "\""),
              "Image in the second operand must have the same\ndimentions as the current one (but it haven't)");
    EXPECT_TRUE(All(1000));
    EXPECT_TRUE(Main().ImageModified()) << "marked once past the set-up";
}

TEST_F(ViewerPixelArithmeticTest, RefusalsBeforeTheSetUpLeaveTheMarkAndAnUnknownOperationSetsIt) {
    View(5, 5, 77);
    struct Case {
        const char* line;
        const char* error;
        bool marked;
    };
    // "floating point overflow" appears with both outcomes, so the text alone does not tell
    // whether the mark was set. In the last case 77 x 1e38 exceeds the float range.
    for (const Case c : {Case{"pixel_arithmetics add scalar nan", "The second operand is not a finite number.", false},
                         Case{"pixel_arithmetics add scalar 1 inf", "The normalization is not a finite number.", false},
                         Case{"pixel_arithmetics add random 1e38", "floating point overflow", false},
                         Case{"pixel_arithmetics foo scalar 1", "Unknown/unsupported pixel operation requested.", true},
                         Case{"pixel_arithmetics multiply scalar 1e38", "floating point overflow", true}}) {
        SCOPED_TRACE(c.line);
        // Needed in each round, since a case that sets the mark would otherwise pass it on to the
        // next.
        Main().MarkUnmodified();
        EXPECT_EQ(Error(c.line), c.error);
        EXPECT_EQ(Main().ImageModified(), c.marked);
        EXPECT_TRUE(Main().ImageOperationsAllowed());
        EXPECT_TRUE(All(77));
        EXPECT_EQ(Windows().console->model.Lines().back(), std::string("# --> Error: ") + c.error);
    }
    // On an empty image the unknown operation does nothing at all.
    Main().ClearImage();
    Main().MarkUnmodified();
    EXPECT_TRUE(Main().ExecuteCommand("pixel_arithmetics foo scalar 1"));
    EXPECT_FALSE(Main().ImageModified());
}

TEST_F(ViewerPixelArithmeticTest, ARemoteTurnDuringTheReportsIsRefused) {
    View(400, 300, 10);
    // One differing pixel in the first position makes a half turn visible, as it would move to the
    // last.
    Main().image.data[0] = 20;
    std::string refusal;
    // A zero timer fires only once events are processed, which here has to happen inside the
    // command below. Otherwise refusal stays empty and the comparison fails.
    QTimer::singleShot(0, [&] {
        try {
            Main().ExecuteCommand("rotate_180");
        } catch (const ubrix::invalid_operation& e) {
            // Caught inside the callback, because an exception must not travel through Qt's event
            // loop.
            refusal = e.what();
        }
    });
    EXPECT_TRUE(Main().ExecuteCommand("pixel_arithmetics add rnd 0 1 5"));
    EXPECT_EQ(refusal, "Image operations are not allowed at the moment");
    EXPECT_TRUE(Main().ImageOperationsAllowed());
    // 20 + 0 x 1 + 5 = 25; after a turn this position would hold 15.
    EXPECT_EQ(Main().image.data[0], 25) << "not turned";
    EXPECT_EQ(Main().image.data[1], 15);
}

}  // namespace
