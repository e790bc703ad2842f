/*
 * Loads a DBA image in one forward pass: the whole header is read and checked, width and height
 * come from one of two header layouts, and ReadRawSamples fills the image. The mode byte picks
 * both the layout and whether a seek is needed, since in other modes the samples follow the header
 * directly. The image is left alone until the size has been checked.
 */
#include "image_input/dba_reader.h"

#include <string>

#include "platform/c_locale.h"
#include "foundation/exceptions.h"
#include "image_input/raw_samples.h"
#include "image_input/reader_frame.h"
#include "image_input/reader_support.h"

namespace {
constexpr std::int64_t kDbaHeaderBytes = 1024;
// Layout modes 2 and 3 keep 150528 bytes of other data between header and samples.
constexpr std::int64_t kDbaModeGap = 150528;
}  // namespace

// DBA: a 1024-byte big-endian header with "1234" at byte 32 and a layout mode
// at byte 47, then big-endian 16-bit samples.
template <class T>
void LoadDBA(const ubrix::RegularFile& source, ip::RasterImage<T>* image, ubrix::ProgressInterface* progress) {
    const char* const path = source.name().c_str();
    if (!image) return;
    image_input::InputFile file(source);

    unsigned char header[kDbaHeaderBytes];
    // A file shorter than the header is reported as a mismatch, not as a read error.
    if (!file.ReadAll(header, sizeof header) || header[32] != '1' || header[33] != '2' || header[34] != '3' ||
        header[35] != '4')
        throw ubrix::format_mismatch("The file is not a DBA image.");

    std::uint32_t width, height;
    const unsigned mode = header[47];
    const bool gap = mode == 2 || mode == 3;
    if (gap) {
        width = image_input::Be16(header + 116);
        height = image_input::Be16(header + 118);
    } else {
        // Each size is a 16-bit count divided by a 32-bit factor in units of 1/65536, remainder
        // dropped: a = 512 with c = 131072 gives 33554432 / 131072 = 256.
        const std::uint32_t a = image_input::Be16(header + 84), b = image_input::Be16(header + 86);
        const std::uint32_t c = image_input::Be32(header + 88), d = image_input::Be32(header + 92);
        if (c == 0 || d == 0) throw ubrix::format_error("Corrupted DBA file header.");
        width = a * 65536u / c;  // a < 65536, so a x 65536 fits 32 bits
        height = b * 65536u / d;
    }
    image_input::CheckPixelCount(width, height);
    if (gap && !file.Seek(kDbaHeaderBytes + kDbaModeGap, SEEK_SET)) throw ubrix::io_error(ubrix::io_error_message);

    {
        const image_input::ClearOnFailure clear_on_failure(image);
        // Runs after the seek and before the resize, so a header promising more samples than the
        // file holds fails without an allocation.
        image_input::RequireSamplesAhead(file, width, height, 2);
        image->resize(width, height);
        const std::string headline = ubrix::FormatC("Loading %u x %u 16bpp DBA", image->width, image->height);
        ReadRawSamples<unsigned short>(file.get(), ByteOrder::BigEndian, 1, 0, image, progress, headline.c_str(),
                                       path);
    }
}

IMAGE_INPUT_DEFINE_READER(LoadDBA, image_input::kUnopenableIsIoError);
