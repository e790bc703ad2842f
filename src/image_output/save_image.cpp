/*
 * Writes a 16-bit grey image to a path in the format that a numeric code picks. SaveImageAs checks
 * the code, image and path before it opens anything, then hands the TIFF codes to SaveTIFF, which
 * replaces the target itself. The other codes share one ReplacingFile: a writer per format wraps
 * it in a CheckedFile, writes header and samples in file order and calls Finish. Failures travel
 * as exceptions, so Commit is reached only after a writer has flushed and closed its stream.
 */
#include "image_output/save_image.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <tiffio.h>

#include "platform/c_locale.h"
#include "foundation/exceptions.h"
#include "foundation/numeric_convert.h"
#include "foundation/replacing_file.h"
#include "image_output/tiff_writer.h"

namespace {

using Image = ip::RasterImage<unsigned short>;

// A buffered stream over the replacement's descriptor whose every write is
// checked; Finish reports a failed flush or close, where a full disk often
// shows first.
class CheckedFile {
public:
    // The buffer has to be set before the first write, as setvbuf is only valid on a stream not
    // yet used.
    explicit CheckedFile(const ubrix::ReplacingFile& file) : f_(file.OpenStdio()) {
        std::setvbuf(f_.get(), nullptr, _IOFBF, 1 << 20);
    }

    // Success may only mean that the bytes reached the buffer, so a writer must still call Finish
    // before the file is committed.
    void Write(const void* data, std::size_t n) {
        if (n && std::fwrite(data, 1, n, f_.get()) != n) throw ubrix::io_error(ubrix::io_error_message);
    }
    void Write(const std::string& s) { Write(s.data(), s.size()); }
    void Finish() {
        // Ownership is released first so that f_ does not close the stream a second time. Flush
        // and close both run before either result is judged, so a failed flush does not leak the
        // stream. Nothing can be written after this.
        std::FILE* f = f_.release();
        const bool ok = std::fflush(f) == 0 && !std::ferror(f);
        const bool closed = std::fclose(f) == 0;
        if (!ok || !closed) throw ubrix::io_error(ubrix::io_error_message);
    }

private:
    ubrix::StdioFile f_;
};

// Stores the low 16 bits only: 0x1234 becomes 34 12, and higher bits are dropped, so callers check
// the range first.
void Put16LE(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void Put32LE(unsigned char* p, std::uint32_t v) {
    Put16LE(p, v & 0xFFFF);
    Put16LE(p + 2, v >> 16);
}
void Put16BE(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}
// High half first: 65536 becomes 00 01 00 00.
void Put32BE(unsigned char* p, std::uint32_t v) {
    Put16BE(p, v >> 16);
    Put16BE(p + 2, v & 0xFFFF);
}

// Writes every row as 16-bit samples in the given byte order.
void WriteSamples16(CheckedFile& out, const Image& image, std::endian order) {
    // With no swap needed the samples go out in one write, which relies on image.data holding the
    // rows back to back without padding.
    if (order == std::endian::native) {
        out.Write(image.data.data(), std::size_t(image.data.size()) * 2);
        return;
    }
    std::vector<unsigned short> row(image.width);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const unsigned short* src = image.row(y);
        // Swaps into a scratch row because the image is const. For 0x1234 the shifts give 0x12 and
        // 0x123400, and the cast keeps 0x3412.
        for (std::uint32_t x = 0; x < image.width; ++x)
            row[x] = static_cast<unsigned short>((src[x] >> 8) | (src[x] << 8));
        out.Write(row.data(), row.size() * 2);
    }
}

// For headers with 16-bit size fields, where a width of 65536 would be stored as 0. Called before
// any byte is written.
void RequireFits16Bit(const Image& image, const char* format) {
    if (image.width > 0xFFFF || image.height > 0xFFFF)
        throw ubrix::format_error(ubrix::FormatC("The image is too large for the %s format.", format));
}

void SaveVFF(const Image& image, const ubrix::ReplacingFile& file) {
    CheckedFile out(file);
    std::string header = "ncaa\nrank=2;\ntype=raster;\nformat=base;\nbands=1;\nbits=16;\n";
    header += ubrix::FormatC("size=%u %u;\n", image.width, image.height);
    // The reader checks the raw size in 32 bits; leave it out where it cannot hold it.
    const std::uint64_t raw = std::uint64_t(image.width) * image.height * 2;
    // For example, 50000 x 50000 gives 5,000,000,000 bytes, above 4,294,967,295, so the line is
    // omitted.
    if (raw <= UINT32_MAX) header += ubrix::FormatC("rawsize=%llu;\n", static_cast<unsigned long long>(raw));
    header += "\f\n";
    out.Write(header);
    // Two-byte VFF samples are big-endian.
    WriteSamples16(out, image, std::endian::big);
    out.Finish();
}

void SaveDBA(const Image& image, const ubrix::ReplacingFile& file) {
    RequireFits16Bit(image, "DBA");
    CheckedFile out(file);
    unsigned char header[1024] = {};
    std::memcpy(header + 32, "1234", 4);
    header[47] = 0;  // divided layout: width = a * 65536 / c with c = 65536
    Put16BE(header + 84, image.width);
    Put16BE(header + 86, image.height);
    // With c at 65536 the reader's formula returns the stored number itself: 512 * 65536 / 65536 =
    // 512.
    Put32BE(header + 88, 65536);
    Put32BE(header + 92, 65536);
    out.Write(header, sizeof header);
    WriteSamples16(out, image, std::endian::big);
    out.Finish();
}

void SaveLMG(const Image& image, const ubrix::ReplacingFile& file) {
    RequireFits16Bit(image, "LMG");
    CheckedFile out(file);
    unsigned char header[10] = {0x01, 0xD0};
    Put16LE(header + 2, 10);
    Put16LE(header + 4, image.width);
    Put16LE(header + 6, image.height);
    Put16LE(header + 8, 16);
    out.Write(header, sizeof header);
    WriteSamples16(out, image, std::endian::little);
    // One byte of whole micrometres after the samples, when the size fits it.
    // The reader gives both directions that one value, so pixels that are not
    // square get no byte rather than a size that is neither of theirs.
    const double size = image.pixel_size_x;
    // The bounds keep the rounded size within a byte, so 100.3 is stored as 100. A size of 0,
    // meaning none is known, gets no byte.
    if (image.pixel_size_x == image.pixel_size_y && size >= 0.5 && size < 255.5) {
        const unsigned char b = ubrix::SaturateRound<unsigned char>(size);
        out.Write(&b, 1);
    }
    out.Finish();
}

// An 8-bit palette BMP (40-byte header, bottom-up rows padded to 4 bytes) of
// index(pixel) for every pixel.
template <class IndexOf>
void SaveBMP8(const Image& image, const ubrix::ReplacingFile& file, const DisplayPalette& palette, IndexOf index_of) {
    // BMP sizes are signed 32-bit fields, and a negative height would mean top-down rows.
    if (image.width > INT32_MAX || image.height > INT32_MAX)
        throw ubrix::format_error("The image is too large for the BMP format.");
    // Rounds up to a multiple of 4, so a width of 5 takes 8 bytes. The 64-bit sum cannot wrap for
    // widths near the limit.
    const std::uint64_t row_bytes = (std::uint64_t(image.width) + 3) / 4 * 4;
    const std::uint64_t pixel_bytes = row_bytes * image.height;
    const std::uint64_t file_size = 14 + 40 + 1024 + pixel_bytes;
    CheckedFile out(file);
    unsigned char header[14 + 40] = {'B', 'M'};
    // A size that does not fit the 32-bit field is written as 0, not cut to its low bits; the
    // pixel size below is treated alike.
    Put32LE(header + 2, file_size <= UINT32_MAX ? static_cast<std::uint32_t>(file_size) : 0);
    // Offset of the first pixel: both headers and the 256 four-byte palette entries, 1078 bytes.
    Put32LE(header + 10, 14 + 40 + 1024);
    Put32LE(header + 14, 40);
    Put32LE(header + 18, image.width);
    Put32LE(header + 22, image.height);
    Put16LE(header + 26, 1);
    Put16LE(header + 28, 8);
    Put32LE(header + 34, pixel_bytes <= UINT32_MAX ? static_cast<std::uint32_t>(pixel_bytes) : 0);
    Put32LE(header + 46, 256);
    out.Write(header, sizeof header);
    unsigned char pal[1024];
    for (int i = 0; i < 256; ++i) {
        // BMP palette entries are stored blue, green, red and a zero byte.
        pal[4 * i + 0] = palette[i].b;
        pal[4 * i + 1] = palette[i].g;
        pal[4 * i + 2] = palette[i].r;
        pal[4 * i + 3] = 0;
    }
    out.Write(pal, sizeof pal);
    // One buffer serves all rows. Only the first width bytes are ever overwritten, so the padding
    // stays zero.
    std::vector<unsigned char> row(row_bytes, 0);
    for (std::uint32_t i = 0; i < image.height; ++i) {
        // Bottom-up order: with height 3 the rows go out as 2, 1, 0.
        const unsigned short* src = image.row(image.height - 1 - i);
        for (std::uint32_t x = 0; x < image.width; ++x) row[x] = index_of(src[x]);
        out.Write(row.data(), row.size());
    }
    out.Finish();
}

// Index and grey are equal here, so the byte chosen from a sample is shown unchanged, unlike in
// the display palette with its offset and colours.
DisplayPalette GreyPalette() {
    DisplayPalette p;
    for (int i = 0; i < 256; ++i) {
        const auto g = static_cast<std::uint8_t>(i);
        p[i] = {g, g, g};
    }
    return p;
}

}  // namespace

void SaveImageAs(const Image& image, const char* path, int format_code,
                 const ip::Lut<unsigned short, unsigned char>* display_lut, const DisplayPalette* palette,
                 ubrix::ProgressInterface* progress) {
    // Unknown codes are refused before a file is opened. The second switch has no default, so a
    // new code belongs in both: listed only here, it would commit an empty file.
    switch (format_code) {
    case SaveFormatTiff:
    case SaveFormatLzwTiff:
    case SaveFormatVff:
    case SaveFormatDba:
    case SaveFormatLmg:
    case SaveFormatBmpLowByte:
    case SaveFormatBmpHighByte:
    case SaveFormatBmpDisplay:
        break;
    default:
        throw std::invalid_argument("Invalid image format specifier.");
    }
    if (image.empty()) throw ubrix::invalid_operation("Unable to save an empty image.");
    if (!path || !*path) throw std::invalid_argument("Filename is not specified.");

    if (format_code == SaveFormatTiff || format_code == SaveFormatLzwTiff) {
        // The rectangle's corners are ints, hence the size limit, which is tested before rect is
        // used.
        const int rect[4] = {0, 0, static_cast<int>(image.width), static_cast<int>(image.height)};
        if (image.width > INT32_MAX || image.height > INT32_MAX)
            throw ubrix::format_error("The image is too large for the TIFF format.");
        // The null argument means metadata records that cannot be written as tags are dropped
        // unreported. A save stopped through progress also returns normally, with the target left
        // as it was.
        SaveTIFF(image, path, 16, format_code == SaveFormatTiff ? COMPRESSION_NONE : COMPRESSION_LZW, rect,
                 nullptr, progress);
        return;
    }
    // Checked before the replacement is opened, since the table is dereferenced below; a null
    // palette is allowed.
    if (format_code == SaveFormatBmpDisplay && !display_lut) throw std::invalid_argument("Invalid argument.");

    ubrix::ReplacingFile file(path);
    switch (format_code) {
    case SaveFormatVff: SaveVFF(image, file); break;
    case SaveFormatDba: SaveDBA(image, file); break;
    case SaveFormatLmg: SaveLMG(image, file); break;
    case SaveFormatBmpLowByte:
        // A sample of 0x1234 gives index 0x34 here and 0x12 in the high-byte case.
        SaveBMP8(image, file, GreyPalette(),
                 [](unsigned short v) { return static_cast<unsigned char>(v & 0xFF); });
        break;
    case SaveFormatBmpHighByte:
        SaveBMP8(image, file, GreyPalette(),
                 [](unsigned short v) { return static_cast<unsigned char>(v >> 8); });
        break;
    case SaveFormatBmpDisplay: {
        const DisplayPalette shown = palette ? *palette : MakeDisplayPalette();
        // Samples index the table directly, so it must hold 65536 entries.
        const unsigned char* table = display_lut->table.data();
        SaveBMP8(image, file, shown, [table](unsigned short v) { return table[v]; });
        break;
    }
    }
    // Must stay last: an exception from a writer skips it.
    file.Commit();
}
