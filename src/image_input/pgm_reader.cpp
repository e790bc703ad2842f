#include "image_input/pgm_reader.h"

#include "foundation/exceptions.h"

// Placeholder until the reader lands: the slot declines.
template <class T>
void LoadPGM(const char*, ip::RasterImage<T>* image, ubrix::ProgressInterface*) {
    if (!image) return;
    throw ubrix::format_mismatch("Loading of PGM image format not implemented yet");
}

template void LoadPGM<unsigned short>(const char*, ip::RasterImage<unsigned short>*, ubrix::ProgressInterface*);
template void LoadPGM<unsigned char>(const char*, ip::RasterImage<unsigned char>*, ubrix::ProgressInterface*);
template void LoadPGM<float>(const char*, ip::RasterImage<float>*, ubrix::ProgressInterface*);
