#include "foundation/image_rect.h"

#include <cstdint>

template <class T>
bool ClipRectToImage(const ip::RasterImage<T>& image, int* rect) {
    int& left = rect[0];
    int& top = rect[1];
    int& right = rect[2];
    int& bottom = rect[3];
    // Widened: reversing INT_MAX must not overflow.
    if (right < left) {
        const std::int64_t l = left, r = right;
        left = static_cast<int>(r + 1);
        right = static_cast<int>(l + 1 > INT32_MAX ? INT32_MAX : l + 1);
    }
    if (bottom < top) {
        const std::int64_t t = top, b = bottom;
        top = static_cast<int>(b + 1);
        bottom = static_cast<int>(t + 1 > INT32_MAX ? INT32_MAX : t + 1);
    }
    for (int i = 0; i < 4; ++i)
        if (rect[i] < 0) rect[i] = 0;
    const std::int64_t W = image.width, H = image.height;
    if (left > W) left = static_cast<int>(W);
    if (right > W) right = static_cast<int>(W);
    if (top > H) top = static_cast<int>(H);
    if (bottom > H) bottom = static_cast<int>(H);
    return left < right && top < bottom;
}

template bool ClipRectToImage<unsigned char>(const ip::RasterImage<unsigned char>&, int*);
template bool ClipRectToImage<unsigned short>(const ip::RasterImage<unsigned short>&, int*);
