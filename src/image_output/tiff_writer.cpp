#include "image_output/tiff_writer.h"

#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>

#include <cinttypes>
#include <climits>
#include <cstdarg>
#include <string>
#include <type_traits>

#include "platform/c_locale.h"
#include "foundation/exceptions.h"
#include "foundation/program_identity.h"
#include "foundation/progress_interface.h"
#include "foundation/replacing_file.h"
#include "foundation/vector.h"

namespace {

// libtiff's own texts are never shown: these per-handle handlers swallow them.
int SilentTiffHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// A TIFF written through a duplicate of the replacement's descriptor, which
// libtiff closes; the replacement flushes and closes its own.
class TiffHandle {
public:
    TiffHandle(const ubrix::ReplacingFile& file, const char* name) {
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        if (!options) throw std::bad_alloc();
        TIFFOpenOptionsSetErrorHandlerExtR(options, SilentTiffHandler, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options, SilentTiffHandler, nullptr);
        const int copy = ::fcntl(file.fd(), F_DUPFD_CLOEXEC, 0);
        if (copy >= 0) tif_ = TIFFFdOpenExt(copy, name, "w", options);
        TIFFOpenOptionsFree(options);
        // A failed open leaves the descriptor to its caller.
        if (!tif_ && copy >= 0) ::close(copy);
        if (!tif_) throw ubrix::io_error(ubrix::io_error_message);
    }
    ~TiffHandle() { Close(); }
    TiffHandle(const TiffHandle&) = delete;
    TiffHandle& operator=(const TiffHandle&) = delete;
    TIFF* get() const { return tif_; }
    void Close() {
        if (tif_) TIFFClose(tif_);
        tif_ = nullptr;
    }

private:
    TIFF* tif_ = nullptr;
};

// An integer record's value as "%li" reads it with a 32-bit long: decimal,
// octal with a leading 0 or hexadecimal with 0x, out-of-range values held at
// the 32-bit limits; 0 when no number can be read.
std::int32_t ParseInt32(const char* text) {
    char* end = nullptr;
    const long long v = ubrix::StrToLongLongC(text, &end, 0);
    if (end == text) return 0;
    if (v < INT32_MIN) return INT32_MIN;
    if (v > INT32_MAX) return INT32_MAX;
    return static_cast<std::int32_t>(v);
}

// A record key that WriteRecord would take for the Software tag.
bool IsSoftwareKey(const std::string& key) {
    char* end = nullptr;
    const long long tag = ubrix::StrToLongLongC(key.c_str(), &end, 16);
    return end != key.c_str() && tag == TIFFTAG_SOFTWARE;
}

// Turns one metadata record into a tag; false when it is not written.
bool WriteRecord(TIFF* tif, const ip::MetaPiece& record) {
    if (record.key_type != ip::MetaPiece::tiff_tag) return false;
    // The key is a hexadecimal tag number (leading blanks and a 0x prefix
    // allowed, text after it ignored); parsed with range checks, not sscanf.
    char* end = nullptr;
    const long long key = ubrix::StrToLongLongC(record.key.c_str(), &end, 16);
    if (end == record.key.c_str() || key < 0 || key > 0xFFFFFFFFLL) return false;
    const auto tag = static_cast<std::uint32_t>(key);
    const TIFFField* field = TIFFFieldWithTag(tif, tag);
    if (!field) return false;
    // Tags that take a count and an array cannot be given one number or text.
    if (TIFFFieldPassCount(field)) return false;
    const int vt = record.value_type;
    switch (TIFFFieldDataType(field)) {
    case TIFF_BYTE:
    case TIFF_SHORT:
    case TIFF_LONG:
    case TIFF_SBYTE:
    case TIFF_SSHORT:
    case TIFF_SLONG: {
        if (vt != ip::MetaPiece::integer_value && vt != ip::MetaPiece::other_value) return false;
        if (TIFFFieldWriteCount(field) != 1) return false;
        return TIFFSetField(tif, tag, ParseInt32(record.value.c_str())) == 1;
    }
    case TIFF_ASCII:
        if (vt != ip::MetaPiece::text_value && vt != ip::MetaPiece::other_value) return false;
        return TIFFSetField(tif, tag, record.value.c_str()) == 1;
    case TIFF_FLOAT:
    case TIFF_DOUBLE: {
        if (vt != ip::MetaPiece::float_value && vt != ip::MetaPiece::other_value) return false;
        if (TIFFFieldWriteCount(field) != 1) return false;
        char* value_end = nullptr;
        double v = ubrix::StrToDoubleC(record.value.c_str(), &value_end);
        if (value_end == record.value.c_str()) v = 0;
        return TIFFSetField(tif, tag, v) == 1;
    }
    default:
        return false;
    }
}

// The image's tags: its metadata records (those not written go to
// unwritten), then the tags of the format written, which win over a record
// of the same tag.
template <class T>
void WriteTags(TIFF* tif, const ip::RasterImage<T>& image, std::uint32_t w, std::uint32_t h, bool wide,
               int compression, std::vector<ip::MetaPiece>* unwritten) {
    for (const ip::MetaPiece& record : image.metadata)
        if (!WriteRecord(tif, record) && unwritten) unwritten->push_back(record);

    TIFFSetField(tif, TIFFTAG_SOFTWARE, ProgramVersionText);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    if (compression != COMPRESSION_NONE && TIFFSetField(tif, TIFFTAG_COMPRESSION, compression) != 1)
        throw ubrix::io_error(ubrix::io_error_message);
    const float px = image.pixel_size_x, py = image.pixel_size_y;
    if (px > 1e-6f || py > 1e-6f) TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
    if (px > 1e-6f) TIFFSetField(tif, TIFFTAG_XRESOLUTION, 10000.0 / px);
    if (py > 1e-6f) TIFFSetField(tif, TIFFTAG_YRESOLUTION, 10000.0 / py);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, wide ? 16 : 8);
    if (wide) TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
}

// The rows of rect (clipped), 8-bit pixels widened when written wide, each
// reported. False when a report stopped the writing.
template <class T>
bool WriteRows(TIFF* tif, const ip::RasterImage<T>& image, const int* rect, bool wide, const char* path,
               ubrix::ProgressInterface* progress) {
    const std::uint32_t w = static_cast<std::uint32_t>(rect[2] - rect[0]);
    const std::uint32_t h = static_cast<std::uint32_t>(rect[3] - rect[1]);
    const std::string line1 = ubrix::FormatC("Saving %i x %i %s greylevel TIFF", int(w), int(h),
                                             wide ? "16bpp" : "8bpp");
    const std::uint64_t row_bytes = std::uint64_t(w) * (wide ? 2 : 1);
    const std::uint64_t total = row_bytes * h;

    ubrix::vector<unsigned short> widened;
    if (wide && !std::is_same_v<T, unsigned short>) widened.resize(w);
    for (std::uint32_t r = 0; r < h; ++r) {
        const T* src = image.row(static_cast<std::uint32_t>(rect[1]) + r) + rect[0];
        void* buffer;
        if constexpr (std::is_same_v<T, unsigned char>) {
            if (wide) {
                for (std::uint32_t x = 0; x < w; ++x) widened[x] = src[x];
                buffer = widened.data();
            } else {
                buffer = const_cast<T*>(src);  // native byte order, no predictor: not modified
            }
        } else {
            buffer = const_cast<T*>(src);
        }
        if (TIFFWriteScanline(tif, buffer, r, 0) != 1) throw ubrix::io_error(ubrix::io_error_message);
        if (progress && !ubrix::ReportBytes64(progress, line1.c_str(), path, row_bytes * (r + 1), total))
            return false;
    }
    return true;
}

}  // namespace

template <class T>
void SaveTIFF(const ip::RasterImage<T>& image, const char* path, std::uint8_t bits, int compression,
              const int* rect_in, std::vector<ip::MetaPiece>* unwritten, ubrix::ProgressInterface* progress) {
    static_assert(std::is_same_v<T, unsigned char> || std::is_same_v<T, unsigned short>);
    if (image.empty()) throw ubrix::invalid_operation("Unable to save an empty image.");
    int rect[4] = {rect_in[0], rect_in[1], rect_in[2], rect_in[3]};
    if (rect[0] == rect[2] || rect[1] == rect[3] || !ClipRectToImage(image, rect))
        throw ubrix::invalid_operation("Unable to save an empty or off-image rectangle.");
    if (!path) throw ubrix::io_error(ubrix::io_error_message);

    const std::uint32_t w = static_cast<std::uint32_t>(rect[2] - rect[0]);
    const std::uint32_t h = static_cast<std::uint32_t>(rect[3] - rect[1]);
    const bool wide = std::is_same_v<T, unsigned short> || !(bits == 0 || bits == 8);

    ubrix::ReplacingFile file(path);
    TiffHandle tiff(file, path);
    WriteTags(tiff.get(), image, w, h, wide, compression, unwritten);
    // Stopped: the temporary file goes; the target stays as it was.
    if (!WriteRows(tiff.get(), image, rect, wide, path, progress)) return;
    // A full disk shows here, not at TIFFClose, which reports nothing.
    if (TIFFFlush(tiff.get()) != 1) throw ubrix::io_error(ubrix::io_error_message);
    tiff.Close();
    file.Commit();
}

void RecordWrittenSoftware(std::vector<ip::MetaPiece>* records) {
    const ip::MetaPiece written(ip::MetaPiece::tiff_tag, ubrix::FormatC("%#lx", static_cast<unsigned long>(TIFFTAG_SOFTWARE)),
                                ip::MetaPiece::text_value, ProgramVersionText);
    bool kept = false;
    std::vector<ip::MetaPiece> out;
    out.reserve(records->size() + 1);
    for (ip::MetaPiece& m : *records) {
        if (m.key_type == ip::MetaPiece::tiff_tag && IsSoftwareKey(m.key)) {
            if (!kept) out.push_back(written);
            kept = true;
        } else {
            out.push_back(std::move(m));
        }
    }
    if (!kept) out.push_back(written);
    *records = std::move(out);
}

template void SaveTIFF<unsigned char>(const ip::RasterImage<unsigned char>&, const char*, std::uint8_t, int,
                                      const int*, std::vector<ip::MetaPiece>*, ubrix::ProgressInterface*);
template void SaveTIFF<unsigned short>(const ip::RasterImage<unsigned short>&, const char*, std::uint8_t, int,
                                       const int*, std::vector<ip::MetaPiece>*, ubrix::ProgressInterface*);
