// LoadTIFF<T>: reads a TIFF image into an ip::RasterImage<T> (reader slot of LoadImage<T>).
#pragma once

#include "foundation/image.h"
#include "foundation/progress_interface.h"
#include "foundation/regular_file.h"
#include "image_input/reader_frame.h"

// From a file the caller opened (the chain opens it once for every slot).
template <class T>
void LoadTIFF(const ubrix::RegularFile& file, ip::RasterImage<T>* image, ubrix::ProgressInterface* progress);

// By name; a name that cannot be opened is declined as not TIFF (ubrix::format_mismatch), as its
// library once did (reader_frame.h says why).
template <class T>
void LoadTIFF(const char* path, ip::RasterImage<T>* image, ubrix::ProgressInterface* progress);

IMAGE_INPUT_EXTERN_READER(LoadTIFF);

#include <cstddef>

namespace image_input {

// Float samples read into integer pixels are stretched over the pixels'
// range, which needs the smallest and largest value first: a first pass over
// the rows finds them and keeps up to this many bytes of rows as floats; the
// second pass stretches those and decodes the others again. 128 MB, so a
// float file costs its image plus that at most; tests make it smaller.
std::size_t& TiffFloatRowsKeptBytes();

}  // namespace image_input
