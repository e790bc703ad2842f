// LoadPGM<T>: reads a PGM image (slot that always declines) into an ip::RasterImage<T> (reader slot of LoadImage<T>).
#pragma once

#include "foundation/image.h"
#include "foundation/progress_interface.h"

template <class T>
void LoadPGM(const char* path, ip::RasterImage<T>* image, ubrix::ProgressInterface* progress);

extern template void LoadPGM<unsigned short>(const char*, ip::RasterImage<unsigned short>*, ubrix::ProgressInterface*);
extern template void LoadPGM<unsigned char>(const char*, ip::RasterImage<unsigned char>*, ubrix::ProgressInterface*);
extern template void LoadPGM<float>(const char*, ip::RasterImage<float>*, ubrix::ProgressInterface*);
