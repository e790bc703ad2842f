#include "image_input/his_reader.h"

#include "foundation/exceptions.h"

// Placeholder until the reader lands: the slot declines.
template <class T>
void LoadHIS(const char*, ip::RasterImage<T>* image, ubrix::ProgressInterface*) {
    if (!image) return;
    throw ubrix::format_mismatch("The file is not a HIS image.");
}

template void LoadHIS<unsigned short>(const char*, ip::RasterImage<unsigned short>*, ubrix::ProgressInterface*);
template void LoadHIS<unsigned char>(const char*, ip::RasterImage<unsigned char>*, ubrix::ProgressInterface*);
template void LoadHIS<float>(const char*, ip::RasterImage<float>*, ubrix::ProgressInterface*);
