// LoadImage<T>: reads an image file of any supported format into an
// ip::RasterImage<T> by handing it to the reader slots in a fixed order.
#pragma once

#include "foundation/image.h"
#include "foundation/progress_interface.h"
#include "foundation/regular_file.h"
#include "image_input/reader_frame.h"

// The first slot that recognises the content fills the image; a foreign file
// leaves it unchanged. Throws ubrix::format_mismatch "Unsupported image
// format." when no slot recognises the file, and ubrix::io_error for a path
// that is not a regular file. progress may be null.
template <class T>
void LoadImage(const char* path, ip::RasterImage<T>* image, ubrix::ProgressInterface* progress);
// The same for a file opened already, read from its descriptor (never opened
// again by name).
template <class T>
void LoadImage(const ubrix::RegularFile& file, ip::RasterImage<T>* image, ubrix::ProgressInterface* progress);

IMAGE_INPUT_EXTERN_READER(LoadImage);
