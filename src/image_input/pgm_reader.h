// LoadPGM<T>: the PGM reader slot of LoadImage<T>; it declines every file
// without reading it.
#pragma once

#include "foundation/image.h"
#include "foundation/progress_interface.h"
#include "foundation/regular_file.h"
#include "image_input/reader_frame.h"

// From a file the caller opened (the chain opens it once for every slot).
template <class T>
void LoadPGM(const ubrix::RegularFile& file, ip::RasterImage<T>* image, ubrix::ProgressInterface* progress);

// By name; a name that cannot be opened is declined with the text every file
// gets (reader_frame.h says why).
template <class T>
void LoadPGM(const char* path, ip::RasterImage<T>* image, ubrix::ProgressInterface* progress);

IMAGE_INPUT_EXTERN_READER(LoadPGM);
