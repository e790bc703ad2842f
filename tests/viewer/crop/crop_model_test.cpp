#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/linked_edit_cases.h"
#include "support/recording_canvas.h"
#include "viewer/crop/crop_model.h"
#include "viewer/display/glimmet_model.h"
#include "viewer/display/image_drawing.h"

namespace {

using crop::CropEdit;

struct Host : crop::CropHost {
    ip::RasterImage<unsigned short> image;
    bool has_image = true;
    GlimmetModel display;
    platform::RecordingCanvas canvas;
    bool mirror = false, refuse_mirror = false;
    std::vector<std::string> forwarded, run, errors;
    std::string refuse;  // the run's refusal when not empty
    int invalidated = 0, closed = 0, shown = 0;
    bool crop_enabled = true;
    bool dragging = true;  // the display draws the rectangle in exclusive-or

    Host() {
        image.resize(512, 400);
        display.zoom = 1;
        display.canvas = &canvas;
    }
    const ip::RasterImage<unsigned short>* Image() override { return has_image ? &image : nullptr; }
    GlimmetModel* Display() override { return &display; }
    void InvalidateDisplay() override { ++invalidated; }
    bool DisplayDrawsRectangleInXor() override { return dragging; }
    void ShowEdits() override { ++shown; }
    void EnableCrop(bool on) override { crop_enabled = on; }
    // The road's part: mirrored when ticked, then run, a refusal of the run shown.
    bool IssueCommand(const std::string& word, const std::string& args) override {
        if (mirror) forwarded.push_back(word + " " + args);
        if (mirror && refuse_mirror) throw std::invalid_argument("Not mirrorable.");
        run.push_back(word + " " + args);
        if (refuse.empty()) return true;
        errors.push_back(refuse);
        return false;
    }
    void Close() override { ++closed; }
};

struct Window {
    Host host;
    controls::EditableIntModel xs, xz, xe, ys, yz, ye;
    crop::CropModel model{host, {xs, xz, xe, ys, yz, ye}};
    Window() {
        model.ResetWindow();
        model.UpdateLimits();
    }
    // Typing a value into an edit and leaving it.
    void Type(controls::EditableIntModel& edit, CropEdit which, int value) {
        edit.Value = value;
        model.OnSetupChange(which);
    }
};

TEST(CropModel, TypedEditsLinkStartSizeAndEnd) {
    using testing_support::AxisEdit;
    for (const testing_support::LinkedEditCase& c : testing_support::LinkedEditCases()) {
        Window w;
        for (const testing_support::TypedEdit& s : c.steps) {
            if (s.edit == AxisEdit::start) w.Type(w.xs, CropEdit::x_start, s.value);
            if (s.edit == AxisEdit::size) w.Type(w.xz, CropEdit::x_size, s.value);
            if (s.edit == AxisEdit::end) w.Type(w.xe, CropEdit::x_end, s.value);
        }
        EXPECT_EQ(w.xs.Value, c.start);
        EXPECT_EQ(w.xz.Value, c.size);
        EXPECT_EQ(w.xe.Value, c.end);
        EXPECT_EQ(w.xe.ShowsOutOfRange(), c.end_red);
        // Complete the Y row: Crop follows the validity of all six edits.
        w.Type(w.ys, CropEdit::y_start, 0);
        w.Type(w.ye, CropEdit::y_end, 9);
        EXPECT_EQ(w.model.CropEnabled(), !c.end_red);
        EXPECT_EQ(w.host.crop_enabled, !c.end_red);
        EXPECT_GT(w.host.invalidated, 0);       // typed changes repaint the display
        EXPECT_TRUE(w.host.canvas.shapes.empty());  // and draw nothing themselves
    }
}

TEST(CropModel, TheMouseClampsIntoTheImage) {
    Window w;
    w.model.SetWindow(-7, 5, UndefinedInt, UndefinedInt);  // a press left of the image
    EXPECT_EQ(w.xs.Value, 0);
    EXPECT_EQ(w.ys.Value, 5);
    EXPECT_EQ(w.xe.Value, UndefinedInt);
    EXPECT_EQ(w.model.x0, 0);
    EXPECT_EQ(w.model.x1, UndefinedInt);
    EXPECT_FALSE(w.model.CropEnabled());
    w.model.SetWindow(0, 5, 9000, 400);  // a drag beyond the right and bottom borders
    EXPECT_EQ(w.xe.Value, 511);
    EXPECT_EQ(w.ye.Value, 399);
    EXPECT_EQ(w.xz.Value, 512);
    EXPECT_EQ(w.yz.Value, 395);
    EXPECT_EQ(w.model.x1, 511);
    EXPECT_EQ(w.model.y1, 399);
    EXPECT_TRUE(w.model.CropEnabled());
}

// The outline one exclusive-or draw of the rectangle leaves on a canvas.
std::vector<std::string> XorOutline(int x0, int y0, int x1, int y1) {
    GlimmetModel display;
    platform::RecordingCanvas canvas;
    display.zoom = 1;
    display.canvas = &canvas;
    DrawImageRectWithHandles(&display, platform::PenMode::Xor, platform::ColorRed, platform::PenStyle::Dot, x0, y0, x1,
                             y1, nullptr, nullptr);
    return canvas.Outline();
}

TEST(CropModel, TheMouseErasesTheOldRectangleAndDrawsTheNewInXor) {
    Window w;
    w.model.SetWindow(10, 10, 20, 20);
    EXPECT_EQ(w.host.canvas.Outline(), XorOutline(10, 10, 20, 20));  // nothing to erase before
    for (const auto& s : w.host.canvas.shapes) EXPECT_EQ(s.pen.mode, platform::PenMode::Xor);
    w.host.canvas.shapes.clear();
    w.model.SetWindow(10, 10, 30, 25);
    std::vector<std::string> expected = XorOutline(10, 10, 20, 20);  // the old one once more: erased
    const std::vector<std::string> drawn = XorOutline(10, 10, 30, 25);
    expected.insert(expected.end(), drawn.begin(), drawn.end());
    EXPECT_EQ(w.host.canvas.Outline(), expected);
    EXPECT_EQ(w.host.invalidated, 0);  // the mouse side repaints nothing

    // With no drag under way the paint drew the rectangle in copy mode, which
    // exclusive-or would not erase: the display is shown anew instead.
    w.host.canvas.shapes.clear();
    w.host.dragging = false;
    w.model.SetWindow(12, 10, 30, 25);
    EXPECT_TRUE(w.host.canvas.shapes.empty());
    EXPECT_EQ(w.host.invalidated, 1);
    EXPECT_EQ(w.model.x0, 12);
}

TEST(CropModel, WithoutAnImageNothingIsKept) {
    Window w;
    w.host.has_image = false;
    w.model.SetWindow(1, 2, 3, 4);
    EXPECT_EQ(w.xs.Value, UndefinedInt);
    w.Type(w.xs, CropEdit::x_start, 4);
    EXPECT_EQ(w.xs.Value, UndefinedInt);  // re-validation without an image resets
    EXPECT_EQ(w.model.x0, UndefinedInt);
    EXPECT_FALSE(w.model.CropEnabled());

    // An empty image has no pixel to clamp a corner into.
    Window empty;
    empty.host.image.resize(0, 0);
    empty.model.UpdateLimits();
    empty.model.SetWindow(5, 5, 9, 9);
    for (auto* e : {&empty.xs, &empty.xe, &empty.ys, &empty.ye}) EXPECT_EQ(e->Value, UndefinedInt);
    EXPECT_EQ(empty.model.x1, UndefinedInt);
    EXPECT_TRUE(empty.host.canvas.shapes.empty());
    EXPECT_FALSE(empty.model.CropEnabled());
}

TEST(CropModel, CropSendsTheStartAndEndInTheirOrderAndCloses) {
    Window w;
    w.host.mirror = true;
    w.model.SetWindow(100, 50, 20, 10);
    w.model.OnCropButtonClick();
    EXPECT_EQ(w.host.forwarded, std::vector<std::string>{"crop 100 50 20 10"});
    EXPECT_EQ(w.host.run, std::vector<std::string>{"crop 100 50 20 10"});
    EXPECT_EQ(w.host.closed, 1);
}

TEST(CropModel, CropDoesNothingWithAnInvalidCornerAndKeepsTheWindowWhenRefused) {
    Window w;
    w.model.SetWindow(1, 1, UndefinedInt, 5);
    w.model.OnCropButtonClick();
    EXPECT_TRUE(w.host.run.empty());
    EXPECT_TRUE(w.host.forwarded.empty());  // not mirrored when the box is clear either

    w.model.SetWindow(1, 1, 4, 5);
    w.host.refuse = "Not enough memory.";
    w.model.OnCropButtonClick();
    EXPECT_EQ(w.host.errors, std::vector<std::string>{"Not enough memory."});
    EXPECT_EQ(w.host.closed, 0);
    EXPECT_EQ(w.model.x1, 4);

    w.model.OnCancelButtonClick();
    EXPECT_EQ(w.host.closed, 1);
}

TEST(CropModel, ARefusedMirrorPassesOnBeforeTheRunAndKeepsTheWindow) {
    Window w;
    w.host.mirror = w.host.refuse_mirror = true;
    w.model.SetWindow(1, 1, 4, 5);
    EXPECT_THROW(w.model.OnCropButtonClick(), std::invalid_argument);
    EXPECT_EQ(w.host.forwarded, std::vector<std::string>{"crop 1 1 4 5"});
    EXPECT_TRUE(w.host.run.empty());
    EXPECT_TRUE(w.host.errors.empty());  // the window's own guard has it, not the model
    EXPECT_EQ(w.host.closed, 0);
}

TEST(CropModel, ResetClearsEditsCornersAndCrop) {
    Window w;
    w.model.SetWindow(1, 2, 3, 4);
    ASSERT_TRUE(w.model.CropEnabled());
    w.model.ResetWindow();
    for (auto* e : {&w.xs, &w.xz, &w.xe, &w.ys, &w.yz, &w.ye}) EXPECT_EQ(e->Value, UndefinedInt);
    EXPECT_EQ(w.model.x0, UndefinedInt);
    EXPECT_EQ(w.model.y1, UndefinedInt);
    EXPECT_FALSE(w.host.crop_enabled);
}

}  // namespace
