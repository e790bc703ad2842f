// The running median over the members (non-zero entries) of a mask.
#pragma once

#include "foundation/image.h"
#include "foundation/progress_interface.h"
#include "processing/filtered_range.h"

// For every pixel the value at index m / 2 of the m member values in
// ascending order; mask entry (j, i) covers pixel (x - (mw - 1) / 2 + j,
// y - (mh - 1) / 2 + i), the image mirrored at its edges. dst may be src (a
// separate dst gets no pixel sizes and no metadata). A mask wider or higher
// than the image is std::invalid_argument "Median mask is biger than the
// image." before anything changes; no members: every pixel 0. One report per
// row; a false answer stops, the rows not reached keep the source values.
// Returns the rows finished: all of them unless interrupted.
FilteredRange MaskMedianRaster(const ip::RasterImage<unsigned short>& src, const ip::RasterImage<unsigned char>& mask,
                      ip::RasterImage<unsigned short>* dst, ubrix::ProgressInterface* progress);
