// The image model: ip::RasterImage<T> (pixels, pixel size in micrometres,
// metadata records), ip::MetaPiece, ip::Lut<S,D>, ip::point<T> and the RGB
// sample types.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "foundation/array2d.h"
#include "foundation/pixel_policy.h"
#include "foundation/vector.h"

namespace ip {

template <class T>
struct point {
    point() = default;
    point(T x_, T y_) : x(x_), y(y_) {}
    T x;
    T y;

    bool operator==(const point&) const = default;
};

#pragma pack(push, 1)
struct rgb8bpp { std::uint8_t r, g, b; };
struct rgb16bpp { std::uint16_t r, g, b; };
struct rgb32bpp { std::uint32_t r, g, b; };
struct rgbAnalog { float r, g, b; };
#pragma pack(pop)

// One metadata record.
struct MetaPiece {
    enum KeyType : std::uint8_t { plain_key = 0, tiff_tag = 1, dicom_tag = 2 };
    enum ValueType : std::uint8_t { other_value = 0, text_value = 1, integer_value = 2, float_value = 3 };

    MetaPiece() = default;
    MetaPiece(std::uint8_t kt, std::string k, std::uint8_t vt, std::string v)
        : key_type(kt), key(std::move(k)), value_type(vt), value(std::move(v)) {}

    std::uint8_t key_type = plain_key;
    std::string key;
    std::uint8_t value_type = other_value;
    std::string value;

    bool operator==(const MetaPiece&) const = default;
};

template <class T>
class RasterImage : public ubrix::array2d<T> {
public:
    RasterImage() = default;
    RasterImage(const RasterImage& other) : ubrix::array2d<T>() { *this = other; }
    // An image is more than its pixels: no comparison that would look at the pixels alone.
    bool operator==(const RasterImage&) const = delete;
    RasterImage& operator=(const RasterImage& other) {
        if (this == &other) return *this;
        ubrix::array2d<T>::operator=(other);
        pixel_size_x = other.pixel_size_x;
        pixel_size_y = other.pixel_size_y;
        metadata = other.metadata;
        return *this;
    }
    // Moves hand the pixel block over (no copy) and leave the source an empty
    // image: 0 x 0, pixel sizes 0, no metadata.
    RasterImage(RasterImage&& other) noexcept
        : ubrix::array2d<T>(std::move(other)),
          pixel_size_x(other.pixel_size_x),
          pixel_size_y(other.pixel_size_y),
          metadata(std::move(other.metadata)) {
        other.pixel_size_x = 0;
        other.pixel_size_y = 0;
        other.metadata.clear();
    }
    RasterImage& operator=(RasterImage&& other) noexcept {
        if (this == &other) return *this;
        ubrix::array2d<T>::operator=(std::move(other));
        pixel_size_x = other.pixel_size_x;
        pixel_size_y = other.pixel_size_y;
        metadata = std::move(other.metadata);
        other.pixel_size_x = 0;
        other.pixel_size_y = 0;
        other.metadata.clear();
        return *this;
    }
    ~RasterImage() override = default;

    void swap(RasterImage& other) noexcept {
        ubrix::array2d<T>::swap(other);
        std::swap(pixel_size_x, other.pixel_size_x);
        std::swap(pixel_size_y, other.pixel_size_y);
        metadata.swap(other.metadata);
    }
    friend void swap(RasterImage& a, RasterImage& b) noexcept { a.swap(b); }

    // Pixels undefined afterwards; pixel sizes 0 and no metadata. On an
    // allocation failure the pixels are 0 x 0 and the rest is unchanged.
    void resize(std::uint32_t w, std::uint32_t h) {
        ubrix::array2d<T>::resize(w, h);
        pixel_size_x = 0;
        pixel_size_y = 0;
        std::vector<MetaPiece>().swap(metadata);
    }
    void clear() { resize(0, 0); }

    // Maps a float image onto the full range of T. Non-finite samples are left
    // out of the range search; NaN becomes 0, +inf the maximum, -inf 0.
    void AssignFromFloat(const RasterImage<float>& source);

    float pixel_size_x = 0;
    float pixel_size_y = 0;
    std::vector<MetaPiece> metadata;
};

namespace image_detail {

// The smallest and largest finite of n samples; false when none is finite.
inline bool FiniteRange(const float* in, std::size_t n, double* minimum, double* maximum) {
    double hi = -double(FLT_MAX), lo = double(FLT_MAX);
    bool any_finite = false;
    for (std::size_t i = 0; i < n; ++i) {
        const float s = in[i];
        if (!std::isfinite(s)) continue;
        any_finite = true;
        if (s > hi) hi = s;
        if (!(s >= lo)) lo = s;
    }
    *minimum = lo;
    *maximum = hi;
    return any_finite;
}

// A non-finite sample as a pixel: positive infinity the top, the rest 0.
template <class T>
T NonFinite(float s) {
    if (s == std::numeric_limits<float>::infinity()) return static_cast<T>(double(PixelPolicy<T>::max_value));
    return T(0);
}

// Finite samples (s - minimum) * scale rounded half up, kept to the top.
template <class T>
void Stretch(const float* in, std::uint32_t n, double minimum, double scale, T* out) {
    const double top = PixelPolicy<T>::max_value;
    for (std::uint32_t i = 0; i < n; ++i) {
        const float s = in[i];
        if (!std::isfinite(s)) {
            out[i] = NonFinite<T>(s);
            continue;
        }
        const double o = (double(s) - minimum) * scale;
        const double t = std::floor(o);
        const double r = (o - t >= 0.5) ? t + 1 : t;
        out[i] = static_cast<T>(r > top ? top : r);  // r lies in [0, top]
    }
}

// All finite samples equal: each the first of them, truncated for integer pixels.
template <class T>
void FillEqual(const float* in, std::uint32_t n, T* out) {
    float first = in[0];
    for (std::uint32_t i = 0; i < n; ++i) {
        if (std::isfinite(in[i])) {
            first = in[i];
            break;
        }
    }
    const T v = PixelPolicy<T>::FromReal(first);
    for (std::uint32_t i = 0; i < n; ++i) out[i] = std::isfinite(in[i]) ? v : NonFinite<T>(in[i]);
}

}  // namespace image_detail

template <class T>
void RasterImage<T>::AssignFromFloat(const RasterImage<float>& source) {
    if (source.width == 0 || source.height == 0) {
        resize(0, 0);
        return;
    }
    try {
        // Copy first: source may be *this for T = float.
        RasterImage<float> copy;
        const RasterImage<float>* src = &source;
        if (static_cast<const void*>(&source) == static_cast<const void*>(this)) {
            copy = source;
            src = &copy;
        }
        resize(src->width, src->height);
        double minimum = 0, maximum = 0;
        const bool any_finite = image_detail::FiniteRange(src->data.data(), src->data.size(), &minimum, &maximum);
        T* out = this->data.data();
        const float* in = src->data.data();
        const std::uint32_t n = src->data.size();
        if (!any_finite) {
            // Nothing to scale against: the whole image becomes 0.
            for (std::uint32_t i = 0; i < n; ++i) out[i] = T(0);
        } else if (maximum - minimum > 2.0 * FLT_MIN) {
            image_detail::Stretch(in, n, minimum, double(PixelPolicy<T>::max_value) / (maximum - minimum), out);
        } else {
            image_detail::FillEqual(in, n, out);
        }
        pixel_size_x = src->pixel_size_x;
        pixel_size_y = src->pixel_size_y;
    } catch (...) {
        clear();
        throw;
    }
}

// Look-up table from every value of S to a D, with a flag for the linear map.
template <class S, class D>
class Lut {
public:
    Lut() {
        table.resize(std::uint32_t(std::numeric_limits<S>::max()) + 1);
        SetLinear();
    }
    // table[i] = max(D) * (i / max(S)), truncated; computed in integers so
    // that the 16-to-8-bit table is exactly i div 257.
    void SetLinear() {
        const std::uint64_t maxS = std::numeric_limits<S>::max();
        const std::uint64_t maxD = std::numeric_limits<D>::max();
        for (std::uint32_t i = 0; i < table.size(); ++i) table[i] = static_cast<D>(maxD * i / maxS);
        linear = true;
    }

    ubrix::vector<D> table;
    bool linear = true;
};

extern template class RasterImage<unsigned short>;
extern template class RasterImage<unsigned char>;
extern template class RasterImage<float>;

}  // namespace ip
