#include "image_input/tiff_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/c_locale.h"
#include "foundation/exceptions.h"
#include "foundation/known_meta_keys.h"
#include "foundation/meta_key_text.h"
#include "foundation/pixel_policy.h"
#include "foundation/progress_interface.h"
#include "foundation/vector.h"
#include "image_input/reader_frame.h"
#include "image_input/reader_support.h"
#include "services/messaging.h"

namespace {

const char* const kNotTiff = "The file is not a TIFF image.";
const char* const kSamplesText =
    "Unsupported or invalid samples-per-pixel value in TIFF image:\nonly single sample (integer of floating point "
    "grey value)\nor 3 samples per pixel (integer RGB) data formats are supported.";
const char* const kPlanarText =
    "TIFFs with multiple samples per pixel stored in different planes (i.e. non contiguously) are not supported.";
const char* const kSampleFormatText =
    "Unsupported or invalid sample format of TIFF image (only positive (unsigned) integers and floating point sample "
    "data are supported).";
const char* const kFloatBitsText =
    "Bits per sample value in TIFF image does not correspond to the declared sample format (e.g. floating point "
    "samples must have 32 bits for storage).";
const char* const kTiledText =
    "Tiled TIFF files are not supported: only TIFF images whose rows are stored in strips are read.";
const char* const kPhotometricWarning =
    "Unknown or not explicitly supported TIFF photometric interpretation.  Color/Grey values could be wrongly "
    "interpreted therefore.";
const char* const kOrientationWarning =
    "The image has 'TIFFTAG_ORIENTATION' different from the default 'ORIENTATION_TOPLEFT'.\nThis tag is "
    "responsible for _visual_ image appiarence with respect to its physical\norigin.  Due to resulting "
    "inconsistency of visual and physical image origins, the tag\nis intentionally ignored so you may experience "
    "mirrored appearence of the image.";

// The library's diagnostics for one handle: silent while the file is opened
// (a foreign file is no news to the user), then handed on to the library's
// process-wide handlers as if this reader had installed none.
struct Diagnostics {
    bool muted = true;
};

int OnDiagnostic(TIFF*, void* user_data, const char*, const char*, va_list) {
    return static_cast<Diagnostics*>(user_data)->muted ? 1 : 0;
}

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

TIFF* OpenQuietly(const ubrix::RegularFile& source, Diagnostics* diagnostics) {
    // The library closes the descriptor it is given: it gets a copy, at the start.
    const int fd = ::fcntl(source.fd(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) throw ubrix::io_error(ubrix::io_error_message);
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        ::close(fd);
        throw ubrix::io_error(ubrix::io_error_message);
    }
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) ::close(fd);
    if (!options) throw std::bad_alloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, OnDiagnostic, diagnostics);
    TIFFOpenOptionsSetWarningHandlerExtR(options, OnDiagnostic, diagnostics);
    // "m": no memory map, so uncompressed strips are read straight into the
    // caller's buffer instead of being copied out of a freshly faulted mapping.
    TIFF* tif = TIFFFdOpenExt(fd, source.name().c_str(), "rm", options);
    TIFFOpenOptionsFree(options);
    if (!tif) ::close(fd);
    diagnostics->muted = false;
    return tif;
}

using image_input::ZeroRows;

template <class S>
inline S LoadSample(const unsigned char* p) {
    S v;
    std::memcpy(&v, p, sizeof(S));
    return v;
}

// The samples of one decoded row and what the pixel type makes of them.
struct RowLayout {
    std::uint32_t width = 0;
    std::uint16_t samples = 1;   // 1 or 3
    std::uint16_t bits = 8;      // 8, 16 or 32
    bool is_float = false;       // IEEE samples
    bool min_is_white = false;
};

// The mean of three integer samples for float pixels: the exact sum times the
// double nearest 1/3, formed in extended precision and rounded once to float.
// (Dividing in double first rounds twice, which moves a mean of 32-bit samples
// that lies halfway between two floats to the other neighbour.)
inline float ExtendedMean3(double r, double g, double b) {
    return static_cast<float>(static_cast<long double>(r + g + b) * static_cast<long double>(1.0 / 3.0));
}

// Integer samples into pixels of T. MinIsWhite inverts within T's range for
// integer pixels; float pixels keep the sample's own scale and invert within
// it, (2^bits - 1) - v, so an operand image stays meaningful.
template <class T, class S>
void IntegerRow(const unsigned char* src, T* dst, const RowLayout& layout) {
    using Policy = ip::PixelPolicy<T>;
    const std::uint32_t w = layout.width;
    constexpr double sample_top = double(S(~S(0)));
    if (layout.samples == 1) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const S v = LoadSample<S>(src + std::size_t(x) * sizeof(S));
            if constexpr (Policy::is_float) {
                dst[x] = layout.min_is_white ? Policy::FromReal(sample_top - double(v)) : Policy::FromInteger(v);
            } else {
                const T t = Policy::FromInteger(v);
                dst[x] = layout.min_is_white ? static_cast<T>(T(~T(0)) - t) : t;
            }
        }
        return;
    }
    for (std::uint32_t x = 0; x < w; ++x) {
        const unsigned char* p = src + std::size_t(x) * 3 * sizeof(S);
        const double r = LoadSample<S>(p), g = LoadSample<S>(p + sizeof(S)), b = LoadSample<S>(p + 2 * sizeof(S));
        if constexpr (Policy::is_float) {
            dst[x] = layout.min_is_white ? Policy::FromReal(sample_top - (r + g + b) / 3.0) : ExtendedMean3(r, g, b);
        } else {
            const T t = Policy::Mean3(r, g, b);
            dst[x] = layout.min_is_white ? static_cast<T>(T(~T(0)) - t) : t;
        }
    }
}

template <class T>
void ConvertIntegerRow(const unsigned char* src, T* dst, const RowLayout& layout) {
    switch (layout.bits) {
        case 8: IntegerRow<T, std::uint8_t>(src, dst, layout); break;
        case 16: IntegerRow<T, std::uint16_t>(src, dst, layout); break;
        default: IntegerRow<T, std::uint32_t>(src, dst, layout); break;
    }
}

// IEEE samples: the value (negated for MinIsWhite) for the stretch of integer
// pixels; `negate` false gives the plain value or mean.
void FloatRow(const unsigned char* src, float* dst, const RowLayout& layout, bool negate) {
    const std::uint32_t w = layout.width;
    if (layout.samples == 1) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const float v = LoadSample<float>(src + std::size_t(x) * 4);
            dst[x] = negate ? -v : v;
        }
        return;
    }
    for (std::uint32_t x = 0; x < w; ++x) {
        const unsigned char* p = src + std::size_t(x) * 12;
        const float m = ip::PixelPolicy<float>::Mean3(LoadSample<float>(p), LoadSample<float>(p + 4),
                                                      LoadSample<float>(p + 8));
        dst[x] = negate ? -m : m;
    }
}

template <class T>
void InvertInPlace(T* row, std::size_t count) {
    if constexpr (!std::is_floating_point_v<T>) {
        for (std::size_t i = 0; i < count; ++i) row[i] = static_cast<T>(T(~T(0)) - row[i]);
    }
}

// A counted field: the library passes the count as 16 or 32 bits, as the
// field's definition says, ahead of the array.
bool GetCountedField(TIFF* tif, std::uint32_t tag, const TIFFField* field, std::uint64_t* count, void** data) {
    if (TIFFFieldSetGetCountSize(field) == 2) {
        std::uint16_t c = 0;
        const bool ok = TIFFGetField(tif, tag, &c, data) == 1;
        *count = c;
        return ok;
    }
    std::uint32_t c = 0;
    const bool ok = TIFFGetField(tif, tag, &c, data) == 1;
    *count = c;
    return ok;
}

// XMLPacket (700) or RichTIFFIPTC (33723) as one text record: the library
// counts in its own element units (bytes for XMLPacket, 32-bit words for
// RichTIFFIPTC). False when the file carries none.
bool PacketRecord(TIFF* tif, std::uint32_t tag, const TIFFField* field, std::vector<ip::MetaPiece>* records) {
    if (!TIFFFieldPassCount(field)) return false;
    std::uint64_t count = 0;
    void* data = nullptr;
    if (!GetCountedField(tif, tag, field, &count, &data) || count == 0 || !data) return false;
    std::size_t bytes = std::size_t(count) * std::size_t(TIFFFieldSetGetSize(field));
    const char* text = static_cast<const char*>(data);
    if (bytes > 0 && text[bytes - 1] == '\0') --bytes;  // a C string's terminator is no part of the packet
    records->emplace_back(ip::MetaPiece::tiff_tag, ip::TiffKeyText(tag), ip::MetaPiece::text_value,
                          std::string(text, bytes));
    return true;
}

// The value of a SHORT or LONG tag. Tags the library does not know arrive as
// counted arrays of the file's type; the first element is the value. (libtiff
// keeps the two fax rows, BadLines and ConsecutiveBadLines, only in fax files,
// whose 1-bit samples are refused before this point.)
bool IntegerTagValue(TIFF* tif, std::uint32_t tag, const TIFFField* field, std::uint64_t* value) {
    const TIFFDataType type = TIFFFieldDataType(field);
    if (TIFFFieldPassCount(field)) {
        std::uint64_t count = 0;
        void* data = nullptr;
        if (!GetCountedField(tif, tag, field, &count, &data) || count == 0 || !data) return false;
        const auto* bytes = static_cast<const unsigned char*>(data);
        if (type == TIFF_SHORT) *value = LoadSample<std::uint16_t>(bytes);
        else if (type == TIFF_LONG) *value = LoadSample<std::uint32_t>(bytes);
        return type == TIFF_SHORT || type == TIFF_LONG;
    }
    if (type == TIFF_SHORT) {
        std::uint16_t v = 0;
        const bool got = TIFFGetField(tif, tag, &v) == 1;
        *value = v;
        return got;
    }
    if (type == TIFF_LONG) {
        std::uint32_t v = 0;
        const bool got = TIFFGetField(tif, tag, &v) == 1;
        *value = v;
        return got;
    }
    return false;
}

// The records of the text-tag table's tags present in the file, in the table's order.
std::vector<ip::MetaPiece> ReadTextTags(TIFF* tif) {
    std::vector<ip::MetaPiece> records;
    for (const ip::KnownTiffTag& row : ip::TiffTextTagTable) {
        const TIFFField* field = TIFFFindField(tif, row.tag, TIFF_ANY);
        if (!field) continue;  // neither known to the library nor in this file
        if (row.tag == 700 || row.tag == 33723) {
            PacketRecord(tif, row.tag, field, &records);
            continue;
        }
        const std::string key = ip::TiffKeyText(row.tag);
        if (row.type == ip::kTiffTypeAscii) {
            if (TIFFFieldDataType(field) != TIFF_ASCII || TIFFFieldPassCount(field)) continue;
            const char* text = nullptr;
            if (TIFFGetField(tif, row.tag, &text) == 1 && text)
                records.emplace_back(ip::MetaPiece::tiff_tag, key, ip::MetaPiece::text_value, std::string(text));
        } else if (row.type == 3 || row.type == ip::kTiffTypeLong) {
            std::uint64_t value = 0;
            if (IntegerTagValue(tif, row.tag, field, &value))
                records.emplace_back(ip::MetaPiece::tiff_tag, key, ip::MetaPiece::integer_value,
                                     ubrix::FormatC("%u", static_cast<unsigned>(value)));
        }
    }
    return records;
}

float PixelSizeFrom(float resolution, double per_unit) {
    return resolution > 0 ? static_cast<float>(per_unit / double(resolution)) : 0.0f;
}

[[noreturn]] void ThrowUnreadable() { throw ubrix::io_error(ubrix::io_error_message); }

// The most bytes of rows a codec makes of one byte of the file (0: no bound
// known): stored rows take their bytes; PackBits repeats a byte at most 128
// times for a run of two; deflate makes at most 1032 of one; LZW at most a
// string of the longest its 4096-entry table holds for a code of 9 bits or more.
std::uint64_t MostBytesPerFileByte(std::uint16_t compression) {
    switch (compression) {
        case COMPRESSION_NONE: return 1;
        case COMPRESSION_PACKBITS: return 64;
        case COMPRESSION_DEFLATE:
        case COMPRESSION_ADOBE_DEFLATE: return 1032;
        case COMPRESSION_LZW: return 4096;
        default: return 0;
    }
}

constexpr std::uint64_t kNoRun = ~std::uint64_t(0);
// Large enough that the reads cost what one read of the file costs, small
// enough that the first rows are reported at once.
constexpr std::uint64_t kRunChunkBytes = std::uint64_t(4) << 20;

// The file offset of the first row when the rows are stored uncompressed,
// in the library's bit order, strip after strip without gaps; else kNoRun.
std::uint64_t RowRunOffset(TIFF* tif, std::uint32_t height, std::uint32_t rows_per_strip,
                           std::uint64_t scanline_size) {
    std::uint16_t compression = COMPRESSION_NONE, fill_order = FILLORDER_MSB2LSB;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fill_order);
    if (compression != COMPRESSION_NONE || fill_order != FILLORDER_MSB2LSB) return kNoRun;
    const std::uint64_t strip_bytes = std::uint64_t(rows_per_strip) * scanline_size;
    const std::uint64_t start = TIFFGetStrileOffset(tif, 0);
    const std::uint32_t strips = TIFFNumberOfStrips(tif);
    for (std::uint32_t s = 0; s < strips; ++s) {
        const std::uint64_t first_row = std::uint64_t(s) * rows_per_strip;
        const std::uint64_t needed = std::min<std::uint64_t>(rows_per_strip, height - first_row) * scanline_size;
        if (TIFFGetStrileOffset(tif, s) != start + s * strip_bytes || TIFFGetStrileByteCount(tif, s) < needed)
            return kNoRun;
    }
    return start;
}

// pread until done; false at the end of the file or on an error.
bool ReadFully(int fd, void* destination, std::size_t bytes, std::uint64_t offset) {
    auto* p = static_cast<unsigned char*>(destination);
    while (bytes > 0) {
        const ssize_t got = pread(fd, p, bytes, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        bytes -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

template <class T>
void SwapToHost(T* samples, std::size_t count) {
    if constexpr (sizeof(T) == 2) {
        auto* v = reinterpret_cast<std::uint16_t*>(samples);
        for (std::size_t i = 0; i < count; ++i) v[i] = __builtin_bswap16(v[i]);
    } else if constexpr (sizeof(T) == 4) {
        // Floats are swapped as the bit patterns they are.
        for (std::size_t i = 0; i < count; ++i) {
            std::uint32_t bits;
            std::memcpy(&bits, samples + i, 4);
            bits = __builtin_bswap32(bits);
            std::memcpy(samples + i, &bits, 4);
        }
    }
}

// The first directory's layout, checked: what a decoded row holds, its size
// and the image's height.
struct TiffFormat {
    RowLayout layout;
    std::uint32_t height = 0;
    std::uint64_t scanline_size = 0;
};

// Samples per pixel, their planar layout, bits and sample format: refused
// unless they are a layout the rows are converted from.
RowLayout CheckedSamples(TIFF* tif) {
    std::uint16_t samples = 1;
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    if (samples == 3) {
        std::uint16_t planar = PLANARCONFIG_CONTIG;
        TIFFGetField(tif, TIFFTAG_PLANARCONFIG, &planar);
        if (planar != PLANARCONFIG_CONTIG) throw ubrix::format_error(kPlanarText);
    } else if (samples != 1) {
        throw ubrix::format_error(kSamplesText);
    }
    std::uint16_t bits = 0;
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    if (bits != 8 && bits != 16 && bits != 32)
        throw ubrix::format_error(ubrix::FormatC("Unsupported bits-per-sample value in TIFF image (%u bits): only "
                                                 "8, 16 and 32 bits per sample are supported.",
                                                 unsigned(bits)));
    std::uint16_t sample_format = SAMPLEFORMAT_VOID;
    TIFFGetField(tif, TIFFTAG_SAMPLEFORMAT, &sample_format);
    if (sample_format == SAMPLEFORMAT_VOID) sample_format = SAMPLEFORMAT_UINT;
    if (sample_format != SAMPLEFORMAT_UINT && sample_format != SAMPLEFORMAT_IEEEFP)
        throw ubrix::format_error(kSampleFormatText);
    const bool float_samples = sample_format == SAMPLEFORMAT_IEEEFP;
    if (float_samples && bits != 32) throw ubrix::format_error(kFloatBitsText);
    RowLayout layout;
    layout.samples = samples;
    layout.bits = bits;
    layout.is_float = float_samples;
    return layout;
}

// Photometric interpretation and orientation only warn; true for MinIsWhite.
bool MinIsWhite(TIFF* tif) {
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    if (photometric != PHOTOMETRIC_MINISWHITE && photometric != PHOTOMETRIC_MINISBLACK &&
        photometric != PHOTOMETRIC_RGB) {
        AppMessaging->Warning(kPhotometricWarning);
        photometric = PHOTOMETRIC_MINISBLACK;
    }
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetField(tif, TIFFTAG_ORIENTATION, &orientation);
    if (orientation != ORIENTATION_TOPLEFT) AppMessaging->Warning(kOrientationWarning);
    return photometric == PHOTOMETRIC_MINISWHITE;
}

TiffFormat ReadFormat(TIFF* tif, const char* path) {
    if (!TIFFLastDirectory(tif)) {
        const std::string text = ubrix::FormatC(
            "The TIFF file %.128s \nhas more then one directories, but only the first one will be read.", path);
        AppMessaging->Warning(text.c_str());
    }
    TiffFormat format;
    format.layout = CheckedSamples(tif);
    if (TIFFIsTiled(tif)) throw ubrix::format_error(kTiledText);
    format.layout.min_is_white = MinIsWhite(tif);
    format.scanline_size = TIFFScanlineSize64(tif);
    std::uint32_t width = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &format.height);

    // Sizes from the header, checked in 64 bits before anything is allocated.
    // A row must be exactly the samples we convert; any other row layout the
    // library reports (subsampled colour, say) would be read past its end.
    const std::uint64_t sample_bytes = format.layout.bits / 8;
    const std::uint64_t row_bytes = std::uint64_t(width) * format.layout.samples * sample_bytes;
    image_input::CheckPixelCount(width, format.height);
    if (row_bytes > 0xFFFFFFFFull) throw std::bad_alloc();
    if (width != 0 && format.scanline_size != row_bytes) ThrowUnreadable();
    format.layout.width = width;
    return format;
}

// Pixel sizes in micrometres from the resolution tags; 0 without a unit of length.
void ReadPixelSize(TIFF* tif, float* pixel_x, float* pixel_y) {
    std::uint16_t unit = RESUNIT_NONE;
    float x_resolution = 0, y_resolution = 0;
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x_resolution);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y_resolution);
    TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    *pixel_x = 0;
    *pixel_y = 0;
    if (unit == RESUNIT_INCH || unit == RESUNIT_CENTIMETER) {
        const double per_unit = unit == RESUNIT_INCH ? 25400.0 : 10000.0;
        *pixel_x = PixelSizeFrom(x_resolution, per_unit);
        *pixel_y = PixelSizeFrom(y_resolution, per_unit);
    }
}

std::string Headline(const RowLayout& layout, std::uint32_t height) {
    if (layout.samples == 1)
        return layout.is_float
                   ? ubrix::FormatC("Loading %u x %u floating point TIFF", layout.width, height)
                   : ubrix::FormatC("Loading %u x %u %u bpp TIFF", layout.width, height, unsigned(layout.bits));
    return layout.is_float ? ubrix::FormatC("Loading %u x %u %u samples-per-pixel floating point TIFF",
                                            layout.width, height, 3u)
                           : ubrix::FormatC("Loading %u x %u %u samples-per-pixel %u bits-per-sample TIFF",
                                            layout.width, height, 3u, unsigned(layout.bits));
}

// The open file and its rows' layout, and where the rows read are reported.
struct RowSource {
    TIFF* tif;
    TiffFormat format;
    ubrix::ProgressInterface* progress;  // null: no reports
    std::string headline;                // formatted only for a sink
    const char* path;

    // Rows [0, r] are read. False once the sink said stop.
    bool Report(std::uint32_t r) const {
        return !progress || ubrix::ReportBytes64(progress, headline.c_str(), path,
                                                 (std::uint64_t(r) + 1) * format.scanline_size,
                                                 std::uint64_t(format.height) * format.scanline_size);
    }
};

// T's own layout: the rows are read straight into the pixel rows.
template <class T>
bool IsDirect(const RowLayout& layout) {
    if (layout.samples != 1) return false;
    if (layout.is_float) return std::is_same_v<T, float>;
    return (layout.bits == 8 && std::is_same_v<T, unsigned char>) ||
           (layout.bits == 16 && std::is_same_v<T, unsigned short>);
}

// Rows [first, first + rows) are in the image: invert MinIsWhite rows and
// report them one by one. False once the sink said stop; the row reported
// last stays (inverted like the others), the rows after it are zeroed.
template <class T>
bool Settle(const RowSource& source, ip::RasterImage<T>* image, std::uint32_t first, std::uint32_t rows) {
    const bool invert = source.format.layout.min_is_white && !std::is_floating_point_v<T>;
    const std::uint32_t width = image->width;
    if (!source.progress) {
        if (invert) InvertInPlace(image->row(first), std::size_t(rows) * width);
        return true;
    }
    for (std::uint32_t r = first; r < first + rows; ++r) {
        if (invert) InvertInPlace(image->row(r), width);
        if (!source.Report(r)) {
            ZeroRows(image, r + 1);
            return false;
        }
    }
    return true;
}

// Uncompressed rows stored back to back from offset run: a few large reads
// straight into the image, then the swap to host order.
template <class T>
void ReadRowRun(const RowSource& source, ip::RasterImage<T>* image, std::uint64_t run) {
    const std::uint32_t width = image->width, height = image->height;
    const std::uint64_t scanline_size = source.format.scanline_size;
    const std::uint32_t chunk_rows =
        static_cast<std::uint32_t>(std::max<std::uint64_t>(1, kRunChunkBytes / scanline_size));
    const bool swap = TIFFIsByteSwapped(source.tif) != 0;
    for (std::uint32_t first = 0; first < height; first += chunk_rows) {
        const std::uint32_t rows = std::min(chunk_rows, height - first);
        const std::size_t count = std::size_t(rows) * width;
        if (!ReadFully(TIFFFileno(source.tif), image->row(first), count * sizeof(T),
                       run + std::uint64_t(first) * scanline_size))
            ThrowUnreadable();
        if (swap) SwapToHost(image->row(first), count);
        if (!Settle(source, image, first, rows)) return;
    }
}

// A strip is whole rows: the library decodes it straight into the image.
template <class T>
void ReadWholeStrips(const RowSource& source, ip::RasterImage<T>* image, std::uint32_t rows_per_strip) {
    const std::uint32_t height = image->height;
    for (std::uint32_t first = 0, strip = 0; first < height; first += rows_per_strip, ++strip) {
        const std::uint32_t rows = std::min(rows_per_strip, height - first);
        const tmsize_t bytes = static_cast<tmsize_t>(std::uint64_t(rows) * source.format.scanline_size);
        if (TIFFReadEncodedStrip(source.tif, strip, image->row(first), bytes) != bytes) ThrowUnreadable();
        if (!Settle(source, image, first, rows)) return;
    }
}

// T's own layout into the pixel rows: by runs of raw rows, whole strips, or
// row by row for odd strips.
template <class T>
void ReadDirect(const RowSource& source, ip::RasterImage<T>* image) {
    TIFF* tif = source.tif;
    const std::uint32_t height = image->height;
    std::uint32_t rows_per_strip = height;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
    if (rows_per_strip == 0 || rows_per_strip > height) rows_per_strip = height;
    const bool whole_strips =
        !TIFFIsTiled(tif) && TIFFNumberOfStrips(tif) == (std::uint64_t(height) + rows_per_strip - 1) / rows_per_strip;
    const std::uint64_t run =
        whole_strips ? RowRunOffset(tif, height, rows_per_strip, source.format.scanline_size) : kNoRun;
    if (run != kNoRun) return ReadRowRun(source, image, run);
    if (whole_strips) return ReadWholeStrips(source, image, rows_per_strip);
    for (std::uint32_t r = 0; r < height; ++r) {
        if (TIFFReadScanline(tif, image->row(r), r, 0) < 0) ThrowUnreadable();
        if (!Settle(source, image, r, 1)) return;
    }
}

// Integer samples into any T, and the plain mean of float colour samples into
// float pixels (stretching would destroy an operand), through a row buffer.
template <class T>
void ReadConverted(const RowSource& source, ip::RasterImage<T>* image) {
    const RowLayout& layout = source.format.layout;
    ubrix::vector<unsigned char> buffer;
    buffer.resize_elements(source.format.scanline_size);
    for (std::uint32_t r = 0; r < image->height; ++r) {
        if (TIFFReadScanline(source.tif, buffer.data(), r, 0) < 0) ThrowUnreadable();
        if (!source.Report(r)) {
            ZeroRows(image, r);
            return;
        }
        if (layout.is_float) {
            if constexpr (ip::PixelPolicy<T>::is_float) FloatRow(buffer.data(), image->row(r), layout, false);
        } else {
            ConvertIntegerRow(buffer.data(), image->row(r), layout);
        }
    }
}

// The range of the finite values of rows seen so far, and the first of
// them (the value of every pixel when they are all equal).
struct FloatRange {
    double minimum = double(FLT_MAX), maximum = -double(FLT_MAX);
    bool any_finite = false;
    float first_finite = 0;

    void Add(const float* row, std::uint32_t n) {
        double lo = 0, hi = 0;
        if (!ip::image_detail::FiniteRange(row, n, &lo, &hi)) return;
        if (!any_finite) {
            for (std::uint32_t i = 0; i < n; ++i)
                if (std::isfinite(row[i])) {
                    first_finite = row[i];
                    break;
                }
        }
        any_finite = true;
        minimum = std::min(minimum, lo);
        maximum = std::max(maximum, hi);
    }
};

// One row of float values into integer pixels, as the whole image's
// AssignFromFloat would store it given the range of all rows read.
template <class T>
void StretchRow(const float* values, T* pixels, std::uint32_t n, const FloatRange& range) {
    using ip::image_detail::NonFinite;
    if (!range.any_finite) {
        std::fill(pixels, pixels + n, T(0));
    } else if (range.maximum - range.minimum > 2.0 * FLT_MIN) {
        ip::image_detail::Stretch(values, n, range.minimum,
                                  double(ip::PixelPolicy<T>::max_value) / (range.maximum - range.minimum), pixels);
    } else {
        const T v = ip::PixelPolicy<T>::FromReal(range.first_finite);
        for (std::uint32_t i = 0; i < n; ++i) pixels[i] = std::isfinite(values[i]) ? v : NonFinite<T>(values[i]);
    }
}

// Float samples into integer pixels, stretched over T's range. Two passes
// over the rows, so that no float copy of the whole image is held: the first
// finds the range (keeping the first rows, up to TiffFloatRowsKeptBytes),
// the second stretches the kept rows and decodes the others again. After a
// stop only the rows read enter the range and the image; the others are 0.
template <class T>
void ReadStretched(const RowSource& source, ip::RasterImage<T>* image) {
    const RowLayout& layout = source.format.layout;
    const std::uint32_t width = image->width, height = image->height;
    const std::uint64_t scanline_size = source.format.scanline_size;
    const std::uint32_t kept_rows = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(height, image_input::TiffFloatRowsKeptBytes() / (std::uint64_t(width) * 4)));
    // A codec decodes a strip from its start: the second pass begins at the
    // start of the strip that holds the first row not kept.
    std::uint32_t rows_per_strip = height;
    TIFFGetFieldDefaulted(source.tif, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
    if (rows_per_strip == 0 || rows_per_strip > height) rows_per_strip = height;
    const auto strip_start = [&](std::uint32_t r) { return r - r % rows_per_strip; };
    const std::uint32_t second_from = kept_rows < height ? strip_start(kept_rows) : height;
    // Progress counts the rows decoded, those of both passes.
    const std::uint64_t total = (std::uint64_t(height) * 2 - second_from) * scanline_size;
    const auto report = [&](std::uint64_t rows_decoded) {
        return !source.progress || ubrix::ReportBytes64(source.progress, source.headline.c_str(), source.path,
                                                        rows_decoded * scanline_size, total);
    };
    ubrix::vector<float> kept, values;
    kept.resize_elements(std::uint64_t(kept_rows) * width);
    values.resize_elements(width);
    ubrix::vector<unsigned char> buffer;
    buffer.resize_elements(scanline_size);
    const auto decode = [&](std::uint32_t r, float* into) {
        if (TIFFReadScanline(source.tif, buffer.data(), r, 0) < 0) ThrowUnreadable();
        FloatRow(buffer.data(), into, layout, layout.min_is_white);
    };

    FloatRange range;
    std::uint32_t rows_read = 0;
    for (; rows_read < height; ++rows_read) {
        const std::uint32_t r = rows_read;
        float* into = r < kept_rows ? kept.data() + std::size_t(r) * width : values.data();
        if (TIFFReadScanline(source.tif, buffer.data(), r, 0) < 0) ThrowUnreadable();
        if (!report(std::uint64_t(r) + 1)) break;
        FloatRow(buffer.data(), into, layout, layout.min_is_white);
        range.Add(into, width);
    }
    const bool stopped = rows_read < height;  // no more reports then
    const std::uint32_t from_kept = std::min(rows_read, kept_rows);
    for (std::uint32_t r = 0; r < from_kept; ++r)
        StretchRow(kept.data() + std::size_t(r) * width, image->row(r), width, range);
    kept.resize(0);
    for (std::uint32_t r = from_kept < rows_read ? strip_start(from_kept) : rows_read; r < rows_read; ++r) {
        decode(r, values.data());
        if (r >= from_kept) StretchRow(values.data(), image->row(r), width, range);
        if (!stopped && !report(std::uint64_t(height) + (r - second_from) + 1)) {
            ZeroRows(image, std::max(r + 1, from_kept));
            return;
        }
    }
    ZeroRows(image, rows_read);
}

}  // namespace

template <class T>
void LoadTIFF(const ubrix::RegularFile& source, ip::RasterImage<T>* image, ubrix::ProgressInterface* progress) {
    if (!image) return;
    const char* const path = source.name().c_str();

    Diagnostics diagnostics;  // outlives the handle: the library keeps a pointer to it
    TiffHandle handle(OpenQuietly(source, &diagnostics));
    if (!handle) throw ubrix::format_mismatch(kNotTiff);
    TIFF* tif = handle.get();
    const TiffFormat format = ReadFormat(tif, path);

    const image_input::ClearOnFailure clear_on_failure(image);
    // A header claiming more rows than the file's bytes can make is refused
    // before the image is sized.
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    if (const std::uint64_t most = MostBytesPerFileByte(compression); most > 0) {
        std::uint64_t row_bytes = 0, can_make = 0;
        if (__builtin_mul_overflow(format.scanline_size, std::uint64_t(format.height), &row_bytes) ||
            (!__builtin_mul_overflow(source.size(), most, &can_make) && row_bytes > can_make))
            ThrowUnreadable();
    }
    image->resize(format.layout.width, format.height);
    ReadPixelSize(tif, &image->pixel_size_x, &image->pixel_size_y);
    image->metadata = ReadTextTags(tif);
    if (format.layout.width == 0 || format.height == 0) return;

    const RowSource rows{tif, format, progress, progress ? Headline(format.layout, format.height) : std::string(),
                         path};
    if (IsDirect<T>(format.layout))
        ReadDirect(rows, image);
    else if (!format.layout.is_float || ip::PixelPolicy<T>::is_float)
        ReadConverted(rows, image);
    else
        ReadStretched(rows, image);
}

IMAGE_INPUT_DEFINE_READER(LoadTIFF, image_input::Declined(kNotTiff));

std::size_t& image_input::TiffFloatRowsKeptBytes() {
    static std::size_t bytes = std::size_t(128) << 20;
    return bytes;
}
