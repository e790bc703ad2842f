// The calibrator's quotient of the true size and the marker distance, and
// every precondition that makes it do nothing.
#include <gtest/gtest.h>

#include "controls/editable_number_model.h"
#include "measurement/profile.h"
#include "viewer/profiler/pixelsize_calibrator.h"

namespace {

// Checks how the calibrator turns a known true size and the distance between two profile markers
// into a pixel size. Host plays the surrounding window: it lends a profile and a pixel size
// editor, and counts the text refreshes and applications that follow. A test lays a line, sets the
// markers and the size, triggers the calculation and then reads the editor and the counters.
class Host : public profiler::PixelsizeCalibratorHost {
public:
    measurement::Profile profile;
    bool has_profile = true;
    controls::EditableFloatModel editor;
    int refreshed = 0, applied = 0;
    std::vector<bool> direct_input;
    const measurement::Profile* ProfilerProfile() override { return has_profile ? &profile : nullptr; }
    controls::EditableFloatModel* PixelSizeEditor() override { return &editor; }
    void UpdatePixelSizeText() override { ++refreshed; }
    void ApplyPixelSizeEditor() override { ++applied; }
    void EnableDirectInput(bool on) override { direct_input.push_back(on); }
};

// PrepareSampling comes last, so that it works on the four new coordinates and not on a mix of old
// and new ones.
void Line(measurement::Profile& p, int x0, int y0, int x1, int y1) {
    p.start_x = x0;
    p.start_y = y0;
    p.end_x = x1;
    p.end_y = y1;
    p.PrepareSampling();
}

TEST(PixelsizeCalibrator, TrueSizeOverMarkerDistanceInPixels) {
    struct Case {
        int x1, y1;
        float expected;
    };
    // 200 samples along a row (spacing 1), and 401 samples over a 500-pixel
    // diagonal (spacing 1.25): markers 10 and 110 are 100 or 125 pixels apart.
    const Case cases[] = {{199, 0, 0.05f}, {300, 400, 0.04f}};
    for (const Case& c : cases) {
        Host host;
        controls::EditableFloatModel size;
        profiler::PixelsizeCalibrator calibrator(host, size);
        Line(host.profile, 0, 0, c.x1, c.y1);
        // The markers stand in descending order, yet the quotient must come out positive: 5 / 100
        // = 0.05 on the row and 5 / (100 * 1.25) = 0.04 on the diagonal.
        host.profile.mark_a = 110;
        host.profile.mark_b = 10;
        size.Value = 5;
        // The change handler calibrates by itself; no separate call of Calibrate is needed.
        calibrator.OnIntendedSizeChange();
        EXPECT_FLOAT_EQ(host.editor.Value, c.expected);
        EXPECT_EQ(host.refreshed, 1);
        EXPECT_EQ(host.applied, 1);
        // An equal value is applied again without a new text.
        calibrator.Calibrate();
        EXPECT_EQ(host.refreshed, 1);
        EXPECT_EQ(host.applied, 2);
    }
}

TEST(PixelsizeCalibrator, NothingWithoutItsPreconditions) {
    struct Case {
        const char* what;
        float size, a, b;
        bool has_profile, spectrum;
    };
    // Each row breaks a single condition of an otherwise valid set. The marker at 500 lies past
    // the 200 samples of the line, and equal markers would leave a distance of 0 to divide by.
    const Case cases[] = {
        {"size below the minimum", 0.0005f, 10, 110, true, false},
        {"empty size", UndefinedFloat, 10, 110, true, false},
        {"one marker", 5, 10, -1, true, false},
        {"marker beyond the samples", 5, 10, 500, true, false},
        {"equal positions", 5, 10, 10, true, false},
        {"no profile region", 5, 10, 110, false, false},
        // The positions are frequencies then: no pixel size follows from them.
        {"spectrum shown", 5, 10, 110, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host host;
        controls::EditableFloatModel size;
        profiler::PixelsizeCalibrator calibrator(host, size);
        // After construction the size editor is empty and has a lower limit of 0.001, which is
        // what makes 0.0005 in the first row too small.
        EXPECT_EQ(size.Min, 0.001f);
        EXPECT_EQ(size.Value, UndefinedFloat);
        Line(host.profile, 0, 0, 199, 0);
        host.has_profile = c.has_profile;
        host.profile.fourier_magnitude = c.spectrum;
        host.profile.mark_a = c.a;
        host.profile.mark_b = c.b;
        // A valid set would give 5 / 100 = 0.05, so an editor still at 0.2 shows that nothing was
        // written.
        host.editor.Value = 0.2f;
        size.Value = c.size;
        calibrator.Calibrate();
        EXPECT_EQ(host.editor.Value, 0.2f);
        EXPECT_EQ(host.applied, 0);
    }
}

TEST(PixelsizeCalibrator, ShowingDisablesDirectInputAndHidingEnablesIt) {
    Host host;
    controls::EditableFloatModel size;
    profiler::PixelsizeCalibrator calibrator(host, size);
    calibrator.OnFormShow();
    calibrator.OnFormHide();
    EXPECT_EQ(host.direct_input, (std::vector<bool>{false, true}));
}

}  // namespace
