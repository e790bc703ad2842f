/*
 * Instantiates the image class for its three pixel types, once for the whole program.
 */
#include "foundation/image.h"

namespace ip {

template class RasterImage<unsigned short>;
template class RasterImage<unsigned char>;
template class RasterImage<float>;

}  // namespace ip
