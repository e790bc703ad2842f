/*
 * Reads the corner coordinates from a HIS header, sizes the image from them and lets
 * ReadRawSamples fill the rows. The signature test comes first because LoadImage moves on to its
 * next reader when it catches format_mismatch. The image is not resized until the header checks
 * and the check for enough samples have passed.
 */
#include "image_input/his_reader.h"

#include <string>

#include "platform/c_locale.h"
#include "foundation/exceptions.h"
#include "image_input/raw_samples.h"
#include "image_input/reader_frame.h"
#include "image_input/reader_support.h"

// HIS: a 68-byte file header beginning 0x00 0x70 with the image rectangle,
// a 32-byte image header, then the first image's 16-bit little-endian samples.
template <class T>
void LoadHIS(const ubrix::RegularFile& source, ip::RasterImage<T>* image, ubrix::ProgressInterface* progress) {
    const char* const path = source.name().c_str();
    if (!image) return;
    image_input::InputFile file(source);

    unsigned char header[68];
    if (!file.ReadAll(header, sizeof header) || header[0] != 0x00 || header[1] != 0x70)
        throw ubrix::format_mismatch("The file is not a HIS image.");
    const std::uint32_t ulx = image_input::Le16(header + 12), uly = image_input::Le16(header + 14);
    const std::uint32_t brx = image_input::Le16(header + 16), bry = image_input::Le16(header + 18);
    // Corners are inclusive, so equal ones are valid: ulx 0 and brx 1023 make 1024 columns.
    // Without this test the unsigned subtractions below could wrap round to huge sizes.
    if (ulx > brx || uly > bry) throw ubrix::format_error("Corrupted HIS file header.");
    image_input::CheckPixelCount(brx - ulx + 1, bry - uly + 1);

    {
        const image_input::ClearOnFailure clear_on_failure(image);
        if (!file.Seek(100, SEEK_SET)) throw ubrix::io_error(ubrix::io_error_message);
        image_input::RequireSamplesAhead(file, brx - ulx + 1, bry - uly + 1, 2);
        image->resize(brx - ulx + 1, bry - uly + 1);
        const std::string headline = ubrix::FormatC("Loading %u x %u 16bpp HIS", image->width, image->height);
        // Scale 1 and offset 0 keep the stored values. The result is ignored: a stopped load keeps
        // its rows, with the rest zero.
        ReadRawSamples<unsigned short>(file.get(), ByteOrder::LittleEndian, 1, 0, image, progress,
                                       headline.c_str(), path);
    }
}

IMAGE_INPUT_DEFINE_READER(LoadHIS, image_input::kUnopenableIsIoError);
