// Rectangles in image pixels: four ints left, top, right, bottom, the right
// and bottom edges exclusive. Shared by the writers, the display and the tools.
#pragma once

#include "foundation/image.h"

// Corners given in reverse are read as inclusive pixel positions (a right edge
// left of the left edge gives left = right + 1, right = left + 1); each edge is
// then limited to 0 .. the image's width or height. True when at least one
// pixel is left.
template <class T>
bool ClipRectToImage(const ip::RasterImage<T>& image, int* rect);

extern template bool ClipRectToImage<unsigned char>(const ip::RasterImage<unsigned char>&, int*);
extern template bool ClipRectToImage<unsigned short>(const ip::RasterImage<unsigned short>&, int*);

// A value LUT counts only while it is given and not marked linear; then the
// functions below work on lut[v] instead of the raw value v.
using ValueLut16 = ip::Lut<unsigned short, unsigned short>;

// The smallest and largest value (through the value LUT) of the rectangle's
// pixels; either out may be null. False, with nothing written, for an image
// without pixels or a rectangle not within 0 <= left < right <= width and
// 0 <= top < bottom <= height.
bool MinMaxInRect(const ip::RasterImage<unsigned short>& image, const int* rect, const ValueLut16* lut,
                  std::uint16_t* min_out, std::uint16_t* max_out);

// 65536 bins, bin v counting the pixels whose value (through the value LUT)
// is v. The vector is reused when it already has 65536 bins. Nothing happens
// without a histogram.
void ComputeImageHistogram(const ip::RasterImage<unsigned short>& image, const ValueLut16* lut,
                           ubrix::vector<unsigned int>* histogram);
// The same over the rectangle's pixels; a rectangle not within the image
// leaves all bins 0.
void ComputeRectHistogram(const ip::RasterImage<unsigned short>& image, const int* rect, const ValueLut16* lut,
                          ubrix::vector<unsigned int>* histogram);
