#include "image_input/png_reader.h"

#include "foundation/exceptions.h"

// Placeholder until the library-based reader lands: the slot declines.
template <class T>
void LoadPNG(const char*, ip::RasterImage<T>* image, ubrix::ProgressInterface*) {
    if (!image) return;
    throw ubrix::format_mismatch("The file is not a PNG image.");
}

template void LoadPNG<unsigned short>(const char*, ip::RasterImage<unsigned short>*, ubrix::ProgressInterface*);
template void LoadPNG<unsigned char>(const char*, ip::RasterImage<unsigned char>*, ubrix::ProgressInterface*);
template void LoadPNG<float>(const char*, ip::RasterImage<float>*, ubrix::ProgressInterface*);
