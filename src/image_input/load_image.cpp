#include "image_input/load_image.h"

#include <filesystem>
#include <system_error>

#include "foundation/exceptions.h"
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
using Reader = void (*)(const char*, ip::RasterImage<T>*, ubrix::ProgressInterface*);

template <class T>
void AsciiSlot(const char* path, ip::RasterImage<T>* image, ubrix::ProgressInterface*) {
    LoadASCII<T>(path, image);
}

}  // namespace

template <class T>
void LoadImage(const char* path, ip::RasterImage<T>* image, ubrix::ProgressInterface* progress) {
    if (!image) return;

    // A FIFO or a device would block the readers or never end.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        throw ubrix::io_error(ubrix::io_error_message);

    static constexpr Reader<T> slots[] = {
        &LoadTIFF<T>, &LoadDICOM<T>, &LoadPNG<T>, &LoadAVS<T>, &LoadXYZ<T>, &LoadVFF<T>,  &LoadHIS<T>,
        &LoadLMG<T>,  &LoadDBA<T>,   &LoadBMP<T>, &LoadDXML<T>, &LoadPGM<T>, &AsciiSlot<T>,
    };
    for (Reader<T> reader : slots) {
        try {
            reader(path, image, progress);
            return;
        } catch (const ubrix::format_mismatch&) {
            // not this slot's format: try the next one
        }
    }
    throw ubrix::format_mismatch("Unsupported image format.");
}

template void LoadImage<unsigned short>(const char*, ip::RasterImage<unsigned short>*, ubrix::ProgressInterface*);
template void LoadImage<unsigned char>(const char*, ip::RasterImage<unsigned char>*, ubrix::ProgressInterface*);
template void LoadImage<float>(const char*, ip::RasterImage<float>*, ubrix::ProgressInterface*);
