// Pixel arithmetic: the viewed 16-bit image changed in place, pixel by pixel,
// with a scalar, a normally distributed random field or a second image read as floats.
#pragma once

#include <string>

#include "foundation/image.h"
#include "foundation/progress_interface.h"

namespace pixel_arithmetic {

// The second operand's kinds, as the command numbers them.
enum OperandKind : int { kScalarOperand = 0, kImageOperand = 1, kRandomOperand = 2 };

extern const char* const kUnknownOperation;   // "Unknown/unsupported pixel operation requested."
extern const char* const kOtherDimensions;    // the operand's size differs from the image's
extern const char* const kOperandNotFinite;   // "The second operand is not a finite number."
extern const char* const kNormalizationNotFinite;  // "The normalization is not a finite number."
extern const char* const kOperandImageNotFinite;   // the operand image holds a NaN or an infinity
extern const char* const kFloatingPointOverflow;   // "floating point overflow"

// The refusals that need neither the image nor the operand file, made before
// anything is set up: a scalar, standard deviation, scale or offset that is
// not finite (std::invalid_argument), and a random field whose results could
// leave the float range (std::overflow_error). An unknown kind is refused with
// the command's own text.
void CheckNumbers(int op, int kind, float value, float scale, float offset);

// The whole calculation after the set-up: reads the operand file (kind 1)
// through the progress sink, then combines. An empty image is left at once.
// An interrupted operand read changes nothing; an interrupted calculation
// keeps the rows done. Failures change no pixel.
void PixelArithmetics(ip::RasterImage<unsigned short>* image, int op, int kind, float value,
                      const std::string& image_path, float scale, float offset, ubrix::ProgressInterface* progress);

// The three kinds on an image already at hand. Each refuses an unknown
// operation first (the random kind after drawing one deviate), reports
// "Calculating..." after each row and stops, keeping rows 0..y, when the
// report of row y answers false. Every result is known to be finite before
// the first pixel is written; otherwise std::overflow_error and no change.
void CombineWithScalar(ip::RasterImage<unsigned short>* image, int op, float v, float scale, float offset,
                       ubrix::ProgressInterface* progress);
// The operand must have the image's size and hold only finite values.
void CombineWithImage(ip::RasterImage<unsigned short>* image, const ip::RasterImage<float>& operand, int op,
                      float scale, float offset, ubrix::ProgressInterface* progress);
// One GaussianNoise() x sigma per pixel, in raster order, whatever the operation.
void CombineWithRandom(ip::RasterImage<unsigned short>* image, int op, float sigma, float scale, float offset,
                       ubrix::ProgressInterface* progress);

}  // namespace pixel_arithmetic
