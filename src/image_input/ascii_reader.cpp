#include "image_input/ascii_reader.h"

#include "foundation/exceptions.h"

// Placeholder until the reader lands: the slot declines.
template <class T>
void LoadASCII(const char*, ip::RasterImage<T>* image) {
    if (!image) return;
    throw ubrix::format_mismatch(
        "The file is either not an ASCII image or inconsistent (can not retrieve image dimensions).");
}

template void LoadASCII<unsigned short>(const char*, ip::RasterImage<unsigned short>*);
template void LoadASCII<unsigned char>(const char*, ip::RasterImage<unsigned char>*);
template void LoadASCII<float>(const char*, ip::RasterImage<float>*);
