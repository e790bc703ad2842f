// Medians of 3 x 3 and 5 x 5 windows by sorting networks over many adjacent
// windows at once, the column sorts shared between neighbouring windows.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/image.h"

namespace processing_detail {

// Whether the engine below takes a x b windows over rows of `width` outputs.
bool ColumnSortedMedianFits(std::uint32_t a, std::uint32_t b, std::uint32_t width);

// As FastMedianRows: the medians (rank n / 2) of the a x b windows of `work`
// (the source with its mirrored border) into out, rows in order, row_done(y)
// on the calling thread after row y, false stops; returns the rows finished.
std::uint32_t ColumnSortedMedianRows(const ip::RasterImage<unsigned short>& work, std::uint32_t a, std::uint32_t b,
                                     ubrix::array2d<unsigned short>* out,
                                     const std::function<bool(std::uint32_t)>& row_done);

// The widest vectors the engine may use, in bytes (16, 32 or 64; 0: the
// widest this processor runs), so tests reach every kind.
void LimitColumnMedianVectors(unsigned bytes);

}  // namespace processing_detail
