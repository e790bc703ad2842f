// The guard every image-changing command meets while another one holds the
// image (a line arriving through a progress window's event loop), and the one
// size rule for showing the hourglass.
#pragma once

#include <cstdint>

#include "foundation/image.h"

namespace ubrix {

extern const char* const image_operations_not_allowed_message;  // "Image operations are not allowed at the moment"

// Throws invalid_operation with the guard's text unless allowed.
void RequireImageOperations(bool allowed);

// More than 2^25 pixels, counted in 64 bits (the 32-bit product wraps).
constexpr bool NeedsHourglass(std::uint64_t width, std::uint64_t height) { return width * height > 33554432u; }
inline bool NeedsHourglass(const ip::RasterImage<unsigned short>& image) {
    return NeedsHourglass(std::uint64_t(image.width), std::uint64_t(image.height));
}

}  // namespace ubrix
