#include "image_input/dicom_reader.h"

#include "foundation/exceptions.h"

// Placeholder until the library-based reader lands: the slot declines.
template <class T>
void LoadDICOM(const char*, ip::RasterImage<T>* image, ubrix::ProgressInterface*) {
    if (!image) return;
    throw ubrix::format_mismatch("The file cannot be treated as a DICOM image (status code: 0)");
}

template void LoadDICOM<unsigned short>(const char*, ip::RasterImage<unsigned short>*, ubrix::ProgressInterface*);
template void LoadDICOM<unsigned char>(const char*, ip::RasterImage<unsigned char>*, ubrix::ProgressInterface*);
template void LoadDICOM<float>(const char*, ip::RasterImage<float>*, ubrix::ProgressInterface*);
