// Bad-pixel replacement: every pixel a map marks is re-estimated from the good
// pixels around it, with noise added so that it carries the grain of its
// surroundings. Shared by line-or-spot removal and detector calibration.
#pragma once

#include <cstdint>

#include "foundation/image.h"
#include "foundation/messaging_interface.h"
#include "foundation/progress_interface.h"

// An 8-bit map of an image's size: 0 good, 1 leakage risk, 2 bad by
// calibration, 3 bad by gain analysis, 4 spot or line found by line-or-spot
// removal. Every code but 0 is replaced; only code 0 pixels serve as sources.
using BadPixelMap = ip::RasterImage<unsigned char>;

// Replaces in place every pixel whose code is not 0. Pixels with a good
// horizontal or vertical neighbour pair are interpolated from it; the others
// get a quadratic surface fitted over rings 1 to radius - 1 (radius is also
// the mirrored border of the working copies and is at least 1).
// True when the pass ran to its end (also when some pixels could not be
// replaced) or the map is empty; false when the map's size differs from the
// image's (an error goes to messages, nothing changes) or the sink stopped the
// pass (what was replaced stays). With a progress sink, pixels that could not
// be replaced are a warning to messages. Null messages: nothing is shown. A
// radius not smaller than the image's width or height is
// std::invalid_argument, nothing changed.
bool CorrectBadPixels(ip::RasterImage<unsigned short>& image, const BadPixelMap& map, std::uint16_t radius,
                      ubrix::ProgressInterface* progress, ubrix::MessagingInterface* messages);
