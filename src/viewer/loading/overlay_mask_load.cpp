/*
 * Replaces the overlay mask in steps: check the file, discard the old mask, read, compare sizes,
 * show, then set the controls. Each failure after the discard empties the mask before it throws,
 * so no partly read or refused mask stays behind.
 */
#include "viewer/loading/overlay_mask_load.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "foundation/exceptions.h"

MaskControlState MaskControls(bool loaded, bool shown) {
    MaskControlState state;
    state.show_enabled = loaded;
    state.discard_enabled = loaded;
    state.button_enabled = loaded;
    // Shown counts only together with loaded; MaskControls(false, true) leaves everything off.
    state.show_checked = loaded && shown;
    state.button_down = loaded && shown;
    return state;
}

bool MaskFitsImage(const OverlayMask& mask, const ip::RasterImage<unsigned short>& image) {
    return mask.width == image.width && mask.height == image.height;
}

void LoadOverlayMaskThrough(OverlayMaskHost& host, const std::string& name, OverlayMask& mask,
                            const ip::RasterImage<unsigned short>& image) {
    std::error_code error;
    // With an error code, a failed query does not throw but counts as a missing file.
    if (!std::filesystem::exists(name, error)) throw ubrix::io_error(ubrix::io_error_message);
    host.DiscardOverlayMask();
    try {
        host.ReadMask(name, mask);
    } catch (...) {
        mask.clear();
        throw;
    }
    if (!MaskFitsImage(mask, image)) {
        mask.clear();
        throw std::invalid_argument(kMaskSizeMismatchMessage);
    }
    if (!host.ShowMask(mask)) {
        mask.clear();
        throw std::runtime_error(kMaskRefusedMessage);
    }
    host.SetMaskControls(MaskControls(true, true));
}
