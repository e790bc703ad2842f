// Line-or-spot removal: finds small high-contrast spots or thin lines, dark
// or light, by comparing a local mean of the objects' size with a median
// background sampled at eight points around each pixel, and repairs them by
// bad-pixel replacement (or shows where they are).
#pragma once

#include <cstdint>

#include "foundation/image.h"
#include "foundation/progress_interface.h"

// type: 0 spots, 1 lines or stripes, any other value detects nothing.
// polarity: negative dark objects, positive light objects, 0 both.
// spot_size m: the smallest object width; background_width o: the side of
// the median window; threshold t: the grey-value difference an object must
// exceed (strictly). detect_only: the image becomes the detection map (4 on
// objects, 0 elsewhere), keeping its pixel sizes and metadata; otherwise the
// detected pixels are replaced with CorrectBadPixels of radius
// restoration_basis. An image smaller than o + m + o / 2 in either direction
// is std::invalid_argument "Image size insufficient for the requested object
// size." with nothing changed. Never reports progress.
void RemoveLosSpots(ip::RasterImage<unsigned short>& image, std::uint8_t type, std::int8_t polarity,
                    std::uint16_t spot_size, std::uint16_t background_width, std::uint16_t threshold,
                    bool detect_only, std::uint16_t restoration_basis, ubrix::ProgressInterface* progress);
