// Centred moving average of doubles whose window shrinks towards both ends,
// the double-precision counterpart of MovingAverage.
#pragma once

#include <cstdint>

// Returns at once for a null array or n = 0; std::invalid_argument for a
// window larger than n or of 0. A window of 1 copies.
void MovingAverageOfDoubles(const double* source, std::uint32_t n, std::uint32_t window, double* destination);
