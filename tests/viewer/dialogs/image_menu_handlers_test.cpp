// The Image menu's handlers over a recording host with the real command road:
// the LUT question and transform, dialogs answered or cancelled, mirroring by
// the "image processing" box, the lead-ins of the error boxes, the folders
// remembered around a run, and the pixel-arithmetic argument text from a fake
// dialog.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/messaging_interface.h"
#include "services/registrator.h"
#include "support/test_support.h"
#include "viewer/core/command_road.h"
#include "viewer/dialogs/fft_model.h"
#include "viewer/dialogs/image_menu_handlers.h"
#include "viewer/dialogs/image_menu_host.h"
#include "viewer/dialogs/los_removal_model.h"
#include "viewer/dialogs/pixel_arithmetic_fields.h"
#include "viewer/dialogs/pseudo_plast_model.h"
#include "viewer/dialogs/resize_model.h"
#include "viewer/dialogs/running_win_model.h"

using namespace dialogs;
using Steps = std::vector<std::string>;

namespace {

// Drives the Image menu's handlers against a host that writes down what they ask of it, then
// compares the list of steps with the expected one. A command sent by a handler travels the real
// road and comes back to the same host as interpreter, mirror and message box, so questions,
// dialogs, LUT, runs and error boxes land in one ordered list. Flags and answer functions must be
// set before the click, and the list is cleared where a fresh sequence is wanted. File choices
// come from a queue of scripted answers, and remembered folders are read back from a settings
// store in a temporary folder.
struct FakeArithmetic : PixelArithmeticFields {
    bool confirmed() const override { return ok; }
    int SelectedOperation() const override { return operation; }
    // A kind of 2 reports the random operand and 1 the image; with 0 both answers are false and
    // the argument text falls back to "scalar".
    bool RndChecked() const override { return kind == 2; }
    bool ImageChecked() const override { return kind == 1; }
    std::string SigmaText() const override { return sigma; }
    std::string ScalarText() const override { return scalar; }
    std::string NormalizationScaleText() const override { return scale; }
    std::string NormalizationOffsetText() const override { return offset; }
    std::string ImageNameText() const override { return name; }

    bool ok = true;
    // An index into the operation list: 1 becomes "add", 3 "multiply" and 7 "difference", while -1
    // means that nothing is selected.
    int operation = 1;
    int kind = 0;
    // Kept as texts, not numbers, so a test can supply a decimal comma exactly as a user would see
    // it.
    std::string sigma = "5.0", scalar = "100.0", scale = "1.0", offset = "0.0", name;
};

// Plays the menu's host and the far end of the road at once. Because these roles write to the same
// list, one comparison proves the order between them, for instance that the LUT is applied before
// the command is mirrored and run.
class RecordingHost : public ImageMenuHost, viewer::CommandRoad::Interpreter, viewer::CommandRoad::Mirror,
                      ubrix::MessagingInterface {
public:
    explicit RecordingHost(Registrator* settings) : settings_(settings) {}

    // Records the question whatever the answer is. Applying the LUT is a step of its own, so a Yes
    // followed by a cancelled dialog shows as "ask" without "apply lut".
    bool AskApplyLutFirst() override {
        steps.push_back("ask");
        return lut_yes;
    }
    void ApplyLut() override { steps.push_back("apply lut"); }
    viewer::CommandRoad& Road() override { return road_; }
    Registrator* Settings() override { return settings_; }
    // Width and height differ on purpose of the checks below: limits of 32 and 24 would expose a
    // swapped pair.
    unsigned ImageWidth() const override { return 32; }
    unsigned ImageHeight() const override { return 24; }
    void RunDialog(ResizeModel& m) override { Answer(resize, m); }
    void RunDialog(RunningWinModel& m) override { Answer(running, m); }
    void RunDialog(FftModel& m) override { Answer(fft, m); }
    void RunDialog(PseudoPlastModel& m) override { Answer(pseudo, m); }
    void RunDialog(LosRemovalModel& m) override { Answer(los, m); }
    // Hands out a copy of the prepared fake, so its fields must be set before the click. The step
    // is recorded before the throw, which lets a test see that the dialog was attempted.
    std::unique_ptr<PixelArithmeticFields> RunPixelArithmeticDialog() override {
        steps.push_back("dialog");
        if (arithmetic_fails) throw std::bad_alloc();
        return std::make_unique<FakeArithmetic>(arithmetic);
    }

    // The interpreter, the mirror and the boxes behind the road.
    bool ExecuteCommand(const std::string& line, std::string*) override {
        // Recorded before the failure, so a command that throws still leaves its "run" step ahead
        // of the error box.
        steps.push_back("run " + line);
        if (fail) throw std::runtime_error("boom");
        return true;
    }
    void LogCommand(const std::string&, const std::string&, bool) override {}
    // Only the image processing category can report a tick. A command sent under another category
    // would therefore leave no "mirror" step and fail the comparison.
    bool CategoryTicked(MirrorCategory category) const override {
        return mirror_ticked && category == MirrorCategory::ImageProcessing;
    }
    void ForwardCommand(const std::string& word, const std::string& args) override {
        // The bar separates the word from its arguments, so a command without arguments is
        // recorded as "mirror rotate_180|".
        steps.push_back("mirror " + word + "|" + args);
    }
    void Error(const char* text) override { steps.push_back(std::string("box ") + text); }
    void Warning(const char*) override {}
    void Information(const char*) override {}

    // The default answer is No; tests that expect "apply lut" have to switch this on.
    bool lut_yes = false;
    bool mirror_ticked = true;
    bool fail = false;
    bool arithmetic_fails = false;
    FakeArithmetic arithmetic;
    // Each answers its dialog (an unset one cancels).
    std::function<void(ResizeModel&)> resize;
    std::function<void(RunningWinModel&)> running;
    std::function<void(FftModel&)> fft;
    std::function<void(PseudoPlastModel&)> pseudo;
    std::function<void(LosRemovalModel&)> los;
    Steps steps;

private:
    // Shared by the dialogs that edit a model. The model is changed in place and counts as
    // confirmed only if the answer function calls its Ok method, so a function that merely fills
    // in values plays a user who types and then cancels.
    template <class M>
    void Answer(const std::function<void(M&)>& answer, M& model) {
        steps.push_back("dialog");
        if (answer) answer(model);
    }

    Registrator* settings_;
    // The host passes itself for all three parts. Its bases are private, but the conversion is
    // allowed here, inside the class.
    viewer::CommandRoad road_{*this, *this, *this};
};

// Member order matters: the folder exists first, then the variable that points into it, then the
// settings, then the host that borrows them.
class ImageMenuHandlersTest : public ::testing::Test {
protected:
    ~ImageMenuHandlersTest() override { unsetenv("VUMA_SETTINGS_FILE"); }
    // The starting value survives when nothing is stored under the name, so "unset" tells a
    // missing setting from a stored empty text.
    std::string Setting(const char* name) {
        std::string v = "unset";
        settings.FetchString(name, &v);
        return v;
    }

    testing_support::TempDir dir;
    // A member only so that the call happens between the construction of the folder and that of
    // the settings. Moved below the settings, it would come too late to be in place when they are
    // constructed.
    const int env_set = setenv("VUMA_SETTINGS_FILE", dir.file("VM").c_str(), 1);
    testing_support::RecordingDialogs dialogs;
    Registrator settings{kAppRegistryKeyPath};
    RecordingHost host{&settings};
};

}  // namespace

// Each item is clicked twice: once with Yes and a command that works, where the whole sequence
// must match, and once with No and a command that throws, where the closing error box matters.
TEST_F(ImageMenuHandlersTest, ItemsWithoutDialogAskWhereTheyShouldAndRunTheirWord) {
    const struct {
        ImageMenuItem item;
        const char* word;
        // The five filters ask about the LUT first; the rotations and flips do not.
        bool asks;
        const char* lead_in;
    } cases[] = {
        {ImageMenuItem::EnhanceDetails, "enhance_details", true, "Failed to filter due to the following error:\n\n"},
        {ImageMenuItem::ExtractDetails, "extract_details", true, "Failed to filter due to the following error:\n\n"},
        {ImageMenuItem::IsoAdaptiveDetails, "isoadaptive_details", true,
         "Failed to filter due to the following error:\n\n"},
        {ImageMenuItem::AnisoAdaptiveDetails, "anisoadaptive_details", true,
         "Failed to filter due to the following error:\n\n"},
        {ImageMenuItem::SpotRemoval, "spot_removal", true, "Failed to filter due to the following error:\n\n"},
        {ImageMenuItem::Rotate180, "rotate_180", false, "Failed to rotate image due to the following error:\n\n"},
        {ImageMenuItem::Rotate90CW, "rotate_90cw", false, "Failed to rotate image due to the following error:\n\n"},
        {ImageMenuItem::Rotate90CCW, "rotate_90ccw", false, "Failed to rotate image due to the following error:\n\n"},
        {ImageMenuItem::FlipHorizontal, "flip_horizontal", false, "Failed to flip image due to the following error:\n\n"},
        {ImageMenuItem::FlipVertical, "flip_vertical", false, "Failed to flip image due to the following error:\n\n"},
    };
    for (const auto& c : cases) {
        host.steps.clear();
        host.lut_yes = true;
        host.fail = false;
        OnImageMenuItemClick(host, c.item);
        const std::string word = c.word;
        // EnhanceDetails expects "ask", "apply lut", "mirror enhance_details|" and "run
        // enhance_details"; Rotate180 expects just its mirror and run steps.
        Steps expected = c.asks ? Steps{"ask", "apply lut"} : Steps{};
        expected.push_back("mirror " + word + "|");
        expected.push_back("run " + word);
        EXPECT_EQ(host.steps, expected) << word;

        host.steps.clear();
        host.fail = true;
        host.lut_yes = false;
        OnImageMenuItemClick(host, c.item);
        // Reading the last step of an empty list would be undefined, so the test stops here if
        // nothing was recorded.
        ASSERT_FALSE(host.steps.empty());
        EXPECT_EQ(host.steps.back(), std::string("box ") + c.lead_in + "boom") << word;
    }
}

// The LUT question comes before the dialog, but the LUT is applied only after the dialog is
// confirmed. Cancelling therefore leaves the image as it was.
TEST_F(ImageMenuHandlersTest, DialogItemsRunTheirLineAfterTheLutAndOnlyWhenConfirmed) {
    host.running = [](RunningWinModel& m) {
        EXPECT_EQ(m.caption, "Median Filter");
        EXPECT_EQ(m.XSize.Max, 32) << "the image's width";
        EXPECT_EQ(m.YSize.Max, 24);
        m.XSize.Value = 5;
        m.YSize.Value = 7;
        EXPECT_TRUE(m.OnOkClick());
    };
    host.lut_yes = true;
    OnImageMenuItemClick(host, ImageMenuItem::RunningMedian);
    // The sizes 5 and 7 come from the answer above, while "lowpass" is what the model supplies
    // when its filter choice is left alone.
    EXPECT_EQ(host.steps, (Steps{"ask", "dialog", "apply lut", "mirror running_median|5 7 lowpass",
                                 "run running_median 5 7 lowpass"}));

    // Cancel after a Yes: nothing runs and the LUT stays.
    host.steps.clear();
    // Valid sizes are typed but Ok is not called, so the model stays unconfirmed. The caption
    // check shows that one model class serves both running filters under different titles.
    host.running = [](RunningWinModel& m) {
        m.XSize.Value = 5;
        m.YSize.Value = 7;
        EXPECT_EQ(m.caption, "Running Average Filter");
    };
    OnImageMenuItemClick(host, ImageMenuItem::RunningMean);
    EXPECT_EQ(host.steps, (Steps{"ask", "dialog"}));

    // A No processes the raw values; an unticked box mirrors nothing.
    host.steps.clear();
    host.lut_yes = false;
    host.mirror_ticked = false;
    host.pseudo = [](PseudoPlastModel& m) {
        // Shifts may go in both directions: the lower limit for X is minus the width, and the
        // upper limit for Y is the height.
        EXPECT_EQ(m.XShift.Min, -32);
        EXPECT_EQ(m.YShift.Max, 24);
        m.XShift.Value = 2;
        m.YShift.Value = -3;
        m.Offset.Value = 32768;
        EXPECT_TRUE(m.OnOkClick());
    };
    OnImageMenuItemClick(host, ImageMenuItem::PseudoPlast);
    // With No there is no "apply lut" step, and the negative shift is written into the line with
    // its sign.
    EXPECT_EQ(host.steps, (Steps{"ask", "dialog", "run pseudoplast 2 -3 32768"}));

    // Resize asks nothing, and factors of 1 and 1 run nothing, quietly.
    host.steps.clear();
    host.mirror_ticked = true;
    host.resize = [](ResizeModel& m) { EXPECT_TRUE(m.OnOkClick()); };
    OnImageMenuItemClick(host, ImageMenuItem::Resize);
    EXPECT_EQ(host.steps, (Steps{"dialog"}));
    host.resize = [](ResizeModel& m) {
        m.XFactor.Value = 0.5f;
        m.YFactor.Value = 0.5f;
        EXPECT_TRUE(m.OnOkClick());
    };
    host.fail = true;
    OnImageMenuItemClick(host, ImageMenuItem::Resize);
    // The list was not cleared after the first resize, which explains the two "dialog" steps: the
    // first belongs to the factors of 1 that ran nothing. A factor of 0.5 is written with six
    // decimals.
    EXPECT_EQ(host.steps, (Steps{"dialog", "dialog", "mirror resize|0.500000 0.500000 averaging replication",
                                 "run resize 0.500000 0.500000 averaging replication",
                                 "box Failed to resize image due to the following error:\n\nboom"}));
}

// Every command here is set to throw, so a box ending in "boom" proves the line reached the
// interpreter, and a box with another ending proves it was stopped earlier.
TEST_F(ImageMenuHandlersTest, EachDialogFailsAfterItsOwnLeadIn) {
    host.fail = true;
    host.fft = [](FftModel& m) {
        m.Filtersize.Value = 16;
        EXPECT_TRUE(m.OnOkButtonClick());
    };
    host.los = [](LosRemovalModel& m) {
        m.SpotSize.Value = 3;
        m.BackgroundWidth.Value = 2;
        m.Threshold.Value = 500;
        m.OnDetectOnlyCheckBoxClick(true);
        EXPECT_TRUE(m.OnOkClick());
    };
    // Confirmed with an inconsistent pair: the handler's own check.
    host.running = [](RunningWinModel& m) {
        m.XSize.Value = 5;
        m.YSize.Value = 7;
        EXPECT_TRUE(m.OnOkClick());
        // Ok has already accepted 5 by 7. Changing X to 0 afterwards leaves the model confirmed
        // with a pair the dialog's check has not seen.
        m.XSize.Value = 0;
    };
    const struct {
        ImageMenuItem item;
        std::string last;
    } cases[] = {
        {ImageMenuItem::BesselFft, "box Failed to perform filtering due to the following error:\n\nboom"},
        {ImageMenuItem::LosRemoval, "box Failed to perform operation due to the following error:\n\nboom"},
        {ImageMenuItem::RunningMean,
         "box Failed to perform filtering due to the following error:\n\nInconsistent parameters provided"},
    };
    for (const auto& c : cases) {
        host.steps.clear();
        OnImageMenuItemClick(host, c.item);
        ASSERT_FALSE(host.steps.empty());
        EXPECT_EQ(host.steps.back(), c.last);
    }
    // The list still holds the steps of the third case, because the loop clears it at the start of
    // a pass. A case added at the end would have to be reflected here.
    EXPECT_EQ(host.steps, (Steps{"ask", "dialog", cases[2].last})) << "nothing runs";
}

// Four clicks use up four file answers in order: a run that fails, a run that works, a cancel
// given as an empty name, and a name containing a double quote.
TEST_F(ImageMenuHandlersTest, ConvolveRemembersTheKernelFolderOnlyAfterAGoodRun) {
    dialogs.file_answers = {{"/kernels/a/bad one.txt"}, {"/kernels/b/k.txt"}, {""}, {"/kernels/c/x\"y.txt"}};
    host.lut_yes = true;
    host.fail = true;
    OnImageMenuItemClick(host, ImageMenuItem::Convolve);
    // The path is put in double quotes, so the space in "bad one.txt" does not split the argument.
    EXPECT_EQ(host.steps, (Steps{"ask", "apply lut", "mirror convolve|\"/kernels/a/bad one.txt\"",
                                 "run convolve \"/kernels/a/bad one.txt\"",
                                 "box Failed to perform filtering due to the following error:\n\nboom"}));
    EXPECT_EQ(Setting("convolution_kernel_dir"), "unset");
    ASSERT_EQ(dialogs.file_requests.size(), 1u);
    // Nothing has been stored yet, so the file dialog is given no starting folder.
    EXPECT_EQ(dialogs.file_requests[0].folder, "");
    EXPECT_EQ(dialogs.file_requests[0].filters.at(0).description, "ASCII Convolution Kernels (*.txt)");

    host.fail = false;
    host.steps.clear();
    OnImageMenuItemClick(host, ImageMenuItem::Convolve);
    // The folder is stored with its closing slash: "/kernels/b/k.txt" leaves "/kernels/b/".
    EXPECT_EQ(Setting("convolution_kernel_dir"), "/kernels/b/");

    host.steps.clear();
    OnImageMenuItemClick(host, ImageMenuItem::Convolve);  // cancelled
    // The third request starts in the folder stored by the second click; index 2 is the cancelled
    // one.
    EXPECT_EQ(dialogs.file_requests.at(2).folder, "/kernels/b/");
    EXPECT_EQ(host.steps, (Steps{"ask"})) << "the LUT stays after a Yes";

    host.steps.clear();
    OnImageMenuItemClick(host, ImageMenuItem::Convolve);  // a name no line can carry
    // The name is refused before the LUT is applied, so in spite of the Yes there is no "apply
    // lut", "mirror" or "run" step.
    EXPECT_EQ(host.steps, (Steps{"ask", "box Failed to perform filtering due to the following error:\n\nThe file name "
                                        "contains a double quote or a line break and cannot be used in a command."}));
    EXPECT_EQ(Setting("convolution_kernel_dir"), "/kernels/b/");
}

// Unlike the convolution, the folder is stored even when the command then fails.
TEST_F(ImageMenuHandlersTest, AdjustPixelsRemembersTheFolderBeforeTheRunAndAsksNothing) {
    host.lut_yes = true;
    dialogs.file_answers = {{""}, {"/calib/set 1/config.txt"}};
    OnAdjustPixelsMenuItemClick(host);
    // File requests are recorded in the dialog service, not in this list, so an empty list means
    // that there was no LUT question and no command.
    EXPECT_TRUE(host.steps.empty());
    EXPECT_EQ(Setting("pixel_calibration_dir"), "unset") << "a cancel stores nothing";

    host.fail = true;
    OnAdjustPixelsMenuItemClick(host);
    EXPECT_EQ(host.steps, (Steps{"mirror adjust_pixels|\"/calib/set 1/config.txt\"",
                                 "run adjust_pixels \"/calib/set 1/config.txt\"",
                                 "box Failed to proceed due to the following error:\n\nboom"}));
    // Still stored although the run above ended in "boom".
    EXPECT_EQ(Setting("pixel_calibration_dir"), "/calib/set 1/");
    ASSERT_EQ(dialogs.file_requests.size(), 2u);
    EXPECT_EQ(dialogs.file_requests[1].filters.at(0).description, "Pixel Calibrations (*.txt)");
}

TEST_F(ImageMenuHandlersTest, PixelArithmeticsSendsTheFieldsTextsAsShown) {
    // Makes the comma the decimal sign until the test ends, so the handler calls further down run
    // under it too.
    testing_support::LocaleCase comma(',');
    const struct {
        int operation, kind;
        std::string sigma, scalar, name, scale, offset;
        std::string args;
    } cases[] = {
        {1, 0, "", "100.0", "", "1.0", "0.0", "add scalar 100.0 1.0 0.0"},
        {1, 0, "", "2,5", "", "1,0", "0,0", "add scalar 2.5 1.0 0.0"},
        {3, 1, "", "", "/img/a,b c.tif", "0,5", "0", "multiply image \"/img/a,b c.tif\" 0.5 0"},
        {7, 2, "12,5", "", "", "1", "-3,25", "difference random 12.5 1 -3.25"},
    };
    for (const auto& c : cases) {
        FakeArithmetic f;
        f.operation = c.operation;
        f.kind = c.kind;
        f.sigma = c.sigma;
        f.scalar = c.scalar;
        f.name = c.name;
        f.scale = c.scale;
        f.offset = c.offset;
        // Only the number texts are converted: "-3,25" becomes -3.25, while the comma in "/img/a,b
        // c.tif" stays. A text that already has a point passes unchanged, and "0" is not rewritten
        // as "0.0".
        EXPECT_EQ(PixelArithmeticArguments(f), c.args);
    }
    FakeArithmetic none;
    // With no operation selected there is no line to build, and the result is an empty text.
    none.operation = -1;
    EXPECT_EQ(PixelArithmeticArguments(none), "");

    host.lut_yes = true;
    OnPixelArithmeticsMenuClick(host);
    // The values are the fake's own defaults: operation 1 with the scalar 100.0, scale 1.0 and
    // offset 0.0.
    EXPECT_EQ(host.steps, (Steps{"ask", "dialog", "apply lut", "mirror pixel_arithmetics|add scalar 100.0 1.0 0.0",
                                 "run pixel_arithmetics add scalar 100.0 1.0 0.0"}));
    host.steps.clear();
    host.arithmetic.ok = false;
    OnPixelArithmeticsMenuClick(host);
    EXPECT_EQ(host.steps, (Steps{"ask", "dialog"})) << "unconfirmed: the LUT stays, nothing runs";

    host.steps.clear();
    host.arithmetic.ok = true;
    host.arithmetic.kind = 1;
    host.arithmetic.name = "/img/a\nb.tif";
    OnPixelArithmeticsMenuClick(host);
    // Question, dialog and box: the line break in the name is caught before the LUT is applied,
    // although the answer was Yes.
    EXPECT_EQ(host.steps.size(), 3u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that leaves the rest of the message open.
    EXPECT_EQ(host.steps.back().rfind("box Failed to perform operation due to the following error:\n\nThe file", 0), 0u);

    host.steps.clear();
    // The dialog's bad_alloc must come out as a readable message behind the usual lead-in, without
    // escaping from the handler.
    host.arithmetic_fails = true;
    OnPixelArithmeticsMenuClick(host);
    EXPECT_EQ(host.steps, (Steps{"ask", "dialog",
                                 "box Failed to perform operation due to the following error:\n\nGUI error: failed to "
                                 "create dialog window (low memory?)."}));
}
