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
