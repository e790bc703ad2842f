#include "image_input/pgm_reader.h"

#include "foundation/exceptions.h"

// The PGM slot is kept in the chain but reads nothing: every file goes on to
// the ASCII matrix reader, which takes plain PGM text it can parse as a matrix.
namespace {

template <class T>
void Decline(ip::RasterImage<T>* image) {
    if (!image) return;
    throw ubrix::format_mismatch("Loading of PGM image format not implemented yet");
}

}  // namespace

template <class T>
void LoadPGM(const ubrix::RegularFile&, ip::RasterImage<T>* image, ubrix::ProgressInterface*) {
    Decline(image);
}

// Not even opened: a missing file is declined as any other.
template <class T>
void LoadPGM(const char*, ip::RasterImage<T>* image, ubrix::ProgressInterface*) {
    Decline(image);
}

template void LoadPGM<unsigned short>(const char*, ip::RasterImage<unsigned short>*, ubrix::ProgressInterface*);
template void LoadPGM<unsigned char>(const char*, ip::RasterImage<unsigned char>*, ubrix::ProgressInterface*);
template void LoadPGM<float>(const char*, ip::RasterImage<float>*, ubrix::ProgressInterface*);
template void LoadPGM<unsigned short>(const ubrix::RegularFile&, ip::RasterImage<unsigned short>*, ubrix::ProgressInterface*);
template void LoadPGM<unsigned char>(const ubrix::RegularFile&, ip::RasterImage<unsigned char>*, ubrix::ProgressInterface*);
template void LoadPGM<float>(const ubrix::RegularFile&, ip::RasterImage<float>*, ubrix::ProgressInterface*);
