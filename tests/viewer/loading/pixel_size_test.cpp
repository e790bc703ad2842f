// The pixel size a file gives, the fit zoom, and the pixel size window's
// editor rules: decimals by magnitude, when an edit issues its command, and
// the emptied editor that forgets its last value.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "shell/fit_zoom.h"
#include "viewer/loading/pixel_size.h"

TEST(PixelSizeFromFile, AveragesWarnsAndKeepsAGivenSizeAlone) {
    struct Case {
        float x, y;
        float mm;
        bool warning;
    } cases[] = {
        {100, 100, 0.1f, false},
        {100, 100.4f, 0.1002f, false},  // 0.4 is not more than 0.501
        {100, 101, 0.1005f, true},      // 1 is more than 0.5025
        {0, 50, 0.05f, false},          // "not given" is not averaged in
        {50, 0, 0.05f, false},
        {0, 0, 0, false},
        {-5, -5, 0, false},
    };
    for (const Case& c : cases) {
        const FilePixelSize p = PixelSizeFromFile(c.x, c.y);
        EXPECT_NEAR(p.millimetres, c.mm, 1e-7) << c.x << " " << c.y;
        EXPECT_EQ(p.non_square_warning, c.warning) << c.x << " " << c.y;
    }
    EXPECT_EQ(NonSquarePixelsWarning(),
              "The image has different resultions (pixelsizes) specified for the x- and the y-direction\n(e.g. "
              "\"non-square\" pixels).  It is not supported by the Vuma! and therefore,\nan average between the "
              "two resolutions will be used.\nPlease recalibrate the pixelsize if you think it is wrong.");
}

TEST(FitZoom, OneToOneFitAndTinyDisplays) {
    EXPECT_EQ(FitZoom(100, 80, 1000, 800, 0.01f), 1.0f);      // never enlarged
    EXPECT_EQ(FitZoom(1000, 800, 1000, 800, 0.01f), 1.0f);
    EXPECT_EQ(FitZoom(4000, 3000, 1000, 800, 0.01f), 990.0f / 4001.0f);
    EXPECT_EQ(FitZoom(3000, 4000, 1000, 800, 0.01f), 790.0f / 4001.0f);
    EXPECT_EQ(FitZoom(4000, 10, 1000, 800, 0.01f), 990.0f / 4001.0f);  // only one side too large
    EXPECT_EQ(FitZoom(500, 500, 8, 8, 0.01f), 0.01f);          // a negative fit
    EXPECT_EQ(FitZoom(500, 500, 10, 600, 0.01f), 0.01f);       // zero
    EXPECT_GT(FitZoom(4294967295u, 4294967295u, 2000, 2000, 0.01f), 0.0f);
}

namespace {

struct Window {
    controls::EditableFloatModel pixel_size, basic_sr;
    std::vector<std::string> shown;  // texts of the pixel size editor, as refreshed
    PixelSizeEditors editors{pixel_size, basic_sr, [this](controls::EditableFloatModel& e) {
                                 const std::string text = e.UpdateText(',');
                                 if (&e == &pixel_size) shown.push_back(text);
                             }};
    // The user types text and leaves the editor.
    std::optional<std::string> TypePixelSize(const std::string& text) {
        editors.OnEditKeyPress(pixel_size);
        pixel_size.TakeOver(text, ',');
        return editors.OnPixelsizeChange(true);
    }
};

}  // namespace

TEST(PixelSizeEditors, DecimalsFollowTheMagnitude) {
    struct Case {
        float v;
        const char* text;
        float value;
    } cases[] = {
        {0.123456f, "0,1235", 0.1235f},
        {2.34567f, "2,346", 2.346f},
        {0.05f, "0,05", 0.05f},
        {0.0123456f, "0,01235", 0.01235f},
    };
    for (const Case& c : cases) {
        Window w;
        w.editors.SetPixelSize(c.v);
        EXPECT_EQ(w.shown.back(), c.text);
        EXPECT_FLOAT_EQ(w.editors.GetPixelSize(), c.value);
    }
    Window w;
    w.editors.SetBasicSpatialResolution(0.08f);
    EXPECT_EQ(w.basic_sr.UpdateText('.'), "0.08");
    w.editors.SetBasicSpatialResolution(1.2345f);
    EXPECT_EQ(w.basic_sr.UpdateText('.'), "1.23");
}

TEST(PixelSizeEditors, ProgramSetsIssueNothingUserEditsIssueChangedValues) {
    Window w;
    w.editors.SetPixelSize(0.1f);
    EXPECT_EQ(w.editors.last_pixel_size, 0.1f);
    EXPECT_EQ(w.TypePixelSize("0,1"), std::nullopt);  // unchanged
    EXPECT_EQ(w.TypePixelSize("0,05"), "0.05");       // the user's ',' goes out as '.'
    EXPECT_EQ(w.TypePixelSize("2,345678"), "2.346");
    EXPECT_EQ(w.TypePixelSize("1500"), std::nullopt);  // out of range: shown invalid, no command
    EXPECT_TRUE(w.pixel_size.HoldsInvalidEntry());
    EXPECT_FLOAT_EQ(w.editors.GetPixelSize(), 2.346f);  // the value in force stays
    EXPECT_EQ(w.TypePixelSize("0"), "0.0");  // the text the editor shows
    EXPECT_EQ(w.pixel_size.Value, UndefinedFloat);  // 0 empties the editor
}

TEST(PixelSizeEditors, AnEmptiedEditorForgetsItsLastValue) {
    Window w;
    w.editors.SetPixelSize(0.1f);
    w.editors.SetPixelSize(0);  // an image without a pixel size was loaded
    EXPECT_EQ(w.editors.GetPixelSize(), 0);
    EXPECT_EQ(w.TypePixelSize("0,1"), "0.1");  // must reach the image again

    w.editors.SetBasicSpatialResolution(0.2f);
    w.editors.SetBasicSpatialResolution(0);
    w.basic_sr.TakeOver("0,2", ',');
    EXPECT_EQ(w.editors.OnBsrChange(true), "0.2");
}

// A user's entry that is no valid pixel size (emptied, beyond the limit, no
// number) is shown as invalid and leaves the pixel size in force, so the
// status bar, the image and the lengths keep agreeing; a program's invalid
// value is no pixel size.
TEST(PixelSizeEditors, AnInvalidEntryKeepsTheValueInForce) {
    for (const char* typed : {"", "1500", "1e30", "abc"}) {
        SCOPED_TRACE(typed);
        Window w;
        w.editors.SetPixelSize(0.6615f);
        w.pixel_size.MarkTyped();
        w.pixel_size.Leave(typed, ',');
        EXPECT_EQ(w.editors.OnPixelsizeChange(true), std::nullopt);
        EXPECT_TRUE(w.pixel_size.ShowsOutOfRange());
        EXPECT_EQ(w.pixel_size.UpdateText(','), typed);
        EXPECT_FLOAT_EQ(w.editors.GetPixelSize(), 0.6615f);
        EXPECT_EQ(w.TypePixelSize("0,6615"), std::nullopt);  // already in force
        EXPECT_FALSE(w.pixel_size.HoldsInvalidEntry());
    }
    Window w;
    w.editors.SetPixelSize(0.6615f);
    w.editors.SetPixelSize(1500);
    EXPECT_EQ(w.editors.GetPixelSize(), 0);
    w.editors.SetBasicSpatialResolution(0.08f);
    w.basic_sr.MarkTyped();
    w.basic_sr.Leave("", ',');
    EXPECT_EQ(w.editors.OnBsrChange(true), std::nullopt);
    EXPECT_FLOAT_EQ(w.editors.GetBasicSpatialResolution(), 0.08f);
}
