// Numbers that are not finite, through the main window's command road: every
// word that takes a number refuses "nan", "inf", "-inf" and "1e309" (also
// where it reads an integer) with its own text before anything changes, and a
// dataset holding such values loads with the fields' defaults.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/program_case.h"
#include "support/test_support.h"
#include "viewer/main_window/tool_windows.h"
#include "viewer/main_window/viewer_form.h"
#include "viewer/program.h"

namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

// The pixels of an image, to compare.
std::vector<unsigned short> Pixels(const ip::RasterImage<unsigned short>& image) {
    // A plain copy of the samples, so that two images can be compared with one equality check.
    return std::vector<unsigned short>(image.data.begin(), image.data.end());
}

// Starts each test with a small image in the main window and the same image on disk as plate.tif,
// which the tests reload and a dataset can name. Commands that must succeed go through Run, those
// that must be refused through ErrorOf.
class NonFiniteNumbersTest : public testing_support::ProgramCase {
protected:
    NonFiniteNumbersTest() : ProgramCase(Begin::made) {
        Main().AllowImageOperations(true);
        TViewerForm& v = Main();
        v.image.resize(12, 9);
        // The 108 samples run from 900 to 900 + 13 * 107 = 2291 and are all different, so a
        // shifted, swapped or filtered pixel shows in a comparison.
        for (std::size_t i = 0; i < v.image.data.size(); ++i)
            v.image.data[i] = static_cast<unsigned short>(900 + 13 * i);
        // The samples were written straight into the form's image, so the form has to be told once
        // they are complete.
        v.OnImageReplaced();
        v.SaveImageAs(dir.file("plate.tif"), 1);
    }
    // A failed assertion here ends only this helper; the calling test goes on, with the command
    // line in the message.
    void Run(const std::string& line) { ASSERT_NO_THROW(Main().ExecuteCommand(line)) << line; }
    // What a saved dataset holds of the whole state.
    std::string SavedState() {
        // The same file is written over on every call, and only the returned text is kept for
        // comparing.
        const std::string file = dir.file("state.vms");
        Run("save_dataset_as \"" + file + "\"");
        return ReadFile(file);
    }
};

// Every row is run with every spelling of a non-finite number. Each run activates its region,
// takes a snapshot, issues the command and then compares the error text, the saved state, the
// mouse mode and the pixels. The snapshot is taken anew each time, while the pixels are compared
// with a single copy made before the loop.
TEST_F(NonFiniteNumbersTest, EveryNumberTakingWordRefusesWithItsOwnTextAndChangesNothing) {
    // One region of each kind: 0 profile, 1 penetrameter, 2 statistics, 3 and 4 annotations.
    for (const char* line : {"add_roi", "activate_roi 0", "profile_startend 1 1 9 7", "add_roi", "activate_roi 1",
                             "penetrameter_geometry 3 3 3 8 6 3", "penetrameter_mue 0.05 0.01", "add_roi",
                             "activate_roi 2", "statistics_win 1 1 6 5", "add_roi", "activate_roi 3",
                             "rect_anotation_win 0 1 1 3 6 5", "add_roi", "activate_roi 4", "circ_anotation_win 6 4 3"})
        Run(line);
    // Shows that the setup took effect. If the regions still held their defaults, a refused number
    // that reset a field could go unnoticed.
    ASSERT_EQ(Windows().roi_list->Regions().Region(0)->profile.end_x, 9);
    ASSERT_EQ(Windows().roi_list->Regions().Region(1)->penetro_data.attenuation_k, 0.05f);
    const std::string size_mean = "One of the running mean window sizes is not specified or invalid.";
    const std::string size_median = "One of the median window sizes is not specified or invalid.";
    const std::string argument = "Invalid argument.";
    const std::string fft = "Some of filter parameters are invalid or not specified at all.";
    const std::string profiler = "Invalid argument specified.";
    const std::string value = "Invalid value specified.";
    const std::string operand = "The second operand is not a finite number.";
    const std::string normalization = "The normalization is not a finite number.";
    const struct {
        // Tool words work on the active region, so the row names one of the matching kind: 1 for
        // the penetrameter words, 2 for the statistics window. Rows that need no special kind use
        // 0.
        int region;  // made active first
        // A word gets a row for each argument position worth telling apart, because the text can
        // depend on it: the two sizes of running_mean share one text and its last number has
        // another.
        const char* line;  // % stands for the number
        std::string text;
    } cases[] = {
        {0, "running_mean % 3 lowpass", size_mean},
        {0, "running_mean 3 % lowpass", size_mean},
        {0, "running_mean 3 3 highpass %", argument},
        {0, "running_median % 3 lowpass", size_median},
        {0, "running_median 3 3 highboost %", argument},
        {0, "running_maskmean \"mask.txt\" highpass %", argument},
        {0, "running_maskmedian \"mask.txt\" lowpass %", argument},
        {0, "pseudoplast % 1", "Both x/y shifts are equal to zero or not specified at all."},
        {0, "pseudoplast 1 1 %", "Invalid grey-value offset specified."},
        {0, "bessel_fft % lowpass 5", fft},
        {0, "bessel_fft 2 lowpass %", fft},
        {0, "bessel_fft 2 highpass 5 % 100", fft},
        {0, "bessel_fft 2 highpass 5 1 %", fft},
        {0, "los_removal 0 -1 3 9 50 1 %", "Some of parameter are invalid or missing."},
        {0, "crop 0 0 % 3", "Invalid cropping window provided."},
        {0, "resize % 2 nearest replication", "Some of resize factors are invalid or not specified at all."},
        {0, "resize 2 % nearest replication", "Some of resize factors are invalid or not specified at all."},
        {0, "pixel_arithmetics add scalar %", operand},
        {0, "pixel_arithmetics add random %", operand},
        {0, "pixel_arithmetics add scalar 1 %", normalization},
        {0, "pixel_arithmetics add scalar 1 1 %", normalization},
        {0, "set_pixelsize %", "Invalid pixelsize specified."},
        {0, "set_basicspatialresolution %", "Invalid basic spatial resolution specified."},
        {0, "activate_roi %", argument},
        {0, "change_tool %", argument},
        {2, "statistics_win % 0 5 5", argument},
        {2, "statistics_win 0 0 5 %", argument},
        {3, "rect_anotation_win 0 % 5", argument},
        {3, "rect_anotation_win 0 1 1 3 % 5", argument},
        {4, "circ_anotation_win 1 1 %", argument},
        {0, "profile_startend % 2 3 4", profiler},
        {0, "profile_startend 1 2 3 %", profiler},
        {0, "profile_width %", "Invalid width specified."},
        {0, "profile_smooth %", "Invalid smooth interval specified."},
        {0, "profile_markers %", profiler},
        {0, "profile_markers 1 %", profiler},
        {0, "profile_automation %", profiler},
        {1, "penetrameter_mue %", value},
        {1, "penetrameter_mue 0.05 %", value},
        {1, "penetrameter_ref_th %", value},
        {1, "penetrameter_ref_th 2 %", value},
        {1, "penetrameter_mes_th %", value},
        {1, "penetrameter_mes_th 1 %", value},
        {1, "penetrameter_geometry 3 % 3 8 6 3", value},
        {1, "penetrameter_geometry 3 3 3 8 6 %", value},
    };
    // Copied, not referenced, so that it keeps the original samples whatever a command does to the
    // window's image.
    const ip::RasterImage<unsigned short> image = Main().image;
    for (const auto& c : cases) {
        // 1e309 is written as an ordinary number but lies beyond the double range, which ends near
        // 1.8e308. The other spellings are names for infinity and NaN that the C library's number
        // parsing also accepts, in either case.
        for (const char* number : {"nan", "inf", "-inf", "1e309", "-1e309", "NAN", "infinity"}) {
            std::string line = c.line;
            // Replaces the first % only, so a line must hold exactly one: "running_mean % 3
            // lowpass" becomes "running_mean nan 3 lowpass". A line without one would make replace
            // throw.
            line.replace(line.find('%'), 1, number);
            SCOPED_TRACE(line);
            // Has to come before the snapshots, since activating a region can itself change the
            // mode and the state.
            Run("activate_roi " + std::to_string(c.region));
            const viewer::MouseMode mode = Main().mouse_mode;
            const std::string before = SavedState();
            EXPECT_EQ(ErrorOf(line), c.text);
            // Comparing the whole saved text also catches a change in a region or setting that the
            // refused word has nothing to do with.
            EXPECT_EQ(SavedState(), before);
            EXPECT_EQ(Main().mouse_mode, mode);
            // Checked apart from the saved state, since a dataset names its image by file and
            // changed samples need not show in its text.
            EXPECT_EQ(Pixels(Main().image), Pixels(image));
        }
    }
    // The road of the report: a refused µ leaves nothing that a later image
    // change would show in a box.
    Run("activate_roi 1");
    EXPECT_EQ(ErrorOf("penetrameter_mue 1e309"), value);
    // Replacing the image is the later change meant above; a bad value kept back by the refused
    // command would come to light here.
    Run("load_image \"" + dir.file("plate.tif") + "\"");
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Finite numbers in the same places still read as before: an integer field's
// "1e3" is 1, a float's "1e3" is 1000.
TEST_F(NonFiniteNumbersTest, FiniteNumbersReadAsBefore) {
    Run("add_roi");
    Run("activate_roi 0");
    Run("profile_startend 1e3 2 3 4");
    // Refers to the region inside the list, so it shows what the later commands write. No region
    // is added after this point, which keeps the reference valid.
    const measurement::ROI& region = *Windows().roi_list->Regions().Region(0);
    EXPECT_EQ(region.profile.start_x, 1);
    // The y is left unset and does not become 2: an exponent in an integer field also upsets the
    // reading of what follows it.
    EXPECT_EQ(region.profile.start_y, UndefinedInt);
    Run("penetrameter_mue 1e-3 2.5e-4");
    // The penetrameter word writes to the same region that was given a profile before, so the one
    // reference serves both checks.
    EXPECT_FLOAT_EQ(region.penetro_data.attenuation_k, 1e-3f);
    EXPECT_FLOAT_EQ(region.penetro_data.attenuation_k_precision, 2.5e-4f);
}

// Values a dataset stores that no float field can hold (an infinity, NaN, a
// number beyond the float range) read as missing: each field its default.
TEST_F(NonFiniteNumbersTest, ADatasetWithNonFiniteValuesLoadsWithTheDefaults) {
    TViewerForm& v = Main();
    const std::string file = dir.file("damaged.vms");
    // The numbers are chosen around two limits. 1e39 fits a double but not a float, which ends
    // near 3.4e38; 1e309 fits neither; 3e38 is large but still a valid float. The file lies beside
    // plate.tif, so the bare image name can be found.
    WriteFile(file,
              "[identity]\nkey='Vuma!' Dataset\n[general_data]\nimage=plate.tif\npixelsize=1e39\n"
              "basic_spatial_resolution=nan\ndefault_attenuation_k=inf\ndefault_attenuation_k_precision=-1e309\n"
              "rois_count=3\n"
              "[roi_1]\nroi_type=relative_penetrametry\nattenuation_k=1e39\nabsorption_k=0.5\n"
              "attenuation_k_precision=nan\nref_center_x=3\nref_center_y=3\nref_thickness=inf\n"
              "ref_thickness_precision=-inf\nmes_center_x=8\nmes_center_y=6\nmes_thickness=1e309\n"
              "mes_thickness_precision=3e38\n"
              "[roi_2]\nroi_type=profiling\nstart_x=1\nstart_y=1\nend_x=9\nend_y=7\nmark_a=1e39\nmark_b=nan\n"
              "[roi_3]\nroi_type=rectangular_anotation\nstart_x=1e39\nstart_y=1\nend_x=6\nend_y=inf\nangle=nan\n");
    Run("load_dataset \"" + file + "\"");
    // The default is not pinned to a number; finite and below 1000 is enough to show that 1e39 was
    // neither kept nor cut down to the largest float.
    EXPECT_TRUE(std::isfinite(v.GetPixelSize()));
    EXPECT_LT(v.GetPixelSize(), 1000.0f);
    EXPECT_EQ(v.GetBasicSpatialResolution(), 0.0f);
    EXPECT_EQ(Windows().penetrameter->default_attenuation_k, 0.0f);
    // The defaults differ by field: -1 for this precision, 0 for the coefficient above.
    EXPECT_EQ(Windows().penetrameter->default_attenuation_k_precision, -1.0f);
    // A bad value costs a region its field, not its place: all three sections still become
    // regions.
    ASSERT_EQ(Windows().roi_list->Rois().size(), 3u);
    const auto& p = Windows().roi_list->Regions().Region(0)->penetro_data;
    EXPECT_EQ(p.attenuation_k, 0.5f);  // the older key stands in for the missing one
    EXPECT_EQ(p.attenuation_k_precision, 0.0f);
    EXPECT_EQ(p.ref_thickness, 0.0f);
    EXPECT_EQ(p.ref_thickness_precision, 0.0f);
    EXPECT_EQ(p.mes_thickness, 0.0f);
    // The counterpart to the fields above: 3e38 is within the float range, so it is kept and not
    // replaced by the default.
    EXPECT_EQ(p.mes_thickness_precision, 3e38f);
    const auto& profile = Windows().roi_list->Regions().Region(1)->profile;
    // A mark falls back to -1, not to 0 as a thickness does.
    EXPECT_EQ(profile.mark_a, -1.0f);
    EXPECT_EQ(profile.mark_b, -1.0f);
    const auto& frame = Windows().roi_list->Regions().Region(2)->anotation.frame;
    // Each coordinate is judged by itself: x falls back to the unset marker while the valid y
    // beside it stays 1.
    EXPECT_EQ(frame.origin.x, float(UndefinedInt));
    EXPECT_EQ(frame.origin.y, 1.0f);
    EXPECT_EQ(frame.diagonal_corner.y, float(UndefinedInt));
    EXPECT_EQ(frame.angle, 0.0f);
    // Each region shown in its window and the image changed again: no box.
    for (int i = 0; i < 3; ++i) Run("activate_roi " + std::to_string(i));
    // Goes back to the penetrameter region, which had the most damaged fields, before the image is
    // replaced.
    Run("activate_roi 0");
    Run("load_image \"" + dir.file("plate.tif") + "\"");
    // Covers the whole test, so a box raised while loading the dataset or activating a region
    // would fail here as well.
    EXPECT_TRUE(dialogs.boxes.empty());
}

}  // namespace
