/*
 * Drives the statistics model without a real window and checks its results, its command lines, its
 * drawing and its export file. A recording host and a small region list take the model's calls. A
 * command line the model issues through the host is parsed there and handed back to the model, so
 * an edit ends in the same ApplyWindowCommand as a typed command. Expected numbers are worked out
 * by hand from small images whose pixel values follow simple rules. The later tests add a settings
 * file in a temporary folder, queued dialog answers and file-size limits, to follow export
 * sessions from header to end line.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "platform/c_locale.h"
#include "services/registrator.h"
#include "support/file_size_limit.h"
#include "support/linked_edit_cases.h"
#include "support/open_watch.h"
#include "support/recording_canvas.h"
#include "support/test_support.h"
#include "viewer/display/glimmet_model.h"
#include "viewer/display/overlay_drawing.h"
#include "viewer/statistics/statistics_model.h"

namespace {

using measurement::RoiKind;
using statistics::StatEdit;
using statistics::StatLabel;
using testing_support::FileSizeLimit;
using testing_support::ReadFile;
using testing_support::TempDir;

// A region list in memory that starts with one region, the one the model is bound to by index 0.
// Tests read the stored window straight from rois and count dataset changes in modified.
struct Regions : roi_list::RegionAccess {
    std::vector<measurement::ROI> rois{1};
    int active = 0;
    int modified = 0;
    std::vector<std::string> values{""};
    // An index outside the list gives null instead of failing, which is how a test reaches the
    // case of a model bound to a region that is gone. The pointer leads into the vector, so it
    // holds only until the list changes.
    measurement::ROI* Region(int i) override { return i >= 0 && i < int(rois.size()) ? &rois[std::size_t(i)] : nullptr; }
    int ActiveIndex() const override { return active; }
    void SetRoiValue(int i, const std::string& t) override {
        if (i >= 0 && i < int(values.size())) values[std::size_t(i)] = t;
    }
    // Numeric results handed to the region are dropped; the tests read them from the model's
    // Shown() instead.
    void SetRoiValueNumber(int, float, const std::string&) override {}
    void SetRoiValuePair(int, float, const std::string&, float, const std::string&) override {}
    std::string GetRoiValue(int i) const override { return i >= 0 && i < int(values.size()) ? values[std::size_t(i)] : ""; }
    void MarkDatasetModified() override { ++modified; }
};

// Plays the window around the model: it supplies image, table, view and settings, and records what
// the model asks for. Its pointers to the model and the regions are filled in after construction,
// because the model itself needs a host to be built.
struct Host : statistics::StatisticsHost {
    measurement::Image16 image;
    measurement::ValueLut lut;
    bool has_display = true;
    // Width, height, the two offsets and the zoom of the display. At these values the view's
    // centre is image point (150, 100), from (300 / 2 + 0) / 1 and (200 / 2 + 0) / 1.
    statistics::DisplayView view{300, 200, 0, 0, 1};
    std::vector<std::string> forwarded, logged, run, messages;
    bool mirror = false;
    int repaints = 0, xor_draws = 0;
    bool record = false;
    // Stays null until a test supplies a Registrator; tests of recall and export must set it
    // before they press those buttons.
    Registrator* store = nullptr;
    // While this is null the export header names the image as <unknown image>.
    const std::string* image_name = nullptr;
    std::string export_name;
    statistics::StatisticsModel* model = nullptr;
    // The display the region is drawn on in exclusive-or, as the window's host draws it.
    roi_list::RegionAccess* regions = nullptr;
    GlimmetModel display;
    platform::RecordingCanvas canvas;

    const measurement::Image16* Image() override { return &image; }
    const measurement::ValueLut* Lut() override { return &lut; }
    bool View(statistics::DisplayView* v) override {
        *v = view;
        return has_display;
    }
    void RepaintDisplay() override { ++repaints; }
    // Draws the region as it stands at the moment of the call. The model therefore has to call
    // once before it changes the window, to erase the old outline, and once after, to draw the new
    // one. The call is counted even when there is no region to draw.
    void DrawRegionXor(int index) override {
        ++xor_draws;
        if (const measurement::ROI* roi = regions ? regions->Region(index) : nullptr)
            overlays::DrawRoiOverlay(*roi, &display, platform::PenMode::Xor, overlays::kRegionRed, {}, {});
    }
    void ShowEdits() override {}
    void ShowResults(const statistics::Results&) override {}
    void EnableRecord(bool on) override { record = on; }
    void ForwardCommand(const std::string& w, const std::string& a) { forwarded.push_back(w + " " + a); }
    // The road's parts: mirrored when ticked; mirrored when ticked, then run.
    void MirrorCommand(const std::string& w, const std::string& a) override {
        if (mirror) ForwardCommand(w, a);
    }
    // Runs the line before returning, so the model is entered again through ApplyWindowCommand
    // while its own edit handler is still active. When an edit call returns, the window and the
    // results are already up to date.
    void IssueCommand(const std::string& w, const std::string& a) override {
        MirrorCommand(w, a);
        RunCommand(w + " " + a);
    }
    void LogCommand(const std::string& w, const std::string& a, bool) override { logged.push_back(w + " " + a); }
    // The interpreter's statistics_win: four integers handed on.
    void RunCommand(const std::string& line) {
        // Noted before it is applied. Only lines issued through the host land here; a test's
        // direct call of ApplyWindowCommand leaves the list empty, which lets the tests tell the
        // two apart.
        run.push_back(line);
        std::istringstream in(line);
        std::string word;
        int v[4];
        in >> word >> v[0] >> v[1] >> v[2] >> v[3];
        // An unset corner travels as the decimal text of UndefinedInt and arrives here as that
        // same integer, so incomplete windows pass through this call too.
        model->ApplyWindowCommand(v[0], v[1], v[2], v[3]);
    }
    void ShowMessage(const std::string& t) override { messages.push_back(t); }
    Registrator* Store() override { return store; }
    const std::string* ImageName() override { return image_name; }
    void ShowExportName(const std::string& n) override { export_name = n; }
};

// A complete model with its host, region, seven editors and a test image. The members the model is
// given are declared before it, so they exist when it is built and outlive it when the struct is
// destroyed; keep that order.
struct Window {
    Host host;
    Regions regions;
    controls::EditableIntModel xs, xz, xe, ys, yz, ye;
    controls::EditableFloatModel srb;
    statistics::StatisticsModel model{host, regions, {xs, xz, xe, ys, yz, ye, srb}};

    explicit Window(int w = 100, int h = 80) {
        // Starts without a basic spatial resolution, so the normalised SNR has neither a value nor
        // a NaN until a test sets one.
        srb.Value = UndefinedFloat;
        host.model = &model;
        host.regions = &regions;
        host.display.image = &host.image;
        host.display.canvas = &host.canvas;
        host.image.resize(std::uint32_t(w), std::uint32_t(h));
        // Each pixel holds x + y, so any stretch of a row is a run of consecutive numbers. Row 7
        // from x = 3 to 12 holds 10 to 19, which makes mean, median and deviation easy to check by
        // hand.
        for (std::uint32_t y = 0; y < host.image.height; ++y)
            for (std::uint32_t x = 0; x < host.image.width; ++x) host.image.at(x, y) = static_cast<unsigned short>(x + y);
        // An identity table over all 16-bit values: the statistics are those of the raw pixels
        // unless a test replaces it.
        host.lut.table.resize(65536);
        for (std::uint32_t i = 0; i < 65536; ++i) host.lut.table[i] = static_cast<unsigned short>(i);
        // The region is bound last, once the image, the table and the host's pointers are in
        // place.
        model.SetRoi(0);
    }
    // Sets the number directly and then reports the change, as if a valid entry had been left.
    // Tests about the typed text itself go through MarkTyped and Leave instead.
    void Type(controls::EditableIntModel& e, StatEdit which, int value) {
        e.Value = value;
        model.OnSetupChange(which);
    }
    const statistics::LabelShow& L(StatLabel l) const { return model.Shown()[l]; }
};

// A typed text that gives no edge stays shown as typed; no line goes out and
// the window in force stays.
TEST(StatisticsModel, TypedTextsThatGiveNoEdgeIssueNothingAndKeepTheWindow) {
    // In turn: a column beyond the 100 pixel wide image, an empty text, the lowest 32-bit integer
    // and a text that is not a number.
    for (const char* typed : {"9999", "", "-2147483648", "12a"}) {
        SCOPED_TRACE(typed);
        Window w;
        w.model.ApplyWindowCommand(2, 3, 10, 20);
        // Goes through the editor's own text handling, unlike Window::Type, because the rejected
        // text has to remain visible and the editor has to know it is invalid.
        w.xe.MarkTyped();
        w.xe.Leave(typed);
        w.model.OnSetupChange(StatEdit::x_end);
        EXPECT_TRUE(w.host.run.empty());
        EXPECT_TRUE(w.xe.HoldsInvalidEntry());
        EXPECT_EQ(w.xe.UpdateText(), typed);
        // The size still belongs to the window in force, 10 - 2 + 1 = 9, and not to the rejected
        // entry.
        EXPECT_EQ(w.xz.Value, 9);
        EXPECT_EQ(w.regions.rois[0].statistics_window.end_x, 10);
        EXPECT_TRUE(w.L(StatLabel::mean).has_value);
        w.Type(w.ye, StatEdit::y_end, 30);  // nor while it stands beside a valid edit
        EXPECT_TRUE(w.host.run.empty());
    }
}

// Runs the shared start, size and end cases along x while y is still unset, then completes y to
// see whether results appear. The shared list holds the expected linked values, so a new case
// there is tested here as well.
TEST(StatisticsModel, TypedEditsLinkStartSizeAndEndAndIssueTheWindow) {
    using testing_support::AxisEdit;
    const int U = UndefinedInt;
    for (const testing_support::LinkedEditCase& c : testing_support::LinkedEditCases()) {
        Window w;
        // The steps are entered in their listed order, since what an edit changes depends on the
        // edits made before it.
        for (const testing_support::TypedEdit& s : c.steps) {
            if (s.edit == AxisEdit::start) w.Type(w.xs, StatEdit::x_start, s.value);
            if (s.edit == AxisEdit::size) w.Type(w.xz, StatEdit::x_size, s.value);
            if (s.edit == AxisEdit::end) w.Type(w.xe, StatEdit::x_end, s.value);
        }
        EXPECT_EQ(w.xs.Value, c.start);
        EXPECT_EQ(w.xz.Value, c.size);
        // An end beyond the image is issued as unset, and the window shows the region's.
        EXPECT_EQ(w.xe.Value, c.end_red ? U : c.end);
        ASSERT_FALSE(w.host.run.empty());
        // Both y corners go out as unset because nothing has been typed there yet; an incomplete
        // window is still issued as a full line of four numbers.
        EXPECT_EQ(w.host.run.back(), "statistics_win " + std::to_string(c.start) + " " + std::to_string(U) + " " +
                                         std::to_string(c.end_red ? U : c.end) + " " + std::to_string(U));
        // With rows 0 to 9 the window is complete and the results can be computed, except where
        // the x end was refused and is still unset.
        w.Type(w.ys, StatEdit::y_start, 0);
        w.Type(w.ye, StatEdit::y_end, 9);
        EXPECT_EQ(w.model.Shown().samples.empty(), c.end_red);
        // Leaving an edit unchanged once results are shown issues nothing.
        const std::size_t issued = w.host.run.size();
        w.model.OnSetupChange(StatEdit::y_end);
        // Only a window with results shown suppresses the repeated line. Where the x end is unset
        // there are no results, so leaving the edit issues the line once more.
        EXPECT_EQ(w.host.run.size(), c.end_red ? issued + 1 : issued);
    }
}

// Checks the smallest windows. One pixel has a deviation of 0, so ratios that divide by it are NaN
// rather than a number; one row has to give line statistics equal to those of the whole window.
TEST(StatisticsModel, OnePixelAndOneRowWindows) {
    for (bool with_srb : {false, true}) {
        Window w;
        if (with_srb) w.srb.Value = 0.1f;
        w.model.ApplyWindowCommand(5, 5, 5, 5);
        EXPECT_EQ(w.model.Shown().samples, "1");
        EXPECT_TRUE(w.L(StatLabel::std).has_value);
        EXPECT_EQ(w.L(StatLabel::std).value, 0);
        EXPECT_FALSE(w.L(StatLabel::mean_to_std).has_value);
        EXPECT_TRUE(w.L(StatLabel::mean_to_std).nan);
        EXPECT_TRUE(w.L(StatLabel::median_line_std).has_value);
        EXPECT_TRUE(w.L(StatLabel::unnorm_snr).nan);
        EXPECT_FALSE(w.L(StatLabel::snr).has_value);
        // Three states are kept apart: without a resolution the label is empty, neither value nor
        // NaN; with one it is NaN here, because the ratio it builds on is NaN.
        EXPECT_EQ(w.L(StatLabel::snr).nan, with_srb);
    }
    Window w;
    w.model.ApplyWindowCommand(3, 7, 12, 7);  // values 10 .. 19
    EXPECT_EQ(w.model.Shown().samples, "10");
    EXPECT_DOUBLE_EQ(w.L(StatLabel::mean).value, 14.5);
    // The only row is also the median row, so both means must agree. They are compared as floats,
    // which allows for the small rounding differences between two ways of summing.
    EXPECT_FLOAT_EQ(float(w.L(StatLabel::median_line_mean).value), float(w.L(StatLabel::mean).value));
    EXPECT_FLOAT_EQ(float(w.L(StatLabel::median_line_std).value), float(w.L(StatLabel::std).value));
    EXPECT_EQ(w.L(StatLabel::median).value, 15);  // an even count takes the upper middle
    EXPECT_EQ(w.L(StatLabel::min).value, 10);
    EXPECT_EQ(w.L(StatLabel::max).value, 19);
}

TEST(StatisticsModel, NormalisedSnrOfTwentySamplesPerLine) {
    Window w(20, 2);
    // Deviations with sum 0 and square sum 1900: mean 1000, sample deviation 10.
    const int d[20] = {10, 10, 10, 10, 10, 10, 10, 10, -10, -10, -10, -10, -10, -10, -10, -10, -15, 5, 5, 5};
    // Both rows get the same values, so the median over the rows equals the figure of either row.
    // The sample deviation divides by 19: 1900 / 19 = 100, whose root is 10.
    for (std::uint32_t y = 0; y < 2; ++y)
        for (std::uint32_t x = 0; x < 20; ++x) w.host.image.at(x, y) = static_cast<unsigned short>(1000 + d[x]);
    w.srb.Value = 0.1f;
    w.model.ApplyWindowCommand(0, 0, 19, 1);
    EXPECT_NEAR(w.L(StatLabel::median_line_mean).value, 1000, 1e-3);
    EXPECT_NEAR(w.L(StatLabel::median_line_std).value, 10, 1e-4);
    // Line mean over line deviation, 1000 / 10.
    EXPECT_NEAR(w.L(StatLabel::unnorm_snr).value, 100, 1e-3);
    EXPECT_NEAR(w.L(StatLabel::snr).value, 87.04, 0.005);
}

TEST(StatisticsModel, ALutMapsEveryStatisticIncludingMinAndMax) {
    Window w;
    // A falling table that stops at 0: raw 0 becomes 1000 and raw 9 becomes 991. The smallest
    // mapped value thus comes from the largest raw one, so mapping only the mean, or taking the
    // raw extremes in their raw order, would be noticed.
    for (std::uint32_t i = 0; i < 65536; ++i) w.host.lut.table[i] = static_cast<unsigned short>(1000 - std::min(i, 1000u));
    // Cleared together with the new contents, since the table no longer rises in a straight line
    // with its index.
    w.host.lut.linear = false;
    w.model.ApplyWindowCommand(0, 0, 9, 0);  // raw 0 .. 9
    EXPECT_EQ(w.L(StatLabel::min).value, 991);
    EXPECT_EQ(w.L(StatLabel::max).value, 1000);
    EXPECT_DOUBLE_EQ(w.L(StatLabel::mean).value, 995.5);
}

// Contrasts the two ways to set a window. A command is kept exactly as given, even beyond the
// image and then without results, while the mouse's window is clamped first and is logged,
// mirrored and drawn by the model.
TEST(StatisticsModel, TheCommandStoresAsGivenTheMouseClamps) {
    Window w;
    w.model.ApplyWindowCommand(-5, -5, 5000, 5000);
    const auto& win = w.regions.rois[0].statistics_window;
    EXPECT_EQ(w.regions.rois[0].kind, RoiKind::statistics_in_window);
    EXPECT_EQ(win.start_x, -5);
    EXPECT_EQ(win.end_y, 5000);
    EXPECT_TRUE(w.model.Shown().samples.empty());
    EXPECT_FALSE(w.L(StatLabel::mean).has_value);
    EXPECT_TRUE(w.xs.ShowsOutOfRange());  // the editors keep the coordinates
    EXPECT_EQ(w.xe.Value, 5000);
    EXPECT_EQ(w.regions.modified, 1);
    EXPECT_TRUE(w.host.logged.empty());  // the interpreter logs the command itself

    // With mirroring on, the mouse's window must be logged and also forwarded, both times with the
    // clamped corners and not the ones passed in.
    w.host.mirror = true;
    w.model.SetWindow(-5, -5, 5000, 5000);
    EXPECT_EQ(win.start_x, 0);
    EXPECT_EQ(win.end_x, 99);
    EXPECT_EQ(win.end_y, 79);
    EXPECT_EQ(w.host.logged, std::vector<std::string>{"statistics_win 0 0 99 79"});
    EXPECT_EQ(w.host.forwarded, std::vector<std::string>{"statistics_win 0 0 99 79"});
    // One drawing for the window in force and one for the new window.
    EXPECT_EQ(w.host.xor_draws, 2);
    // The whole image after clamping, 100 x 80.
    EXPECT_EQ(w.model.Shown().samples, "8000");
    // Moves the end corner alone; the start stays where the previous call put it.
    w.model.SetWindowEnd(10, 10);
    EXPECT_EQ(win.start_x, 0);
    EXPECT_EQ(win.end_x, 10);
    w.model.SetWindow(0, 0, 10, 10);  // unchanged: nothing logged
    // One line from SetWindow and one from SetWindowEnd; the repeated identical window added none.
    EXPECT_EQ(w.host.logged.size(), 2u);

    // win refers into this list, so it must not be read after the clear.
    w.regions.rois.clear();  // a bound index outside the list: the mouse does nothing
    w.model.SetWindow(1, 1, 2, 2);
    w.model.SetWindowStart(1, 1);
    EXPECT_EQ(w.host.logged.size(), 2u);
}

// A command window reaching beyond the image shows its sizes from its own
// corners, never those of the window before it.
TEST(StatisticsModel, SizesFollowTheCornersOfACommandWindowBeyondTheImage) {
    // The command's corners, the sizes the editors must then show, and whether each size is marked
    // as out of range.
    struct Case {
        int x0, y0, x1, y1;
        int x_size, y_size;
        bool x_size_red, y_size_red;
    };
    // Sizes count both corners in either order: 200 - 140 + 1 = 61, also for 200 to 140. In the
    // third case 5006 exceeds the width of 157 and is red, while 151 just fits the height. In the
    // last the span is larger than an int can hold, so the size stops at 2147483647 and is red.
    for (const Case& c : {Case{140, 140, 200, 200, 61, 61, false, false}, Case{200, 5, 140, 1, 61, 5, false, false},
                          Case{-5, 0, 5000, 150, 5006, 151, true, false},
                          Case{0, -2147483647, 0, 2147483647, 1, 2147483647, false, true}}) {
        SCOPED_TRACE(testing::Message() << c.x0 << " " << c.y0 << " " << c.x1 << " " << c.y1);
        Window w(157, 151);
        // A valid window comes first, with sizes 91 and 121 that no case expects, so a size left
        // over from it cannot pass unnoticed.
        w.model.ApplyWindowCommand(10, 20, 100, 140);
        EXPECT_EQ(w.xz.Value, 91);
        EXPECT_EQ(w.yz.Value, 121);
        w.model.ApplyWindowCommand(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(w.xs.Value, c.x0);
        EXPECT_EQ(w.xe.Value, c.x1);
        EXPECT_EQ(w.xz.Value, c.x_size);
        EXPECT_EQ(w.yz.Value, c.y_size);
        EXPECT_EQ(w.xz.ShowsOutOfRange(), c.x_size_red);
        EXPECT_EQ(w.yz.ShowsOutOfRange(), c.y_size_red);
        EXPECT_TRUE(w.model.Shown().samples.empty());
    }
}

// The outline one exclusive-or drawing of a statistics window leaves on a canvas.
std::vector<std::string> XorOutline(measurement::Image16& image, int x0, int y0, int x1, int y1) {
    // A display of its own in its default state, as the host's display is in these tests; the
    // outlines are comparable only while both have the same view.
    GlimmetModel display;
    platform::RecordingCanvas canvas;
    display.image = &image;
    display.canvas = &canvas;
    overlays::DrawOsd(measurement::StatisticsWindow{x0, y0, x1, y1}, &display, platform::PenMode::Xor,
                      overlays::kRegionRed, {}, {});
    return canvas.Outline();
}

// Drawing the same outline twice in exclusive-or restores the pixels beneath it. The test
// therefore expects the old outline again, followed by the new one, each exactly where the model's
// clamped window lies.
TEST(StatisticsModel, TheMouseErasesTheOldWindowAndDrawsTheNewInXor) {
    Window w;
    w.model.SetWindow(10, 10, 20, 20);  // a region without a window: nothing to erase
    ASSERT_FALSE(w.host.canvas.shapes.empty());
    EXPECT_EQ(w.host.canvas.Outline(), XorOutline(w.host.image, 10, 10, 20, 20));
    w.host.canvas.shapes.clear();

    w.model.SetWindowEnd(30, 900);  // clamped to the last row before it is drawn
    std::vector<std::string> expected = XorOutline(w.host.image, 10, 10, 20, 20);  // the old one again: erased
    const std::vector<std::string> drawn = XorOutline(w.host.image, 10, 10, 30, 79);
    // The order counts: the old outline is drawn first, while the region still holds the old
    // window.
    expected.insert(expected.end(), drawn.begin(), drawn.end());
    EXPECT_EQ(w.host.canvas.Outline(), expected);
    // Every shape has to use the exclusive-or pen, since anything painted normally would not
    // vanish on the second drawing. Text is not part of the drag outline.
    for (const auto& shape : w.host.canvas.shapes) {
        EXPECT_EQ(shape.pen.mode, platform::PenMode::Xor);
        EXPECT_NE(shape.kind, platform::RecordingCanvas::Kind::Text);
    }
    w.host.canvas.shapes.clear();

    // An unchanged window and the command side draw nothing themselves.
    w.model.SetWindow(10, 10, 30, 79);
    const int repaints = w.host.repaints;
    w.model.ApplyWindowCommand(1, 1, 5, 5);
    EXPECT_TRUE(w.host.canvas.shapes.empty());
    // A command leaves the drawing to a single repaint of the display.
    EXPECT_EQ(w.host.repaints, repaints + 1);
}

TEST(StatisticsModel, TheDefaultWindowOnShowIsCentredAndNotLogged) {
    Window w;
    // A zoom of 2 with offsets 10 and 4 makes zoom and offset both count: the centre is (80, 39.5)
    // in image coordinates.
    w.host.view = {300, 150, 10, 4, 2};
    w.model.OnFormShow();
    const auto& win = w.regions.rois[0].statistics_window;
    ASSERT_EQ(w.regions.rois[0].kind, RoiKind::statistics_in_window);
    EXPECT_EQ(win.start_x, 70);  // (300 / 2 + 10) / 2 - 20 / 2
    EXPECT_EQ(win.start_y, 12);  // (150 / 2 + 4) / 2 - 55 / 2 = 12.5, truncated
    EXPECT_EQ(win.end_x - win.start_x + 1, 21);
    EXPECT_EQ(win.end_y - win.start_y + 1, 56);
    // 21 columns by 56 rows. The window lies inside the 100 x 80 image, so nothing is cut off.
    EXPECT_EQ(w.model.Shown().samples, "1176");
    EXPECT_TRUE(w.host.logged.empty());
    EXPECT_TRUE(w.host.run.empty());
    // Showing a default window does not count as a change of the dataset, unlike a window set by
    // command.
    EXPECT_EQ(w.regions.modified, 0);
    w.model.OnFormShow();  // a region with a window keeps it
    EXPECT_EQ(win.start_x, 70);
}

// The default window is clamped into the image as the mouse's windows are:
// on an image smaller than it, or a view centred near an edge, the results
// show at once.
TEST(StatisticsModel, TheDefaultWindowOnShowIsClampedIntoTheImage) {
    // The centre of the first case is (16, 16): columns 6 to 26 fit, rows -11 to 44 are cut to 0
    // to 31, leaving 21 x 32 = 672 samples. In the last the centre is (95, 75): columns 85 to 105
    // end at 99 and rows 48 to 103 at 79, leaving 15 x 32 = 480.
    const struct {
        const char* what;
        int width, height;
        statistics::DisplayView view;  // (width / 2 + offset) / zoom is the centre
        measurement::StatisticsWindow window;
        const char* samples;
    } cases[] = {
        {"32 x 32, centred", 32, 32, {300, 200, -134, -84, 1}, {6, 0, 26, 31}, "672"},
        {"1 x 1", 1, 1, {300, 200, -150, -100, 1}, {0, 0, 0, 0}, "1"},
        {"1 x 1 zoomed in", 1, 1, {300, 200, -142, -92, 16}, {0, 0, 0, 0}, "1"},
        {"centre near the far corner", 100, 80, {300, 200, -55, -25, 1}, {85, 48, 99, 79}, "480"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Window w(c.width, c.height);
        w.host.view = c.view;
        w.model.OnFormShow();
        const auto& win = w.regions.rois[0].statistics_window;
        EXPECT_EQ(w.regions.rois[0].kind, RoiKind::statistics_in_window);
        EXPECT_EQ((std::vector<int>{win.start_x, win.start_y, win.end_x, win.end_y}),
                  (std::vector<int>{c.window.start_x, c.window.start_y, c.window.end_x, c.window.end_y}));
        EXPECT_EQ(w.model.Shown().samples, c.samples);
        EXPECT_FALSE(w.ys.ShowsOutOfRange());
        EXPECT_FALSE(w.ye.ShowsOutOfRange());
        // The size editor has to follow the clamped rows and not the 56 of the full default
        // window.
        EXPECT_EQ(w.yz.Value, win.end_y - win.start_y + 1);
        EXPECT_TRUE(w.host.logged.empty());
        EXPECT_EQ(w.regions.modified, 0);
    }
}

// Gives each test an empty settings store in its own temporary folder, and dialogs that answer
// from a queue and record what they were asked. The folder is declared before the store, so it is
// still there when the store is destroyed.
class StoredSettings : public ::testing::Test {
protected:
    StoredSettings() {
        // Must be set before the Registrator is created on the next line, so that the store uses
        // the test's file.
        setenv("VUMA_SETTINGS_FILE", dir.file("settings.ini").c_str(), 1);
        store = std::make_unique<Registrator>(kAppRegistryKeyPath);
    }
    ~StoredSettings() override { unsetenv("VUMA_SETTINGS_FILE"); }
    TempDir dir;
    std::unique_ptr<Registrator> store;
    testing_support::RecordingDialogs dialogs;
};

TEST_F(StoredSettings, RecallWithNothingStoredIssuesFourUnsetCornersThenMemAndRecall) {
    Window w;
    w.host.store = store.get();
    w.model.ApplyWindowCommand(1, 2, 11, 22);
    w.model.OnRecallButtonClick();
    const std::string u = std::to_string(UndefinedInt);
    // The whole list is this one line: the direct ApplyWindowCommand above is not recorded, and
    // recall issues its line even when there is nothing to bring back.
    EXPECT_EQ(w.host.run, std::vector<std::string>{"statistics_win " + u + " " + u + " " + u + " " + u});
    EXPECT_TRUE(w.model.Shown().samples.empty());
    EXPECT_EQ(w.xs.Value, UndefinedInt);

    w.model.ApplyWindowCommand(1, 2, 11, 22);
    w.model.OnMemButtonClick();
    // A different window in between, so that the recall has something to undo.
    w.model.ApplyWindowCommand(5, 5, 6, 6);
    w.model.OnRecallButtonClick();
    EXPECT_EQ(w.host.run.back(), "statistics_win 1 2 11 22");
    EXPECT_EQ(w.regions.rois[0].statistics_window.end_y, 22);
    // Columns 1 to 11 and rows 2 to 22: 11 x 21.
    EXPECT_EQ(w.model.Shown().samples, "231");
}

// The heading exactly as written to the file, with its uneven runs of spaces and the blank line
// after it. It names fifteen columns, in the order of the tab-separated cells of a row.
const char* const kColumns =
    "xStart   yStart   xSize   ySize   min     median    max      mean      stdev      mean/stdev  "
    "median_line_mean    median_line_stdev   unnormed_snr    basic_spatial_resolution    normed_snr\n\n";

// Splits one row at its tabs and drops the line end. It starts with one empty cell, so fourteen
// tabs give fifteen cells and empty cells are kept. Pass a single row: with two, the last cell of
// the first and the first cell of the second would run together.
std::vector<std::string> Cells(const std::string& row) {
    std::vector<std::string> cells(1);
    for (char c : row) {
        if (c == '\t')
            cells.emplace_back();
        else if (c != '\n')
            cells.back() += c;
    }
    return cells;
}

// A cell reads back, in any locale, to exactly the float shown.
void ExpectCellReadsBack(const std::string& cell, double shown) {
    // from_chars ignores the locale and stops at the first character it cannot use. A cell with a
    // decimal comma would be read only up to the comma, which the check of the end pointer
    // catches.
    float got = 0;
    const auto r = std::from_chars(cell.data(), cell.data() + cell.size(), got);
    EXPECT_EQ(r.ec, std::errc()) << cell;
    EXPECT_EQ(r.ptr, cell.data() + cell.size()) << cell;
    EXPECT_EQ(got, float(shown)) << cell;
}

// Writes two sessions into one file under a locale with a decimal comma, then takes the file
// apart. The first has no image name and no resolution, the second has both, so each form of
// header and row occurs once.
TEST_F(StoredSettings, ExportSessionsHeadersRowsAndEnds) {
    testing_support::LocaleCase comma(',');
    if (!comma.have_locale()) GTEST_SKIP() << "de_DE.UTF-8 not installed";
    Window w;
    w.host.store = store.get();
    const std::string name = "knee.tif";
    w.model.ApplyWindowCommand(0, 0, 3, 1);  // rows 0 1 2 3 and 1 2 3 4
    // The answer is queued before the click, because the dialog is answered during it.
    dialogs.file_answers.push_back({dir.file("stats"), -1});
    w.model.OnSelectFileButtonClick();
    const std::string file = dir.file("stats.txt");
    EXPECT_EQ(w.host.export_name, file);
    std::string stored;
    ASSERT_TRUE(store->FetchString("statistics_export_filename", &stored));
    EXPECT_EQ(stored, file);
    ASSERT_TRUE(w.model.RecordEnabled());
    w.model.OnRecordButtonClick();

    // Set only after the first header has been written, which is why the two headers differ.
    w.host.image_name = &name;
    w.srb.Value = 0.25f;
    w.model.Calculate();  // a computation keeps the session
    ASSERT_TRUE(w.model.RecordEnabled());
    dialogs.file_answers.push_back({file, -1});
    // Choosing a file while a session is open first ends that session; its end line is expected
    // below, before the second header.
    w.model.OnSelectFileButtonClick();  // a second session in the same file
    ASSERT_EQ(dialogs.file_requests.size(), 2u);
    // The dialog opens at the file stored by the first choice, with its appended extension.
    EXPECT_EQ(dialogs.file_requests[1].folder, file);
    w.model.OnRecordButtonClick();
    // Copied now, because the next command clears the results that the second row is checked
    // against.
    const statistics::Results second_shown = w.model.Shown();
    w.model.ApplyWindowCommand(0, 0, 3, 5000);  // cleared results end the session
    EXPECT_FALSE(w.model.RecordEnabled());
    EXPECT_FALSE(w.model.ExportFileOpen());
    EXPECT_EQ(w.host.export_name, "");  // no name of an ended session stays

    const std::string head = std::string("\n\\\\window-statistics of <unknown image> exported from Vuma! v1.11.1 :\n\n");
    const std::string got = ReadFile(file);
    const std::string end = "\n\\\\end of session\n";
    const std::string columns = kColumns;
    const std::size_t second = got.find("\n\\\\window-statistics of 'knee.tif' exported from Vuma! v1.11.1 :\n\n");
    ASSERT_NE(second, std::string::npos) << got;
    EXPECT_EQ(got.substr(0, head.size()), head);
    EXPECT_EQ(got.substr(head.size(), columns.size()), columns);
    // What lies between the first heading and the second header: one row and the end line of the
    // first session.
    const std::string first_rows = got.substr(head.size() + columns.size(), second - head.size() - columns.size());
    // One row of fifteen tab-separated cells in the C locale, then the end line.
    ASSERT_GT(first_rows.size(), end.size());
    ASSERT_EQ(first_rows.substr(first_rows.size() - end.size()), end) << first_rows;
    const std::string row = first_rows.substr(0, first_rows.size() - end.size());
    ASSERT_EQ(row.back(), '\n');
    EXPECT_EQ(row.find(','), std::string::npos) << row;
    const std::vector<std::string> cells = Cells(row);
    ASSERT_EQ(cells.size(), 15u) << row;
    // Position 0, 0 and size 4 x 2, then min, median, max and mean. The sorted pixels are 0 1 1 2
    // 2 3 3 4: the upper middle is 2 and the mean is 16 / 8 = 2.
    EXPECT_EQ(std::vector<std::string>(cells.begin(), cells.begin() + 8),
              (std::vector<std::string>{"0", "0", "4", "2", "0", "2", "4", "2"}));
    // The squared deviations from 2 add up to 12, divided by 8 - 1.
    ExpectCellReadsBack(cells[8], std::sqrt(12.0 / 7.0));               // stdev
    ExpectCellReadsBack(cells[9], 2.0 / float(std::sqrt(12.0 / 7.0)));  // mean / stdev
    // The rows have means 1.5 and 2.5; with an even number of rows the upper one is taken.
    EXPECT_EQ(cells[10], "2.5");                                        // the upper row mean
    // Either row deviates by 1.5, 0.5, 0.5 and 1.5 from its mean: the squares add up to 5, divided
    // by 4 - 1.
    ExpectCellReadsBack(cells[11], std::sqrt(5.0 / 3.0));
    EXPECT_EQ(cells[13], "NaN");  // no basic spatial resolution
    EXPECT_EQ(cells[14], "NaN");

    const std::string tail = got.substr(second);
    const std::size_t rows_at = tail.find(columns) + columns.size();
    ASSERT_EQ(tail.substr(tail.size() - end.size()), end);
    const std::vector<std::string> again = Cells(tail.substr(rows_at, tail.size() - end.size() - rows_at));
    ASSERT_EQ(again.size(), 15u);
    EXPECT_EQ(again[13], "0.25");
    ExpectCellReadsBack(again[14], second_shown[StatLabel::snr].value);
    // The number has decimals and is written with a point although the locale uses a comma.
    EXPECT_NE(again[14].find('.'), std::string::npos) << again[14];
}

TEST_F(StoredSettings, TheExportDialogStartsAtTheLastFileAndTxtIsAppendedOnlyWithoutAnExtension) {
    // A folder with a dot in its name: the extension has to be looked for in the file name alone,
    // or run.d/stats would be left without .txt.
    std::filesystem::create_directories(dir.file("run.d"));
    struct Case {
        const char* chosen;
        const char* opened;
    } cases[] = {{"stats", "stats.txt"}, {"stats.log", "stats.log"}, {"run.d/stats", "run.d/stats.txt"}};
    Window w;
    w.host.store = store.get();
    std::string last;  // nothing stored: the dialog starts at its own default
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        dialogs.file_answers.push_back({dir.file(c.chosen), -1});
        w.model.OnSelectFileButtonClick();
        const auto& request = dialogs.file_requests.back();
        EXPECT_TRUE(request.save);
        // Each dialog starts at the file the pass before opened, under its final name and not as
        // it was chosen.
        EXPECT_EQ(request.folder, last);
        EXPECT_EQ(request.filters, (std::vector<platform::FileFilter>{{"Text files (*.txt)", "*.txt"},
                                                                      {"All files (*)", "*"}}));
        last = dir.file(c.opened);
        EXPECT_EQ(w.host.export_name, last);
        EXPECT_TRUE(w.model.ExportFileOpen());
        EXPECT_TRUE(std::filesystem::exists(last));
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("stats.log.txt")));
    w.model.CloseExportFile();
}

TEST_F(StoredSettings, RecordNeedsAnOpenFileAndComputedResultsAndItsRowIsOnDiskAtOnce) {
    Window w;
    w.host.store = store.get();
    dialogs.file_answers.push_back({dir.file("rows.txt"), -1});
    w.model.OnSelectFileButtonClick();  // no window yet: nothing to record
    ASSERT_TRUE(w.model.ExportFileOpen());
    EXPECT_FALSE(w.model.RecordEnabled());
    EXPECT_FALSE(w.host.record);
    w.model.OnRecordButtonClick();
    // Measured once the header is written, so the text read from this offset on holds just the
    // rows and the end line.
    const std::size_t session_start = ReadFile(dir.file("rows.txt")).size();

    w.model.ApplyWindowCommand(0, 0, 3, 1);
    EXPECT_TRUE(w.model.RecordEnabled());
    EXPECT_TRUE(w.host.record);
    w.model.OnRecordButtonClick();
    // Read while the session is still open, so a row held back in a buffer would be missing here.
    const std::string rows = ReadFile(dir.file("rows.txt")).substr(session_start);  // the file is still open
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 1) << rows;
    // Fourteen tabs separate the fifteen cells of one row.
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\t'), 14) << rows;

    w.model.CloseExportFile();
    EXPECT_FALSE(w.model.RecordEnabled());
    EXPECT_FALSE(w.host.record);
    w.model.OnRecordButtonClick();
    const std::string all = ReadFile(dir.file("rows.txt"));
    // After the close just the end line has been added; the Record click that followed wrote
    // nothing.
    EXPECT_EQ(all.substr(session_start), rows + "\n\\\\end of session\n");
}

// A name that cannot be opened, or names no regular file, gives the box at
// once: a FIFO is never opened (the guard would free a waiting open), a link
// to a full device is not written to, and no session is open afterwards.
TEST_F(StoredSettings, AFileThatCannotBeOpenedGivesTheBoxAtOnce) {
    const std::string fifo = dir.file("fifo.txt"), full = dir.file("full.txt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/full", full);
    std::filesystem::create_directories(dir.file("folder.txt"));
    // Both watches are created after the FIFO exists and before the first file is chosen, so they
    // cover every pass.
    testing_support::OpenWatch fifo_opens(fifo);
    testing_support::FifoUnblocker unblocker(fifo);
    // Counted after the watches are set up, so descriptors they hold belong to the starting number
    // and a difference at the end comes from the loop.
    const int descriptors = testing_support::OpenDescriptorCount();
    // Each name already ends in .txt, so it is used unchanged and can be compared with the name in
    // the message.
    for (const std::string& name : {dir.file("missing/dir/x.txt"), fifo, full, dir.file("folder.txt")}) {
        SCOPED_TRACE(name);
        dialogs.boxes.clear();
        Window w;
        w.host.store = store.get();
        w.model.ApplyWindowCommand(0, 0, 3, 1);
        dialogs.file_answers.push_back({name, -1});
        w.model.OnSelectFileButtonClick();
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text,
                  "Unable to open for writing selected file\n\n'" + name + "'\n\nfile is write-protected or has wrong name!");
        EXPECT_FALSE(w.model.ExportFileOpen());
        EXPECT_FALSE(w.model.RecordEnabled());
        EXPECT_EQ(w.host.export_name, "");
        std::string stored;
        // A name that could not be opened must not become the place where the next dialog starts.
        EXPECT_FALSE(store->FetchString("statistics_export_filename", &stored));
    }
    EXPECT_FALSE(unblocker.Fired());
    EXPECT_FALSE(fifo_opens.Opened());
    EXPECT_EQ(testing_support::OpenDescriptorCount(), descriptors);
}

// A write of the header, a row or the end line that the disk refuses is
// reported once with the input/output text and ends the session: Record is
// disabled, the field is emptied, nothing of the failed write stays in the
// file (it has its length before the write) and nothing more goes to it.
TEST_F(StoredSettings, AFailedExportWriteIsReportedAndEndsTheSession) {
    // Names the write that is to fail. The number also goes into the file name, so each pass
    // begins with a file of its own.
    enum class Fails { header, row, end_line };
    for (const Fails fails : {Fails::header, Fails::row, Fails::end_line}) {
        SCOPED_TRACE(int(fails));
        const std::string file = dir.file("rows" + std::to_string(int(fails)) + ".txt");
        Window w;
        w.host.store = store.get();
        w.model.ApplyWindowCommand(0, 0, 3, 1);
        std::optional<FileSizeLimit> limit;
        std::string before;  // the file before the write that fails
        // Room for eight bytes lets part of the header through, so the test also covers removing
        // what a failed write has left. The expected content stays empty.
        if (fails == Fails::header) limit.emplace(8);
        dialogs.file_answers.push_back({file, -1});
        w.model.OnSelectFileButtonClick();
        if (fails == Fails::row) {
            before = ReadFile(file);
            // As with the header, the row may begin but not finish, and the file has to go back to
            // its length before it.
            limit.emplace(before.size() + 8);
        }
        if (w.model.RecordEnabled()) w.model.OnRecordButtonClick();
        if (fails == Fails::end_line) {
            before = ReadFile(file);
            // No room at all: the end line is refused at its first byte, while the row recorded
            // before stays.
            limit.emplace(before.size());
        }
        // This is the failing write only in the end line pass. In the others the session has
        // already ended, and the call must not add a second message.
        w.model.CloseExportFile();
        // Lifted before the last Record click and ClearResults, so that a write the model still
        // attempted would succeed and show up in the file.
        limit.reset();
        const std::string written = ReadFile(file);

        EXPECT_EQ(w.host.messages, std::vector<std::string>{ubrix::io_error_message});
        // The failure is reported through the host's message call and not by a dialog of the
        // model's own.
        EXPECT_TRUE(dialogs.boxes.empty());
        EXPECT_FALSE(w.model.ExportFileOpen());
        EXPECT_FALSE(w.model.RecordEnabled());
        EXPECT_FALSE(w.host.record);
        EXPECT_EQ(w.host.export_name, "");
        w.model.OnRecordButtonClick();
        w.model.ClearResults(false);
        EXPECT_EQ(ReadFile(file), written);  // nothing after the failure
        EXPECT_EQ(written, before);
        // A finished row, with its fourteen tabs, exists only where the end line was the write
        // that failed.
        EXPECT_EQ(std::count(written.begin(), written.end(), '\t'), fails == Fails::end_line ? 14 : 0) << written;
        if (fails == Fails::header) {
            std::string stored;  // no session was opened: the name is not the last export file
            EXPECT_FALSE(store->FetchString("statistics_export_filename", &stored));
        }
        w.host.messages.clear();
    }
}

// The window ends the session while it can show a failure; a model that
// goes with its session still open (the program's end without the main
// window's close) ends it without a word to its host: no box from a
// destructor. The file has its end line either way when the disk takes it.
TEST_F(StoredSettings, TheDestructorEndsASessionWithoutAMessage) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "end line refused" : "end line written");
        const std::string file = dir.file(fails ? "refused.txt" : "written.txt");
        // Built piece by piece instead of with Window, because the model has to go first while its
        // host remains to be examined.
        Host host;
        Regions regions;
        controls::EditableIntModel xs, xz, xe, ys, yz, ye;
        controls::EditableFloatModel srb;
        auto model = std::make_unique<statistics::StatisticsModel>(
            host, regions, statistics::StatisticsEdits{xs, xz, xe, ys, yz, ye, srb});
        host.store = store.get();
        dialogs.file_answers.push_back({file, -1});
        model->OnSelectFileButtonClick();
        ASSERT_TRUE(model->ExportFileOpen());
        const std::string before = ReadFile(file);
        // Kept for comparison: a normal end of the session empties this name, the destructor must
        // leave it as it is.
        const std::string shown = host.export_name;
        {
            std::optional<FileSizeLimit> limit;
            if (fails) limit.emplace(before.size());
            // Destroyed while the limit is in force, so in the second pass the end line is refused
            // inside the destructor. The limit ends with the block, before the file is read.
            model.reset();
        }
        EXPECT_TRUE(host.messages.empty());
        EXPECT_TRUE(dialogs.boxes.empty());
        EXPECT_EQ(host.export_name, shown);  // the host was not touched
        EXPECT_EQ(ReadFile(file), fails ? before : before + "\n\\\\end of session\n");
    }
}

}  // namespace
