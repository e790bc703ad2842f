// What changes with the pixel type of an image: how an integer or a real
// sample value becomes a pixel, how three colour samples are averaged, and
// the type's full range. Algorithms over images are written once against it.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "foundation/numeric_convert.h"

namespace ip {

template <class T>
struct PixelPolicy;

template <class T>
struct IntegerPixelPolicy {
    static constexpr bool is_float = false;
    static constexpr double max_value = double(T(~T(0)));

    // A non-negative integer sample keeps its low bits (16-bit: low 16, 8-bit: modulo 256).
    static T FromInteger(std::uint64_t v) { return static_cast<T>(v); }
    // A signed integer sample: its two's-complement low bits.
    static T FromSigned(std::int64_t v) { return static_cast<T>(static_cast<std::uint64_t>(v)); }
    // A real sample: truncated toward zero, low bits kept; non-finite gives 0.
    static T FromReal(double v) { return ubrix::TruncateToLowBits<T>(v); }
    // The mean of three samples, rounded half up, then narrowed.
    static T Mean3(double a, double b, double c) {
        const double m = (a + b + c) / 3.0;
        const double t = std::floor(m);
        return FromReal(m - t >= 0.5 ? t + 1 : t);
    }
};

template <>
struct PixelPolicy<unsigned short> : IntegerPixelPolicy<unsigned short> {};
template <>
struct PixelPolicy<unsigned char> : IntegerPixelPolicy<unsigned char> {};

template <>
struct PixelPolicy<float> {
    static constexpr bool is_float = true;
    static constexpr double max_value = FLT_MAX;
    static float FromInteger(std::uint64_t v) { return static_cast<float>(v); }
    static float FromSigned(std::int64_t v) { return static_cast<float>(v); }
    static float FromReal(double v) { return static_cast<float>(v); }
    static float Mean3(double a, double b, double c) { return static_cast<float>((a + b + c) / 3.0); }
};

}  // namespace ip
