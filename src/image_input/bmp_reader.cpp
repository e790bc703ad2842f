#include "image_input/bmp_reader.h"

#include <cstring>
#include <string>

#include "platform/c_locale.h"
#include "foundation/exceptions.h"
#include "foundation/pixel_policy.h"
#include "foundation/vector.h"
#include "image_input/reader_frame.h"
#include "image_input/reader_support.h"

namespace {

using image_input::Le16;
using image_input::Le32;

struct BmpLayout {
    std::uint32_t data_offset = 0;
    std::uint32_t width = 0, height = 0;
    bool top_down = false;
    unsigned planes = 0, bits = 0;
    // Palette as blue, green, red entries of entry_bytes each; what the file
    // does not supply stays 0 (black).
    unsigned char palette[1024] = {};
    unsigned entry_bytes = 4;
};

// Reads and checks everything before the pixel rows; leaves the file at the
// first row. Nothing here touches the image.
BmpLayout ReadBmpHeader(image_input::InputFile& file) {
    BmpLayout b;
    unsigned char fh[14];
    const std::size_t got = file.Read(fh, 2);
    if (got < 2 || fh[0] != 'B' || fh[1] != 'M') throw ubrix::format_mismatch("The file is not a BMP image.");
    file.ReadOrThrow(fh + 2, 12);
    b.data_offset = Le32(fh + 10);

    unsigned char ih[40];
    file.ReadOrThrow(ih, 12);
    const std::uint32_t header_size = Le32(ih);
    std::int64_t palette_start, palette_max;
    bool negative_width = false;
    if (header_size >= 40) {
        // Larger headers (108, 124 bytes) begin with the same 40 bytes.
        file.ReadOrThrow(ih + 12, 28);
        // Signed 32-bit numbers; their size is taken in unsigned arithmetic,
        // where that of INT_MIN (2^31) is defined as well.
        const std::uint32_t w = Le32(ih + 4), h = Le32(ih + 8);
        negative_width = (w >> 31) != 0;
        b.width = negative_width ? 0u - w : w;
        b.top_down = (h >> 31) != 0;
        b.height = b.top_down ? 0u - h : h;
        b.planes = Le16(ih + 12);
        b.bits = Le16(ih + 14);
        if (ih[16] | ih[17] | ih[18] | ih[19]) throw ubrix::format_error("Compressed BMP images are not supported");
        palette_start = 14 + std::int64_t(header_size);
        palette_max = 1024;
        b.entry_bytes = 4;
    } else {
        b.width = Le16(ih + 4);
        b.height = Le16(ih + 6);
        b.planes = Le16(ih + 8);
        b.bits = Le16(ih + 10);
        palette_start = 26;
        palette_max = 768;
        b.entry_bytes = 3;
    }
    std::int64_t palette_bytes = std::int64_t(b.data_offset) - palette_start;
    if (palette_bytes > palette_max) palette_bytes = palette_max;
    if (palette_bytes > 0) {
        if (!file.Seek(palette_start, SEEK_SET)) throw ubrix::io_error(ubrix::io_error_message);
        file.ReadOrThrow(b.palette, static_cast<std::size_t>(palette_bytes));
    }
    file.Seek(b.data_offset, SEEK_SET);  // a failure shows in the row reads

    if (b.width == 0 || b.height == 0) throw ubrix::format_error("BMP image has zero dimentions");
    if (negative_width) throw ubrix::format_error("BMP images with a negative width are not supported");
    if (b.planes != 1) throw ubrix::format_error("Multiplanes BMP images are not supported");
    switch (b.bits) {
        case 1: case 2: case 4: case 8: case 24: case 32: break;
        default:
            throw ubrix::format_error(ubrix::FormatC(
                "Unsupported bits-per-pixel value (bpp=%i, !=1|2|4|8|24|32) in BMP file.", int(b.bits)));
    }
    return b;
}

std::uint64_t RowBytes(std::uint64_t width, unsigned bits) {
    std::uint64_t bytes;
    switch (bits) {
        case 1: bytes = (width + 7) / 8; break;
        case 2: bytes = (width + 3) / 4; break;
        case 4: bytes = (width + 1) / 2; break;
        case 8: bytes = width; break;
        case 24: bytes = 3 * width; break;
        default: return 4 * width;
    }
    return (bytes + 3) / 4 * 4;
}

// Every row pixel is one table look-up: by palette index at the palette
// depths, by blue + green + red sum otherwise.
template <class T>
void DecodeRow(const unsigned char* in, T* out, std::uint32_t width, unsigned bits, const T* by_index,
               const T* by_sum) {
    switch (bits) {
        case 1:
            for (std::uint32_t x = 0; x < width; ++x) out[x] = by_index[(in[x >> 3] >> (7 - (x & 7))) & 1];
            break;
        case 2:
            for (std::uint32_t x = 0; x < width; ++x) out[x] = by_index[(in[x >> 2] >> (6 - 2 * (x & 3))) & 3];
            break;
        case 4:
            for (std::uint32_t x = 0; x < width; ++x) out[x] = by_index[(in[x >> 1] >> (4 - 4 * (x & 1))) & 15];
            break;
        case 8:
            for (std::uint32_t x = 0; x < width; ++x) out[x] = by_index[in[x]];
            break;
        case 24:
            for (std::uint32_t x = 0; x < width; ++x, in += 3) out[x] = by_sum[in[0] + in[1] + in[2]];
            break;
        default:
            for (std::uint32_t x = 0; x < width; ++x, in += 4) out[x] = by_sum[in[0] + in[1] + in[2]];
            break;
    }
}

}  // namespace

template <class T>
void LoadBMP(const ubrix::RegularFile& source, ip::RasterImage<T>* image, ubrix::ProgressInterface* progress) {
    const char* const path = source.name().c_str();
    if (!image) return;
    image_input::InputFile file(source);
    const BmpLayout b = ReadBmpHeader(file);

    // Grey of a colour: the mean of blue, green and red (rounded half up for
    // integer pixels), a function of their sum alone.
    T by_sum[766];
    for (unsigned s = 0; s < 766; ++s) by_sum[s] = ip::PixelPolicy<T>::Mean3(s, 0, 0);
    T by_index[256];
    for (unsigned i = 0; i < 256; ++i) {
        const unsigned char* e = b.palette + i * b.entry_bytes;
        by_index[i] = by_sum[e[0] + e[1] + e[2]];
    }

    {
        const image_input::ClearOnFailure clear_on_failure(image);
        const std::uint64_t row_bytes = RowBytes(b.width, b.bits);
        // The rows stand from the data offset on: a file too short for them
        // fails as its first short row would, before the image is allocated.
        image_input::RequireSamplesAhead(file, row_bytes, b.height, 1);
        image_input::CheckPixelCount(b.width, b.height);
        image->resize(b.width, b.height);
        const std::string headline =
            ubrix::FormatC("Loading %u x %u %ubpp BMP", image->width, image->height, b.bits);
        ubrix::vector<unsigned char> row;
        row.resize_elements(row_bytes);
        const std::uint64_t total = row_bytes * b.height;
        for (std::uint32_t i = 0; i < b.height; ++i) {
            const std::uint32_t y = b.top_down ? i : b.height - 1 - i;
            if (!file.ReadAll(row.data(), static_cast<std::size_t>(row_bytes)))
                throw ubrix::io_error(ubrix::io_error_message);
            DecodeRow(row.data(), image->row(y), b.width, b.bits, by_index, by_sum);
            if (progress && !image_input::ReportBytes64(progress, headline.c_str(), path, row_bytes * (i + 1), total)) {
                // rows not reached are set to 0
                for (std::uint32_t j = i + 1; j < b.height; ++j) {
                    const std::uint32_t yy = b.top_down ? j : b.height - 1 - j;
                    std::memset(image->row(yy), 0, std::size_t(b.width) * sizeof(T));
                }
                return;
            }
        }
    }
}

IMAGE_INPUT_DEFINE_READER(LoadBMP, image_input::kUnopenableIsIoError);
