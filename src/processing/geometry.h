// Rotations by 90 and 180 degrees and the two mirrors of a 16-bit image, into
// a separate destination or onto the image itself.
#pragma once

#include "foundation/image.h"

// A separate destination gets the result with no pixel sizes and no metadata;
// the image turned onto itself keeps both. A null destination does nothing;
// an empty source gives an empty destination.
void Rotate180Raster(const ip::RasterImage<unsigned short>& src, ip::RasterImage<unsigned short>* dst);
void Rotate90CWRaster(const ip::RasterImage<unsigned short>& src, ip::RasterImage<unsigned short>* dst);
void Rotate90CCWRaster(const ip::RasterImage<unsigned short>& src, ip::RasterImage<unsigned short>* dst);
void FlipHorizontalRaster(const ip::RasterImage<unsigned short>& src, ip::RasterImage<unsigned short>* dst);
void FlipVerticalRaster(const ip::RasterImage<unsigned short>& src, ip::RasterImage<unsigned short>* dst);

// Permute the pixels without allocating; nothing for null or empty images.
void Rotate180InPlace(ip::RasterImage<unsigned short>* image);
void FlipHorizontalInPlace(ip::RasterImage<unsigned short>* image);
void FlipVerticalInPlace(ip::RasterImage<unsigned short>* image);
