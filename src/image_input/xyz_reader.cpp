/*
 * Reads a four-byte size header, decides from it and the file length whether the file is XYZ, and
 * only then changes the caller's image. No signature is tested, so the exact length is what tells
 * this format from others.
 */
#include "image_input/xyz_reader.h"

#include <string>

#include "platform/c_locale.h"
#include "foundation/exceptions.h"
#include "image_input/raw_samples.h"
#include "image_input/reader_frame.h"
#include "image_input/reader_support.h"

// XYZ: width and height as little-endian 16-bit numbers, then the 16-bit
// little-endian samples; the file length must match exactly.
template <class T>
void LoadXYZ(const ubrix::RegularFile& source, ip::RasterImage<T>* image, ubrix::ProgressInterface* progress) {
    const char* const path = source.name().c_str();
    if (!image) return;
    image_input::InputFile file(source);

    unsigned char header[4];
    bool recognised = file.ReadAll(header, 4);
    const std::uint32_t w = image_input::Le16(header), h = image_input::Le16(header + 2);
    if (recognised) {
        // A 3 x 2 image must be 3 * 2 * 2 + 4 = 16 bytes long. The product is taken in 64 bits
        // because 65535 x 65535 samples need more than 32.
        recognised = w != 0 && h != 0 && file.Seek(0, SEEK_END) &&
                     file.Tell() == std::int64_t(std::uint64_t(w) * h * 2 + 4);
    }
    if (!recognised) throw ubrix::format_mismatch("The file is not a valid XYZ image.");
    // The length test left the stream at its end.
    if (!file.Seek(4, SEEK_SET)) throw ubrix::io_error(ubrix::io_error_message);

    {
        const image_input::ClearOnFailure clear_on_failure(image);
        image->resize(w, h);
        const std::string headline = ubrix::FormatC("Loading %u x %u 16bpp XYZ", image->width, image->height);
        ReadRawSamples<unsigned short>(file.get(), ByteOrder::LittleEndian, 1, 0, image, progress,
                                       headline.c_str(), path);
        // The format carries no pixel size, so a value left from an earlier image must not
        // survive.
        image->pixel_size_x = 0;
        image->pixel_size_y = 0;
    }
}

IMAGE_INPUT_DEFINE_READER(LoadXYZ, image_input::kUnopenableIsIoError);
