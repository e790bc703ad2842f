/*
 * Fills an image that the caller has already sized with samples read from the file's current
 * position, swapping bytes, rescaling and converting on the way. ReadRawSamples reads everything
 * at once when the sample and pixel types match and no progress is wanted, and otherwise works in
 * chunks of rows; StoreSamples does the per-sample work for both. Rows that were not delivered are
 * zeroed before a stop returns false or a short read throws.
 */
#include "image_input/raw_samples.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "foundation/exceptions.h"
#include "foundation/pixel_policy.h"
#include "foundation/vector.h"
#include "image_input/reader_support.h"

ByteOrder HostByteOrder() {
    // The lowest address holds 1 on a little-endian host and 4 on a big-endian one; PDP order puts
    // the high half first with its low byte leading, hence 3.
    const std::uint32_t probe = 0x04030201u;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    switch (first) {
        case 1: return ByteOrder::LittleEndian;
        case 4: return ByteOrder::BigEndian;
        case 3: return ByteOrder::Pdp;
        default: return ByteOrder::Unknown;
    }
}

namespace {

// These are the types with a Swapped overload. For others the swap branches are compiled out, so
// StoreSamples still builds.
template <class S>
constexpr bool kSwappable = std::is_same_v<S, unsigned short> || std::is_same_v<S, unsigned int> ||
                            std::is_same_v<S, unsigned long>;

inline unsigned short Swapped(unsigned short v) { return __builtin_bswap16(v); }
inline unsigned int Swapped(unsigned int v) { return __builtin_bswap32(v); }
inline unsigned long Swapped(unsigned long v) {
    if constexpr (sizeof(unsigned long) == 8) return __builtin_bswap64(v);
    else return __builtin_bswap32(static_cast<unsigned int>(v));
}

template <class S, class T>
inline T PlainValue(S v) {
    if constexpr (std::is_integral_v<S>) return ip::PixelPolicy<T>::FromInteger(v);
    else return ip::PixelPolicy<T>::FromReal(static_cast<double>(v));
}

// Swap (when asked) and convert n samples of src into dst; src and dst may be
// the same memory when S is T.
template <class S, class T>
void StoreSamples(const S* src, T* dst, std::size_t n, bool swap, bool convert, double scale, double offset) {
    // The swap must precede the arithmetic: a stored 1 that reads as 256 before swapping gives 12
    // with scale 2 and offset 10, not 522.
    if (convert) {
        for (std::size_t i = 0; i < n; ++i) {
            S v = src[i];
            if constexpr (kSwappable<S>) {
                if (swap) v = Swapped(v);
            }
            dst[i] = ip::PixelPolicy<T>::FromReal(offset + scale * static_cast<double>(v));
        }
        return;
    }
    if constexpr (kSwappable<S>) {
        if (swap) {
            for (std::size_t i = 0; i < n; ++i) dst[i] = PlainValue<S, T>(Swapped(src[i]));
            return;
        }
    }
    for (std::size_t i = 0; i < n; ++i) dst[i] = PlainValue<S, T>(src[i]);
}

using image_input::ZeroRows;

// Rows of 2048 bytes come 512 to a read; a row longer than this is still read whole, as a read
// takes at least one row.
constexpr std::size_t kChunkBytes = std::size_t(1) << 20;

[[noreturn]] void ThrowShortRead() { throw ubrix::io_error(ubrix::io_error_message); }

}  // namespace

template <class S, class T>
bool ReadRawSamples(std::FILE* file, ByteOrder file_order, float scale, float offset, ip::RasterImage<T>* image,
                    ubrix::ProgressInterface* progress, const char* line1, const char* line2) {
    const std::uint32_t width = image->width;
    const std::uint32_t height = image->height;
    // Leaving here also keeps row_bytes from being zero in the divisions below.
    if (width == 0 || height == 0) return true;

    constexpr bool direct = std::is_same_v<S, T>;
    const bool swap = kSwappable<S> && file_order != HostByteOrder();
    const bool convert = scale != 1.0f || offset != 0.0f;
    // False only when the bytes read are already the final pixels.
    const bool work = !direct || swap || convert;
    const double dscale = scale, doffset = offset;
    const std::size_t row_bytes = std::size_t(width) * sizeof(S);
    const std::uint64_t total_bytes = std::uint64_t(row_bytes) * height;

    if constexpr (direct) {
        if (!progress) {
            // The whole image with one read, then one pass over it.
            T* pixels = image->data.data();
            const std::size_t got = std::fread(pixels, 1, static_cast<std::size_t>(total_bytes), file);
            // Rounds down to whole rows: 450 bytes of 200-byte rows count as 2, and the partial
            // third is zeroed.
            const auto complete = static_cast<std::uint32_t>(got / row_bytes);
            if (work) StoreSamples<S, T>(pixels, pixels, std::size_t(complete) * width, swap, convert, dscale, doffset);
            if (got != total_bytes) {
                ZeroRows(image, complete);
                ThrowShortRead();
            }
            return true;
        }
    }

    // Rows come in reads of about kChunkBytes: a read per row costs a system
    // call per row, several times the copy itself for rows of a few kB.
    const std::size_t rows_per_read = std::max<std::size_t>(1, std::min<std::size_t>(height, kChunkBytes / row_bytes));
    ubrix::vector<S> buffer;
    if (!direct) buffer.resize_elements(std::uint64_t(rows_per_read) * width);

    for (std::uint32_t y0 = 0; y0 < height;) {
        const auto rows = static_cast<std::uint32_t>(std::min<std::size_t>(rows_per_read, height - y0));
        S* chunk;
        // The file bytes land in the image itself, and StoreSamples then works in place.
        if constexpr (direct) chunk = image->row(y0);
        else chunk = buffer.data();
        const std::size_t got = std::fread(chunk, 1, rows * row_bytes, file);
        const auto complete = static_cast<std::uint32_t>(got / row_bytes);
        for (std::uint32_t r = 0; r < complete; ++r) {
            const std::uint32_t y = y0 + r;
            if (work)
                StoreSamples<S, T>(chunk + std::size_t(r) * width, image->row(y), width, swap, convert, dscale, doffset);
            // LoadLMG compares the file position after a stop with the end of the samples, so the
            // read-ahead has to be undone. With a direct read, later rows of the chunk are already
            // in the image, perhaps still unswapped, and are zeroed too.
            if (progress && !image_input::ReportBytes64(progress, line1, line2, std::uint64_t(y + 1) * row_bytes, total_bytes)) {
                // Leave the file right after the last row taken, as a row-by-row read would.
                fseeko(file, -static_cast<off_t>(got - std::size_t(r + 1) * row_bytes), SEEK_CUR);
                ZeroRows(image, y + 1);
                return false;
            }
        }
        // Tested after the complete rows are stored and reported, so a stop during those rows
        // returns false instead of throwing.
        if (complete < rows) {
            ZeroRows(image, y0 + complete);
            ThrowShortRead();
        }
        y0 += rows;
    }
    return true;
}

VUMA_RAW_SAMPLES_ALL()
