#include "image_input/lmg_reader.h"

#include "foundation/exceptions.h"

// Placeholder until the reader lands: the slot declines.
template <class T>
void LoadLMG(const char*, ip::RasterImage<T>* image, ubrix::ProgressInterface*) {
    if (!image) return;
    throw ubrix::format_mismatch("The file is not a LMG image.");
}

template void LoadLMG<unsigned short>(const char*, ip::RasterImage<unsigned short>*, ubrix::ProgressInterface*);
template void LoadLMG<unsigned char>(const char*, ip::RasterImage<unsigned char>*, ubrix::ProgressInterface*);
template void LoadLMG<float>(const char*, ip::RasterImage<float>*, ubrix::ProgressInterface*);
