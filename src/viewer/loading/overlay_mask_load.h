// The overlay mask over the viewed image: loading one in the order that keeps
// a shown mask when the file is missing, and the state its menu items and
// tool-bar button show.
#pragma once

#include <string>

#include "foundation/image.h"

using OverlayMask = ip::RasterImage<unsigned char>;

inline constexpr const char* kMaskSizeMismatchMessage =
    "The overlay mask must have the same dimentions as the image currently viewed!";
inline constexpr const char* kMaskRefusedMessage = "Failed to set overlay mask due to unknown reason!";

// The File-menu items "Show Overlay Mask" / "Discard Overlay Mask" and the
// mask button.
struct MaskControlState {
    bool show_enabled = false;
    bool show_checked = false;
    bool discard_enabled = false;
    bool button_enabled = false;
    bool button_down = false;
};
MaskControlState MaskControls(bool loaded, bool shown);

bool MaskFitsImage(const OverlayMask& mask, const ip::RasterImage<unsigned short>& image);

// What a mask load needs from the window.
class OverlayMaskHost {
public:
    virtual ~OverlayMaskHost() = default;
    virtual void DiscardOverlayMask() = 0;
    // Reads the file into mask (under a progress window).
    virtual void ReadMask(const std::string& name, OverlayMask& mask) = 0;
    // Hands the mask to the display; false when the display refuses it.
    virtual bool ShowMask(OverlayMask& mask) = 0;
    virtual void SetMaskControls(const MaskControlState& state) = 0;
};

// A missing file raises ubrix::io_error and keeps the old mask. Otherwise the
// old mask goes first; a mask of another size than image, or one the display
// refuses, is emptied and raised as an error with the user's text, so that
// batch jobs and remote clients see the failure; a reader's failure empties it
// and passes on.
void LoadOverlayMaskThrough(OverlayMaskHost& host, const std::string& name, OverlayMask& mask,
                            const ip::RasterImage<unsigned short>& image);
