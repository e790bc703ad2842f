#include "image_input/xyz_reader.h"

#include "foundation/exceptions.h"

// Placeholder until the reader lands: the slot declines.
template <class T>
void LoadXYZ(const char*, ip::RasterImage<T>* image, ubrix::ProgressInterface*) {
    if (!image) return;
    throw ubrix::format_mismatch("The file is not a valid XYZ image.");
}

template void LoadXYZ<unsigned short>(const char*, ip::RasterImage<unsigned short>*, ubrix::ProgressInterface*);
template void LoadXYZ<unsigned char>(const char*, ip::RasterImage<unsigned char>*, ubrix::ProgressInterface*);
template void LoadXYZ<float>(const char*, ip::RasterImage<float>*, ubrix::ProgressInterface*);
