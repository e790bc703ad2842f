// Adaptive spot removal: replaces isolated outlier pixels and small outlier
// clusters by the median of their 3 x 3 neighbourhood, tested against three
// times the larger of the image's noise and the neighbourhood's own spread.
#pragma once

#include <cstdint>

#include "foundation/image.h"
#include "foundation/progress_interface.h"

// Estimates the noise from the local variances of 11 x 11 windows, then makes
// passes over every 5 x 5 neighbourhood (the two outermost rows and columns
// are never centres) until a pass changes nothing or max_passes have run.
// destination may be &source. A source narrower or lower than 5 is copied;
// one below 11 is std::invalid_argument "Averaging window is biger than the
// image." with nothing changed. A refused progress report ends the run with
// the replacements made so far.
void RemoveSpotsAdaptive(const ip::RasterImage<unsigned short>& source, float k, unsigned max_passes,
                         ip::RasterImage<unsigned short>* destination, ubrix::ProgressInterface* progress);

// destination(x, y) = the sum over the wx x wy window around (x, y) of
// (base(x, y) - source value)^2, divided by wx wy - 1, over the mirrored
// source; all 0 for windows of at most one pixel. Windows are placed as the
// running mean's. Refuses with std::invalid_argument a window larger than the
// source ("Dispersion window is biger than the image.") and a base of another
// size ("Size of source and base images for dispersion calculation is not
// equal.").
void LocalDispersion(const ip::RasterImage<unsigned short>& source, const ip::RasterImage<unsigned short>& base,
                     std::uint32_t wx, std::uint32_t wy, ip::RasterImage<float>* destination);
