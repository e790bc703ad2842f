#include "image_input/avs_reader.h"

#include "foundation/exceptions.h"

// Placeholder until the reader lands: the slot declines.
template <class T>
void LoadAVS(const char*, ip::RasterImage<T>* image, ubrix::ProgressInterface*) {
    if (!image) return;
    throw ubrix::format_mismatch("The file is not an AVS Field (not in AVS FLD format).");
}

template void LoadAVS<unsigned short>(const char*, ip::RasterImage<unsigned short>*, ubrix::ProgressInterface*);
template void LoadAVS<unsigned char>(const char*, ip::RasterImage<unsigned char>*, ubrix::ProgressInterface*);
template void LoadAVS<float>(const char*, ip::RasterImage<float>*, ubrix::ProgressInterface*);
