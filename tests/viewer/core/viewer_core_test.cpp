// The main window's state logic without widgets: the reset to no image, the
// three change notices and their order, captions, the discard question, the
// lock of image operations, the status texts and the tool-window shift.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_viewer.h"
#include "support/test_support.h"

using platform::Answer;
using platform::Buttons;
using platform::MessageKind;
using testing_support::RecordingDialogs;
using testing_support::RecordingViewer;
using Lines = std::vector<std::string>;

namespace {

// Drives the viewer's state logic through a recording fake and compares the ordered log of calls
// to its tools, captions and controls. A test typically puts an image in place, sets flags or tool
// answers, sends a notice or command and then checks log and state. Pixels are written straight
// into the image here, without a notice, so the test itself decides which notice follows. The
// modified flags, the operation holds and the last window edges live in the viewer between calls,
// so several tests check sequences of steps.
void GiveImage(RecordingViewer& v, unsigned w, unsigned h) {
    v.image.resize(w, h);
    for (auto& p : v.image.data) p = 7;
}

}  // namespace

TEST(ViewerCore, ClearImageResetsEverythingInItsOrder) {
    RecordingViewer v;
    GiveImage(v, 4, 3);
    // The fields from here on get values unlike the cleared ones, so that their reset can be seen.
    v.image.pixel_size_x = 50;
    v.image.metadata.push_back({0, "k", 1, "v"});
    v.image_file_name = "/data/a.tif";
    v.dataset_name = "/data/a.vms";
    v.MarkPixelsChanged();
    v.mouse_mode = viewer::MouseMode::Statistics;
    v.ClearImage();
    // The clear first resets scale, status, names and mouse mode, then sends the replaced notice
    // for an image that is now 0 x 0. The main caption is set three times in that order: with the
    // empty name, as the bare title, and by the notice.
    const Lines expected = {
        "display 1.000000",
        "SetPixelSize 0.000000",
        "SetBasicSpatialResolution 0.000000",
        "status1 ",
        "status2 ",
        "ShowPixelInfo -1 -1",
        "roi.Caption <no name>",
        "caption Vuma! : <no name> (0 x 0)",
        "caption Vuma!",
        "SetMouseMode 2",
        // OnImageReplaced
        "DiscardOverlayMask",
        "caption Vuma! : <no name> (0 x 0)",
        "levers.ImageChanged",
        "levers.OptimizeFull",
        "crop.ResetWindow",
        "crop.UpdateLimits",
        "roi.ClearRois",
        "meta.FillGrid",
        "imagemenu.Enable 0",
        "crop.Enable 0",
        "zoom.Enable 0",
    };
    // The whole log is compared, so an extra, missing or swapped call fails.
    EXPECT_EQ(v.log, expected);
    EXPECT_EQ(v.image.width, 0u);
    EXPECT_EQ(v.image.pixel_size_x, 0.0f);
    EXPECT_TRUE(v.image.metadata.empty());
    EXPECT_EQ(v.image_file_name, "");
    EXPECT_EQ(v.dataset_name, "");
    EXPECT_EQ(v.mouse_mode, viewer::MouseMode::HistogramOptimization);
    // A replaced notice marks the image modified by default, yet a clear must end with nothing
    // marked, or the discard question would be asked about an empty image.
    EXPECT_FALSE(v.ImageModified());
    EXPECT_FALSE(v.PixelsModified());
    EXPECT_TRUE(v.ImageOperationsAllowed());
}

// A non-empty image switches the image menu and the zoom on, where the 0 x 0 image of a clear
// switches them off. The caption gives width before height.
TEST(ViewerCore, ImageReplacedMarksModifiedAndEnablesByEmptiness) {
    RecordingViewer v;
    GiveImage(v, 2, 5);
    v.image_file_name = "x.png";
    v.OnImageReplaced();
    EXPECT_TRUE(v.ImageModified());
    EXPECT_EQ(v.caption, "Vuma! : x.png (2 x 5)");
    EXPECT_TRUE(v.image_menu_enabled);
    EXPECT_TRUE(v.zoom_enabled);
    EXPECT_EQ(v.log.back(), "zoom.Enable 1");
}

// Without an image there is nothing to mark, but the tools are still told to recalculate. The two
// logs differ in the view optimisation, which is left out once the levers remember a window.
TEST(ViewerCore, PixelValuesChangedKeepsAnEmptyImageUnmodifiedAndTheRememberedWindow) {
    RecordingViewer v;
    v.OnPixelValuesChanged();
    EXPECT_FALSE(v.ImageModified());
    EXPECT_EQ(v.log, (Lines{"levers.ImageChanged", "levers.OptimizeView", "profiler.Recalculate",
                            "penetrameter.Recalculate", "statistics.Calculate"}));

    v.log.clear();
    GiveImage(v, 1, 1);
    v.tool_fakes.optimize_window_unset = false;  // a window is remembered: no re-optimisation
    v.OnPixelValuesChanged();
    EXPECT_TRUE(v.ImageModified());
    EXPECT_EQ(v.log, (Lines{"levers.ImageChanged", "profiler.Recalculate", "penetrameter.Recalculate",
                            "statistics.Calculate"}));
}

// The old overlay mask, levers window, crop corners and regions no longer fit the new dimensions,
// so they are dropped and the caption shows the new size. The log holds no recalculation of
// profile or statistics.
TEST(ViewerCore, GeometryChangeForgetsTheLeversWindowAndClearsTheRegions) {
    RecordingViewer v;
    GiveImage(v, 3, 8);
    v.image_file_name = "r.tif";
    v.OnImageGeometryChanged();
    EXPECT_TRUE(v.ImageModified());
    EXPECT_EQ(v.log, (Lines{"DiscardOverlayMask", "caption Vuma! : r.tif (3 x 8)", "levers.ForgetOptimizeWindow",
                            "crop.ResetWindow", "crop.UpdateLimits", "roi.ClearRois"}));
}

// Each mark sets what it names; a notice marked Unmarked (a LUT, a load)
// leaves whatever was marked before it, and a clear leaves nothing marked.
TEST(ViewerCore, EachMarkSetsItsFlagsAndUnmarkedNoticesKeepThem) {
    using viewer::Marking;
    const struct {
        const char* what;
        // The lambdas in the table capture nothing, so they convert to plain function pointers.
        void (*steps)(RecordingViewer&);
        bool image, pixels;
    } cases[] = {
        {"pixels changed", [](RecordingViewer& v) { v.MarkPixelsChanged(); }, true, true},
        {"calibration changed", [](RecordingViewer& v) { v.MarkCalibrationChanged(); }, true, false},
        {"pixels, then unmodified",
         [](RecordingViewer& v) {
             v.MarkPixelsChanged();
             // Drops both flags, not just the image one.
             v.MarkUnmodified();
         },
         false, false},
        {"an unmarked value change", [](RecordingViewer& v) { v.OnPixelValuesChanged(Marking::Unmarked); }, false,
         false},
        {"a calibration change, then an unmarked value change",
         [](RecordingViewer& v) {
             v.MarkCalibrationChanged();
             // The unmarked notice must neither clear the image flag nor raise the pixel flag, so
             // the pair stays true and false.
             v.OnPixelValuesChanged(Marking::Unmarked);
         },
         true, false},
        {"pixels changed, then an unmarked value change",
         [](RecordingViewer& v) {
             v.MarkPixelsChanged();
             v.OnPixelValuesChanged(Marking::Unmarked);
         },
         true, true},
        {"an unmarked replacement", [](RecordingViewer& v) { v.OnImageReplaced(Marking::Unmarked); }, false, false},
        {"a marked value change", [](RecordingViewer& v) { v.OnPixelValuesChanged(); }, true, true},
        {"pixels changed, then a clear",
         [](RecordingViewer& v) {
             v.MarkPixelsChanged();
             v.ClearImage();
         },
         false, false},
    };
    for (const auto& c : cases) {
        RecordingViewer v;
        // The image must not be empty: a value change on an empty image leaves it unmodified, and
        // the marked case would fail.
        GiveImage(v, 2, 2);
        c.steps(v);
        EXPECT_EQ(v.ImageModified(), c.image) << c.what;
        EXPECT_EQ(v.PixelsModified(), c.pixels) << c.what;
    }
}

// An empty dataset name is shown as the no-name placeholder, the same text a clear puts there.
TEST(ViewerCore, DatasetNameIsTheRegionListCaption) {
    RecordingViewer v;
    v.SetDatasetName("/d/set.vms");
    v.SetDatasetName("");
    EXPECT_EQ(v.log, (Lines{"roi.Caption /d/set.vms", "roi.Caption <no name>"}));
}

// Unsaved image or meta changes raise the image question; region changes get theirs when those are
// absent. With both changed, one Yes to the image question is enough to proceed.
TEST(ViewerCore, DiscardQuestionAsksAboutTheImageBeforeTheRegions) {
    const char* image_q =
        "You are about to discard changes you made in the current image or the associated meta information.\nSure "
        "to proceed?";
    const char* roi_q = "You are about to discard changes you made in the current measurement dataset. Sure to proceed?";
    const struct {
        bool image, meta, roi;
        // The first row answers Cancel although no question is due, so a stray question would also
        // turn the result false.
        Answer answer;
        const char* question;  // null: no question
        bool result;
    } cases[] = {
        {false, false, false, Answer::Cancel, nullptr, true},
        {true, false, false, Answer::Yes, image_q, true},
        {true, false, false, Answer::Cancel, image_q, false},
        {false, true, false, Answer::Cancel, image_q, false},
        {true, false, true, Answer::Yes, image_q, true},  // only the image question
        {false, false, true, Answer::Yes, roi_q, true},
        {false, false, true, Answer::Cancel, roi_q, false},
    };
    for (const auto& c : cases) {
        RecordingDialogs dialogs;
        dialogs.answers = {c.answer};
        RecordingViewer v;
        // Marks the image without its pixels, which shows that the image flag alone raises the
        // question.
        if (c.image) v.MarkCalibrationChanged();
        v.tool_fakes.meta_modified = c.meta;
        v.tool_fakes.roi_modified = c.roi;
        EXPECT_EQ(v.ConfirmDiscardChanges(), c.result);
        if (!c.question) {
            EXPECT_TRUE(dialogs.boxes.empty());
            continue;
        }
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, c.question);
        EXPECT_EQ(dialogs.boxes[0].buttons, Buttons::YesCancel);
        EXPECT_EQ(dialogs.boxes[0].kind, MessageKind::Question);
    }
}

// Holds are counted: the outer one makes 1, the load inside it 2, and the clear leaves 2. Enabling
// the interface brings the count to 1, still locked, and the last release to 0.
TEST(ViewerCore, ImageOperationHoldsNestAndClearImageDoesNotReleaseThem) {
    RecordingViewer v;
    v.ClearImage();
    ASSERT_TRUE(v.ImageOperationsAllowed());
    v.AllowImageOperations(false);  // a save or the dataset reader
    v.EnableUserInterface(false);   // a load inside it
    // A clear that set the count to 0 would reopen image operations while the outer operation
    // still runs.
    v.ClearImage();                 // the load failed
    EXPECT_FALSE(v.ImageOperationsAllowed());
    v.EnableUserInterface(true);
    EXPECT_FALSE(v.ImageOperationsAllowed()) << "the outer hold is still taken";
    v.AllowImageOperations(true);
    EXPECT_TRUE(v.ImageOperationsAllowed());
    // The count stops at 0; at -1 the next hold would just bring it back to 0 and lock nothing.
    v.AllowImageOperations(true);  // an unmatched release leaves operations allowed
    EXPECT_TRUE(v.ImageOperationsAllowed());
    EXPECT_EQ(v.ImageOperationHolds(), 0);
}

// The zoom control is in neither log, so locking and unlocking leave it as it was.
TEST(ViewerCore, LockingSwitchesFileControlsImageMenuAndWindows) {
    RecordingViewer v;
    GiveImage(v, 2, 2);
    v.log.clear();
    v.EnableUserInterface(false);
    EXPECT_EQ(v.log, (Lines{"main.Enable 0", "file.Enable 0", "imagemenu.Enable 0", "crop.Enable 0", "roi.Enable 0",
                            "tools.Enable 0"}));
    v.log.clear();
    v.EnableUserInterface(true);
    EXPECT_EQ(v.log, (Lines{"main.Enable 1", "file.Enable 1", "imagemenu.Enable 1", "crop.Enable 1", "roi.Enable 1",
                            "tools.Enable 1"}));
}

// A part appears once it has something to say: pixel size and resolution when they are set, the
// LUT when it is not linear.
TEST(ViewerCore, CalibrationStatusShowsPixelSizeResolutionAndLut) {
    RecordingViewer v;
    v.UpdateCalibrationStatus();
    EXPECT_EQ(v.status[2], "");
    // The number and its displayed text are separate fields, so both are set before the update.
    v.pixel_size = 0.1f;
    v.tool_fakes.pixel_size_text = "0.1";
    v.UpdateCalibrationStatus();
    EXPECT_EQ(v.status[2], "  pixel: 0.1 mm     ");
    v.srb = 0.08f;
    v.tool_fakes.srb_text = "0.08";
    v.lut.linear = false;
    v.lut_name = "film.lut";
    v.UpdateCalibrationStatus();
    // A part leads with two spaces, and the first two parts end with five, which makes the gaps of
    // seven.
    EXPECT_EQ(v.status[2], "  pixel: 0.1 mm       SRb: 0.08 mm       LUT: film.lut");
}

// In the table 50% and above have no decimals, 10% to 33.5% have one, and 5% and below have two,
// so 0.05 gives 5.00%. The five leading spaces stay whatever the length, and the separator
// replaces the decimal point, as in 33,5%.
TEST(ViewerCore, ZoomFieldTextHasThreeFormats) {
    const struct {
        float zoom;
        char separator;
        const char* text;
    } cases[] = {
        {1.0f, '.', "     100%"},  {0.5f, '.', "     50%"},    {0.25f, '.', "     25.0%"},
        {0.335f, '.', "     33.5%"}, {0.05f, '.', "     5.00%"}, {64.0f, '.', "     6400%"},
        {0.335f, ',', "     33,5%"}, {0.1f, '.', "     10.0%"},  {0.005f, '.', "     0.50%"},
    };
    for (const auto& c : cases) EXPECT_EQ(viewer::ZoomPercentText(c.zoom, c.separator), c.text) << c.zoom;
}

// A shift is the new edges minus the remembered ones: 1100 - 1000 = 100 and 780 - 800 = -20. The
// new edges are then remembered, so the same call again gives 0 and 0.
TEST(ViewerCore, ToolWindowShiftFollowsTheEdgesSinceTheLastShift) {
    RecordingViewer v;
    // There are no earlier edges to compare with; a difference from zero would move the windows by
    // 1000 and 800.
    auto s = v.ShiftToolWindows(1000, 800);  // first call only records
    EXPECT_EQ(s.dx, 0);
    EXPECT_EQ(s.dy, 0);
    s = v.ShiftToolWindows(1100, 780);
    EXPECT_EQ(s.dx, 100);
    EXPECT_EQ(s.dy, -20);
    s = v.ShiftToolWindows(1100, 780);
    EXPECT_EQ(s.dx, 0);
    EXPECT_EQ(s.dy, 0);
}
