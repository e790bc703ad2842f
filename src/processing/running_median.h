// The running median of a 16-bit image over a rectangular window, the image
// mirrored at its edges: the engine of the median filter operation, of
// line-or-spot removal and of the bad-pixel detection.
#pragma once

#include <cstdint>

#include "foundation/image.h"
#include "foundation/progress_interface.h"
#include "processing/filtered_range.h"

// Method selector. Every method gives, for every window, the value at index
// n / 2 of its n values in ascending order (the upper middle for even n).
inline constexpr std::uint8_t kMedianAuto = 0;         // the fast method
inline constexpr std::uint8_t kMedianSelection = 1;    // a selection per pixel
inline constexpr std::uint8_t kMedianSortedArrays = 2; // sliding sorted row and column arrays
// Sliding sorted arrays along one window side only, the first window of every
// column (row) sorted afresh.
inline constexpr std::uint8_t kMedianSortedSegments = 3;
inline constexpr std::uint8_t kMedianMultiset = 4;     // sliding ordered multiset
// A sliding ordered multiset per row (column) segment, the segments' sets
// merged into the first window of every column (row).
inline constexpr std::uint8_t kMedianSegmentMultisets = 5;
// Sorting network over 32 pixels at once for windows of up to 128 values,
// sliding histogram with a tracked median beyond (walking the columns for
// windows much taller than wide); rows are split over threads.
inline constexpr std::uint8_t kMedianFast = 6;

// For every pixel (x, y) the median of source columns x - (a - 1) / 2 to
// x + a / 2 and rows y - (b - 1) / 2 to y + b / 2. dst may be src; a separate
// dst gets no pixel sizes and no metadata, src filtered onto itself keeps its
// own. Null dst: nothing. Empty src: empty dst. a > width or b > height:
// std::invalid_argument "Median window is larger as the image itself." before
// anything changes; a or b 0: every pixel 0. An unknown method is
// std::invalid_argument before anything changes.
// Progress: "Initializing buffer ..." once, then one report per finished row
// (or column: methods 2 to 5 with a < b, the fast method for windows of more
// than 128 values at least four times taller than wide). A false answer stops after
// that row (column): rows done hold their medians, the others the source values.
// Returns the rows (columns) finished: the whole image unless interrupted.
FilteredRange RunningMedianFilter(const ip::RasterImage<unsigned short>& src, std::uint32_t a, std::uint32_t b,
                         std::uint8_t method, ip::RasterImage<unsigned short>* dst, ubrix::ProgressInterface* progress);

FilteredRange RunningMedianFilterAuto(const ip::RasterImage<unsigned short>& src, std::uint32_t a, std::uint32_t b,
                             ip::RasterImage<unsigned short>* dst, ubrix::ProgressInterface* progress);

// In [first, last), sorted ascending: removes one element equal to old_value
// (which must be there) and inserts new_value at its sorted place.
void ReplaceInSorted(unsigned short* first, unsigned short* last, unsigned short old_value, unsigned short new_value);

// Binary search in [first, last): an element equal to value when the search
// meets one, else the first element greater than value (last when none).
unsigned short* FindInSorted(unsigned short* first, unsigned short* last, unsigned short value);
