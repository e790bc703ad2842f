// Rectangles in image pixels: four ints left, top, right, bottom, the right
// and bottom edges exclusive. Shared by the writers, the display and the tools.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

// The raw values of pixels counted piecewise (bands of rows, each on the
// thread that reads them) and made into the histogram at the end, so a pass
// that reads the pixels for something else counts them on the way.
class ValueCounts {
public:
    ValueCounts();
    void Count(const std::uint16_t* p, std::size_t n);
    // Sums the counts into one table, on the thread that counted, so that
    // adding them elsewhere reads a quarter of the memory.
    void Fold();
    // Adds other's counts.
    void Add(const ValueCounts& other);
    // The largest value counted (0 when none was).
    std::uint16_t Largest() const;
    // The histogram of the values counted (65536 bins, through the value
    // LUT), as ComputeImageHistogram gives it; nothing without a histogram.
    void Histogram(const ValueLut16* lut, ubrix::vector<unsigned int>* histogram) const;

private:
    std::uint32_t Total(std::uint32_t v) const;
    std::vector<std::uint32_t> tables_;
    bool folded_ = false;
};

// Counts the pixels of columns x0..x1 (exclusive) of rows y0..y1 into out,
// a large area in bands on the workers.
void CountValues(const ip::RasterImage<unsigned short>& image, std::uint32_t x0, std::uint32_t x1, std::uint32_t y0,
                 std::uint32_t y1, ValueCounts* out);
