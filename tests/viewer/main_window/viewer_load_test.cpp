// The main window's loading members offscreen, driven through the file
// commands: a save in every format and its load back, the recent lists and
// counter after a load, LUT files relative to their folder, the LUT and mask
// controls, the pixel size window, refusals while operations are held, and an
// acquisition from the stand-in source.
#include <gtest/gtest.h>

#include <QAction>
#include <tiffio.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "controls/visual_editable_float.h"
#include "foundation/exceptions.h"
#include "image_input/twain/acquire.h"
#include "image_input/twain/twain_test_util.h"
#include "services/registrator.h"
#include "shell/file_commands.h"
#include "support/program_windows.h"
#include "support/test_support.h"
#include "viewer/core/history.h"
#include "viewer/display/glimmet.h"
#include "viewer/main_window/viewer_form.h"
#include "viewer/profiler/pixel_size_form.h"
#include "viewer/program.h"

using testing_support::RecordingDialogs;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Fixture in which a test drives the main window through command rows and then reads the result
// from the form, from AppRegistrator and from the recorded dialogs. SetUp creates the registrator,
// then the program, and leaves an 800 x 600 window shown with its image cleared; TearDown undoes
// this in reverse order. Images come from MakeImage, so a test knows the pixel values it should
// get back.
class ViewerLoad : public ::testing::Test, protected testing_support::WithProgram {
protected:
    void SetUp() override {
        // Set before the registrator and the program exist, so whatever they read from the
        // variable on creation already points into this test's own folder. The last argument, 1,
        // replaces a value left in the environment by an earlier test.
        setenv("VUMA_SETTINGS_FILE", dir.file("settings").c_str(), 1);
        CreateAppRegistrator();
        MakeProgram();
        form = &Main();
        form->resize(800, 600);
        form->show();
        form->ClearImage();
    }
    void TearDown() override {
        // The program ends first, while the registrator still exists for anything it does on
        // closing. dir and dialogs are members, so they outlive both calls.
        EndProgram();
        DeleteAppRegistrator();
    }
    // Hands the row straight to shell::RunCommandRow with the form as the files target, bypassing
    // the form's ExecuteCommand. An exception passes through to the caller, which the EXPECT_THROW
    // checks depend on. args is one string, so a path with a blank must go through Quoted.
    void Run(const std::string& word, const std::string& args) { shell::RunCommandRow(word, args, {.files = form}); }
    void MakeImage(std::uint32_t w, std::uint32_t h) {
        form->image.resize(w, h);
        // Neighbouring pixels get different values, so a shifted or swapped pixel shows up in a
        // comparison: pixel 0 is 7, pixel 1 is 1118 and pixel 14, the last of a 5 x 3 image, is
        // 15561. From pixel 59 on the value wraps at 16 bits (65556 becomes 20).
        for (std::uint32_t i = 0; i < w * h; ++i) form->image.data[i] = static_cast<unsigned short>(i * 1111 + 7);
        // The pixels were written directly into the image, so the form has to be told. The LUT
        // test counts on the unsaved change being marked afterwards.
        form->MarkPixelsChanged();
    }
    // Keeps a path with blanks together as one argument. A quote inside the name is not escaped,
    // so names here must not contain one.
    std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

    TempDir dir;
    // Answers the program's dialogs from the queues answers and file_answers, and records what was
    // asked in boxes and file_requests.
    RecordingDialogs dialogs;
    // Not owned: it points at the main window made by MakeProgram and must not be used after
    // EndProgram.
    TViewerForm* form = nullptr;
};

}  // namespace

// The full flag splits the formats in two. A full format must give back identical pixels, and
// saving in it makes the file the image's own: new name, no unsaved change. With the others the
// image keeps its earlier name and stays modified, and just the size is compared after the load.
TEST_F(ViewerLoad, SaveInEveryFormatAndLoadBack) {
    const struct {
        const char* word;
        int code;
        bool full;
    } formats[] = {{"tif", 1, true}, {"lzwtiff", 2, true},   {"vff", 3, true},
                   {"im", 5, true},  {"lmg", 7, true},       {"bmp_discard_higher_byte", 8, false},
                   {"bmp_discard_lower_byte", 9, false}, {"bmp_use_actual_lookup", 10, false}};
    for (const auto& f : formats) {
        MakeImage(5, 3);
        // Copied before the save, because the later load replaces form->image and there would be
        // nothing left to compare with.
        const std::vector<unsigned short> pixels(form->image.data.begin(), form->image.data.end());
        // The file name holds a blank, which tests the quoting, and has no extension, so a load
        // that went by the extension would find none.
        const std::string name = dir.file(std::string("out ") + f.word);
        // A recognisable earlier name lets the check below tell a kept name from a replaced one.
        form->SetImageFileName("/before");
        Run("save_image_as", Quoted(name) + " " + f.word);
        ASSERT_TRUE(std::filesystem::exists(name)) << f.word;
        EXPECT_EQ(form->ImageModified(), !f.full) << f.word;
        EXPECT_EQ(form->image_file_name, f.full ? name : std::string("/before")) << f.word;
        EXPECT_TRUE(form->ImageOperationsAllowed()) << f.word;

        Run("load_image", Quoted(name));
        ASSERT_EQ(form->image.width, 5u) << f.word;
        ASSERT_EQ(form->image.height, 3u) << f.word;
        if (f.full) {
            EXPECT_EQ(std::vector<unsigned short>(form->image.data.begin(), form->image.data.end()), pixels)
                << f.word;
        }
    }
}

TEST_F(ViewerLoad, SuccessfulLoadRecordsTheFileAndCountsIt) {
    MakeImage(4, 4);
    const std::string name = dir.file("a.tif");
    // Given in millimetres and set before the save, so that the file carries it and the load has
    // something to bring back.
    Run("set_pixelsize", "0.2");
    Run("save_image_as", Quoted(name) + " tif");
    Run("load_image", Quoted(name));  // the saved pixel size 0.2 mm comes back
    // Just the difference between two readings is checked, so it does not matter what the save and
    // the first load did to the counter.
    int opens = 0;
    AppRegistrator->FetchInt("image_opens_counter", &opens);
    form->ExecuteCommand("load_image " + Quoted(name));  // the whole road through the interpreter
    int opens2 = 0;
    AppRegistrator->FetchInt("image_opens_counter", &opens2);
    EXPECT_EQ(opens2, opens + 1);
    EXPECT_FALSE(form->ImageModified());
    EXPECT_EQ(form->data_history->Get(0), name);
    // The folder list holds the path with a trailing slash, while the file list holds the full
    // file name.
    EXPECT_EQ(form->dir_history->Get(0), dir.path().string() + "/");
    EXPECT_NEAR(form->GetPixelSize(), 0.2f, 1e-6);
    EXPECT_EQ(form->GetBasicSpatialResolution(), 0);
    EXPECT_EQ(form->image_file_name, name);

    // A missing file keeps the image and leaves the recent list.
    form->data_history->Add(dir.file("gone.tif"));
    // gone.tif was put at the top of the list just before, so finding a.tif there again shows that
    // the failed load took the missing file's entry out.
    EXPECT_THROW(Run("load_image", Quoted(dir.file("gone.tif"))), ubrix::io_error);
    EXPECT_EQ(form->image.width, 4u);
    EXPECT_EQ(form->data_history->Get(0), name);

    // An unrecognised file keeps the image and the list.
    WriteFile(dir.file("note.txt"), "hello\n");
    // Added by hand like gone.tif, but this file exists: the load fails with format_mismatch
    // instead of io_error, and the entry stays at the top.
    form->data_history->Add(dir.file("note.txt"));
    EXPECT_THROW(Run("load_image", Quoted(dir.file("note.txt"))), ubrix::format_mismatch);
    EXPECT_EQ(form->image.width, 4u);
    EXPECT_EQ(form->data_history->Get(0), dir.file("note.txt"));
}

TEST_F(ViewerLoad, LutRelativeToItsFolderAndItsControls) {
    MakeImage(2, 2);
    // A pixel value is an index into the table, so value 1 picks the second entry, 200, when the
    // LUT is applied below.
    form->image.data[0] = 1;
    std::filesystem::create_directory(dir.file("luts"));
    // The line starting with # takes no entry: 100 lands at index 0 and 200 at index 1.
    WriteFile(dir.file("luts/curve.txt"), "# c\n100\n200\n");
    // load_lut gets a bare name below and finds it through this folder. The trailing slash matches
    // the form that the menu handler stores.
    AppRegistrator->StoreString("lut_directory", dir.file("luts") + "/");
    Run("load_lut", "curve.txt");
    EXPECT_FALSE(form->lut.linear);
    EXPECT_EQ(form->lut.table[1], 200);
    EXPECT_EQ(form->lut_name, "curve.txt");
    EXPECT_TRUE(form->ImageModified());  // a LUT leaves the image's unsaved change marked
    EXPECT_TRUE(form->ResetToLinearLutMenu->isEnabled());
    EXPECT_TRUE(form->TransformViaCurrentLutMenu->isEnabled());

    // A missing file changes nothing.
    EXPECT_THROW(Run("load_lut", "none.txt"), ubrix::io_error);
    EXPECT_EQ(form->lut_name, "curve.txt");

    // Applying writes the table into the pixels (1 becomes 200) and goes back to a linear LUT, so
    // the same curve cannot act on the pixels twice. The name and both menu items go with it.
    Run("apply_lut", "");
    EXPECT_EQ(form->image.data[0], 200);
    EXPECT_TRUE(form->lut.linear);
    EXPECT_TRUE(form->ImageModified());
    EXPECT_TRUE(form->lut_name.empty());
    EXPECT_FALSE(form->ResetToLinearLutMenu->isEnabled());
    EXPECT_FALSE(form->TransformViaCurrentLutMenu->isEnabled());

    // Loaded again to check the other way out: a reset drops the LUT without touching the pixels,
    // so pixel 0 stays at 200.
    Run("load_lut", "curve.txt");
    Run("reset_lut", "");
    EXPECT_TRUE(form->lut.linear);
    EXPECT_EQ(form->image.data[0], 200);
    EXPECT_FALSE(form->ResetLutToolButton->isEnabled());
    EXPECT_FALSE(form->AskApplyLutFirst());  // linear: nothing asked
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(ViewerLoad, OverlayMaskOfTheImageSizeOnly) {
    MakeImage(6, 4);
    Run("save_image_as", Quoted(dir.file("m ok.tif")) + " tif");
    MakeImage(6, 5);
    Run("save_image_as", Quoted(dir.file("m off.tif")) + " tif");
    // Back to 6 x 4, so that the first file fits the image and the second has one row too many.
    MakeImage(6, 4);

    Run("load_mask", Quoted(dir.file("m ok.tif")));
    // The display points at the form's own mask rather than holding a copy. A null pointer is how
    // a hidden mask looks here.
    EXPECT_EQ(form->display->mask, &form->overlay_mask);
    EXPECT_TRUE(form->ShowOverlayMenuItem->isChecked());
    EXPECT_TRUE(form->DiscardOverlayMenuItem->isEnabled());
    // Switching off clears the display's pointer but keeps the mask itself, so the button stays
    // enabled and switching on brings the same mask back.
    Run("enable_mask", "off");
    EXPECT_EQ(form->display->mask, nullptr);
    EXPECT_FALSE(form->MaskToolButton->isChecked());
    EXPECT_TRUE(form->MaskToolButton->isEnabled());
    Run("enable_mask", "on");
    EXPECT_EQ(form->display->mask, &form->overlay_mask);

    // A missing file keeps the shown mask; one row too many drops it and fails.
    EXPECT_THROW(Run("load_mask", Quoted(dir.file("none.tif"))), ubrix::io_error);
    EXPECT_EQ(form->display->mask, &form->overlay_mask);
    try {
        // A try block is used because EXPECT_THROW cannot check the message. The text is compared
        // character by character, so a change to the message must be made here too.
        Run("load_mask", Quoted(dir.file("m off.tif")));
        ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "The overlay mask must have the same dimentions as the image currently viewed!");
    }
    EXPECT_EQ(form->display->mask, nullptr);
    EXPECT_TRUE(form->overlay_mask.empty());
    EXPECT_FALSE(form->ShowOverlayMenuItem->isEnabled());
    // The failed load has dropped the mask, so there is nothing to show: the command does not
    // throw and the pointer stays null.
    Run("enable_mask", "true");
    EXPECT_EQ(form->display->mask, nullptr);
}

TEST_F(ViewerLoad, PixelSizeWindowAndCommands) {
    MakeImage(3, 3);
    Run("set_pixelsize", "0.123456");
    // The size is rounded to four decimals, 0.123456 mm to 0.1235 mm, and the image holds a
    // thousand times that, 123.5, alike on both axes.
    EXPECT_FLOAT_EQ(form->GetPixelSize(), 0.1235f);
    EXPECT_NEAR(form->image.pixel_size_x, 123.5f, 1e-3);
    EXPECT_EQ(form->image.pixel_size_x, form->image.pixel_size_y);
    // Zero stands for an unset pixel size: the image holds 0 and the editor is left empty instead
    // of showing a number.
    Run("set_pixelsize", "0");
    EXPECT_EQ(form->GetPixelSize(), 0);
    EXPECT_EQ(form->image.pixel_size_x, 0);
    EXPECT_TRUE(Windows().pixel_size->PixelSize->text().isEmpty());
    // Clears the flag left by the earlier commands, so the check below shows that the resolution
    // command marks the image by itself.
    form->MarkUnmodified();
    Run("set_basicspatialresolution", "0.08");
    EXPECT_FLOAT_EQ(form->GetBasicSpatialResolution(), 0.08f);
    EXPECT_TRUE(form->ImageModified());
    // The value is refused as out of range before anything is stored, so the zero from above
    // remains.
    EXPECT_THROW(Run("set_pixelsize", "1500"), std::invalid_argument);
    EXPECT_EQ(form->GetPixelSize(), 0);

    // The handler is a toggle: the first call shows the window and checks the item, the second
    // undoes both.
    form->OnPixelsizeMenuItemClick();
    EXPECT_TRUE(Windows().pixel_size->isVisible());
    EXPECT_TRUE(form->PixelsizeMenuItem->isChecked());
    form->OnPixelsizeMenuItemClick();
    EXPECT_FALSE(Windows().pixel_size->isVisible());
    EXPECT_FALSE(form->PixelsizeMenuItem->isChecked());
}

TEST_F(ViewerLoad, HeldOperationsRefuseClearSaveAndLoads) {
    MakeImage(3, 3);
    form->AllowImageOperations(false);
    // x.tif does not exist, so a load that got as far as opening it would raise io_error, and a
    // save that went ahead would create it. The refusal must therefore come before any file is
    // touched.
    for (const char* word : {"clear", "save_image_as", "save_dataset_as", "load_image", "apply_lut", "acquire"})
        EXPECT_THROW(Run(word, Quoted(dir.file("x.tif")) + " tif"), ubrix::invalid_operation) << word;
    EXPECT_EQ(form->image.width, 3u);
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.tif")));
    EXPECT_THROW(Run("adjust_pixels", "/c.txt"), ubrix::invalid_operation);
    EXPECT_THROW(Run("pixel_arithmetics", "add scalar 1"), ubrix::invalid_operation);
    form->AllowImageOperations(true);
    // A calibration file that is not there is an I/O error with the image kept;
    // an empty calibration name does nothing.
    EXPECT_THROW(Run("adjust_pixels", Quoted(dir.file("c.txt"))), ubrix::io_error);
    EXPECT_EQ(form->image.width, 3u);
    EXPECT_TRUE(form->ImageOperationsAllowed());
    // MakeImage gives pixel 0 the value 7, so adding 1 must make it 8.
    const unsigned short first = form->image.data[0];
    Run("pixel_arithmetics", "add scalar 1");
    EXPECT_EQ(form->image.data[0], first + 1);
    form->AdjustPixels("");
    Run("clear", "");
    EXPECT_EQ(form->image.width, 0u);
}

TEST_F(ViewerLoad, AcquiresFromTheStandInSource) {
    // The image is queued before the command runs, row by row: 10, 20, 30 is the first row of the
    // 3 x 2 picture.
    twain_test::ServeOneGreyImage(3, 2, {10, 20, 30, 40, 50, 60});
    // The hook is local to the test body, so it is gone before TearDown ends the program.
    twain_test::HookScope hook(TwainAcquirer);
    // Gives the form a file name to lose: an acquired image belongs to no file, so the name must
    // be empty afterwards and the image modified.
    form->SetImageFileName("/old.tif");
    Run("acquire", "");
    ASSERT_EQ(form->image.width, 3u);
    ASSERT_EQ(form->image.height, 2u);
    EXPECT_EQ(twain_test::Pixels(form->image), (std::vector<unsigned short>{10, 20, 30, 40, 50, 60}));
    EXPECT_TRUE(form->ImageModified());
    EXPECT_TRUE(form->image_file_name.empty());
    EXPECT_TRUE(form->ImageOperationsAllowed());
}

TEST_F(ViewerLoad, MenuHandlersGoThroughDialogsAndCommands) {
    MakeImage(2, 2);
    std::filesystem::create_directory(dir.file("my luts"));
    WriteFile(dir.file("my luts/c 1.txt"), "5\n");
    // One inner list answers one file dialog. The folder and the file name both contain a blank,
    // so splitting and quoting are tested as well.
    dialogs.file_answers = {{dir.file("my luts/c 1.txt")}};
    form->OnLoadLUTClick();
    ASSERT_EQ(dialogs.file_requests.size(), 1u);
    EXPECT_EQ(form->lut_name, "c 1.txt");
    EXPECT_EQ(form->lut.table[0], 5);
    std::string folder, stored;
    // The chosen path is stored in two parts: the folder with a trailing slash, and the bare file
    // name in quotes.
    AppRegistrator->FetchString("lut_directory", &folder);
    AppRegistrator->FetchString("viewer_lut", &stored);
    EXPECT_EQ(folder, dir.file("my luts") + "/");
    EXPECT_EQ(stored, "\"c 1.txt\"");

    // With a LUT in use the processing menus ask first.
    dialogs.answers = {platform::Answer::No, platform::Answer::Yes};
    // The queued answers are used in order, No giving false and Yes giving true. A linear LUT also
    // gives false, without a question, so a caller cannot tell the two cases apart.
    EXPECT_FALSE(form->AskApplyLutFirst());
    EXPECT_TRUE(form->AskApplyLutFirst());

    dialogs.file_answers = {{""}};  // cancelled: nothing changes
    form->OnLoadLUTClick();
    EXPECT_EQ(form->lut_name, "c 1.txt");

    // A reset also empties the stored name, so the setting no longer refers to the dropped LUT.
    form->OnResetToLinearLutClick();
    EXPECT_TRUE(form->lut.linear);
    AppRegistrator->FetchString("viewer_lut", &stored);
    EXPECT_EQ(stored, "");

    // A typed pixel size leaves the editor as the command.
    Windows().pixel_size->PixelSize->EnterText(QStringLiteral("0.25"));
    // 0.25 mm typed in the editor arrives in the image as 250.
    EXPECT_FLOAT_EQ(form->image.pixel_size_x, 250.0f);
    EXPECT_TRUE(form->ImageModified());
}

TEST_F(ViewerLoad, MaskToggleFollowsTheDisplay) {
    MakeImage(3, 2);
    Run("save_image_as", Quoted(dir.file("m.tif")) + " tif");
    Run("load_mask", Quoted(dir.file("m.tif")));
    // The button and the menu item are two controls for one state, so using either must change the
    // display's mask and the other's check mark. The mask was saved from the current image, so its
    // size fits.
    form->MaskToolButton->trigger();
    EXPECT_EQ(form->display->mask, nullptr);
    EXPECT_FALSE(form->ShowOverlayMenuItem->isChecked());
    form->ShowOverlayMenuItem->trigger();
    EXPECT_EQ(form->display->mask, &form->overlay_mask);
    EXPECT_TRUE(form->MaskToolButton->isChecked());
    form->DiscardOverlayMenuItem->trigger();
    EXPECT_TRUE(form->overlay_mask.empty());
    EXPECT_FALSE(form->MaskToolButton->isEnabled());
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(ViewerLoad, FilePixelSizesAveragedOrTakenAlone) {
    // Sizes in the file are in thousandths of a millimetre. 100 and 101 average to 100.5, or
    // 0.1005 mm, and differ enough for a warning; 100 and 100.4 give 0.1002 mm without one. In the
    // last case x is unset, so 50 is taken alone instead of being halved by an average.
    const struct {
        float x, y;
        float mm;
        bool warning;
    } cases[] = {{100, 101, 0.1005f, true}, {100, 100.4f, 0.1002f, false}, {0, 50, 0.05f, false}};
    for (const auto& c : cases) {
        MakeImage(2, 2);
        form->image.pixel_size_x = c.x;
        form->image.pixel_size_y = c.y;
        const std::string name = dir.file("p.tif");
        Run("save_image_as", Quoted(name) + " tif");
        // Emptied just before the load, so the count below covers the load's own boxes.
        dialogs.boxes.clear();
        Run("load_image", Quoted(name));
        // The tolerance is a tenth of the 0.0002 mm that separates the average from x alone in the
        // second case, so a missing average would be noticed.
        EXPECT_NEAR(form->GetPixelSize(), c.mm, 2e-5) << c.x << " " << c.y;
        EXPECT_EQ(form->image.pixel_size_x, form->image.pixel_size_y);
        ASSERT_EQ(dialogs.boxes.size(), c.warning ? 1u : 0u) << c.x << " " << c.y;
        if (c.warning) {
            EXPECT_NE(dialogs.boxes[0].text.find("non-square"), std::string::npos);
        }
    }
}

// A file with its own Software tag, saved as TIFF and loaded back, and a
// dataset saved from it: the records it started with, each once.
TEST_F(ViewerLoad, ASaveAndReloadGivesTheRecordsItStartedWith) {
    const std::string original = dir.file("scanner.tif");
    {
        // Written with libtiff directly, so the Software and description tags are foreign ones
        // that the program has to carry along.
        TIFF* tif = TIFFOpen(original.c_str(), "w");
        ASSERT_NE(tif, nullptr);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 3);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_SOFTWARE, "Scanner 2.0");
        TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, "weld 7");
        // Both rows share this buffer. The cast is needed because TIFFWriteScanline takes a
        // non-const pointer.
        const std::uint16_t row[3] = {1, 2, 3};
        for (std::uint32_t y = 0; y < 2; ++y) TIFFWriteScanline(tif, const_cast<std::uint16_t*>(row), y, 0);
        // Closing writes out the TIFF directory, so it must happen before the load below opens the
        // file.
        TIFFClose(tif);
    }
    // Reads the form's metadata anew on each call and keeps its order, so comparing two results
    // also compares the order of the records.
    const auto keys = [&] {
        std::vector<std::string> k;
        for (const ip::MetaPiece& m : form->image.metadata) k.push_back(m.key);
        return k;
    };
    // Works on a copy and orders it by key, so records that come back from a TIFF in another order
    // still compare equal.
    const auto sorted = [](std::vector<ip::MetaPiece> v) {
        std::sort(v.begin(), v.end(), [](const ip::MetaPiece& a, const ip::MetaPiece& b) { return a.key < b.key; });
        return v;
    };
    Run("load", Quoted(original));
    const std::vector<std::string> first = keys();
    // 0x131 is 305, the TIFF Software tag. The test needs exactly one such record at the start, as
    // a second one is what the later comparisons look for.
    ASSERT_EQ(std::count(first.begin(), first.end(), "0x131"), 1);
    const std::string saved = dir.file("saved.tif");
    for (const char* format : {"tif", "lzwtiff"}) {
        // The second round starts from the dataset loaded at the end of the first and writes over
        // both files, so a record that piled up with each save would show here.
        Run("save_image_as", Quoted(saved) + " " + format);
        // Taken after the save, because this state, and not the one before it, is what the
        // reloaded file is compared with.
        const std::vector<ip::MetaPiece> after_save = form->image.metadata;
        const std::string data = dir.file("inspection.vms");
        // The dataset is written before the TIFF is loaded back, so it comes from the image as the
        // save left it.
        form->SaveDatasetAs(data);
        Run("load", Quoted(saved));
        EXPECT_EQ(sorted(form->image.metadata), sorted(after_save)) << format;  // what is held is what was written
        Run("load", Quoted(data));
        EXPECT_EQ(keys(), first) << format;  // the dataset brings no second Software record
        EXPECT_EQ(form->image.metadata.back().value.rfind("Vuma! v1.11.1", 0), 0u) << format;
    }
}
