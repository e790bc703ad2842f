// The Image menu's handlers over one host: each asks the LUT question where
// its item does, collects its parameters from a dialog, a file dialog or
// nothing, builds one command line, mirrors it under "image processing" and
// runs it; a failure ends in one error box after the handler's lead-in.
// Nothing passes on.
#pragma once

#include <string>

namespace dialogs {

class ImageMenuHost;
class PixelArithmeticFields;

// The items of the Filter and Geometry submenus, in menu order.
enum class ImageMenuItem {
    EnhanceDetails,
    ExtractDetails,
    IsoAdaptiveDetails,
    AnisoAdaptiveDetails,
    BesselFft,
    Convolve,
    RunningMean,
    RunningMedian,
    PseudoPlast,
    SpotRemoval,
    LosRemoval,
    Rotate180,
    Rotate90CW,
    Rotate90CCW,
    FlipHorizontal,
    FlipVertical,
    Resize,
};
inline constexpr int kImageMenuItemCount = 17;

void OnImageMenuItemClick(ImageMenuHost& host, ImageMenuItem item);

// Image > Adjust Pixels (Apply Calibration): the open dialog at
// pixel_calibration_dir, the chosen file's folder remembered at once, then
// adjust_pixels with the quoted name. Asks no LUT question.
void OnAdjustPixelsMenuItemClick(ImageMenuHost& host);

// Image > Pixel Arithmetics: the LUT question, the dialog, and for a
// confirmed one pixel_arithmetics with PixelArithmeticArguments.
void OnPixelArithmeticsMenuClick(ImageMenuHost& host);

// The argument text: the operation word, " random " and the sigma text, or
// " image " and the quoted name, or " scalar " and the scalar text, then the
// normalisation scale and offset texts; the user's decimal separator in the
// number texts becomes '.', the name goes as typed. Throws
// std::invalid_argument for a name no command line can carry; empty when no
// operation is selected.
std::string PixelArithmeticArguments(const PixelArithmeticFields& fields);

}  // namespace dialogs
