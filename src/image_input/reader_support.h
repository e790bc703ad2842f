// Small pieces the readers share: the input file that closes itself, little-
// and big-endian field access, the pixel-count limit of the image model, the
// check that a file holds the samples its header names, the zeroing of rows
// not read, the clearing of the image on a failure and progress reports with
// 64-bit counts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "foundation/exceptions.h"
#include "foundation/image.h"
#include "foundation/progress_interface.h"
#include "foundation/regular_file.h"

namespace image_input {

// A stdio stream of its own over an opened file, from its start; closed
// exactly once, by the destructor.
class InputFile {
public:
    // Throws ubrix::io_error with the standard text when no stream can be made.
    explicit InputFile(const ubrix::RegularFile& file) : file_(file.OpenStdio().release()), size_(file.size()) {}
    ~InputFile() { std::fclose(file_); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    std::FILE* get() const { return file_; }
    // Bytes actually read (fewer at the end of the file or on an error).
    std::size_t Read(void* buffer, std::size_t bytes) { return std::fread(buffer, 1, bytes, file_); }
    bool ReadAll(void* buffer, std::size_t bytes) { return Read(buffer, bytes) == bytes; }
    // Reads all bytes or throws ubrix::io_error.
    void ReadOrThrow(void* buffer, std::size_t bytes) {
        if (!ReadAll(buffer, bytes)) throw ubrix::io_error(ubrix::io_error_message);
    }
    bool Seek(std::int64_t offset, int whence) { return fseeko(file_, offset, whence) == 0; }
    std::int64_t Tell() const { return ftello(file_); }
    // Bytes the file held at its open from the current position on; 0
    // beyond its end. Throws ubrix::io_error.
    std::uint64_t BytesAhead() const {
        const std::int64_t at = Tell();
        if (at < 0) throw ubrix::io_error(ubrix::io_error_message);
        return size_ > std::uint64_t(at) ? size_ - std::uint64_t(at) : 0;
    }

private:
    std::FILE* file_;
    std::uint64_t size_;  // measured by the open
};

inline std::uint16_t Le16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
inline std::uint32_t Le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
inline std::uint16_t Be16(const unsigned char* p) { return std::uint16_t((p[0] << 8) | p[1]); }
inline std::uint32_t Be32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

// The image model counts pixels in 32 bits: a header whose width x height
// exceeds that is refused before anything is allocated, with the exception a
// failed resize throws, so every oversized header shows the same message.
inline void CheckPixelCount(std::uint64_t width, std::uint64_t height) {
    if (width > 0xFFFFFFFFull || height > 0xFFFFFFFFull || width * height > 0xFFFFFFFFull) throw std::bad_alloc();
}

// The bytes of width x height samples of sample_bytes each, or UINT64_MAX
// when that does not fit 64 bits (no file holds so many).
inline std::uint64_t ImageBytes(std::uint64_t width, std::uint64_t height, std::uint64_t sample_bytes) {
    std::uint64_t pixels, bytes;
    if (__builtin_mul_overflow(width, height, &pixels) || __builtin_mul_overflow(pixels, sample_bytes, &bytes))
        return UINT64_MAX;
    return bytes;
}

// A header names the image before the file is seen to hold it, and a file of
// a few bytes may claim 30000 x 30000 samples (1.7 GB of image). A file that,
// from the current position (the first sample) on, holds fewer bytes than
// the samples is refused before the image is allocated, with the exception
// the short read would give.
inline void RequireSamplesAhead(const InputFile& file, std::uint64_t width, std::uint64_t height,
                                std::uint64_t sample_bytes) {
    if (file.BytesAhead() < ImageBytes(width, height, sample_bytes)) throw ubrix::io_error(ubrix::io_error_message);
}

// A stopped or damaged read leaves no uninitialised pixels: the rows from
// first_row on become 0.
template <class T>
void ZeroRows(ip::RasterImage<T>* image, std::uint32_t first_row) {
    if (first_row >= image->height) return;
    std::memset(static_cast<void*>(image->row(first_row)), 0,
                std::size_t(image->height - first_row) * image->width * sizeof(T));
}

// Held over the part of a read that fills the image: an exception leaving
// that scope clears the image (0 x 0, pixel sizes 0, no metadata) on its way,
// so a failed load never shows half an image.
template <class T>
class ClearOnFailure {
public:
    explicit ClearOnFailure(ip::RasterImage<T>* image) : image_(image), exceptions_(std::uncaught_exceptions()) {}
    ~ClearOnFailure() {
        if (std::uncaught_exceptions() > exceptions_) image_->clear();
    }
    ClearOnFailure(const ClearOnFailure&) = delete;
    ClearOnFailure& operator=(const ClearOnFailure&) = delete;

private:
    ip::RasterImage<T>* image_;
    int exceptions_;
};

using ubrix::ReportBytes64;

}  // namespace image_input
