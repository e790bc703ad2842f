#include "image_input/load_image.h"

#include "foundation/exceptions.h"
#include "foundation/regular_file.h"
#include "image_input/ascii_reader.h"
#include "image_input/avs_reader.h"
#include "image_input/bmp_reader.h"
#include "image_input/dba_reader.h"
#include "image_input/dicom_reader.h"
#include "image_input/dxml_reader.h"
#include "image_input/his_reader.h"
#include "image_input/lmg_reader.h"
#include "image_input/pgm_reader.h"
#include "image_input/png_reader.h"
#include "image_input/tiff_reader.h"
#include "image_input/vff_reader.h"
#include "image_input/xyz_reader.h"

namespace {

template <class T>
using Reader = void (*)(const ubrix::RegularFile&, ip::RasterImage<T>*, ubrix::ProgressInterface*);

template <class T>
void AsciiSlot(const ubrix::RegularFile& file, ip::RasterImage<T>* image, ubrix::ProgressInterface*) {
    LoadASCII<T>(file, image);
}

}  // namespace

template <class T>
void LoadImage(const ubrix::RegularFile& file, ip::RasterImage<T>* image, ubrix::ProgressInterface* progress) {
    if (!image) return;
    static constexpr Reader<T> slots[] = {
        &LoadTIFF<T>, &LoadDICOM<T>, &LoadPNG<T>, &LoadAVS<T>, &LoadXYZ<T>, &LoadVFF<T>,  &LoadHIS<T>,
        &LoadLMG<T>,  &LoadDBA<T>,   &LoadBMP<T>, &LoadDXML<T>, &LoadPGM<T>, &AsciiSlot<T>,
    };
    for (Reader<T> reader : slots) {
        try {
            reader(file, image, progress);
            return;
        } catch (const ubrix::format_mismatch&) {
            // not this slot's format: try the next one
        }
    }
    throw ubrix::format_mismatch("Unsupported image format.");
}

template <class T>
void LoadImage(const char* path, ip::RasterImage<T>* image, ubrix::ProgressInterface* progress) {
    if (!image) return;
    // Opened once for every slot: a FIFO or a device would block the readers or never end.
    LoadImage<T>(ubrix::OpenRegularFile(path), image, progress);
}

template void LoadImage<unsigned short>(const char*, ip::RasterImage<unsigned short>*, ubrix::ProgressInterface*);
template void LoadImage<unsigned char>(const char*, ip::RasterImage<unsigned char>*, ubrix::ProgressInterface*);
template void LoadImage<float>(const char*, ip::RasterImage<float>*, ubrix::ProgressInterface*);
template void LoadImage<unsigned short>(const ubrix::RegularFile&, ip::RasterImage<unsigned short>*,
                                        ubrix::ProgressInterface*);
template void LoadImage<unsigned char>(const ubrix::RegularFile&, ip::RasterImage<unsigned char>*,
                                       ubrix::ProgressInterface*);
template void LoadImage<float>(const ubrix::RegularFile&, ip::RasterImage<float>*, ubrix::ProgressInterface*);
