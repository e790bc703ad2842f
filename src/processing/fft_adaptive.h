// The adaptive detail weightings of the two-dimensional Fourier filter:
// weights derived from the image's own log-power spectrum, on a radial
// profile (isotropic) or on the whole map smoothed with a Gaussian
// (anisotropic), and the spectral convolution the latter smooths with.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/array2d.h"
#include "foundation/progress_interface.h"

// Filters source by the magnitude spectrum of kernel centred in a
// source-sized frame (the kernel's phase, and so its position, is dropped).
// The result is unnormalised (factor W x H). Empty inputs give an empty
// result; a kernel larger than the source is std::runtime_error "Convolution
// kernels larger than the image are not supported". A refused progress
// report returns early with a partly written result.
void FftConvolve(const ubrix::array2d<float>& source, const ubrix::array2d<float>& kernel,
                 ubrix::array2d<float>* result, ubrix::ProgressInterface* progress);

// The half spectrum of a W x H image as the weightings see it: H rows of nx
// complex values (re, im interleaved), rows `stride` complex values apart.
struct SpectrumView {
    float* data;
    std::size_t stride;
    std::uint32_t width, height, nx;
    float* row(std::uint32_t y) const { return data + 2 * std::size_t(y) * stride; }
};

// The radial profile's numbers: m = min(nx, ny), bins L, smoothing window
// L / 12, and the background line's q, d, c1, c2.
struct IsotropicGeometry {
    std::uint32_t m, bins, window, q, d, c1, c2;
};
IsotropicGeometry IsotropicGeometryOf(std::uint32_t width, std::uint32_t height);

// The anisotropic weighting's Gaussian: (2r + 1) x (2r + 1) with r = the
// smaller side / 12, exp(-(i^2 + j^2) / s), s = 2 r^2 / 9.
ubrix::array2d<float> AnisotropicKernel(std::uint32_t width, std::uint32_t height);

// Type 4. An image whose smaller side is below 8 is std::invalid_argument
// "Image is too small for this filter."; 8 to 13 fails in the smoothing.
void WeightIsotropic(const SpectrumView& spectrum);
// Type 5. Below 12 pixels, or without anything above the background, it is
// "Image is too small for this filter.".
void WeightAnisotropic(const SpectrumView& spectrum);

// The refusal both adaptive weightings and the fixed detail filters share.
[[noreturn]] void ThrowTooSmallForFilter();
