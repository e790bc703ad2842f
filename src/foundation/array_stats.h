// Small numeric functions over plain arrays shared by the measurement tools,
// processing and calibration: running mean, extremes, median, mean, standard
// deviation, and a small dense linear solver.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "foundation/array2d.h"
#include "foundation/vector.h"

// Centred running mean whose window shrinks towards both ends. Returns at once
// for a null array or n = 0; throws std::invalid_argument for w > n or w = 0.
void MovingAverage(const float* src, std::uint32_t n, std::uint32_t w, float* dst);
void MovingAverage(const double* src, std::uint32_t n, std::uint32_t w, double* dst);

// First position of the smallest and of the largest value; each output may be
// null. False (nothing written) for a null or empty array.
template <class T>
bool ArrayMinMax(const T* p, std::uint32_t n, std::uint32_t* min_pos, T* min, std::uint32_t* max_pos, T* max) {
    if (p == nullptr || n == 0) return false;
    T lo = p[0], hi = p[0];
    std::uint32_t lo_pos = 0, hi_pos = 0;
    for (std::uint32_t i = 1; i < n; ++i) {
        const T v = p[i];
        if (!(v >= lo)) {  // a NaN does not compare and takes the minimum's place
            lo = v;
            lo_pos = i;
        } else if (v > hi) {
            hi = v;
            hi_pos = i;
        }
    }
    if (min_pos) *min_pos = lo_pos;
    if (min) *min = lo;
    if (max_pos) *max_pos = hi_pos;
    if (max) *max = hi;
    return true;
}

// First minimum / first maximum of a float array: a later value replaces the
// current one only when strictly smaller (larger). Null outputs are skipped;
// false, nothing written, for a null or empty array.
bool ArrayMin(const float* p, std::uint32_t n, std::uint32_t* pos, float* value);
bool ArrayMax(const float* p, std::uint32_t n, std::uint32_t* pos, float* value);

// The element a full sort would put at index n / 2 (the upper middle for even n).
template <class T>
bool ArrayMedian(const T* p, std::uint32_t n, T* out) {
    if (p == nullptr || out == nullptr || n == 0) return false;
    ubrix::vector<T> work;
    work.assign(p, n);
    T* first = work.data();
    std::nth_element(first, first + n / 2, first + n);
    *out = first[n / 2];
    return true;
}

// 16-bit data: a histogram instead of a selection (linear, no copy of the data).
template <>
bool ArrayMedian<unsigned short>(const unsigned short* p, std::uint32_t n, unsigned short* out);

// Sum of f(p[i]) in double. Four running sums keep the adds independent (the
// latency of one chain would bound the speed on a large image); for 16-bit
// samples every partial sum of up to 2^32 elements is an exact integer.
template <class T, class F>
double ArraySumInDouble(const T* p, std::uint32_t n, F f) {
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    std::uint32_t i = 0;
    for (; n - i >= 4; i += 4) {
        s0 += f(p[i]);
        s1 += f(p[i + 1]);
        s2 += f(p[i + 2]);
        s3 += f(p[i + 3]);
    }
    for (; i < n; ++i) s0 += f(p[i]);
    return (s0 + s1) + (s2 + s3);
}

// Mean accumulated in double, stored as float: a float sum would stop growing
// once it reaches 2^24 times the sample size, well below a 4096 x 4096 image.
template <class T>
bool ArrayMean(const T* p, std::uint32_t n, float* out) {
    if (p == nullptr || out == nullptr || n == 0) return false;
    const double sum = ArraySumInDouble(p, n, [](T v) { return double(v); });
    *out = static_cast<float>(sum / double(n));
    return true;
}

// Sample standard deviation about the caller's mean, accumulated in double;
// 0 for n = 1. out may be null.
template <class T>
bool ArrayStdDev(const T* p, std::uint32_t n, float mean, float* out) {
    if (p == nullptr || n == 0) return false;
    const double m = mean;
    const double sum = ArraySumInDouble(p, n, [m](T v) {
        const double d = double(v) - m;
        return d * d;
    });
    if (out) *out = n < 2 ? 0.0f : static_cast<float>(std::sqrt(sum / double(n - 1)));
    return true;
}

// Gaussian elimination without pivoting on a copy of the augmented matrix
// (n rows, n + 1 columns, the last one the right-hand side). False for a wrong
// shape, a null x or a zero pivot; x is only resized once every pivot passed.
bool SolveLinearSystem(const ubrix::array2d<float>& augmented, ubrix::vector<float>* x);

extern template bool ArrayMinMax<float>(const float*, std::uint32_t, std::uint32_t*, float*, std::uint32_t*, float*);
extern template bool ArrayMedian<float>(const float*, std::uint32_t, float*);
extern template bool ArrayMedian<double>(const double*, std::uint32_t, double*);
extern template bool ArrayMean<float>(const float*, std::uint32_t, float*);
extern template bool ArrayMean<unsigned short>(const unsigned short*, std::uint32_t, float*);
extern template bool ArrayStdDev<float>(const float*, std::uint32_t, float, float*);
extern template bool ArrayStdDev<unsigned short>(const unsigned short*, std::uint32_t, float, float*);
