// AddMirroredBorder: a working copy of an image enlarged by four borders that
// mirror it at its edges (the edge pixel not repeated), so that neighbourhood
// operations run over the whole image without edge tests.
#pragma once

#include <cstdint>

#include "foundation/image.h"

// Borders must each be smaller than the image in their direction
// (std::invalid_argument otherwise, nothing changed). An empty src gives an
// empty out. src and out may be the same image. out ends without pixel sizes
// and metadata.
template <class T>
void AddMirroredBorder(const ip::RasterImage<T>& src, std::uint32_t left, std::uint32_t right, std::uint32_t top,
                       std::uint32_t bottom, ip::RasterImage<T>* out);

extern template void AddMirroredBorder<unsigned short>(const ip::RasterImage<unsigned short>&, std::uint32_t,
                                                       std::uint32_t, std::uint32_t, std::uint32_t,
                                                       ip::RasterImage<unsigned short>*);
extern template void AddMirroredBorder<float>(const ip::RasterImage<float>&, std::uint32_t, std::uint32_t,
                                              std::uint32_t, std::uint32_t, ip::RasterImage<float>*);
extern template void AddMirroredBorder<unsigned char>(const ip::RasterImage<unsigned char>&, std::uint32_t,
                                                      std::uint32_t, std::uint32_t, std::uint32_t,
                                                      ip::RasterImage<unsigned char>*);
