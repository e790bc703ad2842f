// LoadDBA<T>: reads a DBA image into an ip::RasterImage<T> (reader slot of LoadImage<T>).
#pragma once

#include "foundation/image.h"
#include "foundation/regular_file.h"
#include "foundation/progress_interface.h"

template <class T>
void LoadDBA(const char* path, ip::RasterImage<T>* image, ubrix::ProgressInterface* progress);

extern template void LoadDBA<unsigned short>(const char*, ip::RasterImage<unsigned short>*, ubrix::ProgressInterface*);
extern template void LoadDBA<unsigned char>(const char*, ip::RasterImage<unsigned char>*, ubrix::ProgressInterface*);
extern template void LoadDBA<float>(const char*, ip::RasterImage<float>*, ubrix::ProgressInterface*);

// The same from a file the caller opened (the chain opens it once for every slot).
template <class T>
void LoadDBA(const ubrix::RegularFile& file, ip::RasterImage<T>* image, ubrix::ProgressInterface* progress);

extern template void LoadDBA<unsigned short>(const ubrix::RegularFile&, ip::RasterImage<unsigned short>*, ubrix::ProgressInterface*);
extern template void LoadDBA<unsigned char>(const ubrix::RegularFile&, ip::RasterImage<unsigned char>*, ubrix::ProgressInterface*);
extern template void LoadDBA<float>(const ubrix::RegularFile&, ip::RasterImage<float>*, ubrix::ProgressInterface*);
