#include "image_input/tiff_reader.h"

#include "foundation/exceptions.h"

// Placeholder until the library-based reader lands: the slot declines.
template <class T>
void LoadTIFF(const char*, ip::RasterImage<T>* image, ubrix::ProgressInterface*) {
    if (!image) return;
    throw ubrix::format_mismatch("The file is not a TIFF image.");
}

template void LoadTIFF<unsigned short>(const char*, ip::RasterImage<unsigned short>*, ubrix::ProgressInterface*);
template void LoadTIFF<unsigned char>(const char*, ip::RasterImage<unsigned char>*, ubrix::ProgressInterface*);
template void LoadTIFF<float>(const char*, ip::RasterImage<float>*, ubrix::ProgressInterface*);
