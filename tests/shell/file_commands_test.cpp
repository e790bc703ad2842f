// The file, image, LUT, calibration and pixel-arithmetic words against a
// recording viewer: what each calls, the load fallback, the refusals while
// image operations are off and every argument error text.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <vector>

#include "foundation/exceptions.h"
#include "shell/file_commands.h"
#include "support/test_support.h"

namespace {

// Writes each request as one line in calls, in order, so a test can compare the whole sequence.
// The three hooks do nothing by default; a test replaces one with a function that throws to play a
// failing reader or a file that does not open.
struct Recorder : shell::FileOperations {
    std::vector<std::string> calls;
    bool allowed = true;
    std::function<void(const std::string&)> dataset = [](const std::string&) {};
    std::function<void(const std::string&)> image = [](const std::string&) {};
    std::function<void(const std::string&)> open = [](const std::string&) {};
    // Must stay declared before stand_in: members are initialised in declaration order, and the
    // initialiser of stand_in writes into this directory.
    testing_support::TempDir dir;
    // A real file is needed because OpenFileToLoad really opens it; each Recorder makes its own.
    const std::string stand_in = [this] {
        testing_support::WriteFile(dir.file("opened"), "x");
        return dir.file("opened");
    }();

    void Add(const std::string& s) { calls.push_back(s); }
    bool ImageOperationsAllowed() const override { return allowed; }
    void MarkCalibrationChanged() override { Add("modified"); }
    void CloseMainWindow() override { Add("close"); }
    void ClearImage() override { Add("clear"); }
    void AcquireImage() override { Add("acquire"); }
    void LoadImageFile(const std::string& n) override {
        // The line is added before the hook runs, so an attempt that throws is still recorded. The
        // other loading functions keep the same order.
        Add("image " + n);
        image(n);
    }
    void LoadDataset(const std::string& n) override {
        Add("dataset " + n);
        dataset(n);
    }
    // load's steps: the file opened is a stand-in, so that any name can be given.
    ubrix::RegularFile OpenFileToLoad(const std::string& n) override {
        Add("open " + n);
        open(n);
        return ubrix::OpenRegularFile(stand_in);
    }
    void LoadDataset(const ubrix::RegularFile& file) override {
        // Proves that the reader got the file opened earlier, not one opened again by name. The
        // recorded text "dataset opened" also tells this overload from the one taking a name.
        EXPECT_EQ(file.name(), stand_in);
        Add("dataset opened");
        dataset(file.name());
    }
    void LoadImageFile(const ubrix::RegularFile& file) override {
        EXPECT_EQ(file.name(), stand_in);
        Add("image opened");
        image(file.name());
    }
    void LoadOverlayMask(const std::string& n) override { Add("mask " + n); }
    void EnableOverlayMask(bool show) override { Add(show ? "mask on" : "mask off"); }
    void DiscardOverlayMask() override { Add("discard"); }
    void SaveImageAs(const std::string& n, int code) override { Add("save " + n + " " + std::to_string(code)); }
    void SaveDatasetAs(const std::string& n) override { Add("save dataset " + n); }
    void ChooseSaveImageAs() override { Add("choose image"); }
    void ChooseSaveDatasetAs() override { Add("choose dataset"); }
    void AdjustPixels(const std::string& n) override { Add("adjust " + n); }
    void LoadLutByName(const std::string& n) override { Add("lut " + n); }
    void ResetLutToLinear() override { Add("reset lut"); }
    void ApplyLutToImage() override { Add("apply lut"); }
    void SetPixelSize(float mm) override { Add("pixelsize " + std::to_string(mm)); }
    void SetBasicSpatialResolution(float mm) override { Add("srb " + std::to_string(mm)); }
    void PixelArithmetics(int op, int kind, float value, const std::string& name, float scale,
                          float offset) override {
        // The brackets make an empty name visible as []. std::to_string writes six decimals, hence
        // 0.500000 for 0.5 in the expected lines.
        Add("arith " + std::to_string(op) + " " + std::to_string(kind) + " " + std::to_string(value) + " [" + name +
            "] " + std::to_string(scale) + " " + std::to_string(offset));
    }
};

// Gives the absolute, normalised form in which load is expected to pass on a relative name; it
// depends on the current directory, so it is computed and not written out.
std::string Abs(const std::string& name) { return std::filesystem::absolute(name).lexically_normal().string(); }

}  // namespace

TEST(FileCommands, EachWordCallsItsOperation) {
    // Extra text is ignored, as in "clear x" or the word after a quoted name. A save without a
    // name opens the chooser instead of failing. The two calibration words set the value first and
    // then mark the calibration as changed, also when an empty argument sets 0. An unknown
    // operation such as plus is passed on as -1.
    struct Case {
        const char* word;
        const char* args;
        std::vector<std::string> calls;
    } cases[] = {
        {"close", "", {"close"}},
        {"clear", "x", {"clear"}},
        {"acquire", "", {"acquire"}},
        {"load_image", "\"/a b/c.tif\" rest", {"image /a b/c.tif"}},
        {"load_mask", "/m.tif", {"mask /m.tif"}},
        {"enable_mask", "on", {"mask on"}},
        {"enable_mask", "0", {"mask off"}},
        {"discard_mask", "", {"discard"}},
        {"load_dataset", "/d.vms", {"dataset /d.vms"}},
        {"save_image_as", "/o.im im", {"save /o.im 5"}},
        {"save_image_as", "", {"choose image"}},
        {"save_dataset_as", "\"/o d.vms\"", {"save dataset /o d.vms"}},
        {"save_dataset_as", "", {"choose dataset"}},
        {"adjust_pixels", "/c.txt", {"adjust /c.txt"}},
        {"load_lut", "l.txt", {"lut l.txt"}},
        {"reset_lut", "", {"reset lut"}},
        {"apply_lut", "", {"apply lut"}},
        {"set_pixelsize", "0.05", {"pixelsize 0.050000", "modified"}},
        {"set_pixelsize", "", {"pixelsize 0.000000", "modified"}},
        {"set_basicspatialresolution", "0.08", {"srb 0.080000", "modified"}},
        {"pixel_arithmetics", "ADD scalar 100", {"arith 1 0 100.000000 [] 1.000000 0.000000"}},
        {"pixel_arithmetics", "plus image \"/x y.tif\" 0.5",
         {"arith -1 1 0.000000 [/x y.tif] 0.500000 0.000000"}},
    };
    for (const Case& c : cases) {
        Recorder ops;
        EXPECT_TRUE(shell::RunCommandRow(c.word, c.args, {.files = &ops})) << c.word;
        // Comparing the complete list also catches an additional call or a wrong order.
        EXPECT_EQ(ops.calls, c.calls) << c.word << " " << c.args;
    }
}

TEST(FileCommands, ArgumentErrorsCallNothing) {
    // A name made of blanks counts as missing. The value limits and messages are those of the
    // argument parsers, reached here through the command words.
    struct Case {
        const char* word;
        const char* args;
        const char* message;
    } cases[] = {
        {"load_image", "", "Filename is not specified."},
        {"load_mask", "  ", "Filename is not specified."},
        {"load_dataset", "", "Filename is not specified."},
        {"load", "", "Filename is not specified."},
        {"adjust_pixels", "", "Filename is not specified."},
        {"load_lut", "", "Filename is not specified."},
        {"enable_mask", "yes", "Invalid argument."},
        {"save_image_as", "/o.tif", "Image format must be explicitly specified!"},
        {"save_image_as", "/o.tif TIFF", "Invalid image format specifier."},
        {"set_pixelsize", "-0.1", "Invalid pixelsize specified."},
        {"set_pixelsize", "1500", "Invalid pixelsize specified."},
        {"set_basicspatialresolution", "nan", "Invalid basic spatial resolution specified."},
        {"pixel_arithmetics", "add Scalar 1", "Unknown/missing type of the second operand."},
    };
    for (const Case& c : cases) {
        Recorder ops;
        try {
            shell::RunCommandRow(c.word, c.args, {.files = &ops});
            ADD_FAILURE() << c.word << ": no exception";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.message) << c.word;
        }
        // Arguments must be checked before the first operation; for a refused pixel size this
        // means that neither the value nor the changed mark is recorded.
        EXPECT_TRUE(ops.calls.empty()) << c.word;
    }
}

TEST(FileCommands, NonFinitePixelArithmeticNumbersReachTheOperationThatRefusesThem) {
    // The operation refuses them after its guard and its empty-image rule.
    struct Case {
        const char* args;
        const char* call;
    };
    // Each number is passed on in its own position: value, offset, then scale. 1e39 is beyond the
    // float range and arrives as inf. The command itself returns true, since here the recorder
    // stands in for the operation and refuses nothing.
    for (const Case c : {Case{"add scalar inf", "arith 1 0 inf [] 1.000000 0.000000"},
                         Case{"add scalar 1 1 -inf", "arith 1 0 1.000000 [] 1.000000 -inf"},
                         Case{"divide image x.tif 1e39", "arith 4 1 0.000000 [x.tif] inf 0.000000"}}) {
        Recorder ops;
        EXPECT_TRUE(shell::RunCommandRow("pixel_arithmetics", c.args, {.files = &ops})) << c.args;
        ASSERT_EQ(ops.calls.size(), 1u) << c.args;
        EXPECT_EQ(ops.calls[0], c.call);
    }
}

TEST(FileCommands, ClearSavesAndLoadAreRefusedWhileOperationsAreOff) {
    // The argument is a valid name and format for the saves, so the exception can only come from
    // the operations being off.
    for (const char* word : {"clear", "save_image_as", "save_dataset_as", "load"}) {
        Recorder ops;
        ops.allowed = false;
        try {
            shell::RunCommandRow(word, "/o.tif tif", {.files = &ops});
            ADD_FAILURE() << word;
        } catch (const ubrix::invalid_operation& e) {
            EXPECT_STREQ(e.what(), "Image operations are not allowed at the moment");
        }
        // For load this means that the file is not even opened.
        EXPECT_TRUE(ops.calls.empty()) << word;
    }
}

// load opens the file once and hands it to the dataset reader, then, when
// that finds no dataset, to the image load.
TEST(FileCommands, LoadTriesDatasetThenImageInTheFileItOpened) {
    Recorder ops;
    EXPECT_TRUE(shell::RunCommandRow("load", "\"/d/a.vms\"", {.files = &ops}));
    // A dataset that reads without an exception ends the load, so the image reader is not tried.
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"open /d/a.vms", "dataset opened"}));

    ops.calls.clear();
    // format_mismatch is the one failure that lets load go on to the image reader. There is still
    // a single open line, as both readers share the opened file.
    ops.dataset = [](const std::string&) { throw ubrix::format_mismatch("no magic"); };
    EXPECT_TRUE(shell::RunCommandRow("load", "rel/a.tif", {.files = &ops}));
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"open " + Abs("rel/a.tif"), "dataset opened", "image opened"}));

    ops.calls.clear();
    // The dataset hook from the step above still throws, because clearing calls does not reset the
    // hooks. With both readers refusing, the caller gets a new message naming the file instead of
    // either reader's own text.
    ops.image = [](const std::string&) { throw ubrix::format_mismatch("Unsupported image format."); };
    try {
        shell::RunCommandRow("load", "\"/t/x y.txt\"", {.files = &ops});
        ADD_FAILURE();
    } catch (const ubrix::format_mismatch& e) {
        EXPECT_STREQ(e.what(),
                     "File /t/x y.txt is neither a valid Vuma! dataset (magic seq. check failed) nor an image in one "
                     "of the supported formats");
    }

    // Any other failure of the dataset reader ends the load, and a file that
    // does not open is read by neither.
    ops.calls.clear();
    // An io_error says nothing about the format, so trying the image reader would hide the real
    // failure.
    ops.dataset = [](const std::string&) { throw ubrix::io_error("io"); };
    EXPECT_THROW(shell::RunCommandRow("load", "/a.vms", {.files = &ops}), ubrix::io_error);
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"open /a.vms", "dataset opened"}));
    ops.calls.clear();
    ops.open = [](const std::string&) { throw ubrix::io_error(ubrix::io_error_message); };
    EXPECT_THROW(shell::RunCommandRow("load", "/dev/zero", {.files = &ops}), ubrix::io_error);
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"open /dev/zero"}));
}
