// LoadASCII<T>: reads a text matrix (width and height first) into an
// ip::RasterImage<T>; the last reader slot of LoadImage<T>. Reports no progress.
#pragma once

#include <string>

#include "foundation/image.h"
#include "foundation/progress_interface.h"
#include "foundation/regular_file.h"
#include "image_input/reader_frame.h"

// From a file the caller opened (the chain opens it once for every slot).
// progress is not used: the reader reports none.
template <class T>
void LoadASCII(const ubrix::RegularFile& file, ip::RasterImage<T>* image,
               ubrix::ProgressInterface* progress = nullptr);

// By name; a name that cannot be opened is the input/output error
// (reader_frame.h says why).
template <class T>
void LoadASCII(const char* path, ip::RasterImage<T>* image, ubrix::ProgressInterface* progress = nullptr);

IMAGE_INPUT_EXTERN_READER(LoadASCII);

// LoadASCII<float> from a file the caller opened, handing back the file's
// first line as read: a kernel file's header says more in it than the size.
void LoadASCIIKeepingFirstLine(const ubrix::RegularFile& file, ip::RasterImage<float>* image,
                               std::string* first_line);
