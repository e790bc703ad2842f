#include "foundation/mirrored_border.h"

#include <cstring>
#include <new>
#include <stdexcept>

template <class T>
void AddMirroredBorder(const ip::RasterImage<T>& src, std::uint32_t left, std::uint32_t right, std::uint32_t top,
                       std::uint32_t bottom, ip::RasterImage<T>* out) {
    if (out == nullptr) return;
    if (src.empty()) {
        out->resize(0, 0);
        return;
    }
    const std::uint32_t width = src.width, height = src.height;
    if (left >= width || right >= width || top >= height || bottom >= height)
        throw std::invalid_argument("Requested border size is bigger then the image.");
    // Each border is below the image size, but the sum can still pass 32 bits.
    const std::uint64_t W = std::uint64_t(left) + width + right;
    const std::uint64_t H = std::uint64_t(top) + height + bottom;
    if (W > UINT32_MAX || H > UINT32_MAX) throw std::bad_alloc();

    ip::RasterImage<T> copy;
    const ip::RasterImage<T>* from = &src;
    if (&src == out) {
        copy = src;
        from = &copy;
    }
    out->resize(static_cast<std::uint32_t>(W), static_cast<std::uint32_t>(H));

    // Image rows, each completed with its left and right mirror at once while it is in cache.
    const std::size_t row_bytes = std::size_t(width) * sizeof(T);
    const std::uint32_t r = left + width;  // first column right of the image
    for (std::uint32_t y = 0; y < height; ++y) {
        T* o = out->row(top + y);
        std::memcpy(o + left, from->row(y), row_bytes);
        for (std::uint32_t j = 0; j < left; ++j) o[left - 1 - j] = o[left + 1 + j];
        for (std::uint32_t j = 0; j < right; ++j) o[r + j] = o[r - 2 - j];
    }
    // Border rows mirror whole finished rows, so the corners mirror the mirrored rows.
    const std::size_t out_row_bytes = std::size_t(W) * sizeof(T);
    for (std::uint32_t i = 1; i <= top; ++i) std::memcpy(out->row(top - i), out->row(top + i), out_row_bytes);
    const std::uint32_t e = top + height - 1;  // last image row in out
    for (std::uint32_t i = 1; i <= bottom; ++i) std::memcpy(out->row(e + i), out->row(e - i), out_row_bytes);
}

template void AddMirroredBorder<unsigned short>(const ip::RasterImage<unsigned short>&, std::uint32_t, std::uint32_t,
                                                std::uint32_t, std::uint32_t, ip::RasterImage<unsigned short>*);
template void AddMirroredBorder<float>(const ip::RasterImage<float>&, std::uint32_t, std::uint32_t, std::uint32_t,
                                       std::uint32_t, ip::RasterImage<float>*);
template void AddMirroredBorder<unsigned char>(const ip::RasterImage<unsigned char>&, std::uint32_t, std::uint32_t,
                                               std::uint32_t, std::uint32_t, ip::RasterImage<unsigned char>*);
