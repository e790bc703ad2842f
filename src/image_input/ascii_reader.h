// LoadASCII<T>: reads a text matrix (width and height first) into an
// ip::RasterImage<T>; the last reader slot of LoadImage<T>. Reports no progress.
#pragma once

#include "foundation/image.h"

template <class T>
void LoadASCII(const char* path, ip::RasterImage<T>* image);

extern template void LoadASCII<unsigned short>(const char*, ip::RasterImage<unsigned short>*);
extern template void LoadASCII<unsigned char>(const char*, ip::RasterImage<unsigned char>*);
extern template void LoadASCII<float>(const char*, ip::RasterImage<float>*);
