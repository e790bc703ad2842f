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
#include "image_input/reader_frame.h"
#include "image_input/tiff_reader.h"
#include "image_input/vff_reader.h"
#include "image_input/xyz_reader.h"

template <class T>
void LoadImage(const ubrix::RegularFile& file, ip::RasterImage<T>* image, ubrix::ProgressInterface* progress) {
    if (!image) return;
    static constexpr image_input::FileReader<T> slots[] = {
        &LoadTIFF<T>, &LoadDICOM<T>, &LoadPNG<T>, &LoadAVS<T>, &LoadXYZ<T>, &LoadVFF<T>,  &LoadHIS<T>,
        &LoadLMG<T>,  &LoadDBA<T>,   &LoadBMP<T>, &LoadDXML<T>, &LoadPGM<T>, &LoadASCII<T>,
    };
    for (image_input::FileReader<T> reader : slots) {
        try {
            reader(file, image, progress);
            return;
        } catch (const ubrix::format_mismatch&) {
            // not this slot's format: try the next one
        }
    }
    throw ubrix::format_mismatch("Unsupported image format.");
}

// By name the file is opened once for every slot: a FIFO or a device would
// block the readers or never end.
IMAGE_INPUT_DEFINE_READER(LoadImage, image_input::kUnopenableIsIoError);
