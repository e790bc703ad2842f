// Filtering by weighting the discrete Fourier spectrum, of every row by
// itself or of the image as a whole, and the conversion of the unnormalised
// float result back into the 16-bit image.
#pragma once

#include <cstdint>

#include "foundation/image.h"
#include "foundation/progress_interface.h"

// 0 low pass, 1 high pass, 2 linear ramp, 3 quarter circle (types 2 and 3
// are fixed detail filters), 4 isotropic adaptive, 5 anisotropic adaptive
// (two-dimensional only; one-dimensional leaves their spectra unchanged).
using FftFilterType = std::uint8_t;

// Filters every row by itself into *result (W x H floats, unnormalised: each
// value carries the factor W). size divides the half spectrum for types 0 and
// 1. Returns the number of rows filtered: H, or fewer when a progress report
// was refused (the rows after them hold 0). Refusals, with nothing changed:
// std::invalid_argument "Invalid filtersize is specified." for a size below 1
// (type 2 excepted) and "Image is too small for this filter." for types 2 and
// 3 on an image one pixel wide; std::runtime_error when FFTW cannot plan.
std::uint32_t FftFilterRows(const ip::RasterImage<unsigned short>& source, FftFilterType type, float size,
                            ip::RasterImage<float>* result, ubrix::ProgressInterface* progress);

// Filters the image as a whole into *result (unnormalised: factor W x H).
// True when the filter ran to its end; false when a progress report was
// refused (the result is then all 0 and of no use). Refusals as for the rows,
// the size only for types 0 and 1; "Image is too small for this filter." also
// for type 4 below 8 and type 5 below 12 pixels on the smaller side, and for
// type 5 on a spectrum without anything above its background.
bool FftFilter2D(const ip::RasterImage<unsigned short>& source, FftFilterType type, float size,
                 ip::RasterImage<float>* result, ubrix::ProgressInterface* progress);

// Writes rows [0, rows) of `result` back into `image`: type 0 v = f / n;
// types 1 to 5 v = (f / n) x scale + offset for a positive scale, otherwise
// v = (f / n) x (-scale) + the pixel's own value (high boost; scale 0 keeps
// the image). n = W for dimensions 1, W x H otherwise. v is rounded half up
// and clamped to 0..65535; NaN gives 0. Other types write nothing.
void ConvertFftResult(const ip::RasterImage<float>& result, std::uint16_t dimensions, FftFilterType type,
                      float scale, float offset, std::uint32_t rows, ip::RasterImage<unsigned short>* image);

// The whole raster side of a Fourier filter command: filter (dimensions 1 or
// 2, otherwise std::invalid_argument "FFT dimensions argument is invalid
// (neither 1 nor 2)."), then convert back. An interrupted two-dimensional
// filter leaves the image as it was; an interrupted one-dimensional one
// converts the rows it finished.
void FftFilterImage(ip::RasterImage<unsigned short>& image, std::uint16_t dimensions, FftFilterType type,
                    float size, float scale, float offset, ubrix::ProgressInterface* progress);
