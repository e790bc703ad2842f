#include "image_input/lmg_reader.h"

#include <string>

#include "platform/c_locale.h"
#include "foundation/exceptions.h"
#include "image_input/raw_samples.h"
#include "image_input/reader_frame.h"
#include "image_input/reader_support.h"

// LMG: a 10-byte little-endian header (0x01 0xD0, data offset, width, height,
// pixel depth), two bytes per sample whatever the depth, and an optional
// byte behind the samples with the pixel size in micrometres.
template <class T>
void LoadLMG(const ubrix::RegularFile& source, ip::RasterImage<T>* image, ubrix::ProgressInterface* progress) {
    const char* const path = source.name().c_str();
    if (!image) return;
    image_input::InputFile file(source);

    unsigned char header[10];
    if (!file.ReadAll(header, sizeof header) || header[0] != 0x01 || header[1] != 0xD0)
        throw ubrix::format_mismatch("The file is not a LMG image.");
    const std::uint32_t data_offset = image_input::Le16(header + 2);
    const std::uint32_t width = image_input::Le16(header + 4), height = image_input::Le16(header + 6);
    const std::uint32_t depth = image_input::Le16(header + 8);
    if (depth < 1 || depth > 16)
        throw ubrix::format_error("Corrupted LMG file header: specified pixel depth < 1 or > 16");

    {
        const image_input::ClearOnFailure clear_on_failure(image);
        if (!file.Seek(data_offset, SEEK_SET)) throw ubrix::io_error(ubrix::io_error_message);
        image_input::RequireSamplesAhead(file, width, height, 2);
        image->resize(width, height);
        const std::string headline =
            ubrix::FormatC("Loading %u x %u %ubpp LMG", image->width, image->height, depth);
        const bool complete = ReadRawSamples<unsigned short>(file.get(), ByteOrder::LittleEndian, 1, 0, image,
                                                             progress, headline.c_str(), path);
        // A load stopped before the last sample keeps pixel size 0 rather than
        // taking a sample byte for it. A stop at the last row's report has
        // read every sample: the file then stands at the pixel-size byte.
        const std::int64_t samples_end = std::int64_t(data_offset) + std::int64_t(image->width) * image->height * 2;
        unsigned char pixel_size;
        if ((complete || file.Tell() == samples_end) && file.ReadAll(&pixel_size, 1)) {
            image->pixel_size_x = pixel_size;
            image->pixel_size_y = pixel_size;
        }
    }
}

IMAGE_INPUT_DEFINE_READER(LoadLMG, image_input::kUnopenableIsIoError);
