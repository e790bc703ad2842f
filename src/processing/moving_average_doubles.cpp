#include "processing/moving_average_doubles.h"

#include "foundation/array_stats.h"

// The same running sum as the single-precision average; source and
// destination must not overlap.
void MovingAverageOfDoubles(const double* source, std::uint32_t n, std::uint32_t window, double* destination) {
    MovingAverage(source, n, window, destination);
}
