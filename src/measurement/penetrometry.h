// Densitometric thickness: the grey values of the reference and measurement
// squares, the thickness from the attenuation coefficient and the coefficient
// from two known thicknesses, each with its propagated standard deviation.
#pragma once

#include <cstdint>

#include "measurement/pixel_rect.h"
#include "measurement/window_statistics.h"

namespace measurement {

// The square of side `size` centred on (x, y): x - size / 2 to x - size / 2 +
// size - 1 (an even side puts the extra pixel before the centre). An unset
// centre or a size of 0 gives an empty rectangle.
PixelRect SquareRect(std::int32_t x, std::int32_t y, std::uint16_t size);

// Area statistics over raw values or through the value LUT; false (nothing
// written) for an empty image, an empty rectangle or one not wholly inside.
bool SquareMean(const measurement::Image16& image, const measurement::PixelRect& rect, float* mean);
bool SquareMeanThroughLut(const measurement::Image16& image, const measurement::PixelRect& rect,
                          const measurement::ValueLut& lut, float* mean);
bool SquareStdev(const measurement::Image16& image, const measurement::PixelRect& rect, float mean, float* stdev);
bool SquareStdevThroughLut(const measurement::Image16& image, const measurement::PixelRect& rect,
                           const measurement::ValueLut& lut, float mean, float* stdev);

// The grey value of an area: its mean and the standard error of that mean
// (the deviation over the side, the root of the pixel count).
struct AreaGrey {
    float mean = -1;
    float sigma = 0;
};

// The grey value of the square, through the LUT when there is one; false
// when the square is unset or not wholly inside the image.
bool SquareGreyValue(const Image16& image, const ValueLut* lut, std::int32_t x, std::int32_t y, std::uint16_t size,
                     AreaGrey* grey);

// Thickness mode: tm = tr + (ln(Ir + 1) - ln(Im + 1)) / mu.
float MeasuredThickness(const AreaGrey& ref, const AreaGrey& mes, float ref_thickness, float mu);
// Its deviation from those of the reference thickness, both grey values and mu.
float MeasuredThicknessPrecision(const AreaGrey& ref, const AreaGrey& mes, float mu, float mu_precision,
                                 float ref_thickness_precision);

// Estimation mode: mu = (ln(Ir + 1) - ln(Im + 1)) / (tm - tr); false when the
// two thicknesses are (all but) equal.
bool EstimatedAttenuation(const AreaGrey& ref, const AreaGrey& mes, float ref_thickness, float mes_thickness,
                          float* mu);
// Its deviation from those of both thicknesses and both grey values.
float EstimatedAttenuationPrecision(const AreaGrey& ref, const AreaGrey& mes, float ref_thickness,
                                    float mes_thickness, float mu, float ref_thickness_precision,
                                    float mes_thickness_precision);

}  // namespace measurement
