// Loading an overlay mask: a matching size, one off by one, a refusing
// display, a missing file that keeps the shown mask, a reader's failure.
#include <gtest/gtest.h>

#include <stdexcept>

#include "foundation/exceptions.h"
#include "support/test_support.h"
#include "viewer/loading/overlay_mask_load.h"

using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Loads a mask into an object owned by the test and checks what the display, the controls and the
// mask hold afterwards. FakeHost plays reader and display: it fills a mask of a chosen size, can
// fail after filling or refuse to show it, and keeps the last control state. A missing file has to
// fail before anything is discarded; the later failures must end with one discard and an empty
// mask.
struct FakeHost : OverlayMaskHost {
    std::uint32_t mask_width = 4, mask_height = 3;
    bool display_accepts = true;
    bool reader_fails = false;
    int discards = 0;
    MaskControlState controls;
    // Points at the mask it was given and owns nothing, so comparing it with &mask proves that the
    // caller's own object is shown.
    const OverlayMask* shown = nullptr;

    void DiscardOverlayMask() override {
        ++discards;
        shown = nullptr;
        controls = MaskControls(false, false);
    }
    void ReadMask(const std::string&, OverlayMask& mask) override {
        mask.resize(mask_width, mask_height);
        mask.data.fill(1);
        // Fails after the mask is sized and filled, so the load has real pixels to clear away; a
        // throw before the resize would leave nothing to test.
        if (reader_fails) throw ubrix::format_error("broken");
    }
    bool ShowMask(OverlayMask& mask) override {
        // A refusal leaves shown as it was and reports false, which the load has to turn into an
        // exception.
        if (display_accepts) shown = &mask;
        return display_accepts;
    }
    void SetMaskControls(const MaskControlState& state) override { controls = state; }
};

ip::RasterImage<unsigned short> Image(std::uint32_t w, std::uint32_t h) {
    ip::RasterImage<unsigned short> image;
    image.resize(w, h);
    image.data.fill(0);
    return image;
}

}  // namespace

TEST(OverlayMaskLoad, MatchingSizeIsShown) {
    TempDir dir;
    WriteFile(dir.file("m.tif"), "x");
    FakeHost host;
    OverlayMask mask;
    LoadOverlayMaskThrough(host, dir.file("m.tif"), mask, Image(4, 3));
    EXPECT_EQ(host.shown, &mask);
    EXPECT_TRUE(host.controls.show_checked && host.controls.button_down && host.controls.discard_enabled);
}

TEST(OverlayMaskLoad, FailuresRaiseAndLeaveNoMask) {
    TempDir dir;
    WriteFile(dir.file("m.tif"), "x");
    struct Case {
        const char* what;
        // The mask is always 4x3 here, so height 4 misses by one row while height 3 matches and
        // lets the load reach the display or the reader's failure.
        std::uint32_t image_height;
        bool accepts, reader_fails;
        const char* message;
    } cases[] = {
        {"off by one", 4, true, false,
         "The overlay mask must have the same dimentions as the image currently viewed!"},
        {"display refuses", 3, false, false, "Failed to set overlay mask due to unknown reason!"},
        {"reader fails", 3, true, true, "broken"},
    };
    for (const Case& c : cases) {
        FakeHost host;
        host.display_accepts = c.accepts;
        host.reader_fails = c.reader_fails;
        OverlayMask mask;
        try {
            LoadOverlayMaskThrough(host, dir.file("m.tif"), mask, Image(4, c.image_height));
            // Does not end the test, so the checks below still tell what state the load left.
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(host.discards, 1) << c.what;
        EXPECT_TRUE(mask.data.empty()) << c.what;
        // The size must go with the pixels: a mask that kept width 4 without data would claim
        // pixels it does not have.
        EXPECT_EQ(mask.width, 0u) << c.what;
        EXPECT_FALSE(host.controls.show_enabled) << c.what;
    }
}

TEST(OverlayMaskLoad, MissingFileKeepsTheShownMask) {
    TempDir dir;
    FakeHost host;
    OverlayMask mask;
    // Stands for a mask loaded earlier. Its width and the checked control must both survive, so
    // the file has to be opened before the old mask is given up.
    mask.resize(4, 3);
    host.controls = MaskControls(true, true);
    EXPECT_THROW(LoadOverlayMaskThrough(host, dir.file("none.tif"), mask, Image(4, 3)), ubrix::io_error);
    EXPECT_EQ(host.discards, 0);
    EXPECT_EQ(mask.width, 4u);
    EXPECT_TRUE(host.controls.show_checked);
}

TEST(OverlayMaskControls, StatesOfTheItems) {
    // The first argument decides: when it is false all five states are off, even with the second
    // true. With (true, false) the items are enabled, but the check mark and the pressed button
    // stay off.
    const MaskControlState none = MaskControls(false, true);
    EXPECT_FALSE(none.show_enabled || none.show_checked || none.discard_enabled || none.button_enabled ||
                 none.button_down);
    const MaskControlState hidden = MaskControls(true, false);
    EXPECT_TRUE(hidden.show_enabled && hidden.discard_enabled && hidden.button_enabled);
    EXPECT_FALSE(hidden.show_checked || hidden.button_down);
}
