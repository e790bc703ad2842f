// The status bar's readout of the pixel under the pointer: position, grey
// value (and the raw value under a loaded LUT), and the line SNR of two
// 20 x 55 windows about the point.
#pragma once

#include <string>

#include "foundation/image.h"
#include "viewer/core/snr_readout.h"

namespace viewer {

// lut_loaded: a LUT file is loaded (its name is not empty). srb_mm: the basic spatial
// resolution, 0 when not given. A point outside the image gives " ".
std::string PixelReadoutText(const ip::RasterImage<unsigned short>& image,
                             const ip::Lut<unsigned short, unsigned short>& lut, bool lut_loaded, SnrReadout snr_mode,
                             float srb_mm, int x, int y);

}  // namespace viewer
