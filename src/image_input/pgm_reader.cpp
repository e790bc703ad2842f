#include "image_input/pgm_reader.h"

#include "foundation/exceptions.h"

// The PGM slot is kept in the chain but reads nothing: every file goes on to
// the ASCII matrix reader, which takes plain PGM text it can parse as a matrix.
template <class T>
void LoadPGM(const char*, ip::RasterImage<T>* image, ubrix::ProgressInterface*) {
    if (!image) return;
    throw ubrix::format_mismatch("Loading of PGM image format not implemented yet");
}

template void LoadPGM<unsigned short>(const char*, ip::RasterImage<unsigned short>*, ubrix::ProgressInterface*);
template void LoadPGM<unsigned char>(const char*, ip::RasterImage<unsigned char>*, ubrix::ProgressInterface*);
template void LoadPGM<float>(const char*, ip::RasterImage<float>*, ubrix::ProgressInterface*);
