#include "image_input/png_reader.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "platform/c_locale.h"
#include "foundation/exceptions.h"
#include "foundation/pixel_policy.h"
#include "foundation/progress_interface.h"
#include "foundation/vector.h"
#include "image_input/raw_samples.h"
#include "image_input/reader_frame.h"
#include "image_input/reader_support.h"
#include "services/messaging.h"

// libpng reports errors by longjmp to the jump buffer armed last. Every
// library call that can fail therefore runs inside one of the small shims
// below, whose frames hold only plain values: the jump never leaves a shim,
// so it never skips a destructor. The C++ side (image, strings, sinks,
// exceptions) stays outside and looks at the shims' results.

namespace {

const char* const kNotPng = "The file is not a PNG image.";
const char* const kHeaderError =
    "unknown/unspecified error during reading of PNG file\n(may be file corruption, i/o error or out of memory)";
const char* const kRowsWarning =
    "An error occured during reading of the PNG file (file corruption or i/o error)\n\nThe image will be "
    "displayed, but is probaly incomplete!";
const char* const kChunkPastEndText =
    "The PNG file is damaged: one of its chunks is longer than what is left of the file.";

// One read: the file, the library's structures and what the header says.
// Plain data only, owned by PngSessionGuard in the reader's frame.
struct PngSession {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_infop end_info = nullptr;

    png_uint_32 width = 0, height = 0;
    int bit_depth = 0, color_type = 0, interlace = 0, compression = 0, filter = 0;
    int passes = 1;
    int channels = 0, bits = 0;  // delivered layout, after the transformations
    std::size_t row_bytes = 0;

    // What the library was given through AllocateForLibrary while it read
    // chunks (never taken back: it bounds the work as well as the memory),
    // the most it may be given, and the inflating its warnings were charged.
    // The rows are sized by the checked header and read unbounded.
    std::size_t given = 0;
    std::size_t allowance = 0;
    std::size_t inflating_charged = 0;
    bool bounded = true;

    // The file's size at the open and the bytes the library has taken of it.
    std::uint64_t file_size = 0;
    std::uint64_t position = 8;  // the signature is read before the library starts
    bool chunk_past_end = false;  // the library's error was our refusal of a chunk
};

// A chunk is read whole into one buffer the library sizes from the chunk's
// length field, before it reads the data: 0x7F000000 in a file of 300 bytes
// costs 2 GB zeroed. This library version only warns about a length beyond
// its chunk limit, so the allocation itself is refused here. What the
// library is given while it reads chunks is bounded: twice the file (the
// stored data in buffers that grow with the chunks, and text copied once
// more) and 64 MB of inflated text (zTXt, iTXt, iCCP). The chunk limit
// follows what is left, so inflating stops there too; an inflated text is
// charged when it is given its buffer, even if it is freed again (a text of
// zeros keeps nothing). A chunk that inflates past the limit is dropped with
// a warning and is given nothing, yet it cost the inflating: each warning
// takes half of what is left of the 64 MB, so 1000 small chunks that each
// inflate to 8 MB cost some 200 MB of inflating, not 8 GB, and a file with
// a few warnings (a known bad colour profile) still keeps most of it.
constexpr std::size_t kInflatedTextAllowance = std::size_t(64) << 20;
// The library's own defaults, pinned whatever its build says: text and
// unknown chunks kept, and the widest and tallest image.
constexpr png_uint_32 kMostCachedChunks = 1000;
constexpr png_uint_32 kMostRowsOrColumns = 1000000;

std::size_t AllowanceLeft(const PngSession& s) { return s.allowance > s.given ? s.allowance - s.given : 0; }
std::size_t InflatingLeft(const PngSession& s) { return kInflatedTextAllowance - s.inflating_charged; }

void FollowAllowance(png_structp png, const PngSession& s) {
    if (!s.bounded) return;
    const std::size_t left = std::min(AllowanceLeft(s), InflatingLeft(s));
    // 0 means no limit to the library.
    png_set_chunk_malloc_max(png, std::max<png_alloc_size_t>(left, 1));
}

// Blocks of std::malloc, so the library's own free releases them.
png_voidp AllocateForLibrary(png_structp png, png_alloc_size_t size) {
    auto* s = static_cast<PngSession*>(png_get_mem_ptr(png));
    if (s->bounded && size > AllowanceLeft(*s)) return nullptr;
    void* block = std::malloc(size);
    if (!block || !s->bounded) return block;
    s->given += size;
    FollowAllowance(png, *s);
    return block;
}

// Said on standard error as the library's own warning does.
void WarnForLibrary(png_structp png, png_const_charp message) {
    auto* s = static_cast<PngSession*>(png_get_error_ptr(png));
    if (s->bounded) {
        s->inflating_charged += InflatingLeft(*s) / 2;
        FollowAllowance(png, *s);
    }
    std::fprintf(stderr, "libpng warning: %s\n", message);
}

// The library's reads. It reads each chunk's length and type in one read of
// 8 bytes and says so in its state; a chunk, with its CRC, cannot be longer
// than what is left of the file, and the library would allocate a buffer of
// that length before it finds the end (60 MB for a 133-byte file). Such a
// chunk ends the read at once. Image data is exempt: the library streams it
// through a buffer of its own, and a file cut short inside its image data
// still shows the rows it holds.
void ReadForLibrary(png_structp png, png_bytep data, png_size_t length) {
    auto* s = static_cast<PngSession*>(png_get_io_ptr(png));
    const std::size_t got = std::fread(data, 1, length, s->file);
    s->position += got;
    if (got != length) png_error(png, "Read Error");
    if (length != 8 || (png_get_io_state(png) & PNG_IO_MASK_LOC) != PNG_IO_CHUNK_HDR) return;
    if (std::memcmp(data + 4, "IDAT", 4) == 0) return;
    const std::uint64_t left = s->file_size > s->position ? s->file_size - s->position : 0;
    if (std::uint64_t(image_input::Be32(data)) + 4 > left) {
        s->chunk_past_end = true;
        png_error(png, "chunk longer than the rest of the file");
    }
}

struct PngSessionGuard {
    PngSession s;
    PngSessionGuard() = default;
    PngSessionGuard(const PngSessionGuard&) = delete;
    PngSessionGuard& operator=(const PngSessionGuard&) = delete;
    ~PngSessionGuard() {
        if (s.png) png_destroy_read_struct(&s.png, &s.info, &s.end_info);
        if (s.file) std::fclose(s.file);
    }
};

// Header chunks and IHDR. 0 after a library error.
int ReadHeaderShim(PngSession* s) {
    if (setjmp(png_jmpbuf(s->png))) return 0;
    png_set_read_fn(s->png, s, ReadForLibrary);
    png_set_sig_bytes(s->png, 8);
    png_read_info(s->png, s->info);
    png_get_IHDR(s->png, s->info, &s->width, &s->height, &s->bit_depth, &s->color_type, &s->interlace,
                 &s->compression, &s->filter);
    s->passes = png_set_interlace_handling(s->png);
    return 1;
}

// The transformations to grey-or-RGB rows of 8 or 16 bits in host order, and
// the layout they give. No gamma, background or transparency request: sample
// values reach the image as stored. 0 after a library error.
int RequestTransformsShim(PngSession* s, int swap16) {
    if (setjmp(png_jmpbuf(s->png))) return 0;
    s->bounded = false;  // the row buffers follow
    if (s->color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(s->png);
    if (s->bit_depth < 8) {
        png_set_packing(s->png);
        png_color_8p significant = nullptr;
        if (png_get_sBIT(s->png, s->info, &significant) & PNG_INFO_sBIT) png_set_shift(s->png, significant);
    }
    if (s->color_type & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(s->png);
    if (s->bit_depth == 16 && swap16) png_set_swap(s->png);
    png_read_update_info(s->png, s->info);
    s->channels = png_get_channels(s->png, s->info);
    s->bits = png_get_bit_depth(s->png, s->info);
    s->row_bytes = png_get_rowbytes(s->png, s->info);
    return 1;
}

template <class T, class S>
void ConvertRowOf(const unsigned char* src, T* dst, std::uint32_t width, int channels) {
    using Policy = ip::PixelPolicy<T>;
    if (channels == 1) {
        for (std::uint32_t x = 0; x < width; ++x) {
            S v;
            std::memcpy(&v, src + std::size_t(x) * sizeof(S), sizeof(S));
            dst[x] = Policy::FromInteger(v);
        }
        return;
    }
    for (std::uint32_t x = 0; x < width; ++x) {
        S rgb[3];
        std::memcpy(rgb, src + std::size_t(x) * 3 * sizeof(S), sizeof(rgb));
        dst[x] = Policy::Mean3(rgb[0], rgb[1], rgb[2]);
    }
}

// The rows, one at a time, and the chunks after them.
template <class T>
struct RowJob {
    PngSession* s;
    T* pixels;
    unsigned char* buffer;  // null: rows go straight into the image
    ubrix::ProgressInterface* progress;
    const char* line1;
    const char* line2;
    std::uint32_t rows_done;  // rows complete in the image
    bool stopped;
};

// 0 after a library error. The progress sink may throw; that unwinds through
// here like through any function, since this frame owns nothing.
template <class T>
int ReadRowsShim(RowJob<T>* job) {
    if (setjmp(png_jmpbuf(job->s->png))) return 0;
    const std::uint32_t width = job->s->width, height = job->s->height;
    const std::uint64_t total = std::uint64_t(height) * job->s->row_bytes;
    while (job->rows_done < height) {
        const std::uint32_t r = job->rows_done;
        T* row = job->pixels + std::size_t(r) * width;
        png_read_row(job->s->png, job->buffer ? job->buffer : reinterpret_cast<png_bytep>(row), nullptr);
        if (!job->buffer) job->rows_done = r + 1;
        if (job->progress &&
            !ubrix::ReportBytes64(job->progress, job->line1, job->line2, (std::uint64_t(r) + 1) * job->s->row_bytes, total)) {
            job->stopped = true;
            return 1;
        }
        if (job->buffer) {
            if (job->s->bits == 8)
                ConvertRowOf<T, std::uint8_t>(job->buffer, row, width, job->s->channels);
            else
                ConvertRowOf<T, std::uint16_t>(job->buffer, row, width, job->s->channels);
            job->rows_done = r + 1;
        }
    }
    job->s->bounded = true;  // the chunks after the image data
    FollowAllowance(job->s->png, *job->s);
    png_read_end(job->s->png, job->s->end_info);
    return 1;
}

using image_input::ZeroRows;

// The file opened, its signature checked and the library's structures made.
void OpenSession(const ubrix::RegularFile& source, PngSession* s) {
    s->file = source.OpenStdio().release();

    unsigned char signature[8];
    if (std::fread(signature, 1, 8, s->file) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        throw ubrix::format_mismatch(kNotPng);

    const std::uint64_t size = source.size();
    s->file_size = size;
    const std::uint64_t stored = size > (SIZE_MAX - kInflatedTextAllowance) / 2 ? SIZE_MAX : 2 * size;
    s->allowance = stored == SIZE_MAX ? SIZE_MAX : std::size_t(stored) + kInflatedTextAllowance;
    s->png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, s, nullptr, WarnForLibrary, s, AllocateForLibrary,
                                      nullptr);
    if (s->png) {
        png_set_chunk_cache_max(s->png, kMostCachedChunks);
        png_set_user_limits(s->png, kMostRowsOrColumns, kMostRowsOrColumns);
        FollowAllowance(s->png, *s);
        s->info = png_create_info_struct(s->png);
    }
    if (s->info) s->end_info = png_create_info_struct(s->png);
    if (!s->png || !s->info || !s->end_info) throw ubrix::memory_allocation_fault(ubrix::memory_allocation_fault_message);
}

// The header read and refused where the reader cannot take it, the
// transformations requested; the bytes of one delivered row.
std::uint64_t ReadLayout(PngSession* s) {
    if (!ReadHeaderShim(s)) {
        if (s->chunk_past_end) throw ubrix::format_error(kChunkPastEndText);
        throw std::runtime_error(kHeaderError);
    }
    if (s->interlace != PNG_INTERLACE_NONE || s->passes > 1)
        throw ubrix::format_error("Interlaced PNG files are not supported");
    if (s->compression != PNG_COMPRESSION_TYPE_BASE) throw ubrix::format_error("Unsupported PNG compression type");
    if (s->filter != PNG_FILTER_TYPE_BASE) throw ubrix::format_error("Unsupported PNG filter method");

    if (!RequestTransformsShim(s, HostByteOrder() == ByteOrder::LittleEndian)) throw std::runtime_error(kHeaderError);
    if (s->channels != 1 && s->channels != 3)
        throw ubrix::format_error("Unexpected (and unsupported) number of channels (samples/pixel)");
    if (s->bits != 8 && s->bits != 16)
        throw ubrix::format_error(
            "Do not know how to handle bit depth > 16\n(bit resolutions > 16 are not in the PNG specification)");

    // Header sizes in 64 bits before anything is allocated; a row the library
    // delivers must be exactly the samples converted (or one image row).
    const std::uint64_t row_bytes = std::uint64_t(s->width) * unsigned(s->channels) * unsigned(s->bits / 8);
    image_input::CheckPixelCount(s->width, s->height);
    if (row_bytes > 0xFFFFFFFFull) throw std::bad_alloc();
    if (s->row_bytes != row_bytes) throw std::runtime_error(kHeaderError);
    return row_bytes;
}

// Every row into the image, sized already; rows not delivered are zeroed.
// False when the rest of the file is not to be read: the sink stopped the
// read, or damaged data ended it (with a warning).
template <class T>
bool ReadPixels(PngSession* s, std::uint64_t row_bytes, ip::RasterImage<T>* image, ubrix::ProgressInterface* progress,
                const char* path) {
    const bool direct = s->channels == 1 && ((s->bits == 8 && std::is_same_v<T, unsigned char>) ||
                                             (s->bits == 16 && std::is_same_v<T, unsigned short>));
    ubrix::vector<unsigned char> buffer;
    if (!direct) buffer.resize_elements(row_bytes);

    std::string line1;
    if (progress)
        line1 = ubrix::FormatC(s->channels == 1 ? "Loading %u x %u %u bpp PNG" : "Loading %u x %u %u bpp RGB PNG",
                               unsigned(s->width), unsigned(s->height), unsigned(s->bits));

    RowJob<T> job{s, image->row(0), direct ? nullptr : buffer.data(), progress, line1.c_str(), path, 0, false};
    const int ok = ReadRowsShim(&job);
    ZeroRows(image, job.rows_done);  // rows a stop or damaged data did not deliver
    if (!ok) {
        AppMessaging->Warning(kRowsWarning);
        return false;
    }
    return !job.stopped;
}

// The pixel size and the text chunks before the image data (those after it
// are in end_info); unknown chunks are only counted in a warning.
template <class T>
void ReadAttributes(const PngSession& s, ip::RasterImage<T>* image) {
    const float x = static_cast<float>(png_get_x_pixels_per_meter(s.png, s.info));
    const float y = static_cast<float>(png_get_y_pixels_per_meter(s.png, s.info));
    image->pixel_size_x = x > 0 ? 1e6f / x : (y > 0 ? 1e6f / y : 0.0f);
    image->pixel_size_y = y > 0 ? 1e6f / y : (x > 0 ? 1e6f / x : 0.0f);

    png_textp text = nullptr;
    const int text_count = png_get_text(s.png, s.info, &text, nullptr);
    for (int i = 0; i < text_count; ++i) {
        image->metadata.emplace_back(ip::MetaPiece::plain_key, text[i].key ? text[i].key : "",
                                     ip::MetaPiece::text_value, text[i].text ? text[i].text : "");
    }
    png_unknown_chunkp unknown = nullptr;
    const int unknown_count = png_get_unknown_chunks(s.png, s.info, &unknown);
    if (unknown_count > 0) {
        const std::string warning =
            ubrix::FormatC("The PNG filen contains %i unknown chunks (which are ignored)", unknown_count);
        AppMessaging->Warning(warning.c_str());
    }
}

// Deflate makes at most 1032 bytes of one (zlib's bound), so no file holds
// rows beyond that many times its size: a few bytes claiming 65535 x 65535
// are refused before the image is taken, with the text a short read gives.
// A file cut short that still holds a part of its rows loads with the
// warning.
void RequireStoredRowsFit(const PngSession& s, std::uint64_t file_size) {
    constexpr std::uint64_t kMostInflation = 1032;
    const bool palette = s.color_type == PNG_COLOR_TYPE_PALETTE;
    const std::uint64_t channels = palette ? 1
                                           : ((s.color_type & PNG_COLOR_MASK_COLOR) ? 3 : 1) +
                                                 ((s.color_type & PNG_COLOR_MASK_ALPHA) ? 1 : 0);
    // A filter byte, then the samples packed.
    const std::uint64_t stored_row = 1 + (std::uint64_t(s.width) * channels * std::uint64_t(s.bit_depth) + 7) / 8;
    if (image_input::ImageBytes(stored_row, s.height, 1) / kMostInflation > file_size)
        throw ubrix::io_error(ubrix::io_error_message);
}

}  // namespace

template <class T>
void LoadPNG(const ubrix::RegularFile& source, ip::RasterImage<T>* image, ubrix::ProgressInterface* progress) {
    if (!image) return;
    PngSessionGuard guard;
    PngSession* s = &guard.s;
    OpenSession(source, s);
    const std::uint64_t row_bytes = ReadLayout(s);

    const image_input::ClearOnFailure clear_on_failure(image);
    RequireStoredRowsFit(*s, source.size());
    image->resize(s->width, s->height);
    if (s->width == 0 || s->height == 0) return;
    if (ReadPixels(s, row_bytes, image, progress, source.name().c_str())) ReadAttributes(*s, image);
}

IMAGE_INPUT_DEFINE_READER(LoadPNG, image_input::kUnopenableIsIoError);
