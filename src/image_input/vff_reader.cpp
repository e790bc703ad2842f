/*
 * Loads greyscale SunVision VFF images: a text header is gathered line by line into VffHeader,
 * checked, and followed by raw samples that go through ReadRawSamples. Signature and most header
 * checks come before the image is touched, so a failure there leaves the caller's raster as it
 * was. The bit depth, the size checks and the reading itself run under the ClearOnFailure guard.
 */
#include "image_input/vff_reader.h"

#include <cstring>
#include <string>

#include "platform/c_locale.h"
#include "foundation/exceptions.h"
#include "image_input/raw_samples.h"
#include "image_input/reader_frame.h"
#include "image_input/reader_support.h"

namespace {

// The format is defined by reads of at most 79 characters: a longer physical
// line continues as the next header line, and the form-feed line that ends
// the header is consumed the same way.
constexpr int kVffLineBuffer = 80;

bool StartsWith(const char* line, const char* keyword) { return std::strncmp(line, keyword, std::strlen(keyword)) == 0; }

// The starting values stand for lines that never appear: zero bands or bits are refused later, and
// a zero rawsize skips the size comparison.
struct VffHeader {
    bool rank2 = false, raster = false, base_format = false;
    unsigned width = 0, height = 0, bands = 0, bits = 0;
    unsigned long rawsize = 0;
    float data_offset = 0.0f, data_scale = 1.0f;

    // Keywords must stand at the very start of the line, so "rawsize=" is not taken for "size=".
    // When a numeric keyword is repeated, the last readable value wins.
    void Apply(const char* line) {
        // Conversions are not checked: an unparsable value keeps the field.
        if (StartsWith(line, "rank=2;")) rank2 = true;
        else if (StartsWith(line, "type=raster;")) raster = true;
        else if (StartsWith(line, "size=")) ubrix::ScanC(line + 5, "%u %u", &width, &height);
        else if (StartsWith(line, "rawsize=")) ubrix::ScanC(line + 8, "%lu", &rawsize);
        else if (StartsWith(line, "bands=")) ubrix::ScanC(line + 6, "%u", &bands);
        else if (StartsWith(line, "bits=")) ubrix::ScanC(line + 5, "%u", &bits);
        else if (StartsWith(line, "format=base;")) base_format = true;
        else if (StartsWith(line, "data_offset=")) ubrix::ScanC(line + 12, "%f", &data_offset);
        else if (StartsWith(line, "data_scale=")) ubrix::ScanC(line + 11, "%f", &data_scale);
    }
};

}  // namespace

template <class T>
void LoadVFF(const ubrix::RegularFile& source, ip::RasterImage<T>* image, ubrix::ProgressInterface* progress) {
    const char* const path = source.name().c_str();
    if (!image) return;
    image_input::InputFile file(source);

    char line[kVffLineBuffer];
    if (!std::fgets(line, kVffLineBuffer, file.get())) throw ubrix::io_error(ubrix::io_error_message);
    // The whole line has to match, newline included, so a first line ending in CR LF is rejected
    // as another format.
    if (std::strcmp(line, "ncaa\n") != 0) throw ubrix::format_mismatch("The file is not a VFF image.");

    VffHeader h;
    // The form-feed line also passes through Apply, where it matches no keyword. A file that ends
    // before it throws, so the loop cannot run on.
    do {
        if (!std::fgets(line, kVffLineBuffer, file.get())) throw ubrix::io_error(ubrix::io_error_message);
        h.Apply(line);
    } while (line[0] != '\f');

    if (!h.rank2) throw ubrix::format_error("Rank of the SunVision image file is not equal to 2. Unable to handle.");
    if (!h.raster) throw ubrix::format_error("The SunVision image is not of raster type. Unable to handle.");
    if (h.bands != 1)
        throw ubrix::format_error(
            "The SunVision image is not monochrome or has invalid/unknown/or more than one number of bands. Unable "
            "to handle.");
    if (!h.base_format)
        throw ubrix::format_error("The SunVision image file is not in \"base\" format. Unable to handle.");
    // Gives 1 for 1 to 8 bits and 2 for 9 to 16: 8 / 9 + 1 is 1, 9 / 9 + 1 is 2. The product below
    // is formed in 64 bits; 640 x 480 at 12 bits must give a rawsize of 614400.
    const std::uint64_t sample_bytes = h.bits ? h.bits / 9 + 1 : 0;
    if (h.rawsize != 0 && std::uint64_t(h.width) * h.height * sample_bytes != h.rawsize)
        throw ubrix::format_error(
            "Inconsistency: rawsize from the header of VFF (SunVision) image differs from the calculated size!");

    {
        const image_input::ClearOnFailure clear_on_failure(image);
        if (h.bits < 1 || h.bits > 16)
            throw ubrix::format_error(
                "Unsupported \"bits\" value in SunVision image (only greylevel images with bits per pixel <= 16 are "
                "supported at the moment).");
        const bool bytes = h.bits <= 8;
        // Both checks precede the resize, the first step that acts on the dimensions the header
        // claims.
        image_input::RequireSamplesAhead(file, h.width, h.height, bytes ? 1 : 2);
        image_input::CheckPixelCount(h.width, h.height);
        image->resize(h.width, h.height);
        const std::string headline =
            ubrix::FormatC("Loading %u x %u %ubpp VFF", image->width, image->height, h.bits);
        if (bytes)
            ReadRawSamples<unsigned char>(file.get(), ByteOrder::Unknown, h.data_scale, h.data_offset, image,
                                          progress, headline.c_str(), path);
        else
            ReadRawSamples<unsigned short>(file.get(), ByteOrder::Unknown, h.data_scale, h.data_offset, image,
                                           progress, headline.c_str(), path);
    }
}

IMAGE_INPUT_DEFINE_READER(LoadVFF, image_input::kUnopenableIsIoError);
